#pragma once

#include "Database.h"
#include "core/Result.h"

namespace usws {

// The department's patient queue in the case database: queues, priorities,
// rooms, the station-to-room table, queue entries, remark phrases and the
// view the room lists read. Entries are written by the registration desk;
// stations change their state (see queue/QueueStore).
//
// Names are created unquoted and in lower case, so that PostgreSQL and
// SQLite both resolve the mixed-case spellings the statements use.
namespace QueueSchema {

// The schema step: tables, indexes, the view and patient.queue_zdlid, the
// entry a case was made from (unique, so no path can make two cases of one
// entry).
Status create(Database &db);

} // namespace QueueSchema
} // namespace usws
