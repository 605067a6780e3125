// usws-dbtool: prepares a station's case database from the command line.
//
//   usws-dbtool init --station DIR [--seed FILE]
//       opens the database named by the station's link file, creates or
//       upgrades the schema and, with --seed, adds the demonstration data.
//   usws-dbtool version --station DIR
//       prints the schema version of the database.

#include "cases/Database.h"
#include "cases/DemoSeed.h"
#include "cases/LinkFile.h"
#include "cases/Migrations.h"
#include "cases/StationDatabase.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "core/StationPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace usws;

namespace {

int fail(const QString &text)
{
    QTextStream(stderr) << "usws-dbtool: " << text << Qt::endl;
    return 1;
}

QString option(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return fail(QStringLiteral("usage: usws-dbtool init|version --station DIR [--seed FILE]"));
    const QString command = args.at(1);
    const QString stationDir = option(args, QStringLiteral("--station"));
    if (stationDir.isEmpty())
        return fail(QStringLiteral("--station DIR is required"));
    const StationPaths station(stationDir);
    AppLog::instance().setFolder(station.defaultLogFolder());

    ConfigStore params;
    const Status loaded = params.loadFromFile(station.configFile());
    if (!loaded)
        return fail(loaded.error());
    Result<std::unique_ptr<Database>> db = StationDatabase::openMainForTool(params, station, QStringLiteral("dbtool"));
    if (!db)
        return fail(db.error());
    Database &d = *db.value();

    if (command == QLatin1String("version")) {
        const Result<int> v = Migrations::currentVersion(d);
        if (!v)
            return fail(v.error());
        QTextStream(stdout) << v.value() << Qt::endl;
        return 0;
    }
    if (command != QLatin1String("init"))
        return fail(QStringLiteral("unknown command %1").arg(command));
    const Status migrated = Migrations::migrate(d);
    if (!migrated)
        return fail(migrated.error());
    const QString seed = option(args, QStringLiteral("--seed"));
    if (!seed.isEmpty()) {
        const Status seeded = DemoSeed::applyFile(d, seed, station.root());
        if (!seeded)
            return fail(seeded.error());
    }
    return 0;
}
