/*
 * Copies exam items from the cases database into the part catalogue of the template database. run
 * first reads, outside any transaction, each distinct non-empty item id from the fee lines, looks
 * up its name and sums its fees. Then, in one transaction on the template database, it either
 * updates the part with that item code or appends a new part. The outcome counts added, updated
 * and skipped items and is logged, as is any failure.
 */
#include "ExamCatalogueSync.h"

#include "core/AppLog.h"

#include <QList>

namespace usws {

namespace {

// One item to write: its trimmed id, its name and the sum of its fee lines.
struct SourceItem
{
    QString id;
    QString name;
    double fee = 0;
};

} // namespace

ExamCatalogueSync::ExamCatalogueSync(Database &cases, Database &templates)
    : m_cases(cases)
    , m_templates(templates)
{}

Result<CatalogueSyncOutcome> ExamCatalogueSync::run()
{
    CatalogueSyncOutcome out;
    // Read everything first, so that the catalogue's transaction is short.
    const Result<QStringList> ids = m_cases.column(QStringLiteral(
        "SELECT itemid FROM Interface_Free WHERE itemid IS NOT NULL AND itemid <> '' GROUP BY itemid ORDER BY itemid"));
    if (!ids)
        return Result<CatalogueSyncOutcome>::failure(ids.error());
    QList<SourceItem> items;
    for (const QString &rawId : ids.value()) {
        // The id is trimmed before the lookups, and the trimmed form is what gets written as the
        // item code.
        const QString id = rawId.trimmed();
        // The name comes from the lowest-id item row whose itemid or fph equals the id.
        Result<QSqlQuery> q = m_cases.exec(QStringLiteral("SELECT itemname FROM Inteface_item WHERE itemid = ? OR "
                                                          "fph = ? ORDER BY id LIMIT 1"),
                                           {id, id});
        if (!q)
            return Result<CatalogueSyncOutcome>::failure(q.error());
        const QString name = q.value().next() ? q.value().value(0).toString().trimmed() : QString();
        q.value().finish();
        // A part without a name could be neither shown nor chosen.
        if (name.isEmpty()) {
            ++out.skipped;
            continue;
        }
        const Result<QVariant> fee =
            m_cases.scalar(QStringLiteral("SELECT SUM(freemoney) FROM Interface_Free WHERE itemid = ?"), {id});
        if (!fee)
            return Result<CatalogueSyncOutcome>::failure(fee.error());
        items << SourceItem{id, name, fee.value().isNull() ? 0.0 : fee.value().toDouble()};
    }
    const Status written = m_templates.transaction([&]() -> Status {
        for (const SourceItem &it : items) {
            // Updating first, and inserting only when no row changed, makes a repeated run update
            // existing parts instead of duplicating them.
            const Result<int> n = m_templates.execAffected(
                QStringLiteral("UPDATE 脏器列表1 SET 脏器 = ?, 费用 = ? WHERE icode = ?"), {it.name, it.fee, it.id});
            if (!n)
                return Status::failure(n.error());
            // Several parts with the same code are all updated but counted once.
            if (n.value() > 0) {
                ++out.updated;
                continue;
            }
            // New parts go to the end of the list on both engines.
            const Result<QSqlQuery> q =
                m_templates.exec(QStringLiteral("INSERT INTO 脏器列表1 (脏器, 费用, icode, DisPlayIndex) "
                                                "SELECT ?, ?, ?, COALESCE(MAX(DisPlayIndex), 0) + 1 FROM 脏器列表1"),
                                 {it.name, it.fee, it.id});
            if (!q)
                return Status::failure(q.error());
            ++out.added;
        }
        return Status();
    });
    // Any failing statement returns from the lambda, so the whole transaction fails and its error
    // is both logged and returned.
    if (!written) {
        appLog(QStringLiteral("同步检查部位"), written.error());
        return Result<CatalogueSyncOutcome>::failure(written.error());
    }
    appLog(QStringLiteral("同步检查部位"),
           QStringLiteral("added %1, updated %2, skipped %3").arg(out.added).arg(out.updated).arg(out.skipped));
    return out;
}

} // namespace usws
