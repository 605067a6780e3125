#pragma once

#include "CaseLock.h"
#include "Database.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

namespace usws {

// A case read for the form.
struct OpenedCase
{
    qint64 id = 0;
    QString csid;
    // The whole row, keys in lower case.
    QVariantMap row;
    // Held by another user or station: shown, not saved.
    bool readOnly = false;
    LockState lockState = LockState::Free;
    LockHolder holder;
};

// Opens cases into the form: the row and its id come from one query on the
// number (or the id), and the lock is taken with the case lock's rules. An
// abandoned lock is reported, not taken: the caller asks the user and then
// calls takeOver(). Opening writes nothing else into the row.
class CaseOpenService
{
public:
    CaseOpenService(Database &db, CaseLock &lock);

    Result<OpenedCase> openByNumber(const QString &csid, const QDateTime &now);
    Result<OpenedCase> openById(qint64 id, const QDateTime &now);
    // Takes over the abandoned lock of `opened` (confirmed by the user).
    Result<bool> takeOver(OpenedCase &opened, const QDateTime &now);

    // This room's newest case that no other station holds; 0 when none.
    Result<qint64> lastCaseOfRoom(const QString &room, const QDateTime &now);

    static QVariantMap rowMap(const QSqlRecord &record);

private:
    Result<OpenedCase> open(const QString &where, const QVariant &key, const QDateTime &now);

    Database &m_db;
    CaseLock &m_lock;
};

} // namespace usws
