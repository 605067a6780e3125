#pragma once

#include "config/ui/InputMethodDialog.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace usws {

class InputMethodSwitcher;
class StationDatabase;

// The user's preferred input method on every text field of the main window:
// read by staff number when the window is first shown, switched to whenever
// a text field takes the focus (the framework may keep its state per field
// or globally), changed for the run or stored through "输入法设置"
// (command "输入法"; it needs no right, it changes only one's own setting).
class InputMethodModule final : public QObject, public WorkstationModule
{
    Q_OBJECT

public:
    InputMethodModule(std::unique_ptr<InputMethodSwitcher> switcher, StationDatabase *dm);
    ~InputMethodModule() override;

    QString moduleName() const override { return QStringLiteral("inputmethod"); }
    void onCreate(WorkstationShell &shell) override;
    void onFirstShow(WorkstationShell &shell) override;

    QString preference() const { return m_preference; }
    void setPreference(const QString &name) { m_preference = name; }
    void openDialog();
    InputMethodDialog *dialog() const { return m_dialog; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool isTextField(QObject *object);

    std::unique_ptr<InputMethodSwitcher> m_switcher;
    StationDatabase *m_dm;
    WorkstationShell *m_shell = nullptr;
    QString m_preference;
    QPointer<InputMethodDialog> m_dialog;
};

} // namespace usws
