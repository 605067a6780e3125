/*
 * Sends a room's call to the calling server and its waiting list to the door screen, through two
 * links it owns, reading switches and templates from ConfigStore. start must run first to give the
 * links their settings. announce keeps the built texts and the server flag so that repeat can
 * resend them unchanged. sendVoice goes to the server only.
 */
#include "queue/announce/CallAnnouncer.h"

#include "core/AppLog.h"
#include "core/ConfigStore.h"

namespace usws {

CallAnnouncer::CallAnnouncer(ConfigStore &params, QObject *parent)
    : QObject(parent)
    , m_params(params)
{}

void CallAnnouncer::start(const CallingServerLink::Settings &server, const DoorScreenLink::Settings &screen)
{
    CallingServerLink::Settings s = server;
    DoorScreenLink::Settings d = screen;
    // The UDP switch and the code page come from the store and override those fields of the passed
    // settings; one code page serves both devices.
    s.useUdp = m_params.readBool(announceKeys::CallSection, announceKeys::UseUdp, true);
    s.encoding = d.encoding =
        m_params.readString(announceKeys::CallSection, announceKeys::TextEncoding, QStringLiteral("GBK")).toLatin1();
    m_server.start(s);
    m_screen.start(d);
}

void CallAnnouncer::shutdown()
{
    m_server.shutdown();
    m_screen.shutdown();
}

void CallAnnouncer::refreshSendSettings()
{
    m_server.setUseUdp(m_params.readBool(announceKeys::CallSection, announceKeys::UseUdp, true));
}

DoorScreenTemplates CallAnnouncer::templates()
{
    DoorScreenTemplates t;
    t.entry = m_params.readString(announceKeys::ScreenSection, announceKeys::EntryMask, t.entry);
    t.tip = m_params.readString(announceKeys::ScreenSection, announceKeys::TipMask, t.tip);
    t.hint = m_params.readString(announceKeys::ScreenSection, announceKeys::Hint, t.hint);
    return t;
}

SendOutcome CallAnnouncer::announce(const Call &call)
{
    refreshSendSettings();
    bool changed = false;
    m_lastCall = callMessage(call.entryId, call.number, call.name, call.room, &changed);
    // The same flag collects changes from both texts, so one log line covers the call and the
    // screen.
    m_lastScreen = doorScreenText(call.waiting, templates(), &changed);
    m_lastToServer = call.toServer;
    if (changed)
        appLog(QStringLiteral("叫号"), QStringLiteral("呼叫内容中的分隔符已替换为空格: ZDID %1").arg(call.entryId));
    SendOutcome out = SendOutcome::Sent;
    if (call.toServer)
        out = m_server.send(m_lastCall);
    // The door screen is sent to whatever the server's outcome was, and its own outcome is not
    // returned.
    m_screen.send(m_lastScreen);
    return out;
}

SendOutcome CallAnnouncer::repeat()
{
    refreshSendSettings();
    SendOutcome out = SendOutcome::Sent;
    if (m_lastToServer)
        out = m_server.send(m_lastCall);
    m_screen.send(m_lastScreen);
    return out;
}

SendOutcome CallAnnouncer::sendVoice(const QString &text)
{
    refreshSendSettings();
    if (text.trimmed().isEmpty())
        return SendOutcome::Empty;
    return m_server.send(voiceMessage(text));
}

} // namespace usws
