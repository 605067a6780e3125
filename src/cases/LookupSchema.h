#pragma once

#include "Database.h"
#include "core/Result.h"

namespace usws {

// Indexes for the lookups doctors run every day (case search, case history,
// lookups by outside identifiers) and the tables of exam-part groups and
// requested exam items. Created by one schema step on both engines.
namespace LookupSchema {

Status create(Database &db);

// The group row that holds the parts of the last confirmed selection.
inline QString lastGroupName()
{
    return QStringLiteral("上次组合");
}

} // namespace LookupSchema
} // namespace usws
