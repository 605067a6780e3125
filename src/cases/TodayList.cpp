/*
 * Reads today's list from the patient table. defaultRange builds the filter, query runs one
 * statement with its values bound and turns each row into a TodayListRow, and countText formats
 * the count for display.
 */
#include "TodayList.h"

#include <QTime>

namespace usws::TodayList {

TodayListFilter defaultRange(const QString &room, const QDate &today, bool beforeAndAfter)
{
    TodayListFilter f;
    f.room = room;
    // With beforeAndAfter, day D gives the range D-1 to D+1. Without it, the range is D to D.
    f.start = beforeAndAfter ? today.addDays(-1) : today;
    f.end = beforeAndAfter ? today.addDays(1) : today;
    return f;
}

QString countText(int rows)
{
    return QStringLiteral("共检索到 ") + QString::number(rows) + QStringLiteral(" 例");
}

Result<QList<TodayListRow>> query(Database &db, const TodayListFilter &filter)
{
    QString sql = QStringLiteral(
        "SELECT id, csid, name, jianchapart, PrintedCount, SQDScaned, DoubleCheck, sex, age, baogaoriqi, "
        "WorkRoomName, capReportstatus, WeriteReportStatus FROM patient "
        "WHERE LastEditRoom = ? AND LastEditDate >= ? AND LastEditDate <= ?");
    // The unprinted filter is expressed through the DoubleCheck column having the value 1.
    if (filter.unprintedOnly)
        sql += QStringLiteral(" AND DoubleCheck = 1");
    sql += QStringLiteral(" ORDER BY id DESC");
    // The bounds run from midnight of the start day to 23:59:59 of the end day, so the end day is
    // included in full.
    const QDateTime from(filter.start, QTime(0, 0, 0));
    const QDateTime to(filter.end, QTime(23, 59, 59));
    // The bound values must stay in the same order as the three placeholders: room, then from,
    // then to.
    Result<QSqlQuery> q = db.exec(sql, {filter.room, from, to});
    if (!q)
        return Result<QList<TodayListRow>>::failure(q.error());
    QList<TodayListRow> rows;
    while (q.value().next()) {
        const QSqlQuery &r = q.value();
        TodayListRow row;
        row.id = r.value(0).toLongLong();
        row.csid = r.value(1).toString();
        row.name = r.value(2).toString();
        row.examParts = r.value(3).toString();
        row.printedCount = r.value(4).toInt();
        // A NULL column leaves the text empty, so the field has three states: scanned, not
        // scanned, or unknown.
        if (!r.value(5).isNull())
            row.requestForm = r.value(5).toInt() != 0 ? QStringLiteral("已扫描") : QStringLiteral("未扫描");
        // Any nonzero value reads as yes. For example, 2 gives the same text as 1.
        if (!r.value(6).isNull())
            row.doubleCheck = r.value(6).toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
        row.sex = r.value(7).toString();
        row.age = r.value(8).toString();
        row.examDate = Database::toDateTime(r.value(9));
        row.workRoomName = r.value(10).toString();
        // Only exactly 1 sets the flag. Any other value, including 2 or NULL, leaves it false.
        row.capture = r.value(11).toInt() == 1;
        row.writing = r.value(12).toInt() == 1;
        rows << row;
    }
    return rows;
}

} // namespace usws::TodayList
