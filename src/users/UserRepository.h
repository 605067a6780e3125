#pragma once

#include "LoggedInUser.h"
#include "cases/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>

namespace usws {

// Why a check or change of a user failed. Callers branch on the kind; the
// text beside it is what the windows show (or the engine's text for
// Database).
enum class UserError {
    Database,      // the database failed
    NameMissing,   // enterNameText()
    WrongPassword, // wrongPasswordText(): wrong number, name or password alike
    NotVerified,   // changeNeedsLoginText(): a change without the right password
    Invalid,       // a value the user must correct; the text says which
    StaffTaken,    // registration: the staff number exists already
};
using UserStatus = StatusOf<UserError>;

// One entry of the login lists.
struct UserListEntry
{
    QString name;
    int staffNumber = 0;
};

// Users, passwords and rights in the case database. The staff number is the
// identity: every check selects the one row of that number with a bound
// parameter, and the typed name must be that row's name. Only the row being
// verified ever has its password read.
class UserRepository
{
public:
    explicit UserRepository(Database &db, int hashIterations = 0);

    // Texts the login, password change and switch windows show.
    static QString enterNameText() { return QStringLiteral("请输入用户名"); }
    static QString wrongPasswordText() { return QStringLiteral("密码错误，请重新输入!"); }
    static QString changeNeedsLoginText() { return QStringLiteral("请先输入正的用户和密码后再点修密码"); }

    // A typed staff number; nothing when it is not a whole number.
    static std::optional<int> parseStaffNumber(const QString &text);

    // Users offered in the login lists (Bdisplay=1, by displayIndex).
    Result<QList<UserListEntry>> loginList();
    Result<QString> nameOf(int staffNumber);
    // First listed staff number for a name, when there is one.
    Result<std::optional<int>> staffNumberOf(const QString &name);

    // The user record of a staff number; an unknown number gives an empty
    // record with StaffNumber "-1" and no rights.
    Result<LoggedInUser> loadUser(int staffNumber);

    // Checks staff number, name and password of one row: NameMissing,
    // WrongPassword or Database. A clear-text password that matches is
    // replaced by its hash.
    UserStatus verify(const QString &staffText, const QString &name, const QString &password);

    // verify(), then loads the user and marks it logged in. Failed attempts
    // are logged with the staff number, never the password.
    Result<LoggedInUser, UserError> login(const QString &staffText, const QString &name, const QString &password);

    Status setLogined(int staffNumber, bool on);

    // Sets the login password of the verified row; a wrong password is
    // NotVerified.
    UserStatus changePassword(const QString &staffText, const QString &name, const QString &oldPassword,
                              const QString &newPassword);
    // Sets the management password of the verified row.
    UserStatus changeManagementPassword(const QString &staffText, const QString &name, const QString &loginPassword,
                                        const QString &newManagementPassword);
    // Sets a login password without the old one (the administrator's tool).
    UserStatus setPassword(int staffNumber, const QString &newPassword);
    UserStatus setManagementPassword(int staffNumber, const QString &newManagementPassword);

    // True only when the user has a management password and `typed` matches.
    Result<bool> authorise(int staffNumber, const QString &typed);

    // Registration at the login window: checks in order and gives the first
    // failing text; the new account has no role and is not listed.
    struct Registration
    {
        QString staff;
        QString name;
        QString password;
        QString repeated;
    };
    static QString registeredText();
    UserStatus registerUser(const Registration &r);

    // Switch user: whether the open case forbids handing it to `newStaff`,
    // and moving its lock to the new user (it stays locked).
    static QString switchRefusedText();
    Result<bool> switchForbidden(const QString &csid, const QString &currentStaff, int newStaff);
    Status moveCaseLock(const QString &csid, const QString &newUserName);

private:
    struct Secrets
    {
        bool found = false;
        QString name;
        QString password;
        QString management;
    };
    Result<Secrets> secretsOf(int staffNumber);
    Status storeHash(int staffNumber, const QString &column, const QString &oldValue, const QString &plain);
    QString hash(const QString &plain) const;

    Database &m_db;
    int m_iterations;
};

} // namespace usws
