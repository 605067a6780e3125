/*
 * Each send of the unconnected announcer only logs what it would have sent under "叫号系统". It then
 * returns a failure with the not-connected text, so callers collect it like any other send error.
 * reconnect only logs.
 */
#include "CallAnnouncer.h"

#include "core/AppLog.h"

namespace usws {

QString UnconnectedAnnouncer::notConnectedText()
{
    return QStringLiteral("未联接到叫号系统！");
}

void UnconnectedAnnouncer::reconnect()
{
    appLog(QStringLiteral("叫号系统"), QStringLiteral("no calling system configured"));
}

Status UnconnectedAnnouncer::announceCall(const CalledEntry &entry)
{
    appLog(QStringLiteral("叫号系统"),
           QStringLiteral("not sent: call %1 %2 %3").arg(entry.queueNumber, entry.patientName, entry.roomName));
    return Status::failure(notConnectedText());
}

// The tip is neither logged nor used.
Status UnconnectedAnnouncer::showWaitingList(const QString &roomName, const QStringList &waiting, const QString &)
{
    appLog(QStringLiteral("叫号系统"),
           QStringLiteral("not sent: door screen %1: %2").arg(roomName, waiting.join(QLatin1Char(';'))));
    return Status::failure(notConnectedText());
}

Status UnconnectedAnnouncer::sendVoice(const QString &text)
{
    appLog(QStringLiteral("叫号系统"), QStringLiteral("not sent: voice %1").arg(text));
    return Status::failure(notConnectedText());
}

} // namespace usws
