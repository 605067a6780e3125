#pragma once

#include "core/StationPaths.h"
#include "users/LoggedInUser.h"

#include <QString>

class QWidget;

namespace usws {

class Database;

struct LoginOutcome
{
    bool loggedIn = false; // false: the user left; end the program
    LoggedInUser user;
};

// Shows the login window modally on the case database and returns the user.
LoginOutcome runLogin(Database &mainconnect, const StationPaths &station, const QString &productTitle,
                      QWidget *parent = nullptr);

// The exit command and closing of the main window: the user is logged out.
void markLoggedOut(Database &mainconnect, const LoggedInUser &user);

} // namespace usws
