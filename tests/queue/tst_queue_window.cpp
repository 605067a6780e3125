/*
 * Tests the queue window and the queue module as a user drives them through a fake shell. The
 * Station fixture writes a config.xml into a temporary directory, creates the SQLite station
 * database, seeds three priorities, one queue and three rooms, binds station "超声一室" to roomA, and
 * joins a CasesModule and a QueueModule to a FakeShell. The fakes replace everything interactive:
 * prompts are recorded as "caption|text" in st.prompt.told, calls and voice texts go to lists,
 * text questions take scripted answers, and modal dialogs go through runDialog. Tests open the
 * window through the "工作列表" command, call its slots and then check database columns, recorded
 * calls, prompts and stored settings.
 */
#include "QueueTestSupport.h"

#include "cases/CaseDesignations.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"
#include "queue/CallAnnouncer.h"
#include "queue/QueueSeed.h"
#include "queue/ui/AllowedQueuesDialog.h"
#include "queue/ui/QueueDialogs.h"
#include "queue/ui/QueueListModel.h"
#include "queue/ui/QueueModule.h"
#include "queue/ui/QueueWindow.h"
#include "queue/ui/RemarkDialog.h"
#include "queue/ui/TransferDialog.h"
#include "shell/support/FakeShell.h"
#include "shell/support/RecordingPrompt.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace usws;
using namespace usws::test;
using namespace usws::testing;

// Needed for the ArrivalAction data column of arrivalSavesTheOpenCaseFirst.
Q_DECLARE_METATYPE(usws::ArrivalAction)

namespace {

// Answers every case prompt without a window: No to saving, yes to confirming, and information is
// dropped.
struct QuietPrompts final : CasePrompts
{
    SaveAnswer askSave(const QString &, const QString &) override { return SaveAnswer::No; }
    bool confirm(const QString &, const QString &) override { return true; }
    void inform(const QString &, const QString &) override {}
};

// Appends each called entry and each voice text to lists the Station owns, reports itself
// connected and answers every send with a default Status.
struct RecordingAnnouncer final : CallAnnouncer
{
    QList<CalledEntry> *calls;
    QStringList *voices;
    RecordingAnnouncer(QList<CalledEntry> *c, QStringList *v)
        : calls(c)
        , voices(v)
    {}
    bool isConnected() const override { return true; }
    void reconnect() override {}
    Status announceCall(const CalledEntry &e) override
    {
        *calls << e;
        return {};
    }
    Status showWaitingList(const QString &, const QStringList &, const QString &) override { return {}; }
    Status sendVoice(const QString &text) override
    {
        *voices << text;
        return {};
    }
};

// Records each question as "caption|label" in asked and answers with the next scripted text; with
// no answers left it returns nullopt, which the code treats as cancelled.
struct ScriptedDialogs final : QueueDialogs
{
    QStringList *answers;
    QStringList *asked;
    ScriptedDialogs(QStringList *a, QStringList *k)
        : answers(a)
        , asked(k)
    {}
    std::optional<QString> askText(const QString &caption, const QString &label, const QString &) override
    {
        *asked << caption + QLatin1Char('|') + label;
        return answers->isEmpty() ? std::nullopt : std::optional<QString>(answers->takeFirst());
    }
    // Item choices are answered like text questions, so a test scripts them in the same list and
    // the choices offered are ignored.
    std::optional<QString> askItem(const QString &caption, const QString &label, const QStringList &) override
    {
        return askText(caption, label, {});
    }
};

// A station on SQLite whose room "一诊室" works on a seeded queue, with the
// cases module and the queue module joined to a fake shell.
struct Station
{
    // The steps run in order of need: the config file exists before params loads it, the context
    // is filled before StationDatabase reads it, the database is created before seeding, and
    // rights are set before the modules see the user. extraConfig lands inside <config>, so a test
    // can add 叫号系统 attributes.
    explicit Station(const QString &extraConfig = {}, bool mayRegister = true)
        : database(Engine::SQLite, dir.path())
    {
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        const QString imageRoot = dir.filePath(QStringLiteral("images"));
        QDir().mkpath(imageRoot);
        // main.udl is the file that the config's MainDBLinkFile attribute names.
        writeLinkFile(dir.filePath(QStringLiteral("main.udl")), database.link());
        QFile f(dir.filePath(QStringLiteral("config.xml")));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>"
                               "<DataBase MainDBLinkFile=\"main.udl\"/><WorkRoom WorkRoomName=\"超声一室\"/>"
                               "<LocalMount CSServer1=\"%1\"/>%2</config>\n")
                    .arg(imageRoot, extraConfig)
                    .toUtf8());
        f.close();
        params.loadFromFile(dir.filePath(QStringLiteral("config.xml")));
        context.station = StationPaths(dir.path());
        context.params = &params;
        context.settings.readAll(params);
        dm = std::make_unique<StationDatabase>(params, context.station);
        const Status created = dm->create(false);
        // A failed create only warns; the seeding below then yields -1 ids through valueOr and the
        // test fails on those.
        if (!created)
            qWarning() << created.error();
        Database &db = *dm->mainconnect();
        normal = QueueSeed::addPriority(db, QStringLiteral("普通"), 0).valueOr(-1);
        bladder = QueueSeed::addPriority(db, QStringLiteral("憋尿"), 0).valueOr(-1);
        emergency = QueueSeed::addPriority(db, QStringLiteral("急诊"), 9).valueOr(-1);
        queue = QueueSeed::addQueue(db, QStringLiteral("腹部"), normal).valueOr(-1);
        roomA = QueueSeed::addRoom(db, QStringLiteral("一诊室"), queue).valueOr(-1);
        roomB = QueueSeed::addRoom(db, QStringLiteral("二诊室"), queue).valueOr(-1);
        publicRoom = QueueSeed::addRoom(db, QStringLiteral("公共诊室"), queue).valueOr(-1);
        // The station name matches WorkRoom in config.xml, which makes roomA, "一诊室", the window's
        // room.
        QueueSeed::bindStation(db, QStringLiteral("超声一室"), roomA);
        user.UserName = QStringLiteral("李医生");
        for (Right r : allRights())
            user.set(r, true);
        // Set after the loop, so mayRegister overrides the all-rights grant for Right::DengJi
        // alone.
        user.set(Right::DengJi, mayRegister);
        context.userName = user.UserName;
        shell = std::make_unique<FakeShell>(context, prompt);
        auto c = std::make_unique<CasesModule>(*dm, user, std::make_unique<QuietPrompts>());
        cases = c.get();
        // 3600000 ms is one hour.
        cases->setFirstCaseDelay(3600000);
        shell->addModule(std::move(c));
        auto q = std::make_unique<QueueModule>(*dm, user, *cases, std::make_unique<RecordingAnnouncer>(&calls, &voices),
                                               std::make_unique<ScriptedDialogs>(&answers, &asked));
        module = q.get();
        // Every dialog the module would run modally goes to runDialog instead, so no test blocks
        // on a window.
        module->setDialogRunner([this](QDialog &d) { return runDialog(d); });
        shell->addModule(std::move(q));
        shell->firstShow();
    }

    // Adds a waiting entry to the seeded queue in the public room; priority 0 means the normal
    // priority. stattime is an hour back plus a rising counter, so entries keep their order of
    // adding: the first is 3599 s ago, the second 3598 s ago.
    qint64 add(const QString &number, int priority = 0)
    {
        QueueSeed::Entry e;
        e.dlid = queue;
        e.yxid = priority ? priority : normal;
        e.roomid = publicRoom;
        e.paiduihao = number;
        e.patientname = QStringLiteral("病人") + number;
        e.checkpart = QStringLiteral("肝胆");
        e.items = QStringLiteral("肝胆|双肾");
        e.stattime = QDateTime::currentDateTime().addSecs(-3600 + ++order);
        return QueueSeed::addEntry(db(), e).valueOr(0);
    }
    // The dialogs answer as a person would: the remark dialog takes the
    // next scripted answer (none: cancelled), the others do what the test
    // says.
    bool runDialog(QDialog &d)
    {
        // Counted before any handling, so tests can check that a refused action opened no dialog
        // at all.
        ++dialogsShown;
        if (onDialog)
            return onDialog(d);
        if (auto *remark = qobject_cast<RemarkDialog *>(&d)) {
            if (answers.isEmpty())
                return false;
            remark->phraseBox()->setEditText(answers.takeFirst());
            remark->confirm();
            return true;
        }
        return false;
    }
    // Like add, but into the given queue and without check part or items.
    qint64 addTo(int dlid, const QString &number)
    {
        QueueSeed::Entry e;
        e.dlid = dlid;
        e.yxid = normal;
        e.roomid = publicRoom;
        e.paiduihao = number;
        e.patientname = QStringLiteral("病人") + number;
        e.stattime = QDateTime::currentDateTime().addSecs(-3600 + ++order);
        return QueueSeed::addEntry(db(), e).valueOr(0);
    }
    // The fallback "?" tells a missing key apart from an empty stored list, which
    // allowedQueuesAreStoredAsIds expects after removing every queue.
    QString allowedIds()
    {
        return params.readString(QStringLiteral("/config/叫号系统"), QStringLiteral("允许的队列id"),
                                 QStringLiteral("?"));
    }
    Database &db() { return *dm->mainconnect(); }
    // The column name is formatted into the SQL, so callers pass only column names written in the
    // tests.
    QVariant entryField(qint64 zdlid, const QString &column)
    {
        return db()
            .scalar(QStringLiteral("SELECT %1 FROM queue_ziduilie WHERE zdlid = ?").arg(column), {zdlid})
            .value();
    }
    // Triggers the tool item as a user would; window() is null when a registration list stands in
    // for the queue window.
    QueueWindow *open()
    {
        shell->command(QStringLiteral("工作列表"))->trigger();
        return module->window();
    }

    // dir must stay declared before database: members are built in declaration order and database
    // is constructed from dir.path().
    QTemporaryDir dir;
    FreshDatabase database;
    ConfigStore params;
    WorkstationContext context;
    std::unique_ptr<StationDatabase> dm;
    LoggedInUser user;
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    std::unique_ptr<FakeShell> shell;
    CasesModule *cases = nullptr;
    QueueModule *module = nullptr;
    // calls, voices, answers and asked are filled and drained through the pointers the announcer
    // and the scripted dialogs hold.
    QList<CalledEntry> calls;
    QStringList voices;
    QStringList answers;
    QStringList asked;
    std::function<bool(QDialog &)> onDialog;
    int dialogsShown = 0;
    int bladder = -1;
    int normal = -1, emergency = -1, queue = -1, roomA = -1, roomB = -1, publicRoom = -1;
    // Raised by add and addTo to space the registration times one second apart.
    int order = 0;
};

} // namespace

class TstQueueWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The item opens the window checked, with the normal and emergency entries each in their own
    // list and the emergency panel open; triggering it again hides the window and unchecks it.
    void toolItemShowsAndHidesTheWindow()
    {
        Station st;
        st.add(QStringLiteral("1"));
        st.add(QStringLiteral("E"), st.emergency);
        QAction *item = st.shell->command(QStringLiteral("工作列表"));
        QVERIFY(item->isEnabled());
        QueueWindow *w = st.open();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("工作列表"));
        QVERIFY(item->isChecked());
        QCOMPARE(numbers(w->list(QueueList::Normal)), QStringList{"1"});
        QCOMPARE(numbers(w->list(QueueList::Emergency)), QStringList{"E"});
        QVERIFY(w->emergencyPanelOpen());
        // The label shows "1" while one entry waits in the normal list.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("正常候诊队列状态"))->text(), QStringLiteral("1"));
        for (const char *caption :
             {"呼叫指定病人", "重复呼叫", "刷新", "置\"忙\"", "置\"闲\"", "选项", "顺呼", "呼叫到达", "退出"})
            QVERIFY2(w->findChild<QToolButton *>(QString::fromUtf8(caption)), caption);
        item->trigger();
        QVERIFY(!w->isVisible());
        QVERIFY(!item->isChecked());
        // The window keeps its place and the selector text for the next
        // showing; the first showing restored the default "不限".
        QCOMPARE(st.params.readString(QStringLiteral("/config/QueueFrom"), QStringLiteral("tmpLastDuiLie"), {}),
                 QStringLiteral("不限"));
        QCOMPARE(st.params.readIntegerOr(QStringLiteral("/config/QueueFrom"), QStringLiteral("width"), 0), w->width());
    }

    // callNext calls the first waiting entry, announces it with this station's room, selects it
    // and marks it calling; arrival then creates the patient from the entry, opens it as the
    // capture and writing case and moves the entry to TakenIn.
    void callNextThenArrivalOpensTheCase()
    {
        Station st;
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueWindow *w = st.open();
        w->callNext();
        QCOMPARE(st.entryField(e, QStringLiteral("hjstate")).toInt(), 1);
        QCOMPARE(st.calls.size(), 1);
        QCOMPARE(st.calls.first().roomName, QStringLiteral("一诊室"));
        // The caption puts two spaces before "预约".
        QCOMPARE(w->lastCallText(), QStringLiteral("排队号: A1 姓名: 病人A1 诊室: 一诊室 优先级: 普通  预约: 否"));
        QCOMPARE(w->list(QueueList::Normal).value(0, QStringLiteral("呼叫状态")).toString(),
                 QStringLiteral("正在呼叫"));
        QCOMPARE(w->selectedEntry(), e);
        w->arrive(ArrivalAction::CaptureAndReport);
        QVERIFY2(st.prompt.told.isEmpty(), qPrintable(st.prompt.told.join(QLatin1Char('\n'))));
        CaseSession &session = *st.cases->session();
        QVERIFY(session.CurrentCaseId > 0);
        QCOMPARE(st.db()
                     .scalar(QStringLiteral("SELECT name FROM patient WHERE id = ?"), {session.CurrentCaseId})
                     .value()
                     .toString(),
                 QStringLiteral("病人A1"));
        QCOMPARE(session.captureCase.CaseId, session.CurrentCaseId);
        QCOMPARE(session.writingCase.CaseId, session.CurrentCaseId);
        QCOMPARE(st.shell->casePagesEnabled(), 1);
        QCOMPARE(st.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("受理"));
        QCOMPARE(numbers(w->list(QueueList::TakenIn)), QStringList{"A1"});
        QVERIFY(w->list(QueueList::Normal).rows.isEmpty());
    }

    // Without Right::DengJi the arrival stops at the rights prompt: no patient row is made and the
    // entry keeps waiting.
    void arrivalNeedsTheRegistrationRight()
    {
        Station st({}, false);
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueWindow *w = st.open();
        w->selectEntry(e);
        w->arrive(ArrivalAction::CaptureOnly);
        QCOMPARE(st.prompt.told, QStringList{"权限管理|    您没有权限来执行此操作！"});
        QCOMPARE(st.db().scalar(QStringLiteral("SELECT COUNT(*) FROM patient")).value().toInt(), 0);
        QCOMPARE(st.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("排队中"));
    }

    // While the seam reports the report page showing, arrival is refused with a prompt and the
    // entry stays 排队中.
    void arrivalRefusedWhileTheReportPageShows()
    {
        Station st;
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueCaseSeam seam;
        seam.reportPageShowing = [] { return true; };
        st.module->setCaseSeam(seam);
        QueueWindow *w = st.open();
        w->selectEntry(e);
        w->arrive(ArrivalAction::CaptureAndReport);
        QCOMPARE(st.prompt.told, QStringList{"提示|请在打印窗口完成打印任务，并关半后，再点呼叫到达操作!"});
        QCOMPARE(st.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("排队中"));
    }

    // Room B calls the entry through its own QueueStore after the window selected it, so the
    // window's chosen call loses the race: the store's message is shown and nothing is announced.
    void lostRaceIsShown()
    {
        Station st;
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueWindow *w = st.open();
        w->selectEntry(e);
        QVERIFY(QueueStore(st.db()).call(e, st.roomB).ok());
        w->callChosen();
        QCOMPARE(st.prompt.told, QStringList{"工作列表|当前记录已被诊室:二诊室呼叫!"});
        QVERIFY(st.calls.isEmpty());
        st.prompt.clear();
        // Arrival meets the same claim and is refused with the same message before any patient row
        // is written.
        w->arrive(ArrivalAction::CaptureAndReport);
        QCOMPARE(st.prompt.told, QStringList{"工作列表|当前记录已被诊室:二诊室呼叫!"});
        QCOMPARE(st.db().scalar(QStringLiteral("SELECT COUNT(*) FROM patient")).value().toInt(), 0);
    }

    // With the disable attribute, a chosen call prompts and hjstate stays 0.
    void chosenCallCanBeDisabled()
    {
        Station st(QStringLiteral("<叫号系统 B_Queue_DisableZhiDingHuJiao=\"true\"/>"));
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueWindow *w = st.open();
        w->selectEntry(e);
        w->callChosen();
        QCOMPARE(st.prompt.told, QStringList{"工作列表|此功能已被管理员禁用!"});
        QCOMPARE(st.entryField(e, QStringLiteral("hjstate")).toInt(), 0);
    }

    // The lock takes the default of 30000 ms when lockTime is 0.
    void repeatLocksAllButCallNext()
    {
        // A lock time of 0 would lock the buttons for good: the default
        // applies.
        Station st(QStringLiteral("<叫号系统 lockTime=\"0\" B_Lock_AfterHJ=\"true\"/>"));
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueWindow *w = st.open();
        QCOMPARE(w->lockIntervalMs(), 30000);
        w->selectEntry(e);
        // A repeat call locks the chosen and repeat buttons but leaves 顺呼 usable.
        w->repeatCall();
        QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("呼叫指定病人"))->isEnabled());
        QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("重复呼叫"))->isEnabled());
        QVERIFY(w->findChild<QToolButton *>(QStringLiteral("顺呼"))->isEnabled());
        // After a call with the lock setting, all three wait.
        w->callNext();
        QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("顺呼"))->isEnabled());
    }

    // Setting busy writes 忙碌 to roomA's row and flips the two toggle buttons; the voice message
    // asks one scripted question and sends the answer as voice only.
    void roomStatusAndVoiceMessage()
    {
        Station st;
        QueueWindow *w = st.open();
        w->setRoomStatus(true);
        QCOMPARE(st.prompt.told, QStringList{"工作列表|更改装态为: 忙碌 成功!"});
        QCOMPARE(QueueStore(st.db()).roomStatus(st.roomA).value(), QStringLiteral("忙碌"));
        QVERIFY(w->findChild<QToolButton *>(QStringLiteral("置\"忙\""))->isChecked());
        QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("置\"闲\""))->isChecked());
        st.prompt.clear();
        st.answers << QStringLiteral("请家属到一诊室");
        w->voiceMessage();
        QCOMPARE(st.asked, QStringList{"自定义语音呼叫(不显示在屏幕)|请输入要要发布的语音信息"});
        QCOMPARE(st.voices, QStringList{"请家属到一诊室"});
        QCOMPARE(st.prompt.told, QStringList{"工作列表|语音信息发送成功"});
    }

    // A non-numeric period is refused with one prompt and the setting keeps its default of 10
    // seconds.
    void autoRefreshPeriod()
    {
        Station st;
        QueueWindow *w = st.open();
        st.answers << QStringLiteral("abc");
        w->askAutoRefreshPeriod();
        QCOMPARE(st.asked, QStringList{"自动刷新配置|请输入自动刷新时间(秒)"});
        QCOMPARE(st.prompt.told.size(), 1);
        QCOMPARE(
            st.params.readIntegerOr(QStringLiteral("/config/叫号系统"), QStringLiteral("i_QueueAutoRefshTimer"), 10),
            10);
        // "0" is accepted, yet the running interval still comes out as 10000 ms.
        st.answers << QStringLiteral("0");
        w->askAutoRefreshPeriod();
        // 0 is stored as typed; the timer does not run without pause.
        w->findChild<QCheckBox *>(QStringLiteral("自动刷新"))->setChecked(true);
        QCOMPARE(w->autoRefreshIntervalMs(), 10000);
    }

    // The items text shows "|" as "◆". A paused entry leaves the normal list; a remark returns it
    // to 排队中 and stores the remark, after which it can be accepted and requeued from the TakenIn
    // list.
    void remarkAndStateChangesFromTheMenu()
    {
        Station st;
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueWindow *w = st.open();
        w->selectEntry(e);
        QCOMPARE(w->itemsText(), QStringLiteral("肝胆◆双肾"));
        w->pauseSelected();
        QCOMPARE(st.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("暂停"));
        QVERIFY(numbers(w->list(QueueList::Normal)).isEmpty());
        // Cancelled remark: nothing changes.
        w->remarkSelected();
        QCOMPARE(st.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("暂停"));
        st.answers << QStringLiteral("请憋尿后再检查");
        w->remarkSelected();
        QCOMPARE(st.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("排队中"));
        QCOMPARE(st.entryField(e, QStringLiteral("beizhu")).toString(), QStringLiteral("请憋尿后再检查"));
        QCOMPARE(numbers(w->list(QueueList::Normal)), QStringList{"A1"});
        w->acceptSelected();
        QCOMPARE(numbers(w->list(QueueList::TakenIn)), QStringList{"A1"});
        w->selectTakenIn(e);
        w->requeueTakenIn();
        QCOMPARE(numbers(w->list(QueueList::Normal)), QStringList{"A1"});
        QVERIFY(w->list(QueueList::TakenIn).rows.isEmpty());
    }

    // Without Right::SysSetup the queue settings button only prompts and opens no dialog.
    void allowedQueuesNeedTheSettingsRight()
    {
        Station st;
        st.user.set(Right::SysSetup, false);
        QueueWindow *w = st.open();
        w->findChild<QPushButton *>(QStringLiteral("队列设置"))->click();
        QCOMPARE(st.prompt.told, QStringList{"权限管理|    您没有权限来执行此操作！"});
        QCOMPARE(st.dialogsShown, 0);
    }

    // With B_HuJiao_DuiLieNotLimit set, the stored id list decides which queues the window lists;
    // 424242 names no queue and is skipped, so only H1 shows.
    void allowedQueuesAreStoredAsIds()
    {
        Station st(QStringLiteral("<叫号系统 B_HuJiao_DuiLieNotLimit=\"true\"/>"));
        const int heart = QueueSeed::addQueue(st.db(), QStringLiteral("心脏"), st.normal).valueOr(-1);
        const int gyn = QueueSeed::addQueue(st.db(), QStringLiteral("妇科"), st.normal).valueOr(-1);
        st.add(QStringLiteral("A1"));
        st.addTo(heart, QStringLiteral("H1"));
        st.addTo(gyn, QStringLiteral("G1"));
        // A stored id whose queue is gone is not shown.
        st.params.writeString(QStringLiteral("/config/叫号系统"), QStringLiteral("允许的队列id"),
                              QStringLiteral("%1,424242").arg(heart));
        QueueWindow *w = st.open();
        QCOMPARE(numbers(w->list(QueueList::Normal)), QStringList{"H1"});

        // The QCOMPARE checks sit in an immediately called void lambda because the macros return
        // without a value on failure, which the bool-returning handler cannot do.
        st.onDialog = [&](QDialog &dialog) {
            auto *d = qobject_cast<AllowedQueuesDialog *>(&dialog);
            if (!d)
                return false;
            [&] {
                QCOMPARE(d->windowTitle(), QStringLiteral("当前诊室呼叫队列设置"));
                QCOMPARE(d->allQueues()->horizontalHeaderItem(0)->text(), QStringLiteral("队列编号"));
                QCOMPARE(d->allQueues()->horizontalHeaderItem(1)->text(), QStringLiteral("队列名称"));
                // The table lists all three queues; the allowed list starts from the stored ids
                // that still have a queue.
                QCOMPARE(d->allQueues()->rowCount(), 3);
                QCOMPARE(d->listedIds(), QList<int>{heart});
                QCOMPARE(d->allowedList()->item(0)->text(), QStringLiteral("心脏"));
                d->allQueues()->setCurrentCell(0, 1); // 腹部
                d->addCurrent();
                d->addCurrent();                      // already listed
                d->allQueues()->setCurrentCell(2, 1); // 妇科
                d->addCurrent();
                // The second add of 腹部 was ignored, so the list is heart, queue, gyn; removing row
                // 0 then drops heart.
                QCOMPARE(d->listedIds(), (QList<int>{heart, st.queue, gyn}));
                d->allowedList()->item(0)->setSelected(true);
                d->removeSelected();
            }();
            d->confirm();
            return d->result() == QDialog::Accepted;
        };
        w->findChild<QPushButton *>(QStringLiteral("队列设置"))->click();
        QCOMPARE(st.dialogsShown, 1);
        // The ids are stored in list order as a comma-separated string.
        QCOMPARE(st.allowedIds(), QStringLiteral("%1,%2").arg(st.queue).arg(gyn));
        // Saved to config.xml at once.
        ConfigStore reread;
        reread.loadFromFile(st.dir.filePath(QStringLiteral("config.xml")));
        QCOMPARE(reread.readString(QStringLiteral("/config/叫号系统"), QStringLiteral("允许的队列id"), {}),
                 st.allowedIds());
        w->refreshAll();
        // The window lists entries of the allowed queues once refreshed: A1 from 腹部 and G1 from
        // 妇科.
        QCOMPARE(numbers(w->list(QueueList::Normal)), (QStringList{"A1", "G1"}));

        // A queue deleted while the dialog is open drops out; an empty list
        // is stored empty and "不限" then lists every queue.
        st.onDialog = [&](QDialog &dialog) {
            auto *d = qobject_cast<AllowedQueuesDialog *>(&dialog);
            // The queue is deleted while the dialog is open; on confirm its id is left out of the
            // stored list.
            st.db().execAffected(QStringLiteral("DELETE FROM queue_duilie WHERE dlid = ?"), {gyn});
            d->confirm();
            return true;
        };
        w->findChild<QPushButton *>(QStringLiteral("队列设置"))->click();
        QCOMPARE(st.allowedIds(), QString::number(st.queue));
        st.onDialog = [&](QDialog &dialog) {
            auto *d = qobject_cast<AllowedQueuesDialog *>(&dialog);
            // Removing every queue stores an empty string, and with no stored ids the window lists
            // every queue again.
            d->allowedList()->selectAll();
            d->removeSelected();
            d->confirm();
            return true;
        };
        w->findChild<QPushButton *>(QStringLiteral("队列设置"))->click();
        QCOMPARE(st.allowedIds(), QString());
        w->refreshAll();
        QCOMPARE(numbers(w->list(QueueList::Normal)), (QStringList{"A1", "H1", "G1"}));
        QVERIFY2(st.prompt.told.isEmpty(), qPrintable(st.prompt.told.join(QLatin1Char('\n'))));
    }

    // prepareRemark returns the dialog without running it, so the test drives its phrase box and
    // menu directly.
    void remarkDialogKeepsTheStockPhrases()
    {
        Station st;
        st.open();
        RemarkDialog *d = st.module->prepareRemark();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("工作队列-备注"));
        auto phrases = [&] {
            QStringList out;
            for (int i = 0; i < d->phraseBox()->count(); ++i)
                out << d->phraseBox()->itemText(i);
            return out;
        };
        auto rows = [&] {
            return st.db().scalar(QStringLiteral("SELECT COUNT(*) FROM queue_worklister_beizhu")).value().toInt();
        };
        QStringList menu;
        for (QAction *a : d->phraseMenu()->actions())
            menu << a->text();
        QCOMPARE(menu, (QStringList{"保存当前备注信息", "删除"}));

        d->phraseBox()->setEditText(QStringLiteral("请空腹"));
        // savePhrase asks for a sort number; the first ask has no scripted answer, so it is
        // cancelled and nothing is stored.
        d->savePhrase(); // the sort number box cancelled: nothing stored
        QCOMPARE(st.asked, QStringList{"排序序号|请输入排序序号"});
        QCOMPARE(rows(), 0);
        st.answers << QStringLiteral("第一");
        d->savePhrase();
        // A sort number that is not an integer is refused with a prompt.
        QCOMPARE(st.prompt.told, QStringList{"工作队列-备注|排序序号必须是整数"});
        QCOMPARE(rows(), 0);
        st.answers << QStringLiteral("10");
        d->savePhrase();
        d->phraseBox()->setEditText(QStringLiteral("请憋尿"));
        st.answers << QStringLiteral("2");
        d->savePhrase();
        // 请空腹 was saved with 10 and 请憋尿 with 2, so the box lists 请憋尿 first and keeps the text just
        // saved as current.
        QCOMPARE(phrases(), (QStringList{"请憋尿", "请空腹"}));
        QCOMPARE(d->phraseBox()->currentText(), QStringLiteral("请憋尿"));
        st.prompt.clear();
        d->phraseBox()->setEditText(QStringLiteral("   "));
        d->savePhrase();
        // Blank text is refused before any number is asked, so the row count stays 2.
        QCOMPARE(st.prompt.told, QStringList{"工作队列-备注|备注内容为空，不能保存"});
        QCOMPARE(rows(), 2);

        d->phraseBox()->setEditText(QStringLiteral("请空腹"));
        d->deletePhrase();
        QCOMPARE(phrases(), QStringList{"请憋尿"});
        // Deleting takes the phrase out of the box and clears the edit text.
        QCOMPARE(d->phraseBox()->currentText(), QString());

        // The phrases are the department's: changing them needs the right.
        st.prompt.clear();
        st.user.set(Right::SysSetup, false);
        d->phraseBox()->setEditText(QStringLiteral("请憋尿"));
        d->deletePhrase();
        d->savePhrase();
        // Both delete and save are checked against Right::SysSetup and leave the table at one row.
        QCOMPARE(st.prompt.told,
                 (QStringList{"权限管理|    您没有权限来执行此操作！", "权限管理|    您没有权限来执行此操作！"}));
        QCOMPARE(rows(), 1);

        // A picked phrase is the remark; a new showing starts empty.
        d->load();
        QCOMPARE(d->phraseBox()->currentText(), QString());
        d->phraseBox()->setCurrentIndex(0);
        d->confirm();
        QCOMPARE(d->remark(), QStringLiteral("请憋尿"));
        d->load();
        QCOMPARE(d->remark(), QString());
    }

    // The queue list offers the three queues with the entry's queue current, and the priority box
    // follows each queue's default priority: 心脏 brings 急诊, 妇科 has none and leaves index -1.
    void transferDialogMovesTheEntry()
    {
        Station st;
        const int heart = QueueSeed::addQueue(st.db(), QStringLiteral("心脏"), st.emergency).valueOr(-1);
        const int gyn = QueueSeed::addQueue(st.db(), QStringLiteral("妇科")).valueOr(-1);
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueWindow *w = st.open();
        QVERIFY(QueueStore(st.db()).call(e, st.roomA).ok());
        w->selectEntry(e);
        st.onDialog = [&](QDialog &dialog) {
            auto *t = qobject_cast<TransferDialog *>(&dialog);
            if (!t)
                return false;
            [&] {
                QCOMPARE(t->windowTitle(), QStringLiteral("转诊"));
                QVERIFY(t->findChild<QPushButton *>(QStringLiteral("转诊")));
                QCOMPARE(t->findChild<QPushButton *>(QStringLiteral("转诊"))->text(), QStringLiteral(" 转诊"));
                QCOMPARE(t->queueList()->count(), 3);
                QCOMPARE(t->queueList()->currentItem()->text(), QStringLiteral("腹部"));
                QCOMPARE(t->priorityBox()->currentText(), QStringLiteral("普通"));
                t->queueList()->setCurrentRow(1);
                QCOMPARE(t->priorityBox()->currentText(), QStringLiteral("急诊"));
                t->queueList()->setCurrentRow(2); // no default priority
                QCOMPARE(t->priorityBox()->currentIndex(), -1);
            }();
            // The first transfer finds no priority chosen and only prompts; after choosing 心脏
            // again the second one succeeds and accepts the dialog.
            t->transfer();
            t->queueList()->setCurrentRow(1);
            t->transfer();
            return t->result() == QDialog::Accepted;
        };
        w->transferSelected();
        // The entry moves to 心脏 with 急诊 and is marked transferred; number, call state and binding
        // stay as the earlier call left them.
        QCOMPARE(st.prompt.told, (QStringList{"转诊|请和选择优先级", "转诊|转诊成功!"}));
        QCOMPARE(st.entryField(e, QStringLiteral("dlid")).toInt(), heart);
        QCOMPARE(st.entryField(e, QStringLiteral("yxid")).toInt(), st.emergency);
        QCOMPARE(st.entryField(e, QStringLiteral("zhuanzhenstate")).toInt(), 1);
        // Number, call state and binding stay.
        QCOMPARE(st.entryField(e, QStringLiteral("paiduihao")).toString(), QStringLiteral("A1"));
        QCOMPARE(st.entryField(e, QStringLiteral("hjstate")).toInt(), 1);
        QCOMPARE(st.entryField(e, QStringLiteral("lastroomid")).toInt(), st.roomA);
        // The lists were refreshed: the entry left this room's queue.
        QVERIFY(numbers(w->list(QueueList::Normal)).isEmpty());
        Q_UNUSED(gyn);
    }

    // The chosen queue is deleted between choosing and transferring; the store refuses, the dialog
    // refills its lists with only 腹部 left and the entry keeps its queue.
    void transferToAQueueDeletedMeanwhileIsRefused()
    {
        Station st;
        const int heart = QueueSeed::addQueue(st.db(), QStringLiteral("心脏"), st.normal).valueOr(-1);
        const qint64 e = st.add(QStringLiteral("A1"));
        QueueWindow *w = st.open();
        w->selectEntry(e);
        QStringList queuesAfter;
        st.onDialog = [&](QDialog &dialog) {
            auto *t = qobject_cast<TransferDialog *>(&dialog);
            t->queueList()->setCurrentRow(1);
            st.db().execAffected(QStringLiteral("DELETE FROM queue_duilie WHERE dlid = ?"), {heart});
            t->transfer();
            for (int i = 0; i < t->queueList()->count(); ++i)
                queuesAfter << t->queueList()->item(i)->text();
            return t->result() == QDialog::Accepted;
        };
        w->transferSelected();
        QCOMPARE(st.prompt.told, QStringList{"转诊|该队列已不存在，请重新选择"});
        QCOMPARE(queuesAfter, QStringList{"腹部"}); // the lists were filled again
        QCOMPARE(st.entryField(e, QStringLiteral("dlid")).toInt(), st.queue);
        QCOMPARE(st.entryField(e, QStringLiteral("zhuanzhenstate")).toInt(), 0);
        QCOMPARE(numbers(w->list(QueueList::Normal)), QStringList{"A1"});
    }

    // All three arrival actions pass through the same save-first step.
    void arrivalSavesTheOpenCaseFirst_data()
    {
        QTest::addColumn<ArrivalAction>("action");
        QTest::newRow("采集+报告") << ArrivalAction::CaptureAndReport;
        QTest::newRow("采图") << ArrivalAction::CaptureOnly;
        QTest::newRow("报告") << ArrivalAction::ReportOnly;
    }
    // The seam records each step: saving the open case comes first, and a refused save ends the
    // arrival with no patient row and the entry still waiting.
    void arrivalSavesTheOpenCaseFirst()
    {
        QFETCH(ArrivalAction, action);
        Station st;
        const qint64 e = st.add(QStringLiteral("A1"));
        QStringList steps;
        bool saveRefused = true;
        QueueCaseSeam seam;
        seam.saveOpenCase = [&]() -> Status {
            steps << QStringLiteral("save");
            return saveRefused ? Status::failure(QStringLiteral("refused")) : Status();
        };
        seam.openArrivedCase = [&](const ArrivalOutcome &out, ArrivalAction a) {
            steps << QStringLiteral("open %1 %2").arg(out.csid.isEmpty() ? 0 : 1).arg(arrivalActionCaption(a));
        };
        seam.reportingDoctor = [] { return QStringLiteral("王医生"); };
        st.module->setCaseSeam(seam);
        QueueWindow *w = st.open();
        w->selectEntry(e);
        // A refused save stops the arrival before the entry is taken in.
        w->arrive(action);
        QCOMPARE(steps, QStringList{"save"});
        QCOMPARE(st.db().scalar(QStringLiteral("SELECT COUNT(*) FROM patient")).value().toInt(), 0);
        QCOMPARE(st.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("排队中"));
        saveRefused = false;
        w->arrive(action);
        // Once saving succeeds the arrived case is opened with a non-empty csid and the chosen
        // action, the entry becomes 受理, and baogaodoc comes from the seam's reportingDoctor.
        QCOMPARE(steps, (QStringList{"save", "save", "open 1 " + arrivalActionCaption(action)}));
        QCOMPARE(st.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("受理"));
        QCOMPARE(st.db().scalar(QStringLiteral("SELECT baogaodoc FROM patient")).value().toString(),
                 QStringLiteral("王医生"));
    }

    // With B_NZHjlstToDengJilst set and a registration list given, the tool item opens that list
    // once and the queue window is never made.
    void registrationListCanReplaceTheQueueWindow()
    {
        Station st(QStringLiteral("<叫号系统 B_NZHjlstToDengJilst=\"true\"/>"));
        int opened = 0;
        st.module->setRegistrationList([&] { ++opened; });
        st.shell->command(QStringLiteral("工作列表"))->trigger();
        QCOMPARE(opened, 1);
        QVERIFY(!st.module->window());
        // Without a registration list the queue window stands in.
        Station plain(QStringLiteral("<叫号系统 B_NZHjlstToDengJilst=\"true\"/>"));
        QVERIFY(plain.open() && plain.module->window()->isVisible());
    }

    // Row colours follow the call state text: calling is white on red, waiting is navy on pale
    // blue, and done or a null state is black on white.
    void rowColoursFollowTheCallState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::newRow("calling") << "正在呼叫" << QColor(Qt::red) << QColor(Qt::white);
        QTest::newRow("waiting") << "等待呼叫" << QColor(228, 231, 252) << QColor(0, 0, 128);
        QTest::newRow("done") << "呼叫完成" << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("null") << QString() << QColor(Qt::white) << QColor(Qt::black);
    }
    void rowColoursFollowTheCallState()
    {
        QFETCH(QString, state);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QueueListModel model;
        QueueTable t;
        t.columns = {QStringLiteral("排队号"), QStringLiteral("呼叫状态")};
        // A null state is stored as an invalid QVariant, not an empty string.
        t.rows << QVariantList{QStringLiteral("1"), state.isNull() ? QVariant() : QVariant(state)};
        model.setTable(t);
        QCOMPARE(model.data(model.index(0, 0), Qt::BackgroundRole).value<QColor>(), background);
        QCOMPARE(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), text);
        // The sort mark appends "↓" to the header of the sorted column only.
        model.setSortMark(0, Qt::DescendingOrder);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("排队号↓"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("呼叫状态"));
    }
};

// QTEST_MAIN builds the application object that the widgets need and runs this class once.
QTEST_MAIN(TstQueueWindow)
#include "tst_queue_window.moc"
