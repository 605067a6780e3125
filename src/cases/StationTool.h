#pragma once

#include "core/ConfigStore.h"
#include "core/Result.h"
#include "core/StationPaths.h"

#include <QStringList>

#include <memory>

namespace usws {

class Database;

// What the station's command-line tools (usws-dbtool, usws-passwd, ...)
// share: their options, their one error line on standard error, and a
// station database opened and brought up to the current schema.
class StationTool
{
public:
    StationTool(QString name, QStringList args);
    ~StationTool();

    const QStringList &args() const { return m_args; }
    // The value after `name` ("--station DIR"), empty when absent.
    QString option(const QString &name) const;
    // Writes "<tool>: <text>" to standard error; returns the exit code 1.
    int fail(const QString &text) const;

    // Takes the station directory of "--station DIR" and logs into its log
    // folder.
    Status useStation();
    const StationPaths &station() const { return m_station; }
    ConfigStore &params() { return m_params; }

    enum class SchemaStep { Migrate, AsItIs };
    // The station's case database (config.xml and its main link file),
    // migrated unless asked to leave it as it is. Needs useStation() first.
    Result<Database *> openMainDatabase(const QString &connectionName, SchemaStep step = SchemaStep::Migrate);
    // A database named by a link file of the station ("model.udl"), migrated.
    Result<Database *> openLinkedDatabase(const QString &linkFileName, const QString &connectionName);

private:
    Result<Database *> migrated(Result<std::unique_ptr<Database>> opened, SchemaStep step);

    QString m_name;
    QStringList m_args;
    StationPaths m_station;
    ConfigStore m_params;
    std::unique_ptr<Database> m_db;
};

} // namespace usws
