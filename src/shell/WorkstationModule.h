#pragma once

#include <QString>

namespace usws {

class WorkstationShell;

// The seam through which later subsystems join the main window's life cycle.
// Each hook runs on the user-interface thread at the step its name gives;
// modules run in the order they were added.
class WorkstationModule
{
public:
    virtual ~WorkstationModule() = default;
    virtual QString moduleName() const = 0;

    // Main-window creation: no database yet.
    virtual void onCreate(WorkstationShell &) {}
    // First showing, after the login.
    virtual void onFirstShow(WorkstationShell &) {}
    // The user confirmed "退出" (or an allowed close): save, unlock, clear the
    // room's designations, close sockets. Runs before companions are ended.
    virtual void onExit(WorkstationShell &) {}
    // Asked before the window ends: by "退出" after its question
    // (`exitCommand`) or by the close box. False keeps the window open.
    virtual bool mayClose(WorkstationShell &, bool exitCommand)
    {
        (void)exitCommand;
        return true;
    }
    // Main-window close and destroy.
    virtual void onClose(WorkstationShell &) {}
    virtual void onDestroy(WorkstationShell &) {}
};

} // namespace usws
