/*
 * Gives each command-line tool its argument lookup, its error exit and one station database
 * connection. useStation() must run first, because it fixes the station directory from which
 * openMainDatabase() and openLinkedDatabase() read config.xml and link files. Both open through
 * migrated(), which keeps the connection in m_db and returns a pointer the tool owns.
 */
#include "StationTool.h"

#include "Database.h"
#include "LinkFile.h"
#include "Migrations.h"
#include "StationDatabase.h"
#include "core/AppLog.h"

#include <QTextStream>

namespace usws {

StationTool::StationTool(QString name, QStringList args)
    : m_name(std::move(name))
    , m_args(std::move(args))
{}

StationTool::~StationTool() = default;

QString StationTool::option(const QString &name) const
{
    const qsizetype i = m_args.indexOf(name);
    // The value is the argument right after the first occurrence of the name. For example,
    // {"--station", "/srv/st"} gives "/srv/st", while a trailing "--station" gives an empty
    // string.
    return i >= 0 && i + 1 < m_args.size() ? m_args.at(i + 1) : QString();
}

int StationTool::fail(const QString &text) const
{
    QTextStream(stderr) << m_name << ": " << text << Qt::endl;
    return 1;
}

Status StationTool::useStation()
{
    const QString dir = option(QStringLiteral("--station"));
    if (dir.isEmpty())
        return Status::failure(QStringLiteral("--station DIR is required"));
    m_station = StationPaths(dir);
    AppLog::instance().setFolder(m_station.defaultLogFolder());
    return {};
}

Result<Database *> StationTool::openMainDatabase(const QString &connectionName, SchemaStep step)
{
    const Status loaded = m_params.loadFromFile(m_station.configFile());
    if (!loaded)
        return Result<Database *>::failure(loaded.error());
    return migrated(StationDatabase::openMainForTool(m_params, m_station, connectionName), step);
}

Result<Database *> StationTool::openLinkedDatabase(const QString &linkFileName, const QString &connectionName)
{
    const Result<LinkFile> link = LinkFile::read(m_station.file(linkFileName));
    if (!link)
        return Result<Database *>::failure(link.error());
    return migrated(Database::open(link.value(), m_station.root(), connectionName), SchemaStep::Migrate);
}

Result<Database *> StationTool::migrated(Result<std::unique_ptr<Database>> opened, SchemaStep step)
{
    if (!opened)
        return Result<Database *>::failure(opened.error());
    // Storing the new connection destroys any earlier one, so a pointer returned by a previous
    // open is no longer valid.
    m_db = std::move(opened.value());
    if (step == SchemaStep::AsItIs)
        return m_db.get();
    const Status st = Migrations::migrate(*m_db);
    if (!st)
        return Result<Database *>::failure(st.error());
    return m_db.get();
}

} // namespace usws
