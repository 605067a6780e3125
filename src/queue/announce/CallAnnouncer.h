#pragma once

#include "queue/announce/AnnouncementTexts.h"
#include "queue/announce/CallingLinks.h"

#include <QObject>

namespace usws {

class ConfigStore;

// Named settings of the announcements that the start-up catalogue does not
// hold (the queue window and the settings window change them while running).
namespace announceKeys {
inline const QString CallSection = QStringLiteral("/config/叫号系统");
inline const QString UseUdp = QStringLiteral("Check_UseUdp");
// Code page of the texts sent to the devices: "GBK" (default) or "GB18030".
inline const QString TextEncoding = QStringLiteral("S_TextEncoding");
inline const QString ScreenSection = QStringLiteral("/config/RoomScreen");
inline const QString EntryMask = QStringLiteral("s_RoomScreenMask");
inline const QString TipMask = QStringLiteral("S_RoomScreenMask_Tips");
inline const QString Hint = QStringLiteral("S_RoomScreenHint");
} // namespace announceKeys

// What the queue window calls when a room calls a patient: the call message
// to the calling server and the waiting list to the door screen, in the
// station's code page. Templates and the tip are read at every call, so a
// change in the settings window applies to the next one.
class CallAnnouncer final : public QObject
{
    Q_OBJECT

public:
    explicit CallAnnouncer(ConfigStore &params, QObject *parent = nullptr);

    // Reads the link settings and starts both links.
    void start(const CallingServerLink::Settings &server, const DoorScreenLink::Settings &screen);
    void shutdown();

    struct Call
    {
        qint64 entryId = 0;
        QString number;
        QString name;
        QString room;
        QList<WaitingEntry> waiting; // the called patient first
        bool toServer = true;        // false when "不发送到屏幕" is ticked
    };
    // Returns the calling server's outcome (Sent when it was not asked).
    SendOutcome announce(const Call &call);
    // "重复呼叫": the last call again, byte for byte.
    SendOutcome repeat();
    SendOutcome sendVoice(const QString &text);
    // The door screen's text on its own (the settings' test command).
    SendOutcome sendToDoorScreen(const QString &text) { return m_screen.send(text); }

    CallingServerLink &server() { return m_server; }
    DoorScreenLink &doorScreen() { return m_screen; }
    QString lastCallText() const { return m_lastCall; }

private:
    void refreshSendSettings();
    DoorScreenTemplates templates();

    ConfigStore &m_params;
    CallingServerLink m_server;
    DoorScreenLink m_screen;
    QString m_lastCall;
    QString m_lastScreen;
    bool m_lastToServer = true;
};

} // namespace usws
