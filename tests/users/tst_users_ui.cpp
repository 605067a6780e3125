// The login window and the user dialogs, offscreen, on the demonstration
// station's data (SQLite).

#include "cases/DbTestSupport.h"

#include "cases/DemoSeed.h"
#include "cases/Migrations.h"
#include "core/AppLog.h"
#include "core/IniFile.h"
#include "shell/support/RecordingPrompt.h"
#include "users/UserRepository.h"
#include "users/ui/LoginPrompts.h"
#include "users/ui/LoginRunner.h"
#include "users/ui/LoginWindow.h"
#include "users/ui/RegisterUserDialog.h"
#include "users/ui/ReportEditAuthorisationDialog.h"
#include "users/ui/RightsGate.h"
#include "users/ui/SwitchUserDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace usws;
using namespace usws::test;

namespace {

// Answers the windows' questions from a script and records what was shown.
class ScriptedPrompts final : public LoginPrompts
{
public:
    // Appends "caption|text" to shown and returns at once, so an offscreen test never waits on a
    // message box.
    void inform(QWidget *, const QString &caption, const QString &text) override { shown << caption + u'|' + text; }
    // Records the question the same way, then hands out the next scripted answer; once yes is
    // empty every further question is answered false.
    bool askYesNo(QWidget *, const QString &caption, const QString &text) override
    {
        shown << caption + u'|' + text;
        return yes.isEmpty() ? false : yes.takeFirst();
    }
    // Records only the caption, gives out the next scripted secret (an empty string once secrets
    // runs out) and always returns true, so the caller sees an empty entry rather than a cancelled
    // one.
    bool askSecret(QWidget *, const QString &caption, const QString &, QString &value) override
    {
        shown << caption;
        value = secrets.isEmpty() ? QString() : secrets.takeFirst();
        return true;
    }
    // Every prompt in call order; the tests mostly check last() for the message the latest action
    // produced.
    QStringList shown;
    // Answers for askYesNo, taken from the front.
    QList<bool> yes;
    // Answers for askSecret, taken from the front; an empty entry here lets a test feed a blank
    // password on purpose.
    QStringList secrets;
};

// A throwaway station: a SQLite database in a temporary folder, migrated, filled from the demo
// seed file, with known passwords for staff 9001 and 9002. If opening, migrating or seeding fails,
// the constructor returns early and users stays null, which is why every test first checks
// QVERIFY(st.users).
struct DemoStation
{
    // Members are built in declaration order, so dir already exists when database is given
    // dir.path(); moving dir below database would hand it the path of an unbuilt folder.
    DemoStation()
        : database(Engine::SQLite, dir.path())
    {
        // Points the application log into the temporary folder;
        // switchUserLogsOutTheFirstAndSlowsGuessing reads the refusal back from there.
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        // The connection name embeds this object's address, so two stations alive at once do not
        // share a name.
        auto opened = Database::open(database.link(), dir.path(), QStringLiteral("ui-%1").arg(quintptr(this)));
        // The schema must be migrated before the seed can be written into it.
        if (!opened || !Migrations::migrate(*opened.value()))
            return;
        // db is set only after a successful open and migration, so a seeding failure still leaves
        // an open database but a null users.
        db = std::move(opened.value());
        // The seed file is read from the source tree, not the build tree.
        if (!DemoSeed::applyFile(*db, QStringLiteral(USWS_SOURCE_DIR "/station/seed/demo-seed.json"), dir.path()))
            return;
        users = std::make_unique<UserRepository>(*db, 1000);
        // The seed carries no usable passwords for these accounts, so the tests set them here:
        // admin-pw for 9001 and doc-pw for 9002.
        users->setPassword(9001, QStringLiteral("admin-pw"));
        users->setPassword(9002, QStringLiteral("doc-pw"));
    }
    // Removes its folder, database and log files with it when the station is destroyed.
    QTemporaryDir dir;
    FreshDatabase database;
    std::unique_ptr<Database> db;
    std::unique_ptr<UserRepository> users;
};

// Finds a child widget by its object name; returns nullptr when no child of type T carries that
// name.
template <typename T> T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// Each test builds its own DemoStation, so no test sees another's logins, passwords or failure
// counts.
class TstUsersUi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Checks what the login window shows on first opening: the seeded users in order, the first
    // one preselected, the fixed texts and a masked password field; it also saves a picture of the
    // window.
    void windowShowsListsAndTexts()
    {
        DemoStation st;
        QVERIFY(st.users);
        ScriptedPrompts prompts;
        LoginWindow form(*st.users, StationPaths(st.dir.path()), prompts);
        form.setProductTitle(QStringLiteral("超声影像工作站"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList names;
        QStringList staff;
        // Both boxes are walked by the name box's count because the two lists run side by side,
        // index i of one belonging to index i of the other.
        for (int i = 0; i < form.nameBox()->count(); ++i) {
            names << form.nameBox()->itemText(i);
            staff << form.staffBox()->itemText(i);
        }
        // The names come in the same order as the staff numbers below, so each name lines up with
        // its number.
        QCOMPARE(names, (QStringList{"演示管理员", "演示医生甲", "演示医生乙", "演示医生丙"}));
        QCOMPARE(staff, (QStringList{"9001", "9002", "9003", "9004"}));
        QCOMPARE(form.nameBox()->currentText(), QStringLiteral("演示管理员"));
        QCOMPARE(form.staffBox()->currentText(), QStringLiteral("9001"));
        QCOMPARE(child<QLabel>(&form, "L_Ver")->text(), QStringLiteral("Version 1.0"));
        QCOMPARE(child<QLabel>(&form, "L_VerEX")->text(), QStringLiteral("专业版"));
        QCOMPARE(child<QLabel>(&form, "L_CanPinName")->text(), QStringLiteral("超声影像工作站"));
        QCOMPARE(child<QPushButton>(&form, "Sb_PassWord")->text(), QStringLiteral("密　码:"));
        QCOMPARE(child<QPushButton>(&form, "SB_OK")->text(), QStringLiteral("确定"));
        QCOMPARE(child<QPushButton>(&form, "SB_Exit")->text(), QStringLiteral("退出"));
        QCOMPARE(form.passwordEdit()->echoMode(), QLineEdit::Password);
        // The picture goes under the build tree; mkpath creates the folder when it is missing and
        // does nothing when it exists.
        const QString shots = QStringLiteral(USWS_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        QVERIFY(form.grab().save(shots + QStringLiteral("/tlogoform.png")));
    }

    // Writes LogoConfig.ini before the window is built, so the window lays itself out from it,
    // then checks that a double-click writes the layout back to the same file.
    void layoutFileIsAppliedAndSaved()
    {
        DemoStation st;
        QVERIFY(st.users);
        QFile ini(st.dir.filePath(QStringLiteral("LogoConfig.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Values use the Delphi style the file keeps: clRed, [fsBold], and colours as $00BBGGRR,
        // so $0000FF00 has RR=00, GG=FF, BB=00 and comes out as QColor(0, 255, 0).
        ini.write("[L_Ver]\r\ncaption=Version 9.9\r\nTop=200\r\nLeft=12\r\nFontColor=clRed\r\nFontStyles=[fsBold]\r\n"
                  "FontSize=12\r\n[L_VerEX]\r\nVisible=False\r\n[SB_OK]\r\ncaption=登 录\r\nColor=$0000FF00\r\n");
        ini.close();
        ScriptedPrompts prompts;
        LoginWindow form(*st.users, StationPaths(st.dir.path()), prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *ver = child<QLabel>(&form, "L_Ver");
        QCOMPARE(ver->text(), QStringLiteral("Version 9.9"));
        // Left becomes x and Top becomes y, so Left=12, Top=200 gives QPoint(12, 200).
        QCOMPARE(ver->pos(), QPoint(12, 200));
        QCOMPARE(ver->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(ver->font().bold());
        QCOMPARE(ver->font().pointSize(), 12);
        QVERIFY(child<QLabel>(&form, "L_VerEX")->isHidden());
        QCOMPARE(child<QPushButton>(&form, "SB_OK")->text(), QStringLiteral("登 录"));
        QCOMPARE(child<QPushButton>(&form, "SB_OK")->palette().color(QPalette::Button), QColor(0, 255, 0));

        // A double-click on the version label writes the layout back.
        QTest::mouseDClick(ver, Qt::LeftButton);
        // The window reports the save through inform, so the confirmation is the last recorded
        // prompt.
        QCOMPARE(prompts.shown.last(), QStringLiteral("提示|保存成功!"));
        // Reloads from disk so the check covers what was written, not what the window holds in
        // memory.
        const IniFile saved = IniFile::load(st.dir.filePath(QStringLiteral("LogoConfig.ini")));
        QCOMPARE(saved.value(QStringLiteral("L_Ver"), QStringLiteral("Top")), QStringLiteral("200"));
        QCOMPARE(saved.value(QStringLiteral("L_VerEX"), QStringLiteral("Visible")), QStringLiteral("False"));
        QCOMPARE(saved.value(QStringLiteral("SB_OK"), QStringLiteral("caption")), QStringLiteral("登 录"));
        // clRed is written back as a hex value: $000000FF has BB=00, GG=00, RR=FF, which is red
        // again.
        QCOMPARE(saved.value(QStringLiteral("L_Ver"), QStringLiteral("FontColor")), QStringLiteral("$000000FF"));
        // The password edit's caption must not be saved as text: the key is either absent or
        // empty.
        QVERIFY(!saved.hasKey(QStringLiteral("pwedit"), QStringLiteral("caption")) ||
                saved.value(QStringLiteral("pwedit"), QStringLiteral("caption")).isEmpty());
    }

    // Drives a login from the keyboard alone: picking a name fills the number, typing a number
    // fills the name, and Return in the password field submits.
    void keyboardPathLogsIn()
    {
        DemoStation st;
        QVERIFY(st.users);
        ScriptedPrompts prompts;
        LoginWindow form(*st.users, StationPaths(st.dir.path()), prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Choosing a name shows its number.
        form.nameBox()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it to run the window's name-to-number handler.
        Q_EMIT form.nameBox()->activated(1);
        QCOMPARE(form.staffBox()->currentText(), QStringLiteral("9002"));
        // Typing a number shows its name.
        form.staffBox()->lineEdit()->clear();
        // The name follows the number as it is typed; after the four keys "9001" the name box
        // shows the administrator.
        QTest::keyClicks(form.staffBox()->lineEdit(), QStringLiteral("9001"));
        QCOMPARE(form.nameBox()->currentText(), QStringLiteral("演示管理员"));
        QTest::keyClicks(form.passwordEdit(), QStringLiteral("admin-pw"));
        QTest::keyClick(form.passwordEdit(), Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.user().StaffNumber, QStringLiteral("9001"));
        // The administrator's loaded rights include system setup.
        QVERIFY(form.user().B_SysSetup());
        // A successful login shows no message at all.
        QVERIFY(prompts.shown.isEmpty());
    }

    // Runs the next test twice: once logging in, once leaving through the exit button.
    void runLoginEndsInUserOrExit_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("login") << true;
        QTest::newRow("exit") << false;
    }

    // runLogin builds and runs its own modal login window, so the test cannot reach it beforehand;
    // a zero-delay timer acts on it once the modal loop has started.
    void runLoginEndsInUserOrExit()
    {
        QFETCH(bool, login);
        DemoStation st;
        QVERIFY(st.users);
        bool driven = false;
        // The timer fires on the first pass of the event loop, which is the modal loop inside
        // runLogin, so activeModalWidget is then the login window.
        QTimer::singleShot(0, this, [&]() {
            auto *form = qobject_cast<LoginWindow *>(QApplication::activeModalWidget());
            // If no login window is modal the lambda does nothing, driven stays false and the
            // QVERIFY below fails instead of the test hanging on an unanswered window.
            if (!form)
                return;
            driven = true;
            if (!login) {
                child<QPushButton>(form, "SB_Exit")->click();
                return;
            }
            // Enter in the name field moves on to the password.
            form->nameBox()->setCurrentIndex(1);
            Q_EMIT form->nameBox()->activated(1);
            QTest::keyClick(form->nameBox()->lineEdit(), Qt::Key_Return);
            form->passwordEdit()->setText(QStringLiteral("doc-pw"));
            QTest::keyClick(form->passwordEdit(), Qt::Key_Return);
        });
        // No ScriptedPrompts is passed here; runLogin works straight on the database and station
        // paths.
        const LoginOutcome outcome = runLogin(*st.db, StationPaths(st.dir.path()), QStringLiteral("演示"));
        QVERIFY(driven);
        QCOMPARE(outcome.loggedIn, login);
        QCOMPARE(outcome.user.isLoaded(), login);
        // The Logined flag of 9002 is 1 only after a login; leaving through exit never sets it.
        const QString logined = QStringLiteral("SELECT Logined FROM csdoctor WHERE 工号 = 9002");
        QCOMPARE(st.db->scalar(logined).value().toInt(), login ? 1 : 0);
        if (login) {
            QCOMPARE(outcome.user.UserName, QStringLiteral("演示医生甲"));
            // markLoggedOut clears the flag the login set, checked just below.
            markLoggedOut(*st.db, outcome.user);
            QCOMPARE(st.db->scalar(logined).value().toInt(), 0);
        }
    }

    // Five wrong passwords lock the account for a while: the sixth try fails even with the right
    // password until the clock has moved on.
    void failuresAndWait()
    {
        DemoStation st;
        QVERIFY(st.users);
        ScriptedPrompts prompts;
        LoginWindow form(*st.users, StationPaths(st.dir.path()), prompts);
        // An injected clock lets the test move time forward instead of sleeping; the wait is
        // judged only by what the lambda returns.
        QDateTime now(QDate(2024, 5, 1), QTime(9, 0));
        form.setClock([&now]() { return now; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // With an empty name the window asks for a user name before it looks at any password.
        form.nameBox()->setEditText(QString());
        form.tryLogin();
        QCOMPARE(prompts.shown.last(), QStringLiteral("提示|请输入用户名"));
        form.nameBox()->setEditText(QStringLiteral("演示医生甲"));
        form.staffBox()->setEditText(QStringLiteral("9002"));
        // Each of the five wrong passwords gives the same wrong-password message; none of them
        // locks yet.
        for (int i = 0; i < 5; ++i) {
            form.passwordEdit()->setText(QStringLiteral("guess%1").arg(i));
            form.tryLogin();
            QCOMPARE(prompts.shown.last(), QStringLiteral("提示|密码错误，请重新输入!"));
        }
        form.passwordEdit()->setText(QStringLiteral("doc-pw"));
        // The sixth try, though correct, is refused with the too-many-failures message.
        form.tryLogin();
        QVERIFY2(prompts.shown.last().startsWith(QStringLiteral("提示|登录失败次数过多")),
                 qPrintable(prompts.shown.last()));
        // A refusal leaves the window open for another try.
        QVERIFY(form.isVisible());
        // Moving the clock 31 seconds past the refusal is enough for the same correct password to
        // be accepted.
        now = now.addSecs(31);
        form.tryLogin();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.user().UserName, QStringLiteral("演示医生甲"));
    }

    // Changing the password needs the current one to be right first; then the window asks for a
    // new password and a management password, and refuses a blank management password until a
    // non-blank one is given.
    void passwordChangeFromLoginWindow()
    {
        DemoStation st;
        QVERIFY(st.users);
        ScriptedPrompts prompts;
        LoginWindow form(*st.users, StationPaths(st.dir.path()), prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.nameBox()->setEditText(QStringLiteral("演示医生甲"));
        form.staffBox()->setEditText(QStringLiteral("9002"));
        form.passwordEdit()->setText(QStringLiteral("wrong"));
        form.changePassword();
        QCOMPARE(prompts.shown.last(), QStringLiteral("提示|请先输入正的用户和密码后再点修密码"));
        form.passwordEdit()->setText(QStringLiteral("doc-pw"));
        // Taken in order: the new password, a blank management password that draws the
        // empty-password message, then mgmt-pw, which is accepted.
        prompts.secrets = {QStringLiteral("new-pw"), QString(), QStringLiteral("mgmt-pw")};
        // Only the first yes/no question gets yes; any later one would get false.
        prompts.yes = {true};
        form.changePassword();
        QVERIFY(prompts.shown.contains(QStringLiteral("提示|密码修改成功!")));
        QVERIFY(prompts.shown.contains(QStringLiteral("提示|管理密码为空!,请重新输入")));
        QCOMPARE(prompts.shown.last(), QStringLiteral("提示|管理密码设置成功!"));
        // Checked through the repository rather than the window, so the new password and the
        // management password are really stored.
        QVERIFY(st.users->login(QStringLiteral("9002"), QStringLiteral("演示医生甲"), QStringLiteral("new-pw")));
        QVERIFY(st.users->authorise(9002, QStringLiteral("mgmt-pw")).value());
        // The other accounts are untouched.
        QVERIFY(st.users->login(QStringLiteral("9001"), QStringLiteral("演示管理员"), QStringLiteral("admin-pw")));
    }

    // Registration refuses an empty staff number, keeps only digits in the number field, and on
    // success tells the user the new account has no role yet.
    void registrationWindow()
    {
        DemoStation st;
        QVERIFY(st.users);
        ScriptedPrompts prompts;
        RegisterUserDialog form(*st.users, prompts);
        QCOMPARE(form.windowTitle(), QStringLiteral("注册新用户"));
        form.registerClicked();
        QCOMPARE(prompts.shown.last(), QStringLiteral("提示|请输入工号\r\n"));
        QTest::keyClicks(form.staffEdit(), QStringLiteral("12ab34"));
        // The field drops letters as they are typed: "12ab34" leaves "1234".
        QCOMPARE(form.staffEdit()->text(), QStringLiteral("1234"));
        form.nameEdit()->setText(QStringLiteral("新医生"));
        form.passwordEdit()->setText(QStringLiteral("p1"));
        form.repeatEdit()->setText(QStringLiteral("p1"));
        form.registerClicked();
        QCOMPARE(prompts.shown.last(),
                 QStringLiteral(
                     "提示|注册成功，请退出程序后重新登录!!\r\n新用户还没有角色，所有权限均未开通，请管理员分配角色后"
                     "再使用。\r\n"));
        QVERIFY(prompts.shown.last().contains(QStringLiteral("权限")));
    }

    // setRightsPrompts sends requireRight's refusals to the scripted prompts; a granted right
    // returns true with no message, a missing one returns false and shows a refusal.
    void rightsRefusalShown()
    {
        ScriptedPrompts prompts;
        setRightsPrompts(&prompts);
        LoggedInUser user;
        user.StaffNumber = QStringLiteral("5");
        user.set(Right::EditReport, true);
        QVERIFY(requireRight(user, Right::EditReport, nullptr));
        QVERIFY(prompts.shown.isEmpty());
        // The shorter form shows the standard refusal under its own caption, whatever action name
        // is passed.
        QVERIFY(!requireRight(user, Right::SysSetup, nullptr, QStringLiteral("系统设置")));
        QCOMPARE(prompts.shown.last(), QStringLiteral("权限管理|    您没有权限来执行此操作！"));
        // This form supplies its own text and caption, which replace the standard refusal.
        QVERIFY(!requireRight(user, Right::CanPrintAfter7Day, nullptr,
                              QStringLiteral("打印时间,距检查时已超过七天,禁止打印"), QStringLiteral("打印"), {}));
        QCOMPARE(prompts.shown.last(), QStringLiteral("打印|打印时间,距检查时已超过七天,禁止打印"));
        // prompts is a local, so the hook is cleared before it is destroyed; later tests would
        // otherwise reach a dead object.
        setRightsPrompts(nullptr);
    }

    // The process sets its own prompt as the standard one: a refusal then
    // reaches it (an unattended run prints it instead of opening a box), and
    // a question takes "否" as its default.
    void refusalsGoThroughTheProcessPrompt()
    {
        // TakeDefaults answers every question with its default instead of waiting for input.
        testing::RecordingPrompt recording{testing::RecordingPrompt::TakeDefaults};
        ShellLoginPrompts shellPrompts(recording);
        // From here every caller of LoginPrompts::standard() reaches the recording prompt.
        LoginPrompts::setStandard(&shellPrompts);
        LoggedInUser user;
        user.StaffNumber = QStringLiteral("5");
        QVERIFY(!requireRight(user, Right::SysSetup, nullptr, QStringLiteral("系统设置")));
        QCOMPARE(recording.shown, QStringList{QStringLiteral("权限管理|    您没有权限来执行此操作！")});
        QVERIFY(!LoginPrompts::standard().askYesNo(nullptr, QStringLiteral("提示"), QStringLiteral("确定吗?")));
        QCOMPARE(recording.shown.last(), QStringLiteral("提示|确定吗?"));
        // shellPrompts is a local, so the standard prompt is cleared before it goes away; the
        // check below confirms standard() no longer returns it.
        LoginPrompts::setStandard(nullptr);
        QCOMPARE(&LoginPrompts::standard() == &shellPrompts, false);
    }

    // The report-edit authorisation window grants access only when confirmed with the user's
    // management password; closing the window refuses even when the right password was typed.
    void authorisationWindow()
    {
        DemoStation st;
        QVERIFY(st.users);
        // 9002 is seeded, so the test takes the loaded user without checking the result.
        LoggedInUser user = st.users->loadUser(9002).value();
        {
            // No management password set: typing nothing authorises nothing.
            ReportEditAuthorisationDialog form(*st.users, user);
            QCOMPARE(form.windowTitle(), QStringLiteral("报告修改授权"));
            QCOMPARE(form.passwordEdit()->echoMode(), QLineEdit::Password);
            form.confirm();
            QVERIFY(!form.authorised());
        }
        // From here the management password of 9002 is "m".
        QVERIFY(st.users->setManagementPassword(9002, QStringLiteral("m")));
        {
            ReportEditAuthorisationDialog form(*st.users, user);
            form.passwordEdit()->setText(QStringLiteral("m"));
            form.reject(); // closing the window refuses
            QVERIFY(!form.authorised());
        }
        ReportEditAuthorisationDialog form(*st.users, user);
        form.passwordEdit()->setText(QStringLiteral("m"));
        form.confirm();
        QVERIFY(form.authorised());
    }

    // A successful user switch moves the patient's lock to the new user: the patient record keeps
    // lock = 1 and its DOCuser becomes the new user's name.
    void switchUserMovesLock()
    {
        DemoStation st;
        QVERIFY(st.users);
        // Seeds a patient SW1 locked by the administrator, the user who starts the switch.
        QVERIFY(st.db->execAffected(QStringLiteral("INSERT INTO patient (csid, lock, DOCuser) VALUES (?, 1, ?)"),
                                    {QStringLiteral("SW1"), QStringLiteral("演示管理员")}));
        ScriptedPrompts prompts;
        const LoggedInUser current = st.users->loadUser(9001).value();
        SwitchUserDialog form(*st.users, prompts, current, QStringLiteral("SW1"));
        form.nameBox()->setEditText(QStringLiteral("演示医生甲"));
        // Staff number 9001 paired with another user's name and password must fail as a wrong
        // password.
        form.staffBox()->setEditText(QStringLiteral("9001"));
        form.passwordEdit()->setText(QStringLiteral("doc-pw"));
        form.switchClicked();
        QCOMPARE(prompts.shown.last(), QStringLiteral("提示|密码错误，请重新输入!"));
        // After a failure there is no new user and the lock has not moved.
        QVERIFY(!form.newUser());
        form.staffBox()->setEditText(QStringLiteral("9002"));
        form.switchClicked();
        QVERIFY(form.newUser());
        QCOMPARE(form.newUser()->UserName, QStringLiteral("演示医生甲"));
        Result<QSqlQuery> q =
            st.db->exec(QStringLiteral("SELECT lock, DOCuser FROM patient WHERE csid = ?"), {QStringLiteral("SW1")});
        QVERIFY(q && q.value().next());
        QCOMPARE(q.value().value(0).toInt(), 1);
        QCOMPARE(q.value().value(1).toString(), QStringLiteral("演示医生甲"));
    }

    // Switching clears the first user's Logined flag and sets the new one's; failed switches are
    // counted across openings of the dialog, and after five the next try is refused and logged.
    void switchUserLogsOutTheFirstAndSlowsGuessing()
    {
        DemoStation st;
        QVERIFY(st.users);
        // Marks 9001 as logged in first, so the drop to 0 below is the switch's doing.
        QVERIFY(st.users->setLogined(9001, true));
        const auto logined = [&](int staff) {
            return st.db->scalar(QStringLiteral("SELECT Logined FROM csdoctor WHERE 工号 = ?"), {staff})
                .value()
                .toInt();
        };
        ScriptedPrompts prompts;
        const LoggedInUser current = st.users->loadUser(9001).value();
        {
            // An empty patient id: there is no lock to move, only the login flags change.
            SwitchUserDialog form(*st.users, prompts, current, QString());
            form.nameBox()->setEditText(QStringLiteral("演示医生甲"));
            form.staffBox()->setEditText(QStringLiteral("9002"));
            form.passwordEdit()->setText(QStringLiteral("doc-pw"));
            form.switchClicked();
            QVERIFY(form.newUser());
        }
        QCOMPARE(logined(9001), 0);
        QCOMPARE(logined(9002), 1);
        // Five wrong passwords, over two openings of the window: the sixth
        // try waits, even with the right password, and the refusal is logged.
        for (int opening = 0; opening < 2; ++opening) {
            // A new dialog on each opening, so the failure count cannot live only in one dialog's
            // own state; the two openings give 3 + 2 = 5 wrong tries.
            SwitchUserDialog form(*st.users, prompts, current, QString());
            form.nameBox()->setEditText(QStringLiteral("演示医生甲"));
            form.staffBox()->setEditText(QStringLiteral("9002"));
            form.passwordEdit()->setText(QStringLiteral("wrong"));
            for (int i = 0; i < (opening == 0 ? 3 : 2); ++i)
                form.switchClicked();
        }
        // The sixth try, correct this time, is refused.
        SwitchUserDialog form(*st.users, prompts, current, QString());
        form.nameBox()->setEditText(QStringLiteral("演示医生甲"));
        form.staffBox()->setEditText(QStringLiteral("9002"));
        form.passwordEdit()->setText(QStringLiteral("doc-pw"));
        form.switchClicked();
        QVERIFY(!form.newUser());
        QVERIFY2(prompts.shown.last().startsWith(QStringLiteral("提示|登录失败次数过多，请")),
                 qPrintable(prompts.shown.last()));
        // The log file is named DEDE followed by today's date from the real clock, in the cslog
        // folder DemoStation set up.
        QFile log(
            QDir(st.dir.filePath(QStringLiteral("cslog")))
                .filePath(
                    QStringLiteral("DEDE%1.LOG").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("切换用户>失败次数过多, 拒绝 工号=9002")));
    }
};

// Supplies main, builds the application object the widgets need and runs every private slot; the
// .moc include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TstUsersUi)
#include "tst_users_ui.moc"
