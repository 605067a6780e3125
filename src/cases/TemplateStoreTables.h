#pragma once

#include "Database.h"
#include "core/Result.h"

namespace usws {

// The tables of the template database: the template tree `常见病变` and the
// exam-part catalogue `脏器列表1` whose `DefaultMod` names the normal template
// of each part. Created by a schema step on every database the program opens
// (a station may keep its templates in the case database).
namespace TemplateStoreTables {

Status create(Database &db);

} // namespace TemplateStoreTables
} // namespace usws
