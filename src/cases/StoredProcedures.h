#pragma once

#include "Database.h"
#include "core/Result.h"

#include <QString>

#include <functional>

namespace usws {

// The database procedures of the department's design, as C++ functions with
// the same names. Each runs in one transaction on the connection it is given
// and reports the rows it changed; a failure leaves the database unchanged.
namespace StoredProcedures {

// Runs `body` as the procedure `name`: one transaction, and a log line under
// the procedure's name when it fails.
Result<int> run(Database &db, const QString &name, const std::function<Result<int>()> &body);

// Clears the capture and writing designations that the room `roomName` holds,
// with the flags capReportstatus and WeriteReportStatus of those cases (a
// flag stays set while another room still designates the case). Returns the
// number of cases released.
Result<int> sp_cleareCapAndWriteStatus(Database &db, const QString &roomName);

} // namespace StoredProcedures
} // namespace usws
