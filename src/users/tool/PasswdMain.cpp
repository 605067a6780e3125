// usws-passwd: sets the login password (and optionally the management
// password) of an existing user of a station's database.
//
//   usws-passwd --station DIR --staff N [--management]
// The password is read from standard input (one line), so that it appears
// neither in the process list nor in the shell history.

#include "cases/StationTool.h"
#include "users/UserRepository.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace usws;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    StationTool tool(QStringLiteral("usws-passwd"), app.arguments());
    const auto staff = UserRepository::parseStaffNumber(tool.option(QStringLiteral("--staff")));
    if (!staff || !tool.useStation())
        return tool.fail(QStringLiteral("usage: usws-passwd --station DIR --staff N [--management] < password"));
    const bool management = tool.args().contains(QStringLiteral("--management"));
    const Result<Database *> db = tool.openMainDatabase(QStringLiteral("passwd"));
    if (!db)
        return tool.fail(db.error());
    const QString password = QTextStream(stdin).readLine();
    if (password.isEmpty())
        return tool.fail(QStringLiteral("empty password"));
    UserRepository users(*db.value());
    const UserStatus s =
        management ? users.setManagementPassword(*staff, password) : users.setPassword(*staff, password);
    if (!s)
        return tool.fail(s.error());
    return 0;
}
