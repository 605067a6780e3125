// usws-templatetool: prepares a station's template database ("model.udl").
//
//   usws-templatetool init --station DIR [--seed FILE]
//       opens the database named by the station's "model.udl", creates or
//       upgrades the schema and, with --seed, adds the demonstration templates.

#include "authoring/templates/TemplateSeed.h"
#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "cases/Migrations.h"
#include "core/AppLog.h"
#include "core/StationPaths.h"

#include <QGuiApplication>
#include <QTextStream>

using namespace usws;

namespace {

int fail(const QString &text)
{
    QTextStream(stderr) << "usws-templatetool: " << text << Qt::endl;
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
    // The RTF writer measures fonts, which needs a GUI application (the
    // offscreen platform is enough).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1) != QLatin1String("init"))
        return fail(QStringLiteral("usage: usws-templatetool init --station DIR [--seed FILE]"));
    const QString stationDir = option(args, QStringLiteral("--station"));
    if (stationDir.isEmpty())
        return fail(QStringLiteral("--station DIR is required"));
    const StationPaths station(stationDir);
    AppLog::instance().setFolder(station.defaultLogFolder());

    const Result<LinkFile> link = LinkFile::read(station.file(QStringLiteral("model.udl")));
    if (!link)
        return fail(link.error());
    Result<std::unique_ptr<Database>> db = Database::open(link.value(), station.root(), QStringLiteral("templatetool"));
    if (!db)
        return fail(db.error());
    const Status migrated = Migrations::migrate(*db.value());
    if (!migrated)
        return fail(migrated.error());
    const QString seed = option(args, QStringLiteral("--seed"));
    if (!seed.isEmpty()) {
        const Status seeded = TemplateSeed::applyFile(*db.value(), seed);
        if (!seeded)
            return fail(seeded.error());
    }
    return 0;
}
