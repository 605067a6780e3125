#pragma once

#include "Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace usws {

// Forward-only schema upgrades. The table usws_schema_version records every
// step applied to a database; on start the missing steps run in order, each
// in its own transaction together with its record. Nothing is ever dropped.
//
// To add a step, append one entry to Migrations::steps() in Migrations.cpp
// with the next version number.
class Migrations
{
public:
    struct Step
    {
        int version = 0;
        QString description;
        std::function<Status(Database &)> apply;
        // Data that keeps the step from applying (reported, the step waits
        // for the next start); none when empty.
        std::function<Result<QStringList>(Database &)> blockers = {};
    };

    // The steps built into this program, in version order.
    static const QList<Step> &steps();

    // Brings `db` to the newest version of `steps`.
    static Status migrate(Database &db, const QList<Step> &steps = Migrations::steps());
    // Highest version applied, 0 for an empty database.
    static Result<int> currentVersion(Database &db);
    static int latestVersion(const QList<Step> &steps = Migrations::steps());
};

} // namespace usws
