#pragma once

#include "Database.h"
#include "core/Result.h"

#include <QString>

namespace usws {

// Fills a database with the small, fictional data set of a demonstration
// station: roles, doctors (without passwords: accounts are made by the user
// tool), pick lists, requesting doctors, storage roots and database settings.
// The data comes from a JSON file; rows already present are left alone, so
// applying it twice changes nothing. "{station}" in a storage root stands for
// the station directory.
//
// Names in the file only select among the workstation's own tables and
// columns; they never become SQL text.
class DemoSeed
{
public:
    static Status applyFile(Database &db, const QString &jsonPath, const QString &stationDir);
    static Status apply(Database &db, const QByteArray &json, const QString &stationDir);
};

} // namespace usws
