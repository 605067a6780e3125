// usws-queue-seed: registers patients into a station's queue the way the
// registration desk does, for the demonstration station.
//
//   usws-queue-seed --station DIR
//       adds the demonstration queues, rooms and this morning's patients
//       (once; nothing happens when queues exist) and binds the station's
//       room name to the first room.

#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "cases/Migrations.h"
#include "cases/StationDatabase.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "core/StationPaths.h"
#include "queue/QueueSeed.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace usws;

namespace {

int fail(const QString &text)
{
    QTextStream(stderr) << "usws-queue-seed: " << text << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--station"));
    if (at < 0 || at + 1 >= args.size())
        return fail(QStringLiteral("usage: usws-queue-seed --station DIR"));
    const StationPaths station(args.at(at + 1));
    AppLog::instance().setFolder(station.defaultLogFolder());
    ConfigStore params;
    const Status loaded = params.loadFromFile(station.configFile());
    if (!loaded)
        return fail(loaded.error());
    Result<std::unique_ptr<Database>> db =
        StationDatabase::openMainForTool(params, station, QStringLiteral("queueseed"));
    if (!db)
        return fail(db.error());
    const Status migrated = Migrations::migrate(*db.value());
    if (!migrated)
        return fail(migrated.error());
    const QString room = params.readString(QStringLiteral("/config/WorkRoom"), QStringLiteral("WorkRoomName"),
                                           QStringLiteral("超声一室"));
    const Status seeded = QueueSeed::seedDemo(*db.value(), QDateTime::currentDateTime(), room);
    if (!seeded)
        return fail(seeded.error());
    return 0;
}
