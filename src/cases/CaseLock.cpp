/*
 * Reads and writes the lock columns of a patient row for one user on one station, with the current
 * time always passed in by the caller. state() reads the holder and classifies it against the
 * lease length. take(), takeOver(), claimNew(), refresh() and release() are each one conditional
 * UPDATE whose affected-row count is the answer. takeOver() needs the LockHolder that state()
 * reported, so it goes after state().
 */
#include "CaseLock.h"

#include "Schema.h"
#include "core/AppLog.h"

#include <QSysInfo>

namespace usws {

CaseLock::CaseLock(Database &db, QString user, QString station, int leaseSeconds)
    : m_db(db)
    , m_user(std::move(user))
    , m_station(std::move(station))
    , m_leaseSeconds(leaseSeconds)
{}

// Stops at the first column that fails, and columns added before it stay added.
Status CaseLock::addColumns(Database &db)
{
    for (const Schema::Column &c :
         {Schema::text(QStringLiteral("LockStation"), 255), Schema::dateTime(QStringLiteral("LockLeaseAt")),
          Schema::dateTime(QStringLiteral("ReleasedAt"))}) {
        const Status s = Schema::addColumn(db, QStringLiteral("patient"), c);
        if (!s)
            return s;
    }
    return {};
}

QString CaseLock::stationName(const QString &room)
{
    return QSysInfo::machineHostName() + QLatin1Char('/') + room;
}

QString CaseLock::heldText(const QString &docUser)
{
    return QStringLiteral("当前病例被其它用户: ") + docUser + QStringLiteral(" 打开，本机无修改权限!");
}

QString CaseLock::mineText()
{
    return QStringLiteral("当前病例被本机用户打开，允许修改!");
}

// The holder is filled whenever the row exists, even when the case is free.
Result<LockState> CaseLock::state(qint64 caseId, const QDateTime &now, LockHolder *holder)
{
    Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("SELECT lock, DOCuser, LockStation, LockLeaseAt FROM patient WHERE id = ?"), {caseId});
    if (!q)
        return Result<LockState>::failure(q.error());
    if (!q.value().next())
        return Result<LockState>::failure(QStringLiteral("病例不存在 id=%1").arg(caseId));
    LockHolder h;
    // A NULL lock converts to 0 and so counts as free.
    const bool locked = q.value().value(0).toInt() != 0;
    h.user = q.value().value(1).toString();
    h.station = q.value().value(2).toString();
    h.lease = Database::toDateTime(q.value().value(3));
    if (holder)
        *holder = h;
    if (!locked)
        return LockState::Free;
    if (h.user == m_user && h.station == m_station)
        return LockState::Mine;
    // A lock without a lease was left by a program that knew no leases: it
    // is as old as it can be.
    if (!h.lease.isValid() || h.lease.secsTo(now) > m_leaseSeconds)
        return LockState::Abandoned;
    return LockState::HeldElsewhere;
}

// Zero affected rows, whether for a missing case or another holder, gives false rather than an
// error. Renewing an own lock also moves the lease to now.
Result<bool> CaseLock::take(qint64 caseId, const QDateTime &now)
{
    const Result<int> n = m_db.execAffected(
        QStringLiteral("UPDATE patient SET lock = 1, DOCuser = ?, LockStation = ?, LockLeaseAt = ? "
                       "WHERE id = ? AND (lock = 0 OR lock IS NULL OR (DOCuser = ? AND LockStation = ?))"),
        {m_user, m_station, now, caseId, m_user, m_station});
    if (!n)
        return Result<bool>::failure(n.error());
    return n.value() == 1;
}

// The values follow the placeholder order, and the previous lease is appended last for the
// trailing lease condition. COALESCE matters because state() reads a NULL user or station as "",
// which must match.
Result<bool> CaseLock::takeOver(qint64 caseId, const LockHolder &previous, const QDateTime &now)
{
    // Only the very lock the user was asked about: a holder that came back and
    // refreshed its lease keeps the case.
    const QString leaseCondition =
        previous.lease.isValid() ? QStringLiteral("LockLeaseAt = ?") : QStringLiteral("LockLeaseAt IS NULL");
    QVariantList values{m_user, m_station, now, caseId, previous.user, previous.station};
    if (previous.lease.isValid())
        values << previous.lease;
    const Result<int> n = m_db.execAffected(
        QStringLiteral("UPDATE patient SET lock = 1, DOCuser = ?, LockStation = ?, LockLeaseAt = ? "
                       "WHERE id = ? AND lock = 1 AND COALESCE(DOCuser, '') = ? AND COALESCE(LockStation, '') = ? "
                       "AND ") +
            leaseCondition,
        values);
    if (!n)
        return Result<bool>::failure(n.error());
    if (n.value() == 1)
        appLog(QStringLiteral("病例锁"),
               QStringLiteral("接管超时锁 id=%1 原用户=%2 原工作站=%3 原租期=%4 新用户=%5 新工作站=%6")
                   .arg(caseId)
                   .arg(previous.user, previous.station, Database::dateTimeText(previous.lease), m_user, m_station));
    return n.value() == 1;
}

// Matches only a row locked for this user that still has no station, so a second call returns
// false.
Result<bool> CaseLock::claimNew(qint64 caseId, const QDateTime &now)
{
    const Result<int> n =
        m_db.execAffected(QStringLiteral("UPDATE patient SET LockStation = ?, LockLeaseAt = ? "
                                         "WHERE id = ? AND lock = 1 AND DOCuser = ? AND LockStation IS NULL"),
                          {m_station, now, caseId, m_user});
    if (!n)
        return Result<bool>::failure(n.error());
    return n.value() == 1;
}

// Returns false once another station has taken the case over or the lock was released.
Result<bool> CaseLock::refresh(qint64 caseId, const QDateTime &now)
{
    const Result<int> n = m_db.execAffected(
        QStringLiteral(
            "UPDATE patient SET LockLeaseAt = ? WHERE id = ? AND lock = 1 AND DOCuser = ? AND LockStation = ?"),
        {now, caseId, m_user, m_station});
    if (!n)
        return Result<bool>::failure(n.error());
    return n.value() == 1;
}

// Also accepts a NULL station, so a lock whose claimNew() never ran can still be released. A
// release that matches no row still reports success.
Status CaseLock::release(qint64 caseId)
{
    const Result<int> n = m_db.execAffected(
        QStringLiteral("UPDATE patient SET lock = 0, DOCuser = ' ', LockStation = NULL, LockLeaseAt = NULL "
                       "WHERE id = ? AND lock = 1 AND DOCuser = ? AND (LockStation = ? OR LockStation IS NULL)"),
        {caseId, m_user, m_station});
    return n ? Status() : Status::failure(n.error());
}

} // namespace usws
