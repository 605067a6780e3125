/*
 * Opens a patient row by case number or by id and decides whether this station may edit it. open()
 * runs a single SELECT and requires exactly one matching row. It copies that row into a map with
 * lower-case keys, then tries the case lock. If take() refuses, open() reads the lock state and
 * holder and marks the case read-only. takeOver() clears that flag later, once the lock accepts a
 * takeover. lastCaseOfRoom() scans a room's newest rows for one that no other live lock holds.
 */
#include "CaseOpenService.h"

#include "core/AppLog.h"

#include <QSqlField>
#include <QSqlRecord>

namespace usws {

CaseOpenService::CaseOpenService(Database &db, CaseLock &lock)
    : m_db(db)
    , m_lock(lock)
{}

// Keys are lowered so callers find a column whatever case the database reports for its name. If
// two field names differ only in case, QVariantMap::insert keeps the later value.
QVariantMap CaseOpenService::rowMap(const QSqlRecord &record)
{
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i).toLower(), record.value(i));
    return row;
}

Result<OpenedCase> CaseOpenService::openByNumber(const QString &csid, const QDateTime &now)
{
    // The number is trimmed before the lookup, so stray blanks from the form still match.
    return open(QStringLiteral("csid = ?"), csid.trimmed(), now);
}

Result<OpenedCase> CaseOpenService::openById(qint64 id, const QDateTime &now)
{
    return open(QStringLiteral("id = ?"), id, now);
}

Result<OpenedCase> CaseOpenService::open(const QString &where, const QVariant &key, const QDateTime &now)
{
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT * FROM patient WHERE ") + where, {key});
    if (!q)
        return Result<OpenedCase>::failure(q.error());
    // No row gives a failure that names the key; the caller gets no partial case.
    if (!q.value().next())
        return Result<OpenedCase>::failure(QStringLiteral("病例不存在: ") + key.toString());
    OpenedCase opened;
    opened.row = rowMap(q.value().record());
    opened.id = opened.row.value(QStringLiteral("id")).toLongLong();
    opened.csid = opened.row.value(QStringLiteral("csid")).toString();
    // A second row for the same key makes the open fail, so a duplicated case number is never
    // opened.
    if (q.value().next())
        return Result<OpenedCase>::failure(QStringLiteral("超声号不唯一: ") + key.toString());

    const Result<bool> taken = m_lock.take(opened.id, now);
    if (!taken)
        return Result<OpenedCase>::failure(taken.error());
    // true means this station now holds the lock; false means someone else holds it and the case
    // stays viewable only.
    if (taken.value()) {
        opened.lockState = LockState::Mine;
    } else {
        const Result<LockState> state = m_lock.state(opened.id, now, &opened.holder);
        if (!state)
            return Result<OpenedCase>::failure(state.error());
        opened.lockState = state.value();
        opened.readOnly = true;
        appLog(QStringLiteral("打开病例"),
               QStringLiteral("id=%1 只读, 持有工作站=%2").arg(opened.id).arg(opened.holder.station));
    }
    appLog(QStringLiteral("打开病例"), QStringLiteral("id=%1 超声号=%2").arg(opened.id).arg(opened.csid));
    return opened;
}

Result<bool> CaseOpenService::takeOver(OpenedCase &opened, const QDateTime &now)
{
    const Result<bool> taken = m_lock.takeOver(opened.id, opened.holder, now);
    // The case becomes editable only on a successful true; a false or an error leaves it
    // read-only.
    if (taken && taken.value()) {
        opened.readOnly = false;
        opened.lockState = LockState::Mine;
    }
    return taken;
}

Result<qint64> CaseOpenService::lastCaseOfRoom(const QString &room, const QDateTime &now)
{
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT id, lock, DOCuser, LockStation, LockLeaseAt FROM patient "
                                                   "WHERE WorkRoomName = ? ORDER BY id DESC LIMIT 50"),
                                    {room});
    if (!q)
        return Result<qint64>::failure(q.error());
    // Only the 50 newest rows by id are considered. A row qualifies when it is unlocked, locked by
    // this user at this station, or its lease is missing or older than leaseSeconds. Example: with
    // leaseSeconds 300, a lease taken 301 s ago is dead and the row is returned.
    while (q.value().next()) {
        const bool locked = q.value().value(1).toInt() != 0;
        const QString user = q.value().value(2).toString();
        const QString station = q.value().value(3).toString();
        const QDateTime lease = Database::toDateTime(q.value().value(4));
        const bool mine = user == m_lock.user() && station == m_lock.station();
        const bool alive = lease.isValid() && lease.secsTo(now) <= m_lock.leaseSeconds();
        if (!locked || mine || !alive)
            return q.value().value(0).toLongLong();
    }
    // 0 also results when all 50 rows are held by live locks of others.
    return qint64(0);
}

} // namespace usws
