// usws-queue-seed: registers patients into a station's queue the way the
// registration desk does, for the demonstration station.
//
//   usws-queue-seed --station DIR
//       adds the demonstration queues, rooms and this morning's patients
//       (once; nothing happens when queues exist) and binds the station's
//       room name to the first room.

#include "cases/StationTool.h"
#include "config/SettingsCatalogue.h"
#include "queue/QueueSeed.h"

#include <QCoreApplication>
#include <QDateTime>

using namespace usws;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    StationTool tool(QStringLiteral("usws-queue-seed"), app.arguments());
    if (!tool.useStation())
        return tool.fail(QStringLiteral("usage: usws-queue-seed --station DIR"));
    const Result<Database *> db = tool.openMainDatabase(QStringLiteral("queueseed"));
    if (!db)
        return tool.fail(db.error());
    StartupSettings settings;
    settings.readAll(tool.params());
    const QString room = settings.stringValue(keys::WorkRoomName);
    const Status seeded = QueueSeed::seedDemo(*db.value(), QDateTime::currentDateTime(), room);
    if (!seeded)
        return tool.fail(seeded.error());
    return 0;
}
