// usws-dbtool: prepares a station's case database from the command line.
//
//   usws-dbtool init --station DIR [--seed FILE]
//       opens the database named by the station's link file, creates or
//       upgrades the schema and, with --seed, adds the demonstration data.
//   usws-dbtool version --station DIR
//       prints the schema version of the database.

#include "cases/Database.h"
#include "cases/DemoSeed.h"
#include "cases/Migrations.h"
#include "cases/StationTool.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace usws;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    StationTool tool(QStringLiteral("usws-dbtool"), app.arguments());
    const QStringList &args = tool.args();
    if (args.size() < 2)
        return tool.fail(QStringLiteral("usage: usws-dbtool init|version --station DIR [--seed FILE]"));
    const QString command = args.at(1);
    if (command != QLatin1String("init") && command != QLatin1String("version"))
        return tool.fail(QStringLiteral("unknown command %1").arg(command));
    if (const Status st = tool.useStation(); !st)
        return tool.fail(st.error());

    if (command == QLatin1String("version")) {
        const Result<Database *> db = tool.openMainDatabase(QStringLiteral("dbtool"), StationTool::SchemaStep::AsItIs);
        if (!db)
            return tool.fail(db.error());
        const Result<int> v = Migrations::currentVersion(*db.value());
        if (!v)
            return tool.fail(v.error());
        QTextStream(stdout) << v.value() << Qt::endl;
        return 0;
    }
    const Result<Database *> db = tool.openMainDatabase(QStringLiteral("dbtool"));
    if (!db)
        return tool.fail(db.error());
    const QString seed = tool.option(QStringLiteral("--seed"));
    if (!seed.isEmpty()) {
        const Status seeded = DemoSeed::applyFile(*db.value(), seed, tool.station().root());
        if (!seeded)
            return tool.fail(seeded.error());
    }
    return 0;
}
