/*
 * Reads a patient row into a column-name map and keeps the print counter and report-state columns
 * of that row up to date. Lookups go through firstRow, which turns a query result into the first
 * row's fields or a not-found failure. Both counter paths share incrementCount inside
 * StoredProcedures::run. recordPrinted then adds the state reset and the optional preview values,
 * stopping at the first statement that fails, while printedCount only reads the counter.
 */
#include "PrintRecord.h"

#include "cases/StoredProcedures.h"

#include <QDateTime>
#include <QSqlRecord>

namespace usws {

namespace {

// Only the first row is read. A failed query passes its own error through, and an empty result
// gives the caller's message. Keys are the field names exactly as the driver reports them.
Result<QVariantMap> firstRow(Result<QSqlQuery> q, const QString &missing)
{
    if (!q)
        return Result<QVariantMap>::failure(q.error());
    if (!q.value().next())
        return Result<QVariantMap>::failure(missing);
    const QSqlRecord record = q.value().record();
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), record.value(i));
    return row;
}

} // namespace

Result<QVariantMap> PrintRecord::caseRow(Database &db, qint64 caseId)
{
    return firstRow(db.exec(QStringLiteral("SELECT * FROM patient WHERE id = ?"), {caseId}),
                    QStringLiteral("病例不存在: %1").arg(caseId));
}

Result<QVariantMap> PrintRecord::caseRowByNumber(Database &db, const QString &csid)
{
    // Both sides are lower-cased and the input is trimmed, so " us001 " finds a row stored as
    // "US001".
    return firstRow(db.exec(QStringLiteral("SELECT * FROM patient WHERE lower(csid) = lower(?)"), {csid.trimmed()}),
                    QStringLiteral("病例不存在: ") + csid.trimmed());
}

namespace {

// The update adds one, reading NULL as 0, so NULL becomes 1 and 4 becomes 5. Zero affected rows
// means no such case, and the new value is read back afterwards.
Result<int> incrementCount(Database &db, qint64 caseId)
{
    const Result<int> changed = db.execAffected(
        QStringLiteral("UPDATE patient SET PrintedCount = COALESCE(PrintedCount, 0) + 1 WHERE id = ?"), {caseId});
    if (!changed)
        return changed;
    if (changed.value() != 1)
        return Result<int>::failure(QStringLiteral("病例不存在: %1").arg(caseId));
    const Result<QVariant> count = db.scalar(QStringLiteral("SELECT PrintedCount FROM patient WHERE id = ?"), {caseId});
    if (!count)
        return Result<int>::failure(count.error());
    return count.value().toInt();
}

} // namespace

Result<int> PrintRecord::sp_PrintCountAutoInc(Database &db, qint64 caseId)
{
    int count = 0;
    // count is set only when the lambda's increment succeeds, and it is returned only when run
    // succeeds too.
    const Result<int> r = StoredProcedures::run(db, QStringLiteral("sp_PrintCountAutoInc"), [&]() -> Result<int> {
        const Result<int> c = incrementCount(db, caseId);
        if (c)
            count = c.value();
        return c;
    });
    if (!r)
        return r;
    return count;
}

Result<int> PrintRecord::recordPrinted(Database &db, qint64 caseId, const Extras &extras)
{
    int count = 0;
    const Result<int> r = StoredProcedures::run(db, QStringLiteral("打印记录"), [&]() -> Result<int> {
        const Result<int> c = incrementCount(db, caseId);
        if (!c)
            return c;
        count = c.value();
        // The first print releases the report: the edit time limit counts
        // from it, and a later reprint does not move it.
        const Result<int> state = db.execAffected(
            QStringLiteral("UPDATE patient SET ReportState = 1, State = 0, UPtoRis = 0, ImgUpLoadToCSServer = 0, "
                           "DoubleCheck = 0, UptoZJK = 0, WeriteReportStatus = 0, capReportstatus = 0, "
                           "ReleasedAt = COALESCE(ReleasedAt, ?) WHERE id = ?"),
            {QDateTime::currentDateTime(), caseId});
        if (!state)
            return state;
        // Each unset optional leaves its column as it is. Booleans are written as 1 or 0, and the
        // first failing update ends the lambda with its error.
        if (extras.exFieldBit0) {
            const Result<int> e = db.execAffected(QStringLiteral("UPDATE patient SET ExFieldBit0 = ? WHERE id = ?"),
                                                  {*extras.exFieldBit0 ? 1 : 0, caseId});
            if (!e)
                return e;
        }
        if (extras.exFieldBit1) {
            const Result<int> e = db.execAffected(QStringLiteral("UPDATE patient SET ExFieldBit1 = ? WHERE id = ?"),
                                                  {*extras.exFieldBit1 ? 1 : 0, caseId});
            if (!e)
                return e;
        }
        if (extras.positiveMark) {
            const Result<int> e = db.execAffected(QStringLiteral("UPDATE patient SET yinyangxing = ? WHERE id = ?"),
                                                  {*extras.positiveMark, caseId});
            if (!e)
                return e;
        }
        return count;
    });
    if (!r)
        return r;
    return count;
}

Result<int> PrintRecord::printedCount(Database &db, qint64 caseId)
{
    const Result<QVariant> v = db.scalar(QStringLiteral("SELECT PrintedCount FROM patient WHERE id = ?"), {caseId});
    if (!v)
        return Result<int>::failure(v.error());
    // The code treats an invalid value as no row and a NULL counter as 0 prints.
    if (!v.value().isValid())
        return Result<int>::failure(QStringLiteral("病例不存在: %1").arg(caseId));
    return v.value().isNull() ? 0 : v.value().toInt();
}

} // namespace usws
