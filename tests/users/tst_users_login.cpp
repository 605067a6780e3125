// Users and rights on both engines: the login table, legacy passwords, the
// management password, password change, registration, switching and the
// rights matrix.

#include "cases/DbTestSupport.h"

#include "cases/Migrations.h"
#include "cases/Schema.h"
#include "core/AppLog.h"
#include "users/LoggedInUser.h"
#include "users/LoginGuard.h"
#include "users/NumberClassRule.h"
#include "users/PasswordHash.h"
#include "users/UserRepository.h"

#include <QTemporaryDir>
#include <QTest>

using namespace usws;
using namespace usws::test;

namespace {

// Passed both to PasswordHash::hash and to the fixture's UserRepository, so every hash the tests
// write is cheap to make. The test at 394 shows PasswordHash::needsRehash reports such a hash as
// below the production count.
constexpr int kFastIterations = 1000; // accounts made by the tests; verification reads the count

// Per-test setup: a temporary folder, a fresh database on the chosen engine, the log redirected
// into that folder, a migrated connection and a repository over it. If any step fails, db and
// users stay null, and USWS_REQUIRE_USERS stops the test before they are used.
struct UsersFixture
{
    // The initialiser passes dir.path() to database. That works only because dir is declared
    // before database (250, 251), so swapping those two members would build the database on an
    // unmade folder.
    explicit UsersFixture(Engine engine)
        : database(engine, dir.path())
    {
        // The singleton log is pointed at this fixture's folder before any repository call, so
        // logText reads a file that holds this fixture's lines rather than lines left by an
        // earlier test.
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        // On an unavailable engine the fixture stays empty; USWS_REQUIRE_DB in the macro handles
        // this case before users is checked.
        if (!database.ok())
            return;
        // The connection name takes this object's address, giving each live fixture a name of its
        // own.
        auto opened = Database::open(database.link(), dir.path(), QStringLiteral("users-%1").arg(quintptr(this)));
        // Either failure, opening or migrating, leaves users null; the tables written below
        // (usis_role, csdoctor, patient) are only expected after a successful migration.
        if (!opened || !Migrations::migrate(*opened.value()))
            return;
        db = std::move(opened.value());
        // The fast count also applies to the hashes the repository itself writes, for example on
        // registration or a password change.
        users = std::make_unique<UserRepository>(*db, kFastIterations);
    }

    // Adds a user with a role holding `rights`.
    void addUser(int staff, const QString &name, const QString &password, const QList<Right> &rights = {},
                 const QString &management = {})
    {
        // The role INSERT is built with one column per right, in allRights order. With three
        // rights and only the second granted, the columns are rolename,c1,c2,c3, the marks ?,?,?,?
        // and the values role-N,0,1,0.
        QStringList cols = {QStringLiteral("rolename")};
        QStringList marks = {QStringLiteral("?")};
        QVariantList values = {QStringLiteral("role-%1").arg(staff)};
        for (Right r : allRights()) {
            cols << rightColumn(r);
            marks << QStringLiteral("?");
            values << (rights.contains(r) ? 1 : 0);
        }
        // RETURNING gives the new roleId on both engines, and it becomes csdoctor.roleid below.
        const Result<qint64> role =
            db->insertReturningId(QStringLiteral("INSERT INTO usis_role (%1) VALUES (%2) RETURNING roleId")
                                      .arg(cols.join(u','), marks.join(u',')),
                                  values);
        // QVERIFY2 returns from addUser only, so a failed insert is recorded as a failure while
        // the calling test keeps running.
        QVERIFY2(role, qPrintable(role.error()));
        // A null password QString is stored as a typed SQL NULL (account 9003), whereas an empty
        // but non-null one would be hashed. The management password, by contrast, becomes NULL
        // whenever it is empty. displayIndex reuses the staff number, and Bdisplay is 1.
        QVERIFY(db->execAffected(QStringLiteral("INSERT INTO csdoctor (工号, 姓名, 密码, SecondPwd, roleid, Bdisplay, "
                                                "displayIndex) VALUES (?, ?, ?, ?, ?, 1, ?)"),
                                 {staff, name,
                                  password.isNull() ? QVariant(QMetaType(QMetaType::QString))
                                                    : QVariant(PasswordHash::hash(password, kFastIterations)),
                                  management.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                       : QVariant(PasswordHash::hash(management, kFastIterations)),
                                  role.value(), staff}));
    }

    // Returns the raw stored password column. One of two fixed SELECT texts is chosen rather than
    // splicing the column name in, and any name other than "SecondPwd" reads 密码.
    QString stored(int staff, const QString &column)
    {
        const QString sql = column == QLatin1String("SecondPwd")
                                ? QStringLiteral("SELECT SecondPwd FROM csdoctor WHERE 工号 = ?")
                                : QStringLiteral("SELECT 密码 FROM csdoctor WHERE 工号 = ?");
        return db->scalar(sql, {staff}).value().toString();
    }

    // Reads today's file from the redirected log folder. If the file cannot be opened, readAll
    // gives empty text, so a contains check on it fails and a !contains check passes.
    QString logText() const
    {
        QFile f(AppLog::instance().filePathFor(QDate::currentDate()));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir dir;
    FreshDatabase database;
    std::unique_ptr<Database> db;
    std::unique_ptr<UserRepository> users;
};

// Expands to two statements without a do/while wrapper, so it must be used as a whole statement in
// a test body and never as the sole body of an if.
#define USWS_REQUIRE_USERS(fx)                                                                                         \
    USWS_REQUIRE_DB((fx).database);                                                                                    \
    QVERIFY((fx).users)

} // namespace

// Instantiated once per engine by main. Each slot, and each data row, builds its own fixture, so
// no rows or log lines carry over between them.
class TstUsersLogin : public QObject
{
    Q_OBJECT
public:
    explicit TstUsersLogin(Engine engine)
        : m_engine(engine)
    {}

private:
    Engine m_engine;

private Q_SLOTS:
    // Printed so the output of the SQLite and PostgreSQL runs can be told apart.
    void initTestCase() { qInfo() << "engine:" << engineName(m_engine); }

    // A kind of -1 is never read, because success rows return before kind is compared. Every
    // mismatch, whether a bad number, a name or number belonging to another account, or a bad
    // password, yields the same message and kind, so the result never tells which field was wrong.
    void loginCases_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error"); // empty: logged in
        QTest::addColumn<int>("kind");
        const QString wrong = QStringLiteral("密码错误，请重新输入!");
        QTest::newRow("right number, name and password") << "9002"
                                                         << "演示医生甲"
                                                         << "doc-pw"
                                                         << "" << -1;
        QTest::newRow("blanks around number and name") << " 9002 "
                                                       << "演示医生甲 "
                                                       << "doc-pw"
                                                       << "" << -1;
        // Each of these three rows mixes fields from the two accounts, so the number, name and
        // password must all belong to one row.
        QTest::newRow("own password, admin's number, own name") << "9001"
                                                                << "演示医生甲"
                                                                << "doc-pw" << wrong << int(UserError::WrongPassword);
        QTest::newRow("own number and password, admin's name") << "9002"
                                                               << "演示管理员"
                                                               << "doc-pw" << wrong << int(UserError::WrongPassword);
        QTest::newRow("admin's name and number, doctor's password")
            << "9001"
            << "演示管理员"
            << "doc-pw" << wrong << int(UserError::WrongPassword);
        QTest::newRow("wrong password") << "9002"
                                        << "演示医生甲"
                                        << "doc-pw2" << wrong << int(UserError::WrongPassword);
        // A letter in place of a digit gives the ordinary wrong-password result, not a distinct
        // parse error.
        QTest::newRow("number not an integer") << "90o2"
                                               << "演示医生甲"
                                               << "doc-pw" << wrong << int(UserError::WrongPassword);
        QTest::newRow("unknown number") << "12345"
                                        << "演示医生甲"
                                        << "doc-pw" << wrong << int(UserError::WrongPassword);
        QTest::newRow("empty name") << "9002"
                                    << ""
                                    << "doc-pw"
                                    << "请输入用户名" << int(UserError::NameMissing);
        QTest::newRow("injection in number") << "9002 OR 1=1"
                                             << "演示医生甲"
                                             << "doc-pw" << wrong << int(UserError::WrongPassword);
        QTest::newRow("injection in name") << "9002"
                                           << "x' OR '1'='1"
                                           << "doc-pw" << wrong << int(UserError::WrongPassword);
        QTest::newRow("injection in password") << "9002"
                                               << "演示医生甲"
                                               << "' OR '1'='1' --" << wrong << int(UserError::WrongPassword);
        // Account 9003 has a NULL password, and an empty typed password must not count as matching
        // a missing one.
        QTest::newRow("account without password, empty typed") << "9003"
                                                               << "无密码"
                                                               << "" << wrong << int(UserError::WrongPassword);
    }

    // Three accounts are made for every row: 9001 with every right, 9002 with two rights, and 9003
    // with no password and no rights.
    void loginCases()
    {
        QFETCH(QString, staff);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(int, kind);
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        fx.addUser(9001, QStringLiteral("演示管理员"), QStringLiteral("admin-pw"), allRights());
        fx.addUser(9002, QStringLiteral("演示医生甲"), QStringLiteral("doc-pw"), {Right::DengJi, Right::EditReport});
        fx.addUser(9003, QStringLiteral("无密码"), QString());
        const Result<LoggedInUser, UserError> user = fx.users->login(staff, name, password);
        if (error.isEmpty()) {
            QVERIFY2(user, qPrintable(user.error()));
            QCOMPARE(user.value().StaffNumber, QStringLiteral("9002"));
            QCOMPARE(user.value().UserName, QStringLiteral("演示医生甲"));
            QVERIFY(user.value().B_DengJi());
            QVERIFY(user.value().B_EditReport());
            QVERIFY(!user.value().B_SysSetup());
            // A successful login also sets Logined on that account's row.
            QCOMPARE(fx.db->scalar(QStringLiteral("SELECT Logined FROM csdoctor WHERE 工号 = 9002")).value().toInt(),
                     1);
            return;
        }
        QVERIFY(!user);
        QCOMPARE(user.error(), error);
        QCOMPARE(int(user.errorKind()), kind);
        // Nobody was marked logged in, and the log holds no typed password.
        QCOMPARE(fx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM csdoctor WHERE Logined = 1")).value().toInt(), 0);
        const QString log = fx.logText();
        // An empty password is skipped because empty text is contained in any log.
        if (!password.isEmpty())
            QVERIFY(!log.contains(password));
        // Every failure except the missing name writes a log line starting with 密码错误 工号=.
        if (error != QStringLiteral("请输入用户名"))
            QVERIFY(log.contains(QStringLiteral("密码错误 工号=")));
        // Every other row is untouched.
        QCOMPARE(fx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM csdoctor")).value().toInt(), 3);
    }

    // A password stored as clear text must be accepted once, replaced by a hash on that login, and
    // then left alone. A wrong attempt beforehand must not touch the stored text.
    void legacyPasswordIsHashedOnFirstLogin()
    {
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        fx.addUser(7, QStringLiteral("老用户"), QString(), {Right::EditReport});
        // The apostrophe checks that the clear-text compare and the later UPDATE take the value as
        // data.
        QVERIFY(fx.db->execAffected(QStringLiteral("UPDATE csdoctor SET 密码 = ? WHERE 工号 = 7"),
                                    {QStringLiteral("old'pw")}));
        // Built with the default count, so the hash written at login carries the production prefix
        // checked at 381.
        UserRepository production(*fx.db); // the real iteration count
        QVERIFY(!production.login(QStringLiteral("7"), QStringLiteral("老用户"), QStringLiteral("old'px")));
        QCOMPARE(fx.stored(7, QStringLiteral("密码")), QStringLiteral("old'pw"));
        const Result<LoggedInUser> first =
            production.login(QStringLiteral("7"), QStringLiteral("老用户"), QStringLiteral("old'pw"));
        QVERIFY2(first, qPrintable(first.error()));
        const QString hashed = fx.stored(7, QStringLiteral("密码"));
        // A stored hash has four $-separated fields (see 745): algorithm, round count, salt and
        // digest.
        QVERIFY2(hashed.startsWith(QStringLiteral("pbkdf2-sha256$600000$")), qPrintable(hashed));
        QVERIFY(!hashed.contains(QStringLiteral("old'pw")));
        QVERIFY(production.login(QStringLiteral("7"), QStringLiteral("老用户"), QStringLiteral("old'pw")));
        // A second login with a hash already at the current count must not write a new hash; a new
        // random salt would change the text.
        QCOMPARE(fx.stored(7, QStringLiteral("密码")), hashed);
    }

    // A hash made with the fast count is still accepted. On a correct login it is rewritten at the
    // production count, and after that it stays stable.
    void olderHashesAreRaisedToTheCurrentRoundsAtLogin()
    {
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        fx.addUser(8, QStringLiteral("旧哈希"), QString(), {Right::EditReport});
        const QString old = PasswordHash::hash(QStringLiteral("pw-8"), kFastIterations);
        QVERIFY(fx.db->execAffected(QStringLiteral("UPDATE csdoctor SET 密码 = ? WHERE 工号 = 8"), {old}));
        QVERIFY(PasswordHash::needsRehash(old));
        UserRepository production(*fx.db);
        QVERIFY(!production.login(QStringLiteral("8"), QStringLiteral("旧哈希"), QStringLiteral("pw-9")));
        QCOMPARE(fx.stored(8, QStringLiteral("密码")), old); // a failed login changes nothing
        QVERIFY(production.login(QStringLiteral("8"), QStringLiteral("旧哈希"), QStringLiteral("pw-8")));
        const QString raised = fx.stored(8, QStringLiteral("密码"));
        QVERIFY2(raised.startsWith(QStringLiteral("pbkdf2-sha256$600000$")), qPrintable(raised));
        QVERIFY(!PasswordHash::needsRehash(raised));
        QVERIFY(production.login(QStringLiteral("8"), QStringLiteral("旧哈希"), QStringLiteral("pw-8")));
        QCOMPARE(fx.stored(8, QStringLiteral("密码")), raised);
    }

    // An invalid QVariant stands for a NULL column. A "hash:" value is replaced at 431 by a real
    // hash of the text that follows it, and any other text is stored as it is, as a legacy
    // clear-text value.
    void managementPassword_data()
    {
        QTest::addColumn<QVariant>("stored"); // null, text (legacy) or "hash:" + password
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("authorised");
        QTest::newRow("never set, empty typed") << QVariant() << "" << false;
        QTest::newRow("never set, something typed") << QVariant() << "x" << false;
        // Neither a NULL nor an empty stored value ever authorises, even when the typed text is
        // also empty.
        QTest::newRow("empty stored, empty typed") << QVariant(QString()) << "" << false;
        QTest::newRow("hash, right") << QVariant(QStringLiteral("hash:m-pw")) << "m-pw" << true;
        QTest::newRow("hash, wrong") << QVariant(QStringLiteral("hash:m-pw")) << "m-px" << false;
        QTest::newRow("hash, empty typed") << QVariant(QStringLiteral("hash:m-pw")) << "" << false;
        QTest::newRow("legacy clear text, right") << QVariant(QStringLiteral("管理")) << "管理" << true;
        QTest::newRow("legacy clear text, wrong") << QVariant(QStringLiteral("管理")) << "管" << false;
    }

    void managementPassword()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, authorised);
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        fx.addUser(5, QStringLiteral("授权人"), QStringLiteral("pw"), {Right::CanUseSecondPwd});
        // mid(5) drops the five characters of "hash:", so "hash:m-pw" is hashed as "m-pw".
        QVariant value = stored.isValid() ? stored : QVariant(QMetaType(QMetaType::QString));
        if (stored.toString().startsWith(QLatin1String("hash:")))
            value = PasswordHash::hash(stored.toString().mid(5), kFastIterations);
        QVERIFY(fx.db->execAffected(QStringLiteral("UPDATE csdoctor SET SecondPwd = ? WHERE 工号 = 5"), {value}));
        // The Result itself must succeed. A wrong or empty typed value is a successful false, not
        // an error.
        const Result<bool> r = fx.users->authorise(5, typed);
        QVERIFY(r);
        QCOMPARE(r.value(), authorised);
        if (authorised)
            QVERIFY(PasswordHash::isHash(fx.stored(5, QStringLiteral("SecondPwd"))));
        // Only the "hash, wrong" row types m-px; for the other rows this check passes trivially.
        QVERIFY(!fx.logText().contains(QStringLiteral("m-px")));
    }

    // Changing a password first verifies that the number, name and old password belong to one row,
    // and then writes only that row.
    void passwordChangeTouchesOnlyTheVerifiedRow()
    {
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        fx.addUser(1, QStringLiteral("甲"), QStringLiteral("a-pw"));
        fx.addUser(2, QStringLiteral("乙"), QStringLiteral("b-pw"));
        const QString before = fx.stored(2, QStringLiteral("密码"));
        // Own name and password with somebody else's number.
        const UserStatus other = fx.users->changePassword(QStringLiteral("2"), QStringLiteral("甲"),
                                                          QStringLiteral("a-pw"), QStringLiteral("new"));
        QCOMPARE(other.error(), QStringLiteral("请先输入正的用户和密码后再点修密码"));
        QCOMPARE(other.errorKind(), UserError::NotVerified);
        QCOMPARE(fx.stored(2, QStringLiteral("密码")), before);
        // The new password looks like a SQL fragment. The logins that follow show it was stored as
        // a literal password for account 1 only, while account 2 still logs in with b-pw.
        QVERIFY(fx.users->changePassword(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("a-pw"),
                                         QStringLiteral("x' WHERE 1=1 --")));
        QVERIFY(fx.users->login(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("x' WHERE 1=1 --")));
        QVERIFY(!fx.users->login(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("a-pw")));
        QVERIFY(fx.users->login(QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("b-pw")));
        // An empty new password is refused, and the message asks for the change to be started
        // again.
        QCOMPARE(fx.users
                     ->changePassword(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("x' WHERE 1=1 --"),
                                      QString())
                     .error(),
                 QStringLiteral("输入内容为空,请重新点修改密码"));

        // The management password goes through the same verification. It is written hashed for
        // account 1, and authorise for account 2 with the same text stays false.
        QVERIFY(fx.users->changeManagementPassword(QStringLiteral("1"), QStringLiteral("甲"),
                                                   QStringLiteral("x' WHERE 1=1 --"), QStringLiteral("mgmt")));
        QVERIFY(fx.users->authorise(1, QStringLiteral("mgmt")).value());
        QVERIFY(!fx.users->authorise(2, QStringLiteral("mgmt")).value());
    }

    // A database that fails is not a wrong password: the windows say so
    // differently and the login guard does not count it.
    void databaseFailureIsToldApart()
    {
        // Renaming the table makes every csdoctor query fail. login, verify, changePassword and
        // registerUser must each report UserError::Database rather than a wrong password or a
        // failed verification.
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        fx.addUser(1, QStringLiteral("甲"), QStringLiteral("a-pw"));
        QVERIFY(fx.db->execAffected(QStringLiteral("ALTER TABLE csdoctor RENAME TO csdoctor_gone")));
        const Result<LoggedInUser, UserError> user =
            fx.users->login(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("a-pw"));
        QVERIFY(!user);
        QCOMPARE(user.errorKind(), UserError::Database);
        QCOMPARE(fx.users->verify(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("x")).errorKind(),
                 UserError::Database);
        QCOMPARE(fx.users
                     ->changePassword(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("a-pw"),
                                      QStringLiteral("new"))
                     .errorKind(),
                 UserError::Database);
        QCOMPARE(
            fx.users
                ->registerUser({QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("p"), QStringLiteral("p")})
                .errorKind(),
            UserError::Database);
    }

    // Checks run in a fixed order: number, name, password, repeat, equality, number already taken.
    // As the "all empty" row shows, only the first failing check is reported, and each message
    // ends in \r\n.
    void registration_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pw");
        QTest::addColumn<QString>("pw2");
        QTest::addColumn<QString>("message"); // empty: registered
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "请输入工号\r\n";
        QTest::newRow("no name") << "77"
                                 << ""
                                 << ""
                                 << ""
                                 << "请输入用户名\r\n";
        QTest::newRow("no password") << "77"
                                     << "新人"
                                     << ""
                                     << ""
                                     << "请输入密码\r\n";
        QTest::newRow("no repeat") << "77"
                                   << "新人"
                                   << "p"
                                   << ""
                                   << "请重新输入密码\r\n";
        QTest::newRow("different") << "77"
                                   << "新人"
                                   << "p"
                                   << "q"
                                   << "两次输入的密码不一致\r\n";
        QTest::newRow("number taken") << "1"
                                      << "新人"
                                      << "p"
                                      << "p"
                                      << "工号已存在请重新输入!\r\n";
        // A number that is not an integer is reported as a missing number, with no statement run.
        QTest::newRow("injection as number") << "1; DROP TABLE csdoctor"
                                             << "新人"
                                             << "p"
                                             << "p"
                                             << "请输入工号\r\n";
        // The quote in the name must survive both storage and the later login at 569.
        QTest::newRow("registered") << "77"
                                    << "新人'"
                                    << "p"
                                    << "p"
                                    << "";
    }

    void registration()
    {
        QFETCH(QString, staff);
        QFETCH(QString, name);
        QFETCH(QString, pw);
        QFETCH(QString, pw2);
        QFETCH(QString, message);
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        fx.addUser(1, QStringLiteral("甲"), QStringLiteral("a-pw"), allRights());
        const UserStatus s = fx.users->registerUser({staff, name, pw, pw2});
        // Counted after the attempt. A refused registration leaves only the fixture's own account
        // 1.
        const int rows = fx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM csdoctor")).value().toInt();
        if (!message.isEmpty()) {
            QCOMPARE(s.error(), message);
            QCOMPARE(rows, 1);
            return;
        }
        QVERIFY2(s, qPrintable(s.error()));
        QCOMPARE(rows, 2);
        QVERIFY(PasswordHash::isHash(fx.stored(77, QStringLiteral("密码"))));
        // Not listed, no role, no rights; the password works.
        const Result<QList<UserListEntry>> list = fx.users->loginList();
        QCOMPARE(list.value().size(), 1);
        const Result<LoggedInUser, UserError> user = fx.users->login(QStringLiteral("77"), name, pw);
        QVERIFY2(user, qPrintable(user.error()));
        for (Right r : allRights())
            QVERIFY2(!user.value().has(r), qPrintable(rightColumn(r)));
        // A registered account gets 医师 in 类别.
        QCOMPARE(fx.db->scalar(QStringLiteral("SELECT 类别 FROM csdoctor WHERE 工号 = 77")).value().toString(),
                 QStringLiteral("医师"));
    }

    // Judging by the rows, a switch is forbidden only when the report is released (state 1) and
    // printed (count above 0) and the printing doctor differs from the new user. When DocGH is
    // empty, the current user "1" is taken as the printing doctor.
    void switchUserRules_data()
    {
        QTest::addColumn<int>("reportState");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("docGh");
        QTest::addColumn<int>("newStaff");
        QTest::addColumn<bool>("forbidden");
        QTest::newRow("not released") << 0 << 1 << "1" << 2 << false;
        QTest::newRow("released, not printed") << 1 << 0 << "1" << 2 << false;
        QTest::newRow("printed, other doctor") << 1 << 1 << "1" << 2 << true;
        QTest::newRow("printed, same doctor") << 1 << 2 << "2" << 2 << false;
        QTest::newRow("printed, no DocGH, current user is other") << 1 << 1 << "" << 2 << true;
        QTest::newRow("printed, no DocGH, current user switches to self") << 1 << 1 << "" << 1 << false;
    }

    void switchUserRules()
    {
        QFETCH(int, reportState);
        QFETCH(int, printed);
        QFETCH(QString, docGh);
        QFETCH(int, newStaff);
        QFETCH(bool, forbidden);
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        // The case is locked (lock 1) by 甲 under the current user "1".
        QVERIFY(fx.db->execAffected(QStringLiteral("INSERT INTO patient (csid, ReportState, PrintedCount, DocGH, lock, "
                                                   "DOCuser) VALUES (?, ?, ?, ?, 1, ?)"),
                                    {QStringLiteral("S1"), reportState, printed, docGh, QStringLiteral("甲")}));
        const Result<bool> r = fx.users->switchForbidden(QStringLiteral("S1"), QStringLiteral("1"), newStaff);
        QVERIFY(r);
        QCOMPARE(r.value(), forbidden);
        // An unknown case id gives a successful false, not forbidden and not an error.
        QVERIFY(!fx.users->switchForbidden(QStringLiteral("absent"), QStringLiteral("1"), newStaff).value());
        // Moving the lock keeps lock at 1 and changes only DOCuser to the new name.
        QVERIFY(fx.users->moveCaseLock(QStringLiteral("S1"), QStringLiteral("乙")));
        Result<QSqlQuery> q =
            fx.db->exec(QStringLiteral("SELECT lock, DOCuser FROM patient WHERE csid = ?"), {QStringLiteral("S1")});
        QVERIFY(q && q.value().next());
        QCOMPARE(q.value().value(0).toInt(), 1);
        QCOMPARE(q.value().value(1).toString(), QStringLiteral("乙"));
    }

    // One row per right, named by its column, so a failure names the right involved.
    void rightsMatrix_data()
    {
        QTest::addColumn<int>("right");
        for (Right r : allRights())
            QTest::newRow(qPrintable(rightColumn(r))) << int(r);
    }

    // One user holds exactly the row's right and another holds none. has, checkRight and
    // checkRightNamed must agree for every right, and an unknown column name is never granted.
    void rightsMatrix()
    {
        QFETCH(int, right);
        const Right granted = Right(right);
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        fx.addUser(11, QStringLiteral("单权"), QStringLiteral("pw"), {granted});
        fx.addUser(12, QStringLiteral("无权"), QStringLiteral("pw"), {});
        const LoggedInUser one = fx.users->loadUser(11).value();
        const LoggedInUser none = fx.users->loadUser(12).value();
        for (Right r : allRights()) {
            QCOMPARE(one.has(r), r == granted);
            QCOMPARE(checkRight(one, r, QStringLiteral("test")), r == granted);
            QVERIFY(!checkRight(none, r));
            QCOMPARE(checkRightNamed(one, rightColumn(r)), r == granted);
        }
        QVERIFY(!checkRightNamed(one, QStringLiteral("B_NoSuchRight")));
        // At least one of the checks above writes a log line containing 权限管理.
        QVERIFY(fx.logText().contains(QStringLiteral("权限管理")));
        // MayEditReleased is true unless the single granted right is DisablReportAfterPrint, which
        // turns it off.
        QCOMPARE(one.MayEditReleased, granted != Right::DisablReportAfterPrint);
    }

    // Loading an unknown staff number still succeeds, but returns an empty user: StaffNumber "-1",
    // no name, not loaded and no rights.
    void unknownUserHasNothing()
    {
        UsersFixture fx(m_engine);
        USWS_REQUIRE_USERS(fx);
        const LoggedInUser user = fx.users->loadUser(404).value();
        QCOMPARE(user.StaffNumber, QStringLiteral("-1"));
        QVERIFY(user.UserName.isEmpty());
        QVERIFY(!user.isLoaded());
        for (Right r : allRights())
            QVERIFY(!user.has(r));
    }

    // addUser builds its INSERT from rightColumn, so these names must equal the schema's right
    // columns, in the same order.
    void rightColumnsMatchSchema()
    {
        QStringList names;
        for (Right r : allRights())
            names << rightColumn(r);
        QCOMPARE(names, Schema::rightColumns());
    }
};

// Holds the logic tests that need no database; main runs it once, before the engine runs.
class TstUsersLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void verify_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("match");
        // One character in the last field, near the end, is swapped between A and B, so it differs
        // whatever it was and the digest no longer matches.
        const QString h = PasswordHash::hash(QStringLiteral("密码'1"), kFastIterations);
        QString tampered = h;
        tampered[tampered.size() - 3] =
            tampered.at(tampered.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QTest::newRow("hash right") << h << "密码'1" << int(PasswordHash::Match::Yes);
        QTest::newRow("hash wrong") << h << "密码'2" << int(PasswordHash::Match::No);
        QTest::newRow("hash tampered") << tampered << "密码'1" << int(PasswordHash::Match::No);
        // A stored hash asking for an absurd round count is refused with No.
        QTest::newRow("absurd iterations") << "pbkdf2-sha256$999999999$AAAA$AAAA"
                                           << "x" << int(PasswordHash::Match::No);
        // The stored text starts with the hash prefix but is too short to parse. Typing the same
        // text must not fall back to the clear-text compare.
        QTest::newRow("broken hash") << "pbkdf2-sha256$10"
                                     << "pbkdf2-sha256$10" << int(PasswordHash::Match::No);
        // The published PBKDF2-HMAC-SHA256 vector ("password", "salt", 4096 rounds).
        QTest::newRow("known vector") << "pbkdf2-sha256$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o="
                                      << "password" << int(PasswordHash::Match::Yes);
        QTest::newRow("known vector, wrong")
            << "pbkdf2-sha256$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o="
            << "Password" << int(PasswordHash::Match::No);
        // Stored text without the hash prefix is compared as clear text. YesLegacy tells the
        // caller to replace it, as the test at 367 shows.
        QTest::newRow("legacy right") << "plain"
                                      << "plain" << int(PasswordHash::Match::YesLegacy);
        QTest::newRow("legacy prefix only") << "plain"
                                            << "plai" << int(PasswordHash::Match::No);
        QTest::newRow("legacy, first letter differs") << "plain"
                                                      << "Xlain" << int(PasswordHash::Match::No);
        QTest::newRow("legacy, middle letter differs") << "plain"
                                                       << "plXin" << int(PasswordHash::Match::No);
        // An empty stored value never matches, even when nothing is typed.
        QTest::newRow("empty stored") << ""
                                      << "" << int(PasswordHash::Match::No);
    }

    void verify()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(int, match);
        QCOMPARE(int(PasswordHash::verify(typed, stored)), match);
    }

    // Every byte must count, whatever its position: a compare that keeps only
    // the last difference would let a wrong password through.
    void constantTimeEquals_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("equal") << QByteArray("secret") << QByteArray("secret") << true;
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("first byte differs") << QByteArray("secret") << QByteArray("Xecret") << false;
        QTest::newRow("middle byte differs") << QByteArray("secret") << QByteArray("seXret") << false;
        QTest::newRow("last byte differs") << QByteArray("secret") << QByteArray("secreX") << false;
        QTest::newRow("first and last differ") << QByteArray("secret") << QByteArray("XecreX") << false;
        QTest::newRow("shorter") << QByteArray("secret") << QByteArray("secre") << false;
        QTest::newRow("longer") << QByteArray("secret") << QByteArray("secrett") << false;
        QTest::newRow("one empty") << QByteArray() << QByteArray("s") << false;
        // The appended zero byte counts toward the length, so the two arrays differ.
        QTest::newRow("zero bytes appended") << QByteArray("ab") << QByteArray("ab\0", 3) << false;
        // The arrays differ only in the top bit of the first byte, so the compare must handle
        // bytes of 0x80 and above correctly.
        QTest::newRow("high bytes") << QByteArray("\xff\x80") << QByteArray("\x7f\x80") << false;
    }

    void constantTimeEquals()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(PasswordHash::constantTimeEquals(a, b), equal);
        // Both argument orders are checked, because a compare that looks only at one side's length
        // would differ between them.
        QCOMPARE(PasswordHash::constantTimeEquals(b, a), equal);
    }

    // Two hashes of one password differ because each gets its own salt. The salt is the third of
    // the four fields and decodes to 16 bytes.
    void saltsDiffer()
    {
        const QString a = PasswordHash::hash(QStringLiteral("same"), kFastIterations);
        const QString b = PasswordHash::hash(QStringLiteral("same"), kFastIterations);
        QVERIFY(a != b);
        QCOMPARE(a.split(u'$').size(), 4);
        QCOMPARE(QByteArray::fromBase64(a.split(u'$').at(2).toLatin1()).size(), 16);
    }

    // With UseGreenMethod, 绿色通道 ends up last in the list; without it, the class is removed. The
    // name field is enabled by EnableInputPname, or by the green right while the current class is
    // 绿色通道.
    void numberClassRule_data()
    {
        QTest::addColumn<bool>("green");
        QTest::addColumn<bool>("inputName");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<bool>("nameEnabled");
        const QStringList base = {"门诊", "住院"};
        const QStringList withGreen = {"门诊", "住院", "绿色通道"};
        QTest::newRow("no rights") << false << false << "门诊" << base << false;
        QTest::newRow("may type name") << false << true << "门诊" << base << true;
        QTest::newRow("green, other class") << true << false << "门诊" << withGreen << false;
        QTest::newRow("green, green class") << true << false << "绿色通道" << withGreen << true;
        // The current class is 绿色通道, but without the right that class is dropped from the list and
        // the name field stays disabled.
        QTest::newRow("green class without the right") << false << false << "绿色通道" << base << false;
    }

    void numberClassRule()
    {
        QFETCH(bool, green);
        QFETCH(bool, inputName);
        QFETCH(QString, current);
        QFETCH(QStringList, classes);
        QFETCH(bool, nameEnabled);
        LoggedInUser user;
        user.set(Right::UseGreenMethod, green);
        user.set(Right::EnableInputPname, inputName);
        // Applying twice, from a list that already holds the class, adds it once.
        NumberClassState state = applyNumberClassRule(user, {"门诊", "绿色通道", "住院"}, current);
        state = applyNumberClassRule(user, state.classes, current);
        QCOMPARE(state.classes, classes);
        QCOMPARE(state.nameFieldEnabled, nameEnabled);
    }

    // The first MaxFailures - 1 failures leave trying allowed. After the next failure, trying is
    // refused 29 s later (with 2 s reported to wait) and allowed again at 30 s.
    void guardWaitsAfterFiveFailures()
    {
        LoginGuard guard;
        QDateTime now(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 0; i < LoginGuard::MaxFailures - 1; ++i) {
            QVERIFY(guard.mayTry(now));
            guard.recordFailure(now);
        }
        QVERIFY(guard.mayTry(now));
        guard.recordFailure(now);
        QVERIFY(!guard.mayTry(now.addSecs(29)));
        QCOMPARE(guard.secondsToWait(now.addSecs(29)), 2);
        QVERIFY(guard.mayTry(now.addSecs(30)));
        // A success clears the failures, so trying is allowed again even at the time of the last
        // failure.
        guard.recordSuccess();
        QVERIFY(guard.mayTry(now));
    }
};

// Both test classes run in one binary: the logic tests once, then the login tests per engine. The
// qExec results are OR-ed together, so any failing run gives a nonzero exit status.
int main(int argc, char *argv[])
{
    // Created once and shared by every qExec run that follows.
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TstUsersLogic t;
        status |= QTest::qExec(&t, argc, argv);
    }
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstUsersLogin t(engine);
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_users_login.moc"
