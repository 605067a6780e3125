// usws-passwd: sets the login password (and optionally the management
// password) of an existing user of a station's database.
//
//   usws-passwd --station DIR --staff N [--management]
// The password is read from standard input (one line), so that it appears
// neither in the process list nor in the shell history.

#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "cases/Migrations.h"
#include "cases/StationDatabase.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "core/StationPaths.h"
#include "users/UserRepository.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace usws;

namespace {
int fail(const QString &text)
{
    QTextStream(stderr) << "usws-passwd: " << text << Qt::endl;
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
    const QString stationDir = option(args, QStringLiteral("--station"));
    const auto staff = UserRepository::parseStaffNumber(option(args, QStringLiteral("--staff")));
    if (stationDir.isEmpty() || !staff)
        return fail(QStringLiteral("usage: usws-passwd --station DIR --staff N [--management] < password"));
    const bool management = args.contains(QStringLiteral("--management"));
    const StationPaths station(stationDir);
    AppLog::instance().setFolder(station.defaultLogFolder());
    ConfigStore params;
    const Status loaded = params.loadFromFile(station.configFile());
    if (!loaded)
        return fail(loaded.error());
    Result<std::unique_ptr<Database>> db = StationDatabase::openMainForTool(params, station, QStringLiteral("passwd"));
    if (!db)
        return fail(db.error());
    const Status migrated = Migrations::migrate(*db.value());
    if (!migrated)
        return fail(migrated.error());
    const QString password = QTextStream(stdin).readLine();
    if (password.isEmpty())
        return fail(QStringLiteral("empty password"));
    UserRepository users(*db.value());
    const UserStatus s =
        management ? users.setManagementPassword(*staff, password) : users.setPassword(*staff, password);
    if (!s)
        return fail(s.error());
    return 0;
}
