#include "queue/announce/ui/AnnouncementsModule.h"

#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QLabel>

namespace usws {

AnnouncementsModule::AnnouncementsModule() = default;

AnnouncementsModule::~AnnouncementsModule() = default;

void AnnouncementsModule::onCreate(WorkstationShell &shell)
{
    WorkstationContext &ctx = shell.context();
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
}

void AnnouncementsModule::onExit(WorkstationShell &)
{
    if (m_announcer && !m_shutDown) {
        m_shutDown = true;
        m_announcer->shutdown();
    }
}

} // namespace usws
