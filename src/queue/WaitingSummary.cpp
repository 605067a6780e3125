/*
 * Builds the door screen's waiting list from three queue tables. Each table gives up to PerList
 * "number^name" items joined by ";". waitingList joins the non-blank strings in emergency,
 * appointment, normal order, splits them back into items, and can move one chosen item to the
 * front.
 */
#include "WaitingSummary.h"

namespace usws {

namespace {

QString firstTen(const QueueTable &t)
{
    QStringList items;
    // The loop stops at the table's end or at PerList items, so a short table yields fewer items
    // and an empty one an empty string.
    for (int row = 0; row < t.rows.size() && items.size() < WaitingSummary::PerList; ++row)
        items << t.value(row, QStringLiteral("排队号")).toString().trimmed() + QLatin1Char('^') +
                     t.value(row, QStringLiteral("病人姓名")).toString().trimmed();
    return items.join(QLatin1Char(';'));
}

} // namespace

WaitingSummary WaitingSummary::fromLists(const QueueTable &emergencyList, const QueueTable &appointmentList,
                                         const QueueTable &normalList)
{
    return WaitingSummary{firstTen(emergencyList), firstTen(appointmentList), firstTen(normalList)};
}

QStringList WaitingSummary::waitingList(const QString &chosen) const
{
    QString joined;
    if (!emergency.trimmed().isEmpty())
        joined += emergency + QLatin1Char(';');
    if (!appointment.trimmed().isEmpty())
        joined += appointment + QLatin1Char(';');
    if (!normal.trimmed().isEmpty())
        joined += normal;
    QStringList items = joined.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!chosen.isEmpty()) {
        // removeAll and then prepend leave `chosen` in the list exactly once, whether it was
        // absent, listed once or listed twice.
        items.removeAll(chosen);
        items.prepend(chosen);
    }
    return items;
}

} // namespace usws
