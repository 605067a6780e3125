/*
 * Drives the cases module through a full workstation: a fresh SQLite database, a generated link
 * file and config, the main window, and the module with scripted prompts and a recording folder
 * opener. Each test builds a Workstation, shows the window, waits for the first case, then
 * triggers commands by caption and checks the session designations, the patient rows, the right
 * panel and the recorded prompts. The rights of the shared user are changed between commands, and
 * the module sees those changes at the next command. Counter resets are checked by rereading the
 * config file from disk.
 */
#include "DbTestSupport.h"

#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CaseNumberRuleDialog.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/Branding.h"
#include "shell/MainWindow.h"
#include "shell/RightPanel.h"
#include "shell/support/RecordingPrompt.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace usws;
using namespace usws::test;

namespace {

// Prompts that answer from fields set by the test and record every caption shown. For inform, the
// caption and text are joined with '|'. The defaults are Cancel and false, so an unscripted
// question stops the command.
struct ScriptedPrompts final : CasePrompts
{
    SaveAnswer saveAnswer = SaveAnswer::Cancel;
    bool confirmAnswer = false;
    QStringList shown;
    SaveAnswer askSave(const QString &caption, const QString &) override
    {
        shown << caption;
        return saveAnswer;
    }
    bool confirm(const QString &caption, const QString &) override
    {
        shown << caption;
        return confirmAnswer;
    }
    void inform(const QString &caption, const QString &text) override { shown << caption + QLatin1Char('|') + text; }
};

// Captions of the four new-case commands, in order: full (capture and writing), writing only,
// capture only, and keep designations unchanged.
const QString kFull = QStringLiteral("新病例(采集+写报告)");
const QString kWrite = QStringLiteral("新病例 写报告");
const QString kCapture = QStringLiteral("新病例 采集图像");
const QString kKeep = QStringLiteral("新病例（不改变采集+写报告状态）");
// The standard refusal as the prompts record it: caption, bar, text.
const QString kRefusal = QStringLiteral("权限管理|    您没有权限来执行此操作！");

// A station on SQLite with the image root mounted in a temporary folder, the
// main window and the cases module.
struct Workstation
{
    // Builds the station in order: log folder, image root, status bitmaps copied from the source
    // tree, link file, and a config naming main.udl with the image root as CSServer1. It then
    // loads the config, creates the database and user (granted sets every right), and builds the
    // main window and module. The database member is initialised from dir.path(), which works only
    // because dir is declared before it.
    explicit Workstation(bool granted = true, int firstCaseDelay = 0)
        : database(Engine::SQLite, dir.path())
    {
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        imageRoot = dir.filePath(QStringLiteral("images"));
        QDir().mkpath(imageRoot);
        QDir().mkpath(dir.filePath(QStringLiteral("resource")));
        for (const QString &name : MainWindow::statusBitmapNames())
            QFile::copy(QStringLiteral(USWS_SOURCE_DIR "/station/resource/") + name,
                        dir.filePath(QStringLiteral("resource/") + name));
        writeLinkFile(dir.filePath(QStringLiteral("main.udl")), database.link());
        QFile f(dir.filePath(QStringLiteral("config.xml")));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>"
                               "<DataBase MainDBLinkFile=\"main.udl\"/><WorkRoom WorkRoomName=\"一诊室\"/>"
                               "<LocalMount CSServer1=\"%1\"/></config>\n")
                    .arg(imageRoot)
                    .toUtf8());
        f.close();
        params.loadFromFile(dir.filePath(QStringLiteral("config.xml")));
        context.station = StationPaths(dir.path());
        context.params = &params;
        context.settings.readAll(params);
        context.branding = Branding::load(context.station.file(QStringLiteral("backimage\\boad.gif")));
        dm = std::make_unique<StationDatabase>(params, context.station);
        // A failed create is only logged, so the problem surfaces in later assertions rather than
        // in the constructor.
        const Status created = dm->create(false);
        if (!created)
            qWarning() << created.error();
        user.UserName = QStringLiteral("李医生");
        user.StaffNumber = QStringLiteral("7");
        for (Right r : allRights())
            user.set(r, granted);
        mainWindow = std::make_unique<MainWindow>(context, shellPrompt);
        // The module takes ownership of the prompts. The raw pointer lets tests script answers and
        // read what was shown while the main window keeps the module alive.
        auto owned = std::make_unique<ScriptedPrompts>();
        prompts = owned.get();
        auto m = std::make_unique<CasesModule>(*dm, user, std::move(owned));
        module = m.get();
        module->setFirstCaseDelay(firstCaseDelay);
        // Records each folder instead of launching a file manager. openerPresent lets tests
        // simulate a missing file manager.
        module->setFolderOpener([this](const QString &folder) {
            opened << folder;
            return openerPresent;
        });
        // The module is added before createModules, so its commands exist when the window builds
        // its menus.
        mainWindow->addModule(std::move(m));
        mainWindow->createModules();
    }

    CaseSession &session() { return *module->session(); }
    Database &db() { return *dm->mainconnect(); }
    // Returns an invalid QVariant when the query fails, so a comparison fails instead of the test
    // aborting.
    QVariant field(qint64 id, const QString &column)
    {
        // `column` is one of the test's fixed names.
        const Result<QVariant> v = db().scalar(QStringLiteral("SELECT %1 FROM patient WHERE id = ?").arg(column), {id});
        return v ? v.value() : QVariant();
    }
    int cases()
    {
        const Result<QVariant> v = db().scalar(QStringLiteral("SELECT COUNT(*) FROM patient"));
        // A query failure gives -1, so it cannot be mistaken for an empty table.
        return v ? v.value().toInt() : -1;
    }
    bool showAndWaitForFirstCase()
    {
        mainWindow->show();
        // The first case only appears after the window is shown, so this waits for it for up to 10
        // seconds.
        return QTest::qWaitFor([this] { return session().CurrentCaseId > 0; }, 10000);
    }
    bool run(const QString &caption)
    {
        // The spy is read right after trigger, so the command must finish and emit synchronously.
        // Success means exactly one emission whose argument is true.
        QSignalSpy done(module, &CasesModule::newCaseFinished);
        mainWindow->command(caption)->trigger();
        return done.size() == 1 && done.first().first().toBool();
    }
    QLabel *hint() const { return mainWindow->rightPanel()->capHint(); }
    QString stripName() const { return mainWindow->rightPanel()->patientName()->text(); }

    QTemporaryDir dir;
    FreshDatabase database;
    QString imageRoot;
    ConfigStore params;
    WorkstationContext context;
    testing::RecordingPrompt shellPrompt{testing::RecordingPrompt::TakeDefaults};
    std::unique_ptr<StationDatabase> dm;
    LoggedInUser user;
    std::unique_ptr<MainWindow> mainWindow;
    ScriptedPrompts *prompts = nullptr;
    CasesModule *module = nullptr;
    QStringList opened;
    bool openerPresent = true; // false: no file manager installed
};

} // namespace

class TstCasesModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With a 3000 ms delay, the new-case commands are enabled before any case exists. No row
    // exists until some time after showing the window.
    void firstCaseAfterFirstShowing()
    {
        Workstation ws(true, 3000);
        QVERIFY(ws.dm->mainconnect());
        for (const QString &c : {kFull, kWrite, kCapture, kKeep})
            QVERIFY2(ws.mainWindow->command(c)->isEnabled(), qPrintable(c));
        QVERIFY(!ws.mainWindow->command(QStringLiteral("新病例-窗口"))->isEnabled());
        ws.mainWindow->show();
        QCOMPARE(ws.cases(), 0);
        // The 10 second timeout covers the 3000 ms first-case delay.
        QTRY_VERIFY_WITH_TIMEOUT(ws.session().CurrentCaseId > 0, 10000);
        const qint64 id = ws.session().CurrentCaseId;
        const QString csid = ws.session().CurrentCaseNumber;
        // The first number is prefix cs, today's date as yyyy-MM-dd, and counter 1, joined by '-'.
        QCOMPARE(csid, QStringLiteral("cs-%1-1").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QCOMPARE(ws.mainWindow->windowTitle(), QStringLiteral("超声影像工作站        【姓名】:未命名  【检查号】:") +
                                                   csid + QStringLiteral("  【性别】:女  【年龄】:0"));
        QVERIFY(QFileInfo(ws.session().folders.ImageFolder).isDir());
        QVERIFY(ws.session().folders.ImageFolder.startsWith(ws.imageRoot + QLatin1Char('/')));
        // The open case is locked (lock 1) while it is shown.
        QCOMPARE(ws.field(id, QStringLiteral("lock")).toInt(), 1);
        QCOMPARE(ws.stripName(), QStringLiteral("未命名"));
        QCOMPARE(ws.mainWindow->rightPanel()->imageCount()->text(), QStringLiteral("0"));
        QVERIFY(ws.hint()->property("capturing").toBool());
        QVERIFY(ws.hint()->property("writing").toBool());
        QVERIFY(!ws.hint()->pixmap().isNull());
        QVERIFY(ws.prompts->shown.isEmpty());

        // "新病例" of the file menu is the full new case.
        QAction *fileNew = ws.mainWindow->findChild<QAction *>(QStringLiteral("新病例"));
        QVERIFY(fileNew);
        // The file menu action creates another full new case, so the counter in the number moves
        // to 2.
        fileNew->trigger();
        QVERIFY(ws.session().CurrentCaseId != id);
        QCOMPARE(ws.session().CurrentCaseNumber,
                 QStringLiteral("cs-%1-2").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    }

    // Runs the four new-case commands in turn on one station, checking after each which case is
    // open, which holds the capture and writing designations, and what the strip and status hint
    // show.
    void eachCommandSetsItsDesignations()
    {
        Workstation ws;
        QVERIFY(ws.showAndWaitForFirstCase());
        const qint64 first = ws.session().CurrentCaseId;

        // Capture only: the open case stays, the new case takes the capture.
        QVERIFY(ws.run(kCapture));
        const qint64 capture = ws.session().captureCase.CaseId;
        QVERIFY(capture != first);
        QCOMPARE(ws.session().CurrentCaseId, first);
        QCOMPARE(ws.stripName(), QStringLiteral("采"));
        QVERIFY(!ws.hint()->property("capturing").toBool());
        QVERIFY(ws.hint()->property("writing").toBool());
        QCOMPARE(ws.field(capture, QStringLiteral("lock")).toInt(), 0);
        QCOMPARE(ws.field(first, QStringLiteral("capReportstatus")).toInt(), 0);
        QCOMPARE(ws.field(first, QStringLiteral("lock")).toInt(), 1);
        // The strip counts the stills of the capture case, whatever their letter case.
        const QString folder = ws.session().captureCase.ImageFolder;
        // Three files are written but the count is 2, so c1.jpg and C2.JPG are counted and
        // rpt1.jpg is not.
        for (const QString &name : {QStringLiteral("c1.jpg"), QStringLiteral("C2.JPG"), QStringLiteral("rpt1.jpg")}) {
            QFile still(folder + QLatin1Char('/') + name);
            QVERIFY(still.open(QIODevice::WriteOnly));
        }
        // The image count on the strip only changes after the room's cases are refreshed.
        QVERIFY(ws.session().refreshRoomCases());
        QCOMPARE(ws.mainWindow->rightPanel()->imageCount()->text(), QStringLiteral("2"));

        // Writing only: opened and written; the capture case is kept.
        QVERIFY(ws.run(kWrite));
        const qint64 written = ws.session().CurrentCaseId;
        QVERIFY(written != first && written != capture);
        QCOMPARE(ws.field(written, QStringLiteral("name")).toString(), QStringLiteral("写"));
        QCOMPARE(ws.session().writingCase.CaseId, written);
        QCOMPARE(ws.session().captureCase.CaseId, capture);
        QCOMPARE(ws.stripName(), QStringLiteral("采"));
        QVERIFY(!ws.hint()->property("capturing").toBool());
        QVERIFY(ws.hint()->property("writing").toBool());
        // The previous case was unlocked and lost its writing designation.
        QCOMPARE(ws.field(first, QStringLiteral("lock")).toInt(), 0);
        QCOMPARE(ws.field(first, QStringLiteral("WeriteReportStatus")).toInt(), 0);

        // No change of designations.
        const int before = ws.cases();
        QVERIFY(ws.run(kKeep));
        QCOMPARE(ws.cases(), before + 1);
        QCOMPARE(ws.session().CurrentCaseId, written);
        QCOMPARE(ws.session().captureCase.CaseId, capture);
        QCOMPARE(ws.session().writingCase.CaseId, written);

        // Full: both designations move to the new open case.
        QVERIFY(ws.run(kFull));
        const qint64 full = ws.session().CurrentCaseId;
        QCOMPARE(ws.session().captureCase.CaseId, full);
        QCOMPARE(ws.session().writingCase.CaseId, full);
        QCOMPARE(ws.stripName(), QStringLiteral("未命名"));
        QVERIFY(ws.hint()->property("capturing").toBool());
        // Once the capture designation moves to the new case, the earlier capture case's status
        // drops to 0.
        QCOMPARE(ws.field(capture, QStringLiteral("capReportstatus")).toInt(), 0);

        // The exit command releases the lock and the room's designations.
        ws.module->onExit(*ws.mainWindow);
        QCOMPARE(ws.field(full, QStringLiteral("lock")).toInt(), 0);
        QCOMPARE(ws.field(full, QStringLiteral("capReportstatus")).toInt(), 0);
        QCOMPARE(ws.stripName(), QString());
    }

    void withoutRegistrationRightNothingIsCreated()
    {
        // No rights are granted, so the delayed first case is refused, and the refusal is the
        // first prompt shown.
        Workstation ws(false);
        ws.mainWindow->show();
        QTRY_VERIFY_WITH_TIMEOUT(!ws.prompts->shown.isEmpty(), 10000);
        QCOMPARE(ws.prompts->shown.first(), kRefusal);
        QCOMPARE(ws.cases(), 0);
        // The number was drawn all the same, and saved.
        ConfigStore reread;
        QVERIFY(reread.loadFromFile(ws.params.fileName()));
        // A value of 1 in the reread file shows the counter was advanced and written to disk even
        // though no case was created.
        QCOMPARE(CaseNumberRule::load(reread).Counter, 1);
    }

    // Each guarded command asks for its own right: a user holding every right
    // but that one is refused and nothing happens; a user holding that right
    // alone may run it.
    void eachCommandNeedsItsOwnRight_data()
    {
        // Each row pairs a command, or the double click on the lock pane, with the right it needs.
        // The right is stored as an int in the data column.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("right");
        for (const QString &c : {kFull, kWrite, kCapture, kKeep, QStringLiteral("新病例")})
            QTest::newRow(qPrintable(c)) << c << int(Right::DengJi);
        QTest::newRow("打开当前病人文件夹") << QStringLiteral("打开当前病人文件夹") << int(Right::InAndOut);
        QTest::newRow("double click on the lock pane") << QStringLiteral("lock pane") << int(Right::InAndOut);
        QTest::newRow("超声号生成规则") << QStringLiteral("超声号生成规则") << int(Right::SysSetup);
        QTest::newRow("初始化超声号") << QStringLiteral("初始化超声号") << int(Right::SysSetup);
    }

    void eachCommandNeedsItsOwnRight()
    {
        QFETCH(QString, command);
        QFETCH(int, right);
        Workstation ws;
        QVERIFY(ws.showAndWaitForFirstCase());
        QVERIFY(ws.run(kFull)); // the counter moves on from 1
        const auto runCommand = [&ws, &command] {
            if (command == QLatin1String("lock pane")) {
                QTest::mouseDClick(ws.mainWindow->lockPane(), Qt::LeftButton);
            } else if (command == QStringLiteral("初始化超声号")) {
                ws.module->initialiseCaseNumber();
            } else if (command == QStringLiteral("超声号生成规则")) {
                // The dialog is modal: close it as soon as it shows.
                QTimer closer;
                QObject::connect(&closer, &QTimer::timeout, [&ws] {
                    for (auto *dialog : ws.mainWindow->findChildren<CaseNumberRuleDialog *>())
                        if (dialog->isVisible())
                            dialog->reject();
                });
                closer.start(20);
                ws.module->showRuleDialog();
            } else {
                QAction *action = ws.mainWindow->command(command);
                if (!action)
                    action = ws.mainWindow->findChild<QAction *>(command);
                QVERIFY2(action, qPrintable(command));
                action->trigger();
            }
        };
        // Baselines are taken after the setup commands, so only the guarded command's own effects
        // are compared.
        const int cases = ws.cases();
        const int counter = ws.session().rule().Counter;
        ws.prompts->shown.clear();

        // The user gets every right except the needed one. Exactly one refusal is expected, with
        // no new row and no folder opened; for SysSetup the counter must also stay unchanged.
        for (Right r : allRights())
            ws.user.set(r, r != Right(right));
        runCommand();
        QCOMPARE(ws.prompts->shown, QStringList{kRefusal});
        QCOMPARE(ws.cases(), cases);
        QVERIFY(ws.opened.isEmpty());
        if (Right(right) == Right::SysSetup)
            QCOMPARE(ws.session().rule().Counter, counter);

        ws.prompts->shown.clear();
        // With only the needed right, the command must not be refused. A registration command adds
        // one row, and an InAndOut command opens one folder.
        for (Right r : allRights())
            ws.user.set(r, r == Right(right));
        runCommand();
        QVERIFY(!ws.prompts->shown.contains(kRefusal));
        if (Right(right) == Right::DengJi)
            QCOMPARE(ws.cases(), cases + 1);
        if (Right(right) == Right::InAndOut)
            QCOMPARE(ws.opened.size(), 1);
    }

    // Only two rows end in a new case: Yes with a successful save, and No followed by confirming
    // the discard.
    void unsavedCaseQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("confirmDiscard");
        QTest::addColumn<int>("saveResult"); // 0 no save function, 1 saves, 2 fails
        QTest::addColumn<bool>("created");
        QTest::newRow("cancel") << int(CasePrompts::SaveAnswer::Cancel) << false << 1 << false;
        QTest::newRow("yes, saved") << int(CasePrompts::SaveAnswer::Yes) << false << 1 << true;
        QTest::newRow("yes, save fails") << int(CasePrompts::SaveAnswer::Yes) << false << 2 << false;
        QTest::newRow("yes, no save yet") << int(CasePrompts::SaveAnswer::Yes) << false << 0 << false;
        QTest::newRow("no, then cancel") << int(CasePrompts::SaveAnswer::No) << false << 1 << false;
        QTest::newRow("no, then OK") << int(CasePrompts::SaveAnswer::No) << true << 1 << true;
    }

    void unsavedCaseQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, confirmDiscard);
        QFETCH(int, saveResult);
        QFETCH(bool, created);
        Workstation ws;
        QVERIFY(ws.showAndWaitForFirstCase());
        const qint64 first = ws.session().CurrentCaseId;
        int saves = 0;
        // With saveResult 0 the seam gets no save function, so answering Yes cannot save and the
        // command stops.
        CaseFormSeam seam;
        if (saveResult != 0)
            seam.save = [&saves, saveResult]() {
                ++saves;
                return saveResult == 1 ? Status() : Status::failure(QStringLiteral("保存失败"));
            };
        ws.module->setFormSeam(seam);
        // Marking the case unsaved makes the full command ask the save question first.
        ws.mainWindow->setCaseSaved(false);
        ws.prompts->saveAnswer = CasePrompts::SaveAnswer(answer);
        ws.prompts->confirmAnswer = confirmDiscard;
        QCOMPARE(ws.run(kFull), created);
        QCOMPARE(ws.prompts->shown.first(), QStringLiteral("病例保存"));
        QCOMPARE(ws.session().CurrentCaseId != first, created);
        QCOMPARE(ws.cases(), created ? 2 : 1);
        // A stopped command leaves the open case locked and unsaved.
        QCOMPARE(ws.field(first, QStringLiteral("lock")).toInt(), created ? 0 : 1);
        QCOMPARE(ws.context.caseSaved, created);
        if (answer == int(CasePrompts::SaveAnswer::Yes))
            QCOMPARE(saves, saveResult == 0 ? 0 : 1);
    }

    void guardedCommandsCheckTheirRights()
    {
        Workstation ws;
        QVERIFY(ws.showAndWaitForFirstCase());
        // Both the action and the lock pane double click are guarded by InAndOut, so two refusals
        // are expected without it and two opens of the current image folder with it.
        QAction *open = ws.mainWindow->findChild<QAction *>(QStringLiteral("打开当前病人文件夹"));
        QVERIFY(open);
        ws.user.set(Right::InAndOut, false);
        open->trigger();
        QTest::mouseDClick(ws.mainWindow->lockPane(), Qt::LeftButton);
        QVERIFY(ws.opened.isEmpty());
        QCOMPARE(ws.prompts->shown.count(kRefusal), 2);
        ws.user.set(Right::InAndOut, true);
        open->trigger();
        QTest::mouseDClick(ws.mainWindow->lockPane(), Qt::LeftButton);
        QCOMPARE(ws.opened, QStringList({ws.session().folders.ImageFolder, ws.session().folders.ImageFolder}));
        // Without a file manager the user hears so.
        ws.prompts->shown.clear();
        ws.openerPresent = false;
        open->trigger();
        QCOMPARE(ws.prompts->shown,
                 QStringList{QStringLiteral("打开当前病人文件夹|无法打开文件夹 %1：系统中没有可用的文件管理器。")
                                 .arg(ws.session().folders.ImageFolder)});
        ws.openerPresent = true;

        // A stored path that leaves the root is refused, not opened.
        QVERIFY(ws.db().execAffected(QStringLiteral("UPDATE patient SET imagepath = ? WHERE id = ?"),
                                     {QStringLiteral("\\..\\..\\etc"), ws.session().CurrentCaseId}));
        ws.opened.clear();
        open->trigger();
        QVERIFY(ws.opened.isEmpty());

        // Resetting the counter needs the settings right.
        ws.prompts->shown.clear();
        ws.user.set(Right::SysSetup, false);
        const int counter = ws.session().rule().Counter;
        ws.module->initialiseCaseNumber();
        QCOMPARE(ws.session().rule().Counter, counter);
        QCOMPARE(ws.prompts->shown, QStringList{kRefusal});
        // The rule dialog is refused as well, adding a second refusal without showing the modal
        // dialog.
        ws.module->showRuleDialog();
        QCOMPARE(ws.prompts->shown.size(), 2);
        ws.user.set(Right::SysSetup, true);
        ws.module->initialiseCaseNumber();
        // With the right, the reset sets the counter to 0 in the session and in the config file,
        // as the reread shows.
        QCOMPARE(ws.session().rule().Counter, 0);
        ConfigStore reread;
        QVERIFY(reread.loadFromFile(ws.params.fileName()));
        QCOMPARE(CaseNumberRule::load(reread).Counter, 0);
    }

    // Each row fills the rule dialog's four fields. The dialog refuses a prefix of ".." or
    // containing a backslash, a date format containing '/', and a counter that is not a
    // non-negative number.
    void ruleDialogRefusesUnsafeFields_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("valid") << "US"
                               << "_"
                               << "yyyymmdd"
                               << "41" << true;
        QTest::newRow("parent folder prefix") << ".."
                                              << "-"
                                              << "yyyymmdd"
                                              << "0" << false;
        QTest::newRow("path in prefix") << "a\\b"
                                        << "-"
                                        << "yyyymmdd"
                                        << "0" << false;
        QTest::newRow("slash date") << "cs"
                                    << "-"
                                    << "yyyy/mm/dd"
                                    << "0" << false;
        QTest::newRow("counter not a number") << "cs"
                                              << "-"
                                              << "yyyymmdd"
                                              << "12a" << false;
        QTest::newRow("negative counter") << "cs"
                                          << "-"
                                          << "yyyymmdd"
                                          << "-3" << false;
    }

    void ruleDialogRefusesUnsafeFields()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, separator);
        QFETCH(QString, format);
        QFETCH(QString, counter);
        QFETCH(bool, accepted);
        QList<CaseNumberRule> applied;
        // The dialog starts from a default rule. Every rule handed to the apply callback is
        // collected, and the other callback just returns success.
        CaseNumberRuleDialog dialog(
            CaseNumberRule(),
            [&applied](const CaseNumberRule &r) {
                applied << r;
                return Status();
            },
            [] { return Status(); });
        // The default rule shows its date format as yyyy-mm-dd.
        QCOMPARE(dialog.dateFormatEdit()->text(), QStringLiteral("yyyy-mm-dd"));
        dialog.prefixEdit()->setText(prefix);
        dialog.separatorEdit()->setText(separator);
        dialog.dateFormatEdit()->setText(format);
        dialog.counterEdit()->setText(counter);
        // Clicking OK validates the fields at once: an accepted rule is applied once and the
        // dialog accepted, while a refused one applies nothing, leaves the dialog open and fills
        // the error label.
        dialog.okButton()->click();
        QCOMPARE(applied.size(), accepted ? 1 : 0);
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(dialog.errorLabel()->text().isEmpty(), accepted);
        if (accepted) {
            QCOMPARE(applied.first().Prefix, prefix);
            QCOMPARE(applied.first().Counter, counter.toInt());
        }
    }
};

int main(int argc, char *argv[])
{
    // A full QApplication is created because the tests build widgets and send mouse events.
    QApplication app(argc, argv);
    TstCasesModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cases_module.moc"
