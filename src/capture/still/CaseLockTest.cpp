/*
 * Reads the case's lock flag and DOCuser in one query; a query failure is passed on as the
 * result's error, and a missing row counts as not held.
 */
#include "CaseLockTest.h"

#include "cases/Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace usws {

Result<bool> caseHeldByOtherUser(Database &db, qint64 caseId, const QString &userName)
{
    Result<QSqlQuery> q = db.exec(QStringLiteral("SELECT lock, DOCuser FROM patient WHERE id = ?"), {caseId});
    if (!q)
        return Result<bool>::failure(q.error());
    bool held = false;
    if (q.value().next()) {
        const int lock = q.value().value(0).toInt();
        const QString holder = q.value().value(1).toString().trimmed();
        // Names are compared after trimming, so "ann " held by "ann" is the caller's own lock.
        held = lock == 1 && !holder.isEmpty() && holder != userName.trimmed();
    }
    q.value().finish();
    return held;
}

QString caseHeldText()
{
    return QStringLiteral("当前病人已被其它用户打开，当前编辑内容不允许被保存!");
}

} // namespace usws
