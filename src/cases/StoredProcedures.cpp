/*
 * Implements the department's procedures as C++ over a Database connection. run() wraps a
 * procedure body in one transaction and logs any failure under the procedure's name.
 * sp_cleareCapAndWriteStatus releases a room's capture and writing cases through CaseDesignations,
 * then resets leftover patient flags for that room.
 */
#include "StoredProcedures.h"

#include "CaseDesignations.h"
#include "core/AppLog.h"

namespace usws::StoredProcedures {

Result<int> run(Database &db, const QString &name, const std::function<Result<int>()> &body)
{
    int rows = 0;
    // rows is set only inside the body and returned only when the whole transaction succeeded.
    const Status s = db.transaction([&]() -> Status {
        const Result<int> r = body();
        if (!r)
            return Status::failure(r.error());
        rows = r.value();
        return {};
    });
    if (!s) {
        appLog(name, s.error());
        return Result<int>::failure(s.error());
    }
    return rows;
}

Result<int> sp_cleareCapAndWriteStatus(Database &db, const QString &roomName)
{
    return run(db, QStringLiteral("sp_cleareCapAndWriteStatus"), [&]() -> Result<int> {
        // The room's designations are the truth; the case flags follow them.
        const Result<RoomCases> before = CaseDesignations::read(db, roomName);
        if (!before)
            return Result<int>::failure(before.error());
        const Status cleared = CaseDesignations::clearRoom(db, roomName);
        if (!cleared)
            return Result<int>::failure(cleared.error());
        const qint64 capture = before.value().capture.id;
        const qint64 writing = before.value().writing.id;
        // Flags this room set as the case's last editing room without a
        // designation (older stations, outside programs) are released too,
        // unless another room designates the case.
        const Result<int> legacy = db.execAffected(
            QStringLiteral("UPDATE patient SET "
                           "capReportstatus = CASE WHEN EXISTS (SELECT 1 FROM room_designation d "
                           "WHERE d.capture_id = patient.id) THEN 1 ELSE 0 END, "
                           "WeriteReportStatus = CASE WHEN EXISTS (SELECT 1 FROM room_designation d "
                           "WHERE d.writing_id = patient.id) THEN 1 ELSE 0 END "
                           "WHERE LastEditRoom = ? AND (capReportstatus <> 0 OR WeriteReportStatus <> 0) "
                           "AND NOT EXISTS (SELECT 1 FROM room_designation d "
                           "WHERE d.capture_id = patient.id OR d.writing_id = patient.id)"),
            {roomName});
        if (!legacy)
            return Result<int>::failure(legacy.error());
        // A case designated for both capture and writing counts once; for example, capture 7,
        // writing 7 and two legacy rows give 1 + 0 + 2 = 3.
        return int(capture != 0) + int(writing != 0 && writing != capture) + legacy.value();
    });
}

} // namespace usws::StoredProcedures
