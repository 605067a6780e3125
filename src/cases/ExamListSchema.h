#pragma once

#include "Database.h"
#include "core/Result.h"

namespace usws {

// The name lists of exam class, exam method and exam route chosen in the
// exam-part window, and the fee lines the hospital system publishes for its
// requested items (read by the part catalogue's synchronisation). Created by
// one schema step on both engines.
namespace ExamListSchema {

Status create(Database &db);

} // namespace ExamListSchema
} // namespace usws
