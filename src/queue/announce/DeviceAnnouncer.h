#pragma once

#include "queue/CallAnnouncer.h"
#include "queue/announce/AnnouncementTexts.h"
#include "queue/announce/CallingLinks.h"

#include <QObject>

namespace usws {

class ConfigStore;

// Turns a "number^name" waiting list into entries; an entry without "^"
// spoils the whole list (nothing is shown rather than a wrong list).
std::optional<QList<WaitingEntry>> parseWaitingList(const QStringList &waiting);

// The announcer of a room with a calling server and a door screen: the call
// and voice messages to the server, the waiting list to the door screen, in
// the station's code page. Templates and the tip are read at every call, so
// a change in the settings window applies to the next one.
class DeviceAnnouncer final : public QObject, public CallAnnouncer
{
    Q_OBJECT

public:
    explicit DeviceAnnouncer(ConfigStore &params, QObject *parent = nullptr);

    void start(const CallingServerLink::Settings &server, const DoorScreenLink::Settings &screen);
    void shutdown();

    bool isConnected() const override { return m_server.isConnected(); }
    void reconnect() override { m_server.connectNow(); }
    Status announceCall(const CalledEntry &entry) override;
    Status showWaitingList(const QString &roomName, const QStringList &waiting, const QString &tip) override;
    Status sendVoice(const QString &text) override;

    CallingServerLink &server() { return m_server; }
    DoorScreenLink &doorScreen() { return m_screen; }

private:
    Status serverOutcome(SendOutcome out) const;

    ConfigStore &m_params;
    CallingServerLink m_server;
    DoorScreenLink m_screen;
};

} // namespace usws
