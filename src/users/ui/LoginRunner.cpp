/*
 * Runs the modal login window over a UserRepository with default hash rounds, and clears the
 * Logined flag of a user at logout.
 */
#include "users/ui/LoginRunner.h"

#include "LoginWindow.h"
#include "core/AppLog.h"
#include "users/UserRepository.h"
#include "users/ui/LoginPrompts.h"

namespace usws {

LoginOutcome runLogin(Database &mainconnect, const StationPaths &station, const QString &productTitle, QWidget *parent)
{
    UserRepository users(mainconnect);
    LoginWindow form(users, station, LoginPrompts::standard(), parent);
    if (!productTitle.isEmpty())
        form.setProductTitle(productTitle);
    LoginOutcome outcome;
    // Only an accepted dialog counts. Leaving by 退出, or after registration, gives loggedIn false
    // and a default user.
    outcome.loggedIn = form.exec() == QDialog::Accepted;
    if (outcome.loggedIn)
        outcome.user = form.user();
    return outcome;
}

void markLoggedOut(Database &mainconnect, const LoggedInUser &user)
{
    // A user that never loaded has no row to update.
    if (!user.isLoaded())
        return;
    // A failure is logged and otherwise ignored; the caller is not told.
    const Status s = UserRepository(mainconnect).setLogined(user.staff(), false);
    if (!s)
        appLog(QStringLiteral("登录"), s.error());
}

} // namespace usws
