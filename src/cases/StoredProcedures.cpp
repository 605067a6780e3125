#include "StoredProcedures.h"

#include "core/AppLog.h"

namespace usws::StoredProcedures {

Result<int> run(Database &db, const QString &name, const std::function<Result<int>()> &body)
{
    int rows = 0;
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
    return run(db, QStringLiteral("sp_cleareCapAndWriteStatus"), [&]() {
        // A room designates a case by being its last editing room; only the
        // designations this room holds are released.
        return db.execAffected(QStringLiteral("UPDATE patient SET capReportstatus = 0, WeriteReportStatus = 0 "
                                              "WHERE LastEditRoom = ? "
                                              "AND (capReportstatus <> 0 OR WeriteReportStatus <> 0)"),
                               {roomName});
    });
}

} // namespace usws::StoredProcedures
