#pragma once

#include "config/ui/SettingsWindow.h"
#include "shell/WorkstationModule.h"
#include "users/LoggedInUser.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace usws {

class SettingsEditor;
class StationDatabase;
class UserPrompt;
class WorkstationShell;

// Joins the settings window to the main window: created with the main
// window, opened by "系统设置" (menu "设置 " and tool bar) for users with
// the right B_SysSetup. Without it nothing opens and nothing is shown, as
// administrators expect of this command; the refusal is logged.
class SettingsModule final : public WorkstationModule
{
public:
    // `currentUser` gives the logged-in user at the time of the command
    // (switching users changes it). `dm` may be null: the database pages
    // then stay empty.
    SettingsModule(std::function<LoggedInUser()> currentUser, StationDatabase *dm);
    ~SettingsModule() override;

    QString moduleName() const override { return QStringLiteral("settings"); }
    void onCreate(WorkstationShell &shell) override;

    // The command "系统设置".
    void openCommand();
    SettingsWindow *window() const { return m_window; }
    SettingsEditor *editor() const { return m_editor.get(); }

private:
    void attachDatabasePages(UserPrompt &prompt);

    std::function<LoggedInUser()> m_currentUser;
    StationDatabase *m_dm;
    std::unique_ptr<SettingsEditor> m_editor;
    QPointer<SettingsWindow> m_window;
};

} // namespace usws
