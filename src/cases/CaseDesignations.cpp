/*
 * Keeps each room's capture and writing case in room_designation and keeps the patient flags in
 * step inside the same transaction. Each change first takes and locks the room's row (lockRoom),
 * then updates the designation, then recomputes the flags of every case whose designation may have
 * changed (syncFlags), old ids and new id alike. Ids of 0 or below mean none and are stored as
 * NULL; reading turns NULL back into 0, and readCase returns an empty DesignatedCase for such an
 * id.
 */
#include "CaseDesignations.h"

#include "Schema.h"

namespace usws::CaseDesignations {

namespace {

// The room's two designated case ids; 0 when the column is NULL or the room has no row.
struct RoomRow
{
    qint64 capture = 0;
    qint64 writing = 0;
};

// Takes the room's row (creating it) and locks it until the transaction ends,
// so that two commands of one room cannot interleave.
Result<RoomRow> lockRoom(Database &db, const QString &room)
{
    // Insert-or-ignore makes sure the row exists, so the following select has a row to lock even
    // for a new room.
    const Result<int> made = db.execAffected(
        QStringLiteral("INSERT INTO room_designation (room) VALUES (?) ON CONFLICT (room) DO NOTHING"), {room});
    if (!made)
        return Result<RoomRow>::failure(made.error());
    // SQLite has no FOR UPDATE, so the plain select is used there.
    const QString sql =
        db.isSQLite() ? QStringLiteral("SELECT capture_id, writing_id FROM room_designation WHERE room = ?")
                      : QStringLiteral("SELECT capture_id, writing_id FROM room_designation WHERE room = ? FOR UPDATE");
    Result<QSqlQuery> q = db.exec(sql, {room});
    if (!q)
        return Result<RoomRow>::failure(q.error());
    RoomRow row;
    if (q.value().next()) {
        row.capture = q.value().value(0).toLongLong();
        row.writing = q.value().value(1).toLongLong();
    }
    q.value().finish();
    return row;
}

// Sets the two flags of the given cases from the designations of all rooms.
Status syncFlags(Database &db, QList<qint64> ids)
{
    // Zero means no case; duplicates are dropped, so {5, 0, 5} becomes {5}.
    ids.removeAll(0);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.isEmpty())
        return {};
    // The statements have exactly three placeholders; padding repeats the smallest id, so {5}
    // becomes {5, 5, 5} and {3, 7} becomes {3, 7, 3}.
    while (ids.size() < 3)
        ids.append(ids.first());
    const QVariantList values{ids.at(0), ids.at(1), ids.at(2)};
    if (!db.isSQLite()) {
        // Lock the case rows in id order first: the flag update then sees every
        // designation committed by a room that held them before us.
        const Result<QSqlQuery> lock =
            db.exec(QStringLiteral("SELECT id FROM patient WHERE id IN (?, ?, ?) ORDER BY id FOR UPDATE"), values);
        if (!lock)
            return Status::failure(lock.error());
    }
    // Each flag is recomputed from all rooms, so a case another room still designates keeps its
    // flag at 1.
    const Result<int> r =
        db.execAffected(QStringLiteral("UPDATE patient SET "
                                       "capReportstatus = CASE WHEN EXISTS (SELECT 1 FROM room_designation d "
                                       "WHERE d.capture_id = patient.id) THEN 1 ELSE 0 END, "
                                       "WeriteReportStatus = CASE WHEN EXISTS (SELECT 1 FROM room_designation d "
                                       "WHERE d.writing_id = patient.id) THEN 1 ELSE 0 END "
                                       "WHERE id IN (?, ?, ?)"),
                        values);
    if (!r)
        return Status::failure(r.error());
    return {};
}

QVariant idOrNull(qint64 id)
{
    // The NULL is typed as LongLong so the bound parameter keeps the column's integer type.
    return id > 0 ? QVariant(id) : QVariant(QMetaType(QMetaType::LongLong));
}

Result<DesignatedCase> readCase(Database &db, qint64 id)
{
    DesignatedCase c;
    if (id <= 0)
        return c;
    Result<QSqlQuery> q = db.exec(QStringLiteral("SELECT id, csid, name, imagepath FROM patient WHERE id = ?"), {id});
    if (!q)
        return Result<DesignatedCase>::failure(q.error());
    if (q.value().next()) {
        c.id = q.value().value(0).toLongLong();
        c.csid = q.value().value(1).toString();
        c.name = q.value().value(2).toString();
        c.imagepath = q.value().value(3).toString();
    }
    q.value().finish();
    return c;
}

} // namespace

Status createTable(Database &db)
{
    using namespace Schema;
    const Table table{QStringLiteral("room_designation"),
                      {identity(QStringLiteral("id")), Column{QStringLiteral("room"), Type::Text, 255, true, {}},
                       Column{QStringLiteral("capture_id"), Type::BigInt, 0, false, {}},
                       Column{QStringLiteral("writing_id"), Type::BigInt, 0, false, {}}}};
    const Status t = Schema::createTable(db, table);
    if (!t)
        return t;
    return Schema::createIndex(
        db, Index{QStringLiteral("ux_room_designation_room"), table.name, {QStringLiteral("room")}, true});
}

Status designate(Database &db, const QString &room, qint64 caseId, bool capture, bool writing)
{
    // With neither designation requested nothing changes and no transaction is opened.
    if (!capture && !writing)
        return {};
    return db.transaction([&]() -> Status {
        const Result<RoomRow> old = lockRoom(db, room);
        if (!old)
            return Status::failure(old.error());
        // Example: a room holds capture 7 and writing 9; designating case 12 for capture only
        // stores 12 and 9, then resyncs cases 7, 9 and 12, so 7 loses its capture flag unless
        // another room still designates it.
        const qint64 newCapture = capture ? caseId : old.value().capture;
        const qint64 newWriting = writing ? caseId : old.value().writing;
        const Result<int> r =
            db.execAffected(QStringLiteral("UPDATE room_designation SET capture_id = ?, writing_id = ? WHERE room = ?"),
                            {idOrNull(newCapture), idOrNull(newWriting), room});
        if (!r)
            return Status::failure(r.error());
        return syncFlags(db, {old.value().capture, old.value().writing, caseId});
    });
}

Status clearRoom(Database &db, const QString &room)
{
    return db.transaction([&]() -> Status {
        const Result<RoomRow> old = lockRoom(db, room);
        if (!old)
            return Status::failure(old.error());
        const Result<int> r = db.execAffected(
            QStringLiteral("UPDATE room_designation SET capture_id = NULL, writing_id = NULL WHERE room = ?"), {room});
        if (!r)
            return Status::failure(r.error());
        // Both old ids are resynced, so their flags drop to 0 unless another room holds them.
        return syncFlags(db, {old.value().capture, old.value().writing});
    });
}

Status undesignate(Database &db, qint64 caseId)
{
    // Ids of 0 or below name no case, so there is nothing to release.
    if (caseId <= 0)
        return {};
    return db.transaction([&]() -> Status {
        // Both columns are cleared in every room, not only in one room.
        for (const QString &sql :
             {QStringLiteral("UPDATE room_designation SET capture_id = NULL WHERE capture_id = ?"),
              QStringLiteral("UPDATE room_designation SET writing_id = NULL WHERE writing_id = ?")}) {
            const Result<int> r = db.execAffected(sql, {caseId});
            if (!r)
                return Status::failure(r.error());
        }
        return syncFlags(db, {caseId});
    });
}

// Reads without a transaction or lock; the result is a snapshot.
Result<RoomCases> read(Database &db, const QString &room)
{
    Result<QSqlQuery> q =
        db.exec(QStringLiteral("SELECT capture_id, writing_id FROM room_designation WHERE room = ?"), {room});
    if (!q)
        return Result<RoomCases>::failure(q.error());
    RoomRow row;
    if (q.value().next()) {
        row.capture = q.value().value(0).toLongLong();
        row.writing = q.value().value(1).toLongLong();
    }
    q.value().finish();
    RoomCases cases;
    // A designated id whose patient row no longer exists yields a DesignatedCase with id 0.
    const Result<DesignatedCase> cap = readCase(db, row.capture);
    if (!cap)
        return Result<RoomCases>::failure(cap.error());
    const Result<DesignatedCase> write = readCase(db, row.writing);
    if (!write)
        return Result<RoomCases>::failure(write.error());
    cases.capture = cap.value();
    cases.writing = write.value();
    return cases;
}

} // namespace usws::CaseDesignations
