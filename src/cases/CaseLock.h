#pragma once

#include "Database.h"
#include "core/Result.h"

#include <QDateTime>
#include <QString>

namespace usws {

// Who holds a case.
struct LockHolder
{
    QString user;
    QString station;
    QDateTime lease; // last refresh by the holder
};

enum class LockState {
    Free,          // nobody holds it
    Mine,          // this user on this station
    HeldElsewhere, // another user or station, lease alive
    Abandoned,     // another user or station whose lease ran out
};

// The case lock: lock, DOCuser, LockStation and LockLeaseAt of the patient
// row. Taking, refreshing and releasing are single conditional UPDATEs whose
// affected-row count decides, so two stations can never both believe they
// hold a case. The holder refreshes the lease while the case is open; a lock
// whose lease is older than leaseSeconds() counts as abandoned (its station
// died) and is taken over only by takeOver(), after the user confirmed.
class CaseLock
{
public:
    CaseLock(Database &db, QString user, QString station, int leaseSeconds = kDefaultLeaseSeconds);

    static constexpr int kDefaultLeaseSeconds = 300;
    int leaseSeconds() const { return m_leaseSeconds; }
    const QString &user() const { return m_user; }
    const QString &station() const { return m_station; }

    // The schema step that adds LockStation, LockLeaseAt and ReleasedAt.
    static Status addColumns(Database &db);
    // This station's name in LockStation: host and room.
    static QString stationName(const QString &room);

    Result<LockState> state(qint64 caseId, const QDateTime &now, LockHolder *holder = nullptr);
    // Takes a free case or renews this station's own lock; false when the
    // case is held by someone else (abandoned or not) or missing.
    Result<bool> take(qint64 caseId, const QDateTime &now);
    // Takes an abandoned lock from `previous` (as read by state()); false when
    // the holder changed or refreshed the lease meanwhile. Logged with both
    // stations.
    Result<bool> takeOver(qint64 caseId, const LockHolder &previous, const QDateTime &now);
    // Puts this station's name and lease on a case the new-case insert has
    // just locked for this user.
    Result<bool> claimNew(qint64 caseId, const QDateTime &now);
    // Renews the lease of this station's lock; false when it is no longer held.
    Result<bool> refresh(qint64 caseId, const QDateTime &now);
    // Releases this station's lock; a lock held by others is left alone.
    Status release(qint64 caseId);

    // Texts of the status-bar lock pane.
    static QString heldText(const QString &docUser);
    static QString mineText();

private:
    Database &m_db;
    QString m_user;
    QString m_station;
    int m_leaseSeconds;
};

} // namespace usws
