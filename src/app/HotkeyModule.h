#pragma once

#include "shell/WorkstationModule.h"

namespace usws {

class GlobalHotkeys;
class IpcHost;

// The four global hot keys (capture, request-form scan, document camera,
// quick background case), registered at creation and released at close.
// Key presses and injected hot keys from the local endpoint take one path.
class HotkeyModule final : public WorkstationModule
{
public:
    HotkeyModule(GlobalHotkeys &hotkeys, IpcHost *ipc);

    QString moduleName() const override { return QStringLiteral("hotkeys"); }
    void onCreate(WorkstationShell &form) override;
    void onClose(WorkstationShell &form) override;

    // Runs the action of hot key `id`; false when nothing could run it.
    static bool fire(WorkstationShell &form, int id);

private:
    GlobalHotkeys &m_hotkeys;
    IpcHost *m_ipc;
};

} // namespace usws
