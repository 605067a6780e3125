/*
 * Builds the room's DeviceAnnouncer when the shell creates the module, sends the calling server's
 * state text and connection failures to the shell's screen-state pane, and starts both links with
 * values read from the startup settings. It also puts a door-screen test item in the "调试" menu,
 * which asks for a text through m_ask and sends it to the door screen. onExit shuts the announcer
 * down at most once.
 */
#include "queue/announce/ui/AnnouncementsModule.h"

#include "queue/ui/QueueDialogs.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace usws {

AnnouncementsModule::AnnouncementsModule() = default;

AnnouncementsModule::~AnnouncementsModule() = default;

void AnnouncementsModule::onCreate(WorkstationShell &shell)
{
    WorkstationContext &ctx = shell.context();
    // The announcer must exist before the connects below, which take the address of its server
    // link.
    m_announcer = std::make_unique<DeviceAnnouncer>(*ctx.params);
    QLabel *pane = shell.screenStatePane();
    QObject::connect(&m_announcer->server(), &CallingServerLink::stateText, pane, &QLabel::setText);
    QObject::connect(&m_announcer->server(), &CallingServerLink::connectFailed, pane,
                     [this, &shell](const QString &text) {
                         // One box at a time: a box's own event loop must not
                         // stack further boxes from later attempts.
                         if (m_boxShowing)
                             return;
                         m_boxShowing = true;
                         shell.prompt().warn(QStringLiteral("提示"), text);
                         // The flag is cleared only after warn returns, that is, after the box
                         // closes, so the next failure after that shows a new box.
                         m_boxShowing = false;
                     });

    const StartupSettings &s = ctx.settings;
    CallingServerLink::Settings server;
    server.enabled = s.boolValue(keys::UseJH);
    server.host = s.stringValue(keys::CallServerHost);
    server.port = s.intValue(keys::CallServerPort);
    DoorScreenLink::Settings screen;
    screen.enabled = s.boolValue(keys::UseRoomScreen);
    screen.host = s.stringValue(keys::RoomScreenHost);
    screen.port = s.intValue(keys::RoomScreenPort);
    m_announcer->start(server, screen);

    // An asker set through setTextAsker before onCreate is kept. Only without one is the input-box
    // default made, held in a shared_ptr so that the copyable std::function keeps it alive.
    if (!m_ask) {
        auto boxes = std::make_shared<InputBoxDialogs>(shell.dialogParent());
        m_ask = [boxes](const QString &caption, const QString &label, const QString &initial) {
            return boxes->askText(caption, label, initial);
        };
    }
    // A service item: it sits with the other checks in "调试".
    if (QMenu *menu = shell.topMenu(QStringLiteral("调试"))) {
        QAction *test = menu->addAction(doorScreenTestCaption());
        // The object name is the caption, so the item can be found by its name.
        test->setObjectName(doorScreenTestCaption());
        QObject::connect(test, &QAction::triggered, menu, [this] { sendDoorScreenTest(); });
    }
}

void AnnouncementsModule::sendDoorScreenTest()
{
    // Before onCreate, or with the asker cleared, the test does nothing.
    if (!m_announcer || !m_ask)
        return;
    const std::optional<QString> text =
        m_ask(QStringLiteral("诊室小屏-消息测试"), QStringLiteral("请输入诊室小屏测试参数"),
              QStringLiteral("#WAITOR::NAME={name}&WINID={num}"));
    // A cancelled box sends nothing, but a confirmed empty text is still sent.
    if (text)
        m_announcer->doorScreen().send(*text);
}

void AnnouncementsModule::onExit(WorkstationShell &)
{
    // m_shutDown makes repeated onExit calls shut the announcer down only once.
    if (m_announcer && !m_shutDown) {
        m_shutDown = true;
        m_announcer->shutdown();
    }
}

} // namespace usws
