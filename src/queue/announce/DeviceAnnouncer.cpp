/*
 * Implements CallAnnouncer for a room with a calling server and a door screen. Calls and voice
 * texts go to the server; the waiting list is parsed, rendered with the door-screen templates and
 * sent to the screen. The UDP switch, code page, templates and hint come from ConfigStore, and the
 * UDP switch is re-read before every server send. Server outcomes become a Status in which only
 * Empty and Failed fail; the screen never fails a call.
 */
#include "queue/announce/DeviceAnnouncer.h"

#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "queue/QueueSettings.h"

#include <QHash>

namespace usws {

std::optional<QList<WaitingEntry>> parseWaitingList(const QStringList &waiting)
{
    QList<WaitingEntry> out;
    QHash<QString, qint64> ids;
    for (const QString &item : waiting) {
        // Blank items are skipped and use up no id.
        if (item.trimmed().isEmpty())
            continue;
        const qsizetype caret = item.indexOf(QLatin1Char('^'));
        if (caret < 0)
            return std::nullopt;
        // The same patient twice gets the same id, so the screen lists them once.
        const qint64 id = ids.value(item, ids.size() + 1);
        ids.insert(item, id);
        // The split is at the first caret, so "12^A^B" gives number "12" and name "A^B"; the
        // door-screen builder later blanks the extra caret.
        out << WaitingEntry{id, item.left(caret), item.mid(caret + 1)};
    }
    return out;
}

DeviceAnnouncer::DeviceAnnouncer(ConfigStore &params, QObject *parent)
    : QObject(parent)
    , m_params(params)
{}

void DeviceAnnouncer::start(const CallingServerLink::Settings &server, const DoorScreenLink::Settings &screen)
{
    CallingServerLink::Settings s = server;
    DoorScreenLink::Settings d = screen;
    s.useUdp = storedBool(m_params, queuekeys::UseUdp);
    s.encoding = d.encoding = storedString(m_params, queuekeys::TextEncoding).toLatin1();
    m_server.start(s);
    m_screen.start(d);
}

void DeviceAnnouncer::shutdown()
{
    m_server.shutdown();
    m_screen.shutdown();
}

Status DeviceAnnouncer::serverOutcome(SendOutcome out) const
{
    switch (out) {
    case SendOutcome::Empty:
        return Status::failure(CallingServerLink::emptyText());
    case SendOutcome::Failed:
        return Status::failure(CallingServerLink::sendErrorText());
    case SendOutcome::Sent:
    case SendOutcome::Disabled:
    case SendOutcome::NoAddress:
    case SendOutcome::LinkDown: // lost and logged, as the devices expect; the call goes on
        break;
    }
    return Status();
}

Status DeviceAnnouncer::announceCall(const CalledEntry &entry)
{
    m_server.setUseUdp(storedBool(m_params, queuekeys::UseUdp));
    bool changed = false;
    const QString text = callMessage(entry.zdlid, entry.queueNumber, entry.patientName, entry.roomName, &changed);
    if (changed)
        appLog(QStringLiteral("叫号"), QStringLiteral("呼叫内容中的分隔符已替换为空格: ZDID %1").arg(entry.zdlid));
    return serverOutcome(m_server.send(text));
}

Status DeviceAnnouncer::showWaitingList(const QString &, const QStringList &waiting, const QString &tip)
{
    const std::optional<QList<WaitingEntry>> entries = parseWaitingList(waiting);
    QString text;
    // A list that fails to parse leaves the text empty, so the screen link refuses it (after its
    // disabled check) instead of showing a wrong list.
    if (!entries) {
        appLog(QStringLiteral("诊室小屏"), QStringLiteral("Get_shenYiScreen_WaitNameAndHaoOutString出现问题"));
    } else {
        DoorScreenTemplates t;
        t.entry = storedString(m_params, queuekeys::RoomScreenMask);
        t.tip = storedString(m_params, queuekeys::RoomScreenTipMask);
        // A tip passed by the caller replaces the configured hint; an empty tip falls back to the
        // configured hint.
        t.hint = tip.isEmpty() ? storedString(m_params, queuekeys::RoomScreenHint) : tip;
        bool changed = false;
        text = doorScreenText(*entries, t, &changed);
        if (changed)
            appLog(QStringLiteral("诊室小屏"), QStringLiteral("候诊名单中的标记字符已替换为空格"));
    }
    // The door screen never stops a call: its problems are only logged.
    m_screen.send(text);
    return Status();
}

Status DeviceAnnouncer::sendVoice(const QString &text)
{
    m_server.setUseUdp(storedBool(m_params, queuekeys::UseUdp));
    if (text.trimmed().isEmpty())
        return Status::failure(CallingServerLink::emptyText());
    return serverOutcome(m_server.send(voiceMessage(text)));
}

} // namespace usws
