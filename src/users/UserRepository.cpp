/*
 * Reads and writes the csdoctor user rows and the patient case lock through the shared Database,
 * and reports every outcome as a Result or UserStatus value. verify is the single gate: login,
 * changePassword and changeManagementPassword each call it first, then parse the same staff text
 * again, which cannot fail once verify passed. Passwords are read only through secretsOf and
 * compared only through PasswordHash. A match on clear text, or on a hash with fewer rounds than
 * m_iterations, triggers storeHash, which overwrites the column only while it still holds the
 * value that was checked. Refused attempts are logged with the staff text, never the password.
 */
#include "users/UserRepository.h"

#include "core/AppLog.h"
#include "users/PasswordHash.h"

#include <QSqlRecord>

namespace usws {

namespace {
// Log title shared by the login, password-change and rehash messages.
const QString kLoginTitle = QStringLiteral("登录");

// A staff number as the log may show it: typed text is cut short.
QString staffForLog(const QString &text)
{
    const QString t = text.simplified();
    return t.size() > 20 ? t.left(20) + QStringLiteral("...") : t;
}
} // namespace

// A count of zero or below means DefaultIterations (600000). m_iterations sets the rounds for new
// hashes and is also the threshold at which needsRehash asks for a stored hash to be replaced.
UserRepository::UserRepository(Database &db, int hashIterations)
    : m_db(db)
    , m_iterations(hashIterations > 0 ? hashIterations : PasswordHash::DefaultIterations)
{}

QString UserRepository::hash(const QString &plain) const
{
    return PasswordHash::hash(plain, m_iterations);
}

// Accepts only 1 to 9 ASCII digits after trimming, so toInt cannot overflow (999999999 is below
// the int maximum). " 0042 " gives 42; "", "+5", "-5", "4 2" and any ten-digit text give nothing.
std::optional<int> UserRepository::parseStaffNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return t.toInt();
}

Result<QList<UserListEntry>> UserRepository::loginList()
{
    // Only rows with Bdisplay = 1 are listed, so accounts made by registerUser (Bdisplay 0) stay
    // out of the lists.
    Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("SELECT 姓名, 工号 FROM csdoctor WHERE Bdisplay = 1 ORDER BY displayIndex, ID"));
    if (!q)
        return Result<QList<UserListEntry>>::failure(q.error());
    QList<UserListEntry> list;
    while (q.value().next())
        list.append({q.value().value(0).toString(), q.value().value(1).toInt()});
    // Tells the driver that no more rows will be fetched from this result set.
    q.value().finish();
    return list;
}

Result<QString> UserRepository::nameOf(int staffNumber)
{
    const Result<QVariant> v = m_db.scalar(QStringLiteral("SELECT 姓名 FROM csdoctor WHERE 工号 = ?"), {staffNumber});
    if (!v)
        return Result<QString>::failure(v.error());
    return v.value().toString();
}

Result<std::optional<int>> UserRepository::staffNumberOf(const QString &name)
{
    // Bdisplay DESC puts listed accounts first, so when several rows share a name the listed one
    // wins; displayIndex and then ID decide among the rest.
    const Result<QVariant> v = m_db.scalar(
        QStringLiteral("SELECT 工号 FROM csdoctor WHERE 姓名 = ? ORDER BY Bdisplay DESC, displayIndex, ID"), {name});
    if (!v)
        return Result<std::optional<int>>::failure(v.error());
    // An invalid or null value gives an empty optional instead of a staff number 0.
    if (!v.value().isValid() || v.value().isNull())
        return std::optional<int>();
    return std::optional<int>(v.value().toInt());
}

Result<LoggedInUser> UserRepository::loadUser(int staffNumber)
{
    // The select list is name, staff number, then one column per right in allRights() order. The
    // read loop below starts at index 2 and walks allRights() again, so both loops must see the
    // same order for each right to get its own column.
    QStringList cols = {QStringLiteral("姓名"), QStringLiteral("工号")};
    for (Right r : allRights())
        cols << rightColumn(r);
    // The column list is the program's own; the staff number is bound.
    Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("SELECT %1 FROM vusermanger WHERE 工号 = ?").arg(cols.join(QStringLiteral(", "))),
                  {staffNumber});
    if (!q)
        return Result<LoggedInUser>::failure(q.error());
    LoggedInUser user;
    // When no row matches, the default LoggedInUser is returned as a success, not as a failure.
    if (q.value().next()) {
        user.UserName = q.value().value(0).toString();
        user.StaffNumber = QString::number(q.value().value(1).toInt());
        int i = 2;
        for (Right r : allRights())
            user.set(r, q.value().value(i++).toInt() == 1);
        // MayEditReleased is derived here as the inverse of the B_DisablReportAfterPrint right.
        user.MayEditReleased = !user.B_DisablReportAfterPrint();
    }
    q.value().finish();
    return user;
}

Result<UserRepository::Secrets> UserRepository::secretsOf(int staffNumber)
{
    Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("SELECT 姓名, 密码, SecondPwd FROM csdoctor WHERE 工号 = ?"), {staffNumber});
    if (!q)
        return Result<Secrets>::failure(q.error());
    // When no row has this number, found stays false and all three strings stay empty.
    // PasswordHash::verify matches nothing against an empty stored value, so a missing row and an
    // unset password both fail.
    Secrets s;
    if (q.value().next()) {
        s.found = true;
        s.name = q.value().value(0).toString();
        s.password = q.value().value(1).toString();
        s.management = q.value().value(2).toString();
    }
    q.value().finish();
    return s;
}

// The column name picks one of two fixed statements; any value other than "SecondPwd" writes 密码.
// The extra "= oldValue" condition means a value changed elsewhere since it was read is left
// alone, and zero affected rows still returns success.
Status UserRepository::storeHash(int staffNumber, const QString &column, const QString &oldValue, const QString &plain)
{
    // Only when the stored value is still the one that was checked.
    const QString sql = column == QLatin1String("SecondPwd")
                            ? QStringLiteral("UPDATE csdoctor SET SecondPwd = ? WHERE 工号 = ? AND SecondPwd = ?")
                            : QStringLiteral("UPDATE csdoctor SET 密码 = ? WHERE 工号 = ? AND 密码 = ?");
    const Result<int> r = m_db.execAffected(sql, {hash(plain), staffNumber, oldValue});
    return r ? Status() : Status::failure(r.error());
}

UserStatus UserRepository::verify(const QString &staffText, const QString &name, const QString &password)
{
    // A blank name fails before the database is touched. It is the only refusal that names its
    // cause.
    if (name.trimmed().isEmpty())
        return UserStatus::failure(UserError::NameMissing, enterNameText());
    // Staff text that does not parse gives the same WrongPassword answer as a wrong password.
    const std::optional<int> staff = parseStaffNumber(staffText);
    if (!staff)
        return UserStatus::failure(UserError::WrongPassword, wrongPasswordText());
    const Result<Secrets> s = secretsOf(*staff);
    if (!s) {
        // Database errors are logged and passed up with the engine's text, so callers can tell
        // them apart from a refusal.
        appLog(kLoginTitle, s.error());
        return UserStatus::failure(UserError::Database, s.error());
    }
    // A wrong name, an unknown number and a wrong password give the same
    // answer.
    const PasswordHash::Match match = PasswordHash::verify(password, s.value().password);
    if (!s.value().found || s.value().name != name.trimmed() || match == PasswordHash::Match::No)
        return UserStatus::failure(UserError::WrongPassword, wrongPasswordText());
    // Reached only after a match. Clear text, or a hash with fewer rounds, is replaced by a hash
    // of the typed password with m_iterations rounds.
    if (PasswordHash::needsRehash(s.value().password, m_iterations)) {
        const Status stored = storeHash(*staff, QStringLiteral("密码"), s.value().password, password);
        // A failed replacement is only logged; the login still succeeds and the old value keeps
        // verifying.
        if (!stored)
            appLog(kLoginTitle,
                   QStringLiteral("cannot replace the stored password of 工号=%1: %2").arg(*staff).arg(stored.error()));
    }
    return {};
}

Result<LoggedInUser, UserError> UserRepository::login(const QString &staffText, const QString &name,
                                                      const QString &password)
{
    using Outcome = Result<LoggedInUser, UserError>;
    const UserStatus ok = verify(staffText, name, password);
    if (!ok) {
        // Only WrongPassword refusals are logged here, with the staff text shortened by
        // staffForLog.
        if (ok.errorKind() == UserError::WrongPassword)
            appLog(kLoginTitle, QStringLiteral("密码错误 工号=%1").arg(staffForLog(staffText)));
        return Outcome::failure(ok.errorKind(), ok.error());
    }
    // Cannot be empty: verify has already parsed the same text successfully.
    const int staff = *parseStaffNumber(staffText);
    const Result<LoggedInUser> user = loadUser(staff);
    if (!user)
        return Outcome::failure(UserError::Database, user.error());
    // The Logined flag is set only after the user record has loaded. Failing to set it is logged
    // but does not block the login.
    const Status marked = setLogined(staff, true);
    if (!marked)
        appLog(kLoginTitle, marked.error());
    appLog(kLoginTitle, QStringLiteral("登录成功 工号=%1").arg(staff));
    return user.value();
}

Status UserRepository::setLogined(int staffNumber, bool on)
{
    const Result<int> r =
        m_db.execAffected(QStringLiteral("UPDATE csdoctor SET Logined = ? WHERE 工号 = ?"), {on ? 1 : 0, staffNumber});
    return r ? Status() : Status::failure(r.error());
}

UserStatus UserRepository::changePassword(const QString &staffText, const QString &name, const QString &oldPassword,
                                          const QString &newPassword)
{
    const UserStatus ok = verify(staffText, name, oldPassword);
    if (!ok) {
        // NameMissing and Database pass through unchanged; only a wrong number, name or password
        // becomes NotVerified.
        if (ok.errorKind() != UserError::WrongPassword)
            return ok;
        appLog(kLoginTitle, QStringLiteral("修改密码: 密码错误 工号=%1").arg(staffForLog(staffText)));
        return UserStatus::failure(UserError::NotVerified, changeNeedsLoginText());
    }
    // verify succeeded on this same text, so the parse here always yields a number.
    return setPassword(*parseStaffNumber(staffText), newPassword);
}

UserStatus UserRepository::setPassword(int staffNumber, const QString &newPassword)
{
    // An empty password is refused before hashing, so this path never stores a hash of empty text.
    if (newPassword.isEmpty())
        return UserStatus::failure(UserError::Invalid, QStringLiteral("输入内容为空,请重新点修改密码"));
    const Result<int> r = m_db.execAffected(QStringLiteral("UPDATE csdoctor SET 密码 = ? WHERE 工号 = ?"),
                                            {hash(newPassword), staffNumber});
    if (!r)
        return UserStatus::failure(UserError::Database, r.error());
    // Exactly one row must change; zero affected rows means no user has this number.
    if (r.value() != 1)
        return UserStatus::failure(UserError::Invalid, QStringLiteral("no user with 工号=%1").arg(staffNumber));
    return {};
}

UserStatus UserRepository::setManagementPassword(int staffNumber, const QString &newManagementPassword)
{
    if (newManagementPassword.isEmpty())
        return UserStatus::failure(UserError::Invalid, QStringLiteral("管理密码为空!"));
    const Result<int> r = m_db.execAffected(QStringLiteral("UPDATE csdoctor SET SecondPwd = ? WHERE 工号 = ?"),
                                            {hash(newManagementPassword), staffNumber});
    if (!r)
        return UserStatus::failure(UserError::Database, r.error());
    // Same one-row rule as setPassword.
    if (r.value() != 1)
        return UserStatus::failure(UserError::Invalid, QStringLiteral("no user with 工号=%1").arg(staffNumber));
    return {};
}

UserStatus UserRepository::changeManagementPassword(const QString &staffText, const QString &name,
                                                    const QString &loginPassword, const QString &newManagementPassword)
{
    const UserStatus ok = verify(staffText, name, loginPassword);
    if (!ok) {
        if (ok.errorKind() != UserError::WrongPassword)
            return ok;
        // Unlike changePassword, a wrong login password here is not logged.
        return UserStatus::failure(UserError::NotVerified, changeNeedsLoginText());
    }
    return setManagementPassword(*parseStaffNumber(staffText), newManagementPassword);
}

Result<bool> UserRepository::authorise(int staffNumber, const QString &typed)
{
    const Result<Secrets> s = secretsOf(staffNumber);
    if (!s)
        return Result<bool>::failure(s.error());
    // An unset management password is empty and so matches nothing: the refusal is logged and
    // false is returned.
    const PasswordHash::Match match = PasswordHash::verify(typed, s.value().management);
    if (match == PasswordHash::Match::No) {
        appLog(QStringLiteral("报告修改授权"), QStringLiteral("管理密码错误 工号=%1").arg(staffNumber));
        return false;
    }
    // As in verify, a clear-text or weaker stored management password is replaced after a match.
    // The result of that write does not change the answer.
    if (PasswordHash::needsRehash(s.value().management, m_iterations))
        storeHash(staffNumber, QStringLiteral("SecondPwd"), s.value().management, typed);
    return true;
}

QString UserRepository::registeredText()
{
    return QStringLiteral(
        "注册成功，请退出程序后重新登录!!\r\n新用户还没有角色，所有权限均未开通，请管理员分配角色后再使用。\r\n");
}

UserStatus UserRepository::registerUser(const Registration &r)
{
    const auto invalid = [](const QString &text) { return UserStatus::failure(UserError::Invalid, text); };
    // Checks run in this order and the first failure is returned: missing or non-numeric staff
    // number, then name, password, repetition, and finally a mismatch.
    if (r.staff.trimmed().isEmpty() || !parseStaffNumber(r.staff))
        return invalid(QStringLiteral("请输入工号\r\n"));
    if (r.name.trimmed().isEmpty())
        return invalid(QStringLiteral("请输入用户名\r\n"));
    if (r.password.isEmpty())
        return invalid(QStringLiteral("请输入密码\r\n"));
    if (r.repeated.isEmpty())
        return invalid(QStringLiteral("请重新输入密码\r\n"));
    if (r.password != r.repeated)
        return invalid(QStringLiteral("两次输入的密码不一致\r\n"));
    const int staff = *parseStaffNumber(r.staff);
    // A valid value from SELECT 1 is read as "a row with this number exists".
    const auto taken = [this, staff]() -> Result<bool> {
        const Result<QVariant> present = m_db.scalar(QStringLiteral("SELECT 1 FROM csdoctor WHERE 工号 = ?"), {staff});
        if (!present)
            return Result<bool>::failure(present.error());
        return present.value().isValid();
    };
    const Result<bool> before = taken();
    if (!before)
        return UserStatus::failure(UserError::Database, before.error());
    if (before.value())
        return UserStatus::failure(UserError::StaffTaken, QStringLiteral("工号已存在请重新输入!\r\n"));
    // The new row gets the trimmed name, a hashed password, category 医师, Bdisplay 0 and Logined 0;
    // no rights are set here.
    const Result<int> ins = m_db.execAffected(
        QStringLiteral("INSERT INTO csdoctor (工号, 姓名, 密码, 类别, Bdisplay, Logined) VALUES (?, ?, ?, ?, 0, 0)"),
        {staff, r.name.trimmed(), hash(r.password), QStringLiteral("医师")});
    if (!ins) {
        // Another station may have registered the number in between: the
        // unique index refused the row, and the number is there now.
        const Result<bool> after = taken();
        // If this second lookup also fails, the insert's own error is reported as a database
        // failure.
        if (after && after.value())
            return UserStatus::failure(UserError::StaffTaken, QStringLiteral("工号已存在请重新输入!\r\n"));
        return UserStatus::failure(UserError::Database, ins.error());
    }
    appLog(QStringLiteral("注册新用户"), QStringLiteral("工号=%1").arg(staff));
    return {};
}

QString UserRepository::switchRefusedText()
{
    return QStringLiteral(
        "   当前记录的已打印，且检查医生与要切换的医生不一致！\r\n\r\n请返回后，新建病例后，再切换！！！");
}

Result<bool> UserRepository::switchForbidden(const QString &csid, const QString &currentStaff, int newStaff)
{
    // With no open case nothing forbids the switch, and the database is not queried.
    if (csid.isEmpty())
        return false;
    Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("SELECT ReportState, PrintedCount, DocGH FROM patient WHERE csid = ?"), {csid});
    if (!q)
        return Result<bool>::failure(q.error());
    bool forbidden = false;
    if (q.value().next()) {
        const bool released = q.value().value(0).toInt() == 1;
        const int printed = q.value().value(1).toInt();
        // A blank DocGH falls back to the current user's staff text. Example: ReportState 1,
        // PrintedCount 2, blank DocGH, currentStaff "7" and newStaff 9 give owner "7", which
        // differs from "9", so the switch is forbidden; with newStaff 7 it is allowed.
        QString owner = q.value().value(2).toString().trimmed();
        if (owner.isEmpty())
            owner = currentStaff;
        // All three must hold: released (ReportState 1), printed at least once, and owned by
        // someone other than the new user. A csid with no patient row is never forbidden.
        forbidden = released && printed > 0 && owner != QString::number(newStaff);
    }
    q.value().finish();
    return forbidden;
}

Status UserRepository::moveCaseLock(const QString &csid, const QString &newUserName)
{
    // The case stays locked for this station; only its holder changes.
    const Result<int> r = m_db.execAffected(QStringLiteral("UPDATE patient SET lock = 1, DOCuser = ? WHERE csid = ?"),
                                            {newUserName, csid});
    return r ? Status() : Status::failure(r.error());
}

} // namespace usws
