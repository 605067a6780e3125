#pragma once

#include "shell/WorkstationContext.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPixmap;
class QStatusBar;
class QWidget;

namespace usws {

class NewPatientPage;
class RightPanel;
class UserPrompt;

// What the shell tells its modules about, as signals.
class ShellEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // The page switch moved; the report editors and print boxes re-fit.
    void reportPageToggled(bool reportShown);
    // The orderly end of the program has finished.
    void shutdownFinished();
};

// The narrow face of the main window that subsystem modules see: commands by
// caption, the places that host their widgets, the prompt, the shared state
// of the station (logged-in user, open cases). The main window implements it;
// a module's test can implement it with a few plain widgets.
class WorkstationShell
{
public:
    virtual ~WorkstationShell() = default;

    virtual WorkstationContext &context() = 0;
    virtual UserPrompt &prompt() = 0;
    virtual ShellEvents &events() = 0;

    // A command of the menus and tool bars by its caption ("保存", "前台采集").
    virtual QAction *command(const QString &caption) const = 0;
    // Marks a command as provided: enabled, with its handler connected for
    // as long as the shell lives.
    virtual void provideCommand(const QString &caption, std::function<void()> handler) = 0;
    // A top-level menu by its title ("文件"), or nullptr.
    virtual QMenu *topMenu(const QString &title) const = 0;

    // The window dialogs and boxes belong to.
    virtual QWidget *dialogParent() = 0;
    virtual void setCaption(const QString &caption) = 0;
    virtual QStatusBar *statusBar() const = 0;
    virtual QLabel *userPane() const = 0;
    virtual QLabel *lockPane() const = 0;
    virtual QLabel *imageCountPane() const = 0;
    // The calling system's state ("禁用叫号系统", "已联接到叫号屏").
    virtual QLabel *screenStatePane() const = 0;
    // Status bitmaps in load order: "红采.bmp", "灰采.bmp", "红写.bmp", "灰写.bmp".
    virtual const QPixmap &statusBitmap(int index) const = 0;

    virtual RightPanel *rightPanel() const = 0;
    virtual NewPatientPage *newPatientPage() const = 0;
    virtual QWidget *reportPage() const = 0;

    // True while no unsaved case is open.
    virtual void setCaseSaved(bool saved) = 0;
    // A case exists: the report-side pages become usable.
    virtual void enableCasePages() = 0;
};

} // namespace usws
