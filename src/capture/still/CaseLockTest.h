#pragma once

#include "core/Result.h"

namespace usws {

class Database;

// The lock test before writing into a case: true when another user holds
// the case (its lock is set and DOCuser is someone else).
Result<bool> caseHeldByOtherUser(Database &db, qint64 caseId, const QString &userName);

// Shown when the case is held by another user.
QString caseHeldText();

} // namespace usws
