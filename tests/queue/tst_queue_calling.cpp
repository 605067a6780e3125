/*
 * Tests the calling and arrival side of the waiting queue. TstWaitingSummary builds the
 * door-screen list from plain tables with no database. TstQueueCalling drives QueueCalling and
 * QueueArrival against a Department fixture, once for each database engine. RecordingAnnouncer
 * keeps every call, screen list and voice text in lists, so tests can compare what was announced.
 * Room ties a store, an announcer and a calling object to one room. CaseSetup gives each arrival
 * its own temporary configuration and image root.
 */
#include "QueueTestSupport.h"

#include "cases/CaseDesignations.h"
#include "cases/CaseFolderPaths.h"
#include "cases/CaseLock.h"
#include "queue/QueueArrival.h"
#include "queue/QueueCalling.h"
#include "queue/WaitingSummary.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

using namespace usws;
using namespace usws::test;

namespace {

// Records what would have gone to the calling server and the door screen.
struct RecordingAnnouncer final : CallAnnouncer
{
    // When false, announceCall fails with the link message and records nothing; showWaitingList
    // and sendVoice ignore this flag and always record.
    bool connected = true;
    QList<CalledEntry> calls;
    QList<QStringList> screens;
    QStringList voices;
    bool isConnected() const override { return connected; }
    void reconnect() override {}
    // A call is stored only while connected, so a test can count announced calls after switching
    // the link off.
    Status announceCall(const CalledEntry &entry) override
    {
        if (!connected)
            return Status::failure(QStringLiteral("未联接到叫号系统！"));
        calls << entry;
        return {};
    }
    Status showWaitingList(const QString &, const QStringList &waiting, const QString &) override
    {
        screens << waiting;
        return {};
    }
    Status sendVoice(const QString &text) override
    {
        voices << text;
        return {};
    }
};

// Turns "number^name" strings into a two-column QueueTable. It pads the number with a leading
// space and the name with a trailing space, so "E1^甲" becomes the row {" E1", "甲 "}; the expected
// lists show the summary trims that padding back to "E1^甲". A string without '^' gives an empty
// name.
QueueTable table(const QStringList &entries)
{
    QueueTable t;
    t.columns = {QStringLiteral("排队号"), QStringLiteral("病人姓名")};
    for (const QString &e : entries) {
        const QStringList parts = e.split(QLatin1Char('^'));
        t.rows << QVariantList{QStringLiteral(" ") + parts.value(0), parts.value(1) + QStringLiteral(" ")};
    }
    return t;
}

} // namespace

// Registers ArrivalAction with the meta-type system, so it can serve as a QTest data column in
// arrivalMakesTheCaseFromTheEntry_data.
Q_DECLARE_METATYPE(usws::ArrivalAction)

// The door screen's list, without a database.
class TstWaitingSummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the three priority lists, an optional chosen entry, and the expected screen
    // order. The expected order is the chosen entry first, then emergency, then appointment, then
    // normal, with empty lists adding nothing.
    void waitingList_data()
    {
        QTest::addColumn<QStringList>("emergency");
        QTest::addColumn<QStringList>("appointment");
        QTest::addColumn<QStringList>("normal");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all empty") << QStringList{} << QStringList{} << QStringList{} << QString() << QStringList{};
        QTest::newRow("emergency, appointment, normal")
            << QStringList{"E1^甲"} << QStringList{"Y1^乙"} << QStringList{"1^丙", "2^丁"} << QString()
            << QStringList{"E1^甲", "Y1^乙", "1^丙", "2^丁"};
        QTest::newRow("empty lists leave no gaps")
            << QStringList{} << QStringList{} << QStringList{"1^丙"} << QString() << QStringList{"1^丙"};
        QTest::newRow("chosen from the middle goes first")
            << QStringList{"E1^甲"} << QStringList{} << QStringList{"1^丙", "2^丁", "3^戊"} << QString("2^丁")
            << QStringList{"2^丁", "E1^甲", "1^丙", "3^戊"};
    }
    void waitingList()
    {
        QFETCH(QStringList, emergency);
        QFETCH(QStringList, appointment);
        QFETCH(QStringList, normal);
        QFETCH(QString, chosen);
        QFETCH(QStringList, expected);
        const WaitingSummary s = WaitingSummary::fromLists(table(emergency), table(appointment), table(normal));
        QCOMPARE(s.waitingList(chosen), expected);
    }

    // Fills the emergency and normal lists with 15 rows each, numbered 0 to 14. The summary keeps
    // 10 per list joined by ';', and its first item is "0^病人0", so the head of each list is kept
    // and the tail dropped.
    void tenOfEachList()
    {
        QStringList many;
        for (int i = 0; i < 15; ++i)
            many << QStringLiteral("%1^病人%1").arg(i);
        const WaitingSummary s = WaitingSummary::fromLists(table(many), table({}), table(many));
        QCOMPARE(s.emergency.split(QLatin1Char(';')).size(), 10);
        QCOMPARE(s.normal.split(QLatin1Char(';')).size(), 10);
        QCOMPARE(s.emergency.section(QLatin1Char(';'), 0, 0), QStringLiteral("0^病人0"));
    }

    // The expected text has two spaces before 预约; any change to the format string must keep that
    // spacing.
    void lastCallPanelText()
    {
        CalledEntry e;
        e.queueNumber = QStringLiteral("A003");
        e.patientName = QStringLiteral("张三");
        e.roomName = QStringLiteral("一诊室");
        e.priorityName = QStringLiteral("普通");
        e.appointment = QStringLiteral("否");
        QCOMPARE(QueueCalling::lastCallText(e),
                 QStringLiteral("排队号: A003 姓名: 张三 诊室: 一诊室 优先级: 普通  预约: 否"));
    }
};

// Calling and arrival on one engine.
class TstQueueCalling : public QObject
{
    Q_OBJECT
public:
    // The engine name goes into the object name, so QTest output tells the SQLite and PostgreSQL
    // runs apart.
    explicit TstQueueCalling(Engine engine)
        : m_engine(engine)
    {
        setObjectName(QStringLiteral("TstQueueCalling_") + engineName(engine));
    }

private:
    Engine m_engine;

    // Field order matters: store and announcer are declared before calling, so both exist when
    // calling is built from them. The room always uses the department's d.q1 as its dlid.
    struct Room
    {
        Room(Department &d, int roomId, const QString &name)
            : store(*d.db)
            , calling(store, announcer)
        {
            QueueRoom r;
            r.roomid = roomId;
            r.roomName = name;
            r.dlid = d.q1;
            calling.setRoom(r);
        }
        QueueStore store;
        RecordingAnnouncer announcer;
        QueueCalling calling;
    };

    // A station's case-number settings and storage root for arrivals.
    struct CaseSetup
    {
        // The config must be loaded before CaseNumberRule::load reads its settings from params.
        // The images folder sits inside the temporary dir, so every file an arrival creates goes
        // away with the CaseSetup.
        CaseSetup()
        {
            params.loadFromFile(writeConfig(dir.path(), "<超声号 NO=\"100\"/>"));
            rule = CaseNumberRule::load(params);
            roots.localImageRoot = dir.filePath(QStringLiteral("images"));
            QDir().mkpath(roots.localImageRoot);
        }
        QTemporaryDir dir;
        ConfigStore params;
        CaseNumberRule rule;
        StorageRoots roots;
    };

    // User, reporting doctor and report format are fixed, so arrivalMakesTheCaseFromTheEntry can
    // check them in the jianchadoc, baogaodoc and rep_format columns.
    static ArrivalRequest arrival(qint64 zdlid, int roomId, const QString &station,
                                  ArrivalAction action = ArrivalAction::CaptureAndReport)
    {
        ArrivalRequest r;
        r.zdlid = zdlid;
        r.roomId = roomId;
        r.stationName = station;
        r.action = action;
        r.userName = QStringLiteral("李医生");
        r.reportingDoctor = QStringLiteral("王医生");
        r.reportFormat = QStringLiteral("腹部模板");
        return r;
    }

private Q_SLOTS:
    // Entries are added in the order normal, appointment, emergency, yet they come out as E1, Y1,
    // N1. So the order comes from priority, not from insertion. The first screen shows all three,
    // because it is sent before the first entry is taken in.
    void callNextTakesEmergencyThenAppointmentThenNormal()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        Room a(d, d.roomA, QStringLiteral("一诊室"));
        d.add(QStringLiteral("N1"));
        d.add(QStringLiteral("Y1"), 0, 0, true);
        d.add(QStringLiteral("E1"), 0, d.emergency);
        const ListFilter f = d.filter(d.roomA);
        QStringList called;
        for (int i = 0; i < 3; ++i) {
            const QueueCalling::Outcome o = a.calling.callNext(f, true, {});
            QVERIFY(o.called);
            called << o.entry.queueNumber;
            // The called entry leaves the candidates of the next call: the
            // room takes it in.
            QVERIFY(a.store.accept(o.entry.zdlid, d.roomA).ok());
        }
        QCOMPARE(called, (QStringList{"E1", "Y1", "N1"}));
        QCOMPARE(a.announcer.calls.size(), 3);
        QCOMPARE(a.announcer.calls.first().patientName, QStringLiteral("病人E1"));
        QCOMPARE(a.announcer.calls.first().roomName, QStringLiteral("一诊室"));
        QCOMPARE(a.announcer.screens.first(), (QStringList{"E1^病人E1", "Y1^病人Y1", "N1^病人N1"}));
    }

    // An empty queue is not an error: nothing is called, the claim stays ok, and neither a call
    // nor a screen is sent.
    void callNextWithEmptyListsCallsNobody()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        Room a(d, d.roomA, QStringLiteral("一诊室"));
        const QueueCalling::Outcome o = a.calling.callNext(d.filter(d.roomA), true, {});
        QVERIFY(!o.called);
        QVERIFY(o.claim.ok());
        QVERIFY(a.announcer.calls.isEmpty());
        QVERIFY(a.announcer.screens.isEmpty());
    }

    // seenByA is an old snapshot taken before room B claims entry "1". callNext(seenByA, false, …)
    // works from that snapshot, loses its claim on "1", and moves on to "2". With false, no call
    // is announced, but the waiting list still reaches the screen once. Entry "1" stays with room
    // B.
    void callNextSkipsWhatAnotherRoomTookFirst()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        Room a(d, d.roomA, QStringLiteral("一诊室"));
        Room b(d, d.roomB, QStringLiteral("二诊室"));
        const qint64 first = d.add(QStringLiteral("1"));
        const qint64 second = d.add(QStringLiteral("2"));
        // Room A read its lists, then room B called the first entry: A's
        // claim of it loses and A calls the next one.
        const QueueCalling::WaitingLists seenByA = a.calling.loadWaiting(d.filter(d.roomA)).value();
        QCOMPARE(seenByA.normal.rows.size(), 2);
        QVERIFY(b.store.call(first, d.roomB).ok());
        const QueueCalling::Outcome o = a.calling.callNext(seenByA, false, {});
        QVERIFY(o.called);
        QCOMPARE(o.entry.zdlid, second);
        QCOMPARE(d.entryField(first, QStringLiteral("lastroomid")).toInt(), d.roomB);
        QVERIFY(a.announcer.calls.isEmpty()); // "不发送到屏幕"
        QCOMPARE(a.announcer.screens.size(), 1);
    }

    // B holds the entry, so A's claim is refused with a message that names the holding room. The
    // entry's lastroomid stays room B's.
    void chosenCallRefusedWhenAnotherRoomHoldsTheEntry()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        Room a(d, d.roomA, QStringLiteral("一诊室"));
        Room b(d, d.roomB, QStringLiteral("二诊室"));
        const qint64 e = d.add(QStringLiteral("7"));
        QVERIFY(b.calling.callChosen(e, d.filter(d.roomB), true, {}).called);
        const QueueCalling::Outcome o = a.calling.callChosen(e, d.filter(d.roomA), true, {});
        QVERIFY(!o.called);
        QCOMPARE(o.claim.message(), QStringLiteral("当前记录已被诊室:二诊室呼叫!"));
        QVERIFY(a.announcer.calls.isEmpty());
        QCOMPARE(d.entryField(e, QStringLiteral("lastroomid")).toInt(), d.roomB);
    }

    // Calling "2" from the middle puts it first on the door screen. repeat() returns the
    // announcer's error texts and is empty on success. On success it sends the same entry and the
    // same screen again, so there are now two calls. With the link down, repeat returns the link
    // message, and the entry's hjstate stays 1, so the call itself is not undone.
    void chosenCallGoesFirstOnTheDoorScreenAndRepeats()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        Room a(d, d.roomA, QStringLiteral("一诊室"));
        d.add(QStringLiteral("1"));
        const qint64 middle = d.add(QStringLiteral("2"));
        d.add(QStringLiteral("3"));
        const QueueCalling::Outcome o = a.calling.callChosen(middle, d.filter(d.roomA), true, QStringLiteral("请候诊"));
        QVERIFY(o.called);
        QCOMPARE(a.announcer.screens.last(), (QStringList{"2^病人2", "1^病人1", "3^病人3"}));
        QCOMPARE(QueueCalling::lastCallText(o.entry),
                 QStringLiteral("排队号: 2 姓名: 病人2 诊室: 一诊室 优先级: 普通  预约: 否"));
        QVERIFY(a.calling.repeat(true, {}).isEmpty());
        QCOMPARE(a.announcer.calls.size(), 2);
        QCOMPARE(a.announcer.calls.last().zdlid, middle);
        QCOMPARE(a.announcer.screens.last(), a.announcer.screens.first());
        // A link that is down is reported, the call stands.
        a.announcer.connected = false;
        QCOMPARE(a.calling.repeat(true, {}), QStringList{"未联接到叫号系统！"});
        QCOMPARE(d.entryField(middle, QStringLiteral("hjstate")).toInt(), 1);
    }

    // For each action: whether the new case becomes the station's capture case, whether it becomes
    // the writing case, and the expected patient lock value. Only CaptureOnly leaves the case
    // unlocked.
    void arrivalMakesTheCaseFromTheEntry_data()
    {
        QTest::addColumn<ArrivalAction>("action");
        QTest::addColumn<bool>("capture");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("locked");
        QTest::newRow("采集+报告") << ArrivalAction::CaptureAndReport << true << true << 1;
        QTest::newRow("采图") << ArrivalAction::CaptureOnly << true << false << 0;
        QTest::newRow("报告") << ArrivalAction::ReportOnly << false << true << 1;
    }
    // Admission number, ID card and clinical department are first written onto the queue entry, so
    // the test can check they are copied into the patient row. Columns not set here, such as sex
    // and jianchapart, are expected to match what the entry already holds.
    void arrivalMakesTheCaseFromTheEntry()
    {
        QFETCH(ArrivalAction, action);
        QFETCH(bool, capture);
        QFETCH(bool, writing);
        QFETCH(int, locked);
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        CaseSetup setup;
        QueueStore store(*d.db);
        const qint64 e = d.add(QStringLiteral("A9"));
        QVERIFY(d.db->execAffected(
            QStringLiteral(
                "UPDATE queue_ziduilie SET zhuyuanhao = ?, idcardno = ?, linchuang_keshi = ? WHERE zdlid = ?"),
            {QStringLiteral("ZY77"), QStringLiteral("110101199001011234"), QStringLiteral("演示内科"), e}));
        const ArrivalOutcome out =
            QueueArrival(store, setup.params, setup.rule)
                .arrive(arrival(e, d.roomA, QStringLiteral("超声一室"), action), 101, setup.roots);
        QVERIFY2(out.ok(), qPrintable(out.claim.message()));
        QVERIFY(out.folderCreated);
        QVERIFY(QFileInfo(out.paths.ImageFolder).isDir());
        QCOMPARE(out.patientName, QStringLiteral("病人A9"));
        // Reads one column of the new patient row by id. The column name is spliced into the SQL,
        // so only the fixed literals below are passed.
        auto field = [&](const char *column) {
            return d.db
                ->scalar(QStringLiteral("SELECT %1 FROM patient WHERE id = ?").arg(QString::fromLatin1(column)),
                         {out.caseId})
                .value();
        };
        QCOMPARE(field("csid").toString(), out.csid);
        QCOMPARE(field("name").toString(), QStringLiteral("病人A9"));
        QCOMPARE(field("sex").toString(), QStringLiteral("女"));
        QCOMPARE(field("jianchapart").toString(), QStringLiteral("肝胆"));
        QCOMPARE(field("zhuyuannum").toString(), QStringLiteral("ZY77"));
        QCOMPARE(field("idCard").toString(), QStringLiteral("110101199001011234"));
        QCOMPARE(field("songjianpart").toString(), QStringLiteral("演示内科"));
        QCOMPARE(field("WorkRoomName").toString(), QStringLiteral("超声一室"));
        QCOMPARE(field("LastEditRoom").toString(), QStringLiteral("超声一室"));
        QVERIFY(!field("LastEditDate").isNull());
        QVERIFY(!field("baogaoriqi").isNull());
        QCOMPARE(field("jianchadoc").toString(), QStringLiteral("李医生"));
        QCOMPARE(field("baogaodoc").toString(), QStringLiteral("王医生"));
        QCOMPARE(field("rep_format").toString(), QStringLiteral("腹部模板"));
        QCOMPARE(field("Ris_PatientId").toString(), out.csid);
        QCOMPARE(field("DoubleCheck").toInt(), 1);
        QCOMPARE(field("lock").toInt(), locked);
        // An opened case is this station's, with a live lease: opening it
        // must not take it for a dead station's case.
        const LockState lock =
            CaseLock(*d.db, QStringLiteral("李医生"), CaseLock::stationName(QStringLiteral("超声一室")))
                .state(out.caseId, QDateTime::currentDateTime())
                .value();
        // A locked case must read as Mine for the same user and station at the current time. An
        // unlocked case must read as Free.
        QCOMPARE(lock, locked ? LockState::Mine : LockState::Free);
        QCOMPARE(field("queue_zdlid").toLongLong(), e);
        // Arrival also updates the queue entry: it records the image sub-path, sets pdstatite to
        // 受理 and hjstate to 2, and keeps this room as lastroomid.
        QCOMPARE(d.entryField(e, QStringLiteral("subimagepath")).toString(), out.paths.ImageSubPath);
        QCOMPARE(d.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("受理"));
        QCOMPARE(d.entryField(e, QStringLiteral("hjstate")).toInt(), 2);
        QCOMPARE(d.entryField(e, QStringLiteral("lastroomid")).toInt(), d.roomA);
        const RoomCases rc = CaseDesignations::read(*d.db, QStringLiteral("超声一室")).value();
        // The designations for 超声一室 point at the new case exactly when the action row says capture
        // or writing.
        QCOMPARE(rc.capture.id == out.caseId, capture);
        QCOMPARE(rc.writing.id == out.caseId, writing);
    }

    // A name made only of spaces counts as blank, and the arrival names the patient 未命名.
    void arrivalOfABlankNameIsUnnamed()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        CaseSetup setup;
        QueueStore store(*d.db);
        const qint64 e = d.add(QStringLiteral("B1"));
        QVERIFY(
            d.db->execAffected(QStringLiteral("UPDATE queue_ziduilie SET patientname = '  ' WHERE zdlid = ?"), {e}));
        const ArrivalOutcome out = QueueArrival(store, setup.params, setup.rule)
                                       .arrive(arrival(e, d.roomA, QStringLiteral("超声一室")), 101, setup.roots);
        QVERIFY(out.ok());
        QCOMPARE(out.patientName, QStringLiteral("未命名"));
    }

    // The steps are: room B calls the entry, and room A's arrival is refused as held by 二诊室. Room
    // B then arrives successfully. A later try by room A is refused as already taken. After all
    // this there is a single patient row, and none is filed under 超声一室. A room id of -1 gives
    // NoRoom.
    void arrivalLostToAnotherRoomMakesNoCase()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        CaseSetup setup;
        QueueStore store(*d.db);
        const qint64 e = d.add(QStringLiteral("L1"));
        QVERIFY(store.call(e, d.roomB).ok());
        const ArrivalOutcome held = QueueArrival(store, setup.params, setup.rule)
                                        .arrive(arrival(e, d.roomA, QStringLiteral("超声一室")), 101, setup.roots);
        QCOMPARE(held.claim.message(), QStringLiteral("当前记录已被诊室:二诊室呼叫!"));
        QVERIFY(QueueArrival(store, setup.params, setup.rule)
                    .arrive(arrival(e, d.roomB, QStringLiteral("超声二室")), 102, setup.roots)
                    .ok());
        const ArrivalOutcome taken = QueueArrival(store, setup.params, setup.rule)
                                         .arrive(arrival(e, d.roomA, QStringLiteral("超声一室")), 103, setup.roots);
        QCOMPARE(taken.claim.message(), QStringLiteral("该病人已被其它诊室受理"));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM patient")), 1);
        // No folder is left behind by the refused arrivals.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM patient WHERE WorkRoomName = ?"),
                         {QStringLiteral("超声一室")}),
                 0);
        // A station without a room takes nobody in.
        const qint64 other = d.add(QStringLiteral("L2"));
        QCOMPARE(QueueArrival(store, setup.params, setup.rule)
                     .arrive(arrival(other, -1, QStringLiteral("无名室")), 104, setup.roots)
                     .claim.status,
                 Claim::Status::NoRoom);
    }

    // After requeue, the same entry arrives through room B with CaptureOnly. It reuses the first
    // case, keeping the same id and csid, and creates no new row. That case becomes 超声二室's capture
    // case and its WorkRoomName and LastEditRoom.
    void requeuedEntryArrivesIntoItsEarlierCase()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        CaseSetup setup;
        QueueStore store(*d.db);
        const qint64 e = d.add(QStringLiteral("R1"));
        QueueArrival arrive(store, setup.params, setup.rule);
        const ArrivalOutcome first = arrive.arrive(arrival(e, d.roomA, QStringLiteral("超声一室")), 101, setup.roots);
        QVERIFY(first.ok());
        QVERIFY(store.requeue(e, d.roomA).ok());
        const ArrivalOutcome again = arrive.arrive(
            arrival(e, d.roomB, QStringLiteral("超声二室"), ArrivalAction::CaptureOnly), 102, setup.roots);
        QVERIFY2(again.ok(), qPrintable(again.claim.message()));
        QVERIFY(again.reused);
        QCOMPARE(again.caseId, first.caseId);
        QCOMPARE(again.csid, first.csid);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM patient")), 1);
        QCOMPARE(CaseDesignations::read(*d.db, QStringLiteral("超声二室")).value().capture.id, first.caseId);
        // The case is the second room's now.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM patient WHERE WorkRoomName = ? AND LastEditRoom = ?"),
                         {QStringLiteral("超声二室"), QStringLiteral("超声二室")}),
                 1);
        // And no other path makes a second case of the entry.
        QVERIFY(!d.db->execAffected(
            QStringLiteral("INSERT INTO patient (csid, name, queue_zdlid) VALUES ('X-1', 'x', ?)"), {e}));
    }

    // Two rooms take the same patients in at the same moment, each on its
    // own connection and with the same case-number counter: one case per
    // entry, each in the room that holds the entry, numbers unique.
    void twoRoomsArriveAtOnce()
    {
        // Each thread opens its own migrated connection and its own CaseSetup, and both start
        // their counter at 101. So both request the same case numbers, and uniqueness has to come
        // from the arrival code. The final counts check one case per entry, distinct csid and
        // queue_zdlid, and matching rooms.
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        constexpr int kEntries = 12;
        QList<qint64> entries;
        for (int i = 0; i < kEntries; ++i)
            entries << d.add(QString::number(i));
        // Each thread writes only to its own index of won and errors, so the main thread reads
        // them without locks once both threads are joined.
        QList<qint64> won[2];
        QStringList errors[2];
        QSemaphore ready, go;
        auto room = [&](int n) {
            CaseSetup setup;
            std::unique_ptr<Database> db =
                openMigrated(d.database.link(), setup.dir.path(), QStringLiteral("arrive-%1").arg(n));
            // ready is released even when opening the connection failed, so the main thread's
            // acquire(2) cannot block forever. The null check comes after the handshake for that
            // reason.
            ready.release();
            // Both threads wait here until the main thread releases go, so their arrival loops
            // start together.
            go.acquire();
            if (!db) {
                errors[n] << QStringLiteral("no connection");
                return;
            }
            QueueStore store(*db);
            QueueArrival arrive(store, setup.params, setup.rule);
            const int roomId = n == 0 ? d.roomA : d.roomB;
            const QString station = n == 0 ? QStringLiteral("超声一室") : QStringLiteral("超声二室");
            int counter = 100;
            for (qint64 e : entries) {
                const ArrivalOutcome out = arrive.arrive(arrival(e, roomId, station), ++counter, setup.roots);
                // Losing an entry to the other room, as HeldByOtherRoom or AlreadyTaken, is
                // expected. Only other refusals count as errors.
                if (out.ok())
                    won[n] << e;
                else if (out.claim.status != Claim::Status::HeldByOtherRoom &&
                         out.claim.status != Claim::Status::AlreadyTaken)
                    errors[n] << out.claim.message();
            }
        };
        QThread *a = QThread::create(room, 0);
        QThread *b = QThread::create(room, 1);
        a->start();
        b->start();
        // Waits until both threads have their connections, then lets both go at once.
        ready.acquire(2);
        go.release(2);
        // Each thread gets up to 120000 ms to finish before the test fails.
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        delete a;
        delete b;
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0].join(QLatin1Char('\n'))));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1].join(QLatin1Char('\n'))));
        QCOMPARE(won[0].size() + won[1].size(), kEntries);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM patient")), kEntries);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(DISTINCT csid) FROM patient")), kEntries);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(DISTINCT queue_zdlid) FROM patient")), kEntries);
        // Each case belongs to the room that holds its entry.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM patient p JOIN queue_ziduilie z ON z.zdlid = "
                                        "p.queue_zdlid JOIN workroom w ON w.workroomname = p.WorkRoomName "
                                        "WHERE w.roomid <> z.lastroomid")),
                 0);
    }
};

// The summary suite runs once, since it needs no database. The calling suite then runs once per
// engine. Exit statuses are OR-ed, so any failing run gives a non-zero result.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        // The block scope destroys the summary test object before the engine runs start.
        TstWaitingSummary summary;
        status |= QTest::qExec(&summary, argc, argv);
    }
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstQueueCalling test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_queue_calling.moc"
