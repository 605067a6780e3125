/*
 * Converts the stored allowed-queue text to and from queue ids, and maps ids onto existing queue
 * rows. For example, " 3, x,3,7" parses to [3,7] and formats back as "3,7".
 */
#include "AllowedQueues.h"

#include "core/AppLog.h"

#include <QRegularExpression>
#include <QStringList>

namespace usws::AllowedQueues {

QList<int> parse(const QString &text)
{
    // At most nine digits keeps toInt inside int. "0" or "000" still matches but is refused below
    // as id 0.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    QList<int> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p.isEmpty())
            continue;
        const int id = digits.match(p).hasMatch() ? p.toInt() : 0;
        if (id <= 0) {
            appLog(QStringLiteral("允许的队列id"), QStringLiteral("not a queue id, skipped: ") + p);
            continue;
        }
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

QString format(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        if (id > 0)
            parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

QList<QueueChoice> resolve(const QList<int> &ids, const QList<QueueChoice> &queues)
{
    QList<QueueChoice> found;
    for (int id : ids)
        for (const QueueChoice &q : queues)
            if (q.dlid == id && !q.name.trimmed().isEmpty()) {
                found << q;
                break;
            }
    return found;
}

} // namespace usws::AllowedQueues
