/*
 * Binds the four global hot keys from the start-up settings and routes both real key presses and
 * hot keys injected through the local IPC endpoint into fire. fire triggers the shell command with
 * the same index. A changed key setting is bound again at once. Closing releases every key and
 * detaches the IPC action, so nothing reaches a closed window.
 */
#include "HotkeyModule.h"

#include "shell/WorkstationShell.h"

#include "core/AppLog.h"
#include "shell/hotkeys/GlobalHotkeys.h"
#include "shell/ipc/IpcHost.h"
#include <QAction>
#include <QWidget>

namespace usws {

HotkeyModule::HotkeyModule(GlobalHotkeys &hotkeys, IpcHost *ipc)
    : m_hotkeys(hotkeys)
    , m_ipc(ipc)
{}

void HotkeyModule::onCreate(WorkstationShell &form)
{
    const StartupSettings &s = form.context().settings;
    m_hotkeys.setFallbackParent(form.dialogParent());
    // The array index is the hot key id, and it must match the order of the command names in fire,
    // where id 0 is capture.
    const SettingRef keysById[] = {keys::CapHotkey, keys::ScanHotkey, keys::GpyHotkey, keys::QuickHouTaiHotkey};
    for (int id = 0; id < 4; ++id)
        m_hotkeys.registerKey(id, s.intValue(keysById[id]));
    WorkstationShell *target = &form;
    // Connected with form.events() as context, so the connection ends when that object is
    // destroyed.
    QObject::connect(&m_hotkeys, &GlobalHotkeys::activated, &form.events(), [target](int id) { fire(*target, id); });
    // A key changed in the settings window is bound at once; binding an id
    // again releases its old key, so the replaced key stops capturing.
    QObject::connect(
        &s.notifier(), &SettingsNotifier::changed, &form.events(),
        [this, target](const QString &section, const QString &key) {
            const SettingRef keysById[] = {keys::CapHotkey, keys::ScanHotkey, keys::GpyHotkey, keys::QuickHouTaiHotkey};
            for (int id = 0; id < 4; ++id) {
                // Only the id whose section and key both match the changed setting is bound again;
                // other setting changes pass through without effect.
                if (section != QString::fromUtf16(keysById[id].section) || key != QString::fromUtf16(keysById[id].key))
                    continue;
                const int code = target->context().settings.intValue(keysById[id]);
                if (const Status st = m_hotkeys.registerKey(id, code); !st)
                    appLog(QStringLiteral("热键"), st.error());
            }
        });
    if (m_ipc)
        m_ipc->setHotkeyAction([target](int id) { return fire(*target, id) ? IpcReply::Handled : IpcReply::Refused; });
}

void HotkeyModule::onClose(WorkstationShell &)
{
    m_hotkeys.unregisterAll();
    if (m_ipc)
        m_ipc->setHotkeyAction({});
}

bool HotkeyModule::fire(WorkstationShell &form, int id)
{
    // Identifier 0 captures; the others belong to scanning, the document
    // camera and background capture.
    static const QStringList commands{QStringLiteral("前台采集"), QStringLiteral("扫描申请单"),
                                      QStringLiteral("高拍仪采集"), QStringLiteral("后台采集")};
    // Ids outside 0..3 run nothing and report false.
    if (id < 0 || id >= commands.size())
        return false;
    QAction *action = form.command(commands.at(id));
    // A command that no module provided, or one that is currently disabled, is logged and reported
    // as not run.
    if (!action || !action->isEnabled()) {
        appLog(QStringLiteral("热键"), QStringLiteral("热键%1: %2 不可用").arg(id).arg(commands.at(id)));
        return false;
    }
    action->trigger();
    return true;
}

} // namespace usws
