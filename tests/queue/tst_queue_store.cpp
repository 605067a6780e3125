/*
 * Tests QueueStore and AllowedQueues against each storage engine: main runs the whole
 * TstQueueStore suite once on SQLite and once on PostgreSQL and ORs the two exit statuses. Each
 * test builds a fresh Department for the current engine, returns early through
 * USWS_REQUIRE_DEPARTMENT when it cannot be set up, seeds entries with d.add and then reads raw
 * columns back with d.entryField. The run helper maps an Op onto one store call, so the
 * data-driven tests apply the same checks to every state change: on a free entry, on an entry held
 * by another room, on an entry taken in, and with no room. twoRoomsRace gives each of two threads
 * its own connection to check that each entry is claimed by exactly one room.
 */
#include "QueueTestSupport.h"

#include "queue/AllowedQueues.h"
#include "queue/QueueStore.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>

using namespace usws;
using namespace usws::test;

namespace {

// Every store operation that claims an entry for a room; it is a QTest data column, so it needs
// the metatype declared below the namespace.
enum class Op { Call, Accept, Pause, BackToQueue, Remark, Priority, Transfer };

// Dispatches one Op to the store; otherQueue and priority reach only transfer. The priority text
// passed for Priority must name the seeded d.bladder priority, since operations() expects yxid to
// become d.bladder afterwards.
Claim run(QueueStore &store, Op op, qint64 zdlid, int room, int otherQueue, int priority)
{
    switch (op) {
    case Op::Call:
        return store.call(zdlid, room);
    case Op::Accept:
        return store.accept(zdlid, room);
    case Op::Pause:
        return store.pause(zdlid, room);
    case Op::BackToQueue:
        return store.backToQueue(zdlid, room);
    case Op::Remark:
        return store.remark(zdlid, room, QStringLiteral("请憋尿后再检查"));
    case Op::Priority:
        return store.changePriority(zdlid, room, QStringLiteral("憋尿"));
    case Op::Transfer:
        return store.transfer(zdlid, room, otherQueue, priority);
    }
    // Reached only for a value outside the enum; a failed Claim makes the caller's ok() check fail
    // instead of passing silently.
    return Claim::failed(QStringLiteral("unknown"));
}

} // namespace

// Required for QTest::addColumn<Op> and QFETCH(Op, ...) in operations and twoRoomsRace.
Q_DECLARE_METATYPE(Op)

// Every statement of the queue on one engine.
class TstQueueStore : public QObject
{
    Q_OBJECT
public:
    // The object name carries the engine name, so the two instances that main runs under the same
    // class are told apart by name.
    explicit TstQueueStore(Engine engine)
        : m_engine(engine)
    {
        setObjectName(QStringLiteral("TstQueueStore_") + engineName(engine));
    }

private:
    // Passed to every Department, so each test body runs unchanged on both engines.
    Engine m_engine;

private Q_SLOTS:
    // roomOfStation resolves a station name to its room row, queue and status; the lookup helpers
    // below are checked against the seeded Department ids.
    void stationFindsItsRoom()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        const Result<QueueRoom> room = store.roomOfStation(QStringLiteral("超声一室"));
        QVERIFY(room);
        QCOMPARE(room.value().roomid, d.roomA);
        QCOMPARE(room.value().roomName, QStringLiteral("一诊室"));
        QCOMPARE(room.value().dlid, d.q1);
        QCOMPARE(room.value().status, QStringLiteral("空闲"));
        // A station without a row has no room.
        QCOMPARE(store.roomOfStation(QStringLiteral("无名室")).value().roomid, -1);
        // Only the ids the Department seeded are compared here, not fixed numbers, so the test
        // holds on either engine.
        QCOMPARE(store.publicRoomId().value(), d.publicRoom);
        QCOMPARE(store.queueNames().value(), (QStringList{QStringLiteral("腹部"), QStringLiteral("心脏")}));
        QCOMPARE(store.queueIdByName(QStringLiteral("心脏")).value(), d.q2);
        // "不限" is not a queue name, so the lookup answers -1 rather than an error; value() is read
        // without checking the Result.
        QCOMPARE(store.queueIdByName(QStringLiteral("不限")).value(), -1);
        // The class of the priority named "急诊"; missingEmergencyPriorityMeansClassZero shows that
        // the lookup goes by that name.
        QCOMPARE(store.emergencyClass().value(), 9);
    }

    // Seeding a second queue, room or priority whose name is already taken must fail; each Result
    // converts to false.
    void namesAreUnique()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QVERIFY(!QueueSeed::addQueue(*d.db, QStringLiteral("腹部")));
        QVERIFY(!QueueSeed::addRoom(*d.db, QStringLiteral("一诊室"), d.q1));
        QVERIFY(!QueueSeed::addPriority(*d.db, QStringLiteral("急诊"), 1));
    }

    // d.add takes the queue number, then optionally a room, a priority, the appointment flag and a
    // queue. The entries cover every case that sorts a row into a tab or keeps it out of one:
    // bound to a room, called by another room, bound to a room id that does not exist, in another
    // queue, paused, and without a priority.
    void listsSortEntriesIntoTheirTabs()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        d.add(QStringLiteral("N1"));
        d.add(QStringLiteral("N2"), d.roomA);
        d.add(QStringLiteral("N3"), d.roomB);
        d.add(QStringLiteral("E1"), 0, d.emergency);
        d.add(QStringLiteral("AP1"), 0, 0, true);
        d.add(QStringLiteral("AE1"), 0, d.emergency, true);
        // BOUND is called by roomB, so it shows in room B's list and not in room A's.
        const qint64 bound = d.add(QStringLiteral("BOUND"));
        QVERIFY(store.call(bound, d.roomB).ok());
        const qint64 ghost = d.add(QStringLiteral("GHOST"));
        QVERIFY(
            d.db->execAffected(QStringLiteral("UPDATE queue_ziduilie SET lastroomid = 999 WHERE zdlid = ?"), {ghost}));
        d.add(QStringLiteral("Q2"), 0, 0, false, d.q2);
        const qint64 paused = d.add(QStringLiteral("PAUSED"));
        // A paused entry belongs to no tab of the Normal list for either room.
        QVERIFY(store.pause(paused, d.roomA).ok());
        // A registration without priority or appointment flag still shows.
        const qint64 bare = d.add(QStringLiteral("BARE"));
        QVERIFY(d.db->execAffected(QStringLiteral("UPDATE queue_ziduilie SET yxid = NULL WHERE zdlid = ?"), {bare}));

        ListFilter a = d.filter(d.roomA);
        // N3 (room B), BOUND (called by room B), PAUSED, Q2 (other queue) and the emergency and
        // appointment entries drop out; BARE comes first although it was added last.
        QCOMPARE(numbers(store.list(QueueList::Normal, a).value()), (QStringList{"BARE", "N1", "N2", "GHOST"}));
        QCOMPARE(numbers(store.list(QueueList::Emergency, a).value()), QStringList{"E1"});
        // An emergency appointment is an appointment.
        QCOMPARE(numbers(store.list(QueueList::Appointment, a).value()), (QStringList{"AP1", "AE1"}));

        ListFilter b = d.filter(d.roomB);
        QCOMPARE(numbers(store.list(QueueList::Normal, b).value()),
                 (QStringList{"BARE", "N1", "N3", "BOUND", "GHOST"}));

        // onlyThisRoom keeps just the entries whose room is room A itself, which leaves N2 and
        // drops the public-room ones.
        ListFilter own = a;
        own.onlyThisRoom = true;
        QCOMPARE(numbers(store.list(QueueList::Normal, own).value()), QStringList{"N2"});

        // Queues::All lifts the queue restriction, so Q2 from d.q2 joins; with Queues::Allowed
        // only the ids in allowedIds count, so {q2} leaves just Q2.
        ListFilter all = a;
        all.queues = ListFilter::Queues::All;
        QCOMPARE(numbers(store.list(QueueList::Normal, all).value()), (QStringList{"BARE", "N1", "N2", "GHOST", "Q2"}));
        ListFilter allowed = a;
        allowed.queues = ListFilter::Queues::Allowed;
        allowed.allowedIds = {d.q2};
        QCOMPARE(numbers(store.list(QueueList::Normal, allowed).value()), QStringList{"Q2"});

        // A station without a room sees the public room's free entries.
        ListFilter none = d.filter(-1);
        // Room -1 drops N2 and N3, which belong to a room, and keeps the public room's BARE, N1
        // and GHOST.
        QCOMPARE(numbers(store.list(QueueList::Normal, none).value()), (QStringList{"BARE", "N1", "GHOST"}));

        // Titles and display values the window shows.
        const QueueTable t = store.list(QueueList::Normal, a).value();
        // Every title the window relies on has to be a column of the table; QVERIFY2 names the
        // missing one.
        for (const char *title :
             {"排队号", "病人姓名", "呼叫状态", "检查部位", "登记时间", "His号", "队列", "是否预约"})
            QVERIFY2(t.column(QString::fromUtf8(title)) >= 0, title);
        // Row 1 of room A's list is N1: waiting, no appointment, queue "腹部", and it shows the
        // public room because it was added without one.
        QCOMPARE(t.value(1, QStringLiteral("呼叫状态")).toString(), QStringLiteral("等待呼叫"));
        QCOMPARE(t.value(1, QStringLiteral("是否预约")).toString(), QStringLiteral("否"));
        QCOMPARE(t.value(1, QStringLiteral("队列")).toString(), QStringLiteral("腹部"));
        QCOMPARE(t.value(1, QStringLiteral("诊室")).toString(), QStringLiteral("公共诊室"));
        // items keeps the stored "|"-separated text; the window turns it into its own display
        // form.
        QCOMPARE(t.value(1, QStringLiteral("items")).toString(), QStringLiteral("肝胆|双肾"));
        QVERIFY(t.value(1, QStringLiteral("登记时间")).toDateTime().isValid());
        const QueueTable tb = store.list(QueueList::Normal, b).value();
        // Room B's list is BARE, N1, N3, BOUND, so row 3 is BOUND, the entry room B called; it
        // shows "正在呼叫" and room B as the last caller.
        QCOMPARE(tb.value(3, QStringLiteral("呼叫状态")).toString(), QStringLiteral("正在呼叫"));
        QCOMPARE(tb.value(3, QStringLiteral("最后呼叫")).toString(), QStringLiteral("二诊室"));
    }

    // Filter 0 keeps every appointment, 1 keeps those not before now, 2 keeps those not after now;
    // PAST lies 30 minutes before now and LATER 30 minutes after.
    void appointmentFilter_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0 all") << 0 << QStringList{"PAST", "LATER"};
        QTest::newRow("1 not before now") << 1 << QStringList{"LATER"};
        QTest::newRow("2 not after now") << 2 << QStringList{"PAST"};
    }
    void appointmentFilter()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, expected);
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        const QDateTime now = QDateTime::currentDateTime();
        // The sixth argument of d.add sets the entry's time; both entries are appointments in the
        // default queue.
        d.add(QStringLiteral("PAST"), 0, 0, true, 0, now.addSecs(-1800));
        d.add(QStringLiteral("LATER"), 0, 0, true, 0, now.addSecs(1800));
        ListFilter f = d.filter(d.roomA);
        f.appointmentFilter = filter;
        // The filter uses the same now that dated the entries, so the split does not move with the
        // clock while the test runs.
        f.now = now;
        QCOMPARE(numbers(QueueStore(*d.db).list(QueueList::Appointment, f).value()), expected);
    }

    // The TakenIn list holds entries accepted by this room whose lasteditdate is today, newest
    // acceptance first, so T2 comes before T1.
    void takenInListHoldsThisRoomsEntriesOfToday()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        const qint64 first = d.add(QStringLiteral("T1"));
        const qint64 second = d.add(QStringLiteral("T2"));
        const qint64 yesterday = d.add(QStringLiteral("OLD"));
        const qint64 other = d.add(QStringLiteral("OTHER"));
        QVERIFY(store.accept(first, d.roomA).ok());
        // Without the wait T1 and T2 could share one second and come back in either order.
        QTest::qWait(1100); // the list orders by the second of acceptance
        QVERIFY(store.accept(second, d.roomA).ok());
        QVERIFY(store.accept(yesterday, d.roomA).ok());
        QVERIFY(store.accept(other, d.roomB).ok());
        // Moving OLD's last edit back a day takes it out of today's list; OTHER drops out because
        // room B accepted it.
        QVERIFY(d.db->execAffected(QStringLiteral("UPDATE queue_ziduilie SET lasteditdate = ? WHERE zdlid = ?"),
                                   {QDateTime::currentDateTime().addDays(-1), yesterday}));
        const QueueTable t = store.list(QueueList::TakenIn, d.filter(d.roomA)).value();
        QCOMPARE(numbers(t), (QStringList{"T2", "T1"}));
        // A taken-in entry shows its call state as "呼叫完成", and the table carries LastEditDate for
        // the ordering.
        QCOMPARE(t.value(0, QStringLiteral("呼叫状态")).toString(), QStringLiteral("呼叫完成"));
        QVERIFY(t.column(QStringLiteral("LastEditDate")) >= 0);
        // Taken in: no longer waiting anywhere.
        QVERIFY(numbers(store.list(QueueList::Normal, d.filter(d.roomA)).value()).isEmpty());
    }

    // Renaming the "急诊" priority leaves the emergency class lookup with nothing, and it answers 0
    // instead of failing.
    void missingEmergencyPriorityMeansClassZero()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QVERIFY(d.db->execAffected(QStringLiteral("UPDATE queue_youxianji SET yxjname = ? WHERE yxid = ?"),
                                   {QStringLiteral("加急"), d.emergency}));
        QueueStore store(*d.db);
        QCOMPARE(store.emergencyClass().value(), 0);
        d.add(QStringLiteral("N1"));
        // Class 0 entries are all "emergencies" then, as on the old stations.
        QCOMPARE(numbers(store.list(QueueList::Emergency, d.filter(d.roomA)).value()), QStringList{"N1"});
    }

    // Each row gives the pdstatite and hjstate an op leaves on a free entry, and whether
    // lastroomid ends as this room or -1. Priority and Transfer keep the hjstate of 1 from the
    // preparatory call, so the test overrides their 0.
    void operations_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("hjstate");
        QTest::addColumn<bool>("bound"); // lastroomid is this room; else -1
        QTest::newRow("call") << Op::Call << "排队中" << 1 << true;
        QTest::newRow("accept") << Op::Accept << "受理" << 2 << true;
        QTest::newRow("pause") << Op::Pause << "暂停" << 0 << true;
        QTest::newRow("back to queue") << Op::BackToQueue << "排队中" << 0 << false;
        QTest::newRow("remark") << Op::Remark << "排队中" << 0 << false;
        QTest::newRow("priority") << Op::Priority << "排队中" << 0 << false;
        QTest::newRow("transfer") << Op::Transfer << "排队中" << 0 << false;
    }
    // One op in four situations: a free entry, an entry called by room B, an entry accepted by
    // room B, and a station with no room (-1). Only the free entry may change.
    void operations()
    {
        QFETCH(Op, op);
        QFETCH(QString, state);
        QFETCH(int, hjstate);
        QFETCH(bool, bound);
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);

        // On a free entry.
        const qint64 free = d.add(QStringLiteral("F"));
        // The call runs for every row because it is evaluated first; only for the Call row may it
        // fail. In the Call row the op therefore calls an entry this room already called, which
        // has to succeed.
        QVERIFY(store.call(free, d.roomA).ok() || op == Op::Call);
        if (op != Op::Call) // calling first, as the room usually does; the entry is then this room's
            QCOMPARE(d.entryField(free, QStringLiteral("lastroomid")).toInt(), d.roomA);
        // d.q2 and d.bladder are only read by Transfer and Priority; other ops ignore them.
        const Claim done = run(store, op, free, d.roomA, d.q2, d.bladder);
        QVERIFY2(done.ok(), qPrintable(done.message()));
        QCOMPARE(d.entryField(free, QStringLiteral("pdstatite")).toString(), state);
        QCOMPARE(d.entryField(free, QStringLiteral("hjstate")).toInt(),
                 op == Op::Priority || op == Op::Transfer ? 1 : hjstate);
        // Priority and Transfer leave the binding alone, so lastroomid is only checked for the
        // other ops.
        if (op != Op::Priority && op != Op::Transfer)
            QCOMPARE(d.entryField(free, QStringLiteral("lastroomid")).toInt(), bound ? d.roomA : -1);
        if (op == Op::Remark)
            QCOMPARE(d.entryField(free, QStringLiteral("beizhu")).toString(), QStringLiteral("请憋尿后再检查"));
        if (op == Op::Priority)
            QCOMPARE(d.entryField(free, QStringLiteral("yxid")).toInt(), d.bladder);
        // A transfer moves the entry to d.q2, sets zhuanzhenstate to 1 and keeps the queue number
        // "F".
        if (op == Op::Transfer) {
            QCOMPARE(d.entryField(free, QStringLiteral("dlid")).toInt(), d.q2);
            QCOMPARE(d.entryField(free, QStringLiteral("zhuanzhenstate")).toInt(), 1);
            QCOMPARE(d.entryField(free, QStringLiteral("paiduihao")).toString(), QStringLiteral("F"));
        }

        // Lost race: another room called the entry first.
        const qint64 held = d.add(QStringLiteral("H"));
        QVERIFY(store.call(held, d.roomB).ok());
        const Claim lost = run(store, op, held, d.roomA, d.q2, d.bladder);
        QCOMPARE(lost.status, Claim::Status::HeldByOtherRoom);
        QCOMPARE(lost.message(), QStringLiteral("当前记录已被诊室:二诊室呼叫!"));
        // Status, call state, binding, priority and queue are all checked, so a partial write
        // before the refusal would show.
        QCOMPARE(d.entryField(held, QStringLiteral("pdstatite")).toString(), QStringLiteral("排队中"));
        QCOMPARE(d.entryField(held, QStringLiteral("hjstate")).toInt(), 1);
        QCOMPARE(d.entryField(held, QStringLiteral("lastroomid")).toInt(), d.roomB);
        QCOMPARE(d.entryField(held, QStringLiteral("yxid")).toInt(), d.normal);
        QCOMPARE(d.entryField(held, QStringLiteral("dlid")).toInt(), d.q1);

        // Lost race: another room took the patient in.
        const qint64 taken = d.add(QStringLiteral("T"));
        QVERIFY(store.accept(taken, d.roomB).ok());
        const Claim gone = run(store, op, taken, d.roomA, d.q2, d.bladder);
        QCOMPARE(gone.status, Claim::Status::AlreadyTaken);
        QCOMPARE(gone.message(), QStringLiteral("该病人已被其它诊室受理"));
        QCOMPARE(d.entryField(taken, QStringLiteral("lastroomid")).toInt(), d.roomB);
        QCOMPARE(d.entryField(taken, QStringLiteral("pdstatite")).toString(), QStringLiteral("受理"));

        // A station without a room changes nothing.
        const qint64 untouched = d.add(QStringLiteral("U"));
        // Room -1 is refused with NoRoom before anything is written; hjstate stays 0.
        QCOMPARE(run(store, op, untouched, -1, d.q2, d.bladder).status, Claim::Status::NoRoom);
        QCOMPARE(d.entryField(untouched, QStringLiteral("hjstate")).toInt(), 0);
    }

    // A room may call its own entry again; a binding to a room id that does not exist is treated
    // as free and moves to the caller.
    void roomCallsItsOwnEntryAgain()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        const qint64 e = d.add(QStringLiteral("R"));
        QVERIFY(store.call(e, d.roomA).ok());
        QVERIFY(store.call(e, d.roomA).ok());
        // A binding to a room that no longer exists binds nobody.
        QVERIFY(d.db->execAffected(QStringLiteral("UPDATE queue_ziduilie SET lastroomid = 999 WHERE zdlid = ?"), {e}));
        QVERIFY(store.call(e, d.roomB).ok());
        QCOMPARE(d.entryField(e, QStringLiteral("lastroomid")).toInt(), d.roomB);
    }

    // requeue only undoes an acceptance and only for the room that accepted: room B gets
    // NotWaiting and the state stays 受理.
    void requeueReturnsTheEntryToItsPlace()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        const qint64 first = d.add(QStringLiteral("1"));
        d.add(QStringLiteral("2"));
        QVERIFY(store.accept(first, d.roomA).ok());
        // Only the room that took the patient in puts it back.
        QCOMPARE(store.requeue(first, d.roomB).status, Claim::Status::NotWaiting);
        QCOMPARE(d.entryField(first, QStringLiteral("pdstatite")).toString(), QStringLiteral("受理"));
        // Putting the entry back clears its call state and binding, and it returns to its first
        // position because the list keeps registration order.
        QVERIFY(store.requeue(first, d.roomA).ok());
        QCOMPARE(d.entryField(first, QStringLiteral("pdstatite")).toString(), QStringLiteral("排队中"));
        QCOMPARE(d.entryField(first, QStringLiteral("hjstate")).toInt(), 0);
        QCOMPARE(d.entryField(first, QStringLiteral("lastroomid")).toInt(), -1);
        QCOMPARE(numbers(store.list(QueueList::Normal, d.filter(d.roomB)).value()), (QStringList{"1", "2"}));
        // A waiting entry is not requeued.
        QCOMPARE(store.requeue(first, d.roomA).status, Claim::Status::NotWaiting);
    }

    // A priority name is found either as it stands or as the part after the first dash, as in
    // "急诊-憋尿"; an unknown name fails.
    void priorityByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("plain") << "憋尿" << true;
        QTest::newRow("after the first dash") << "急诊-憋尿" << true;
        QTest::newRow("unknown") << "加塞" << false;
    }
    void priorityByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        const qint64 e = d.add(QStringLiteral("P"));
        const Claim c = store.changePriority(e, d.roomA, name);
        QCOMPARE(c.ok(), found);
        // On failure yxid stays the seeded normal priority.
        QCOMPARE(d.entryField(e, QStringLiteral("yxid")).toInt(), found ? d.bladder : d.normal);
        if (!found)
            QCOMPARE(c.message(), QStringLiteral("优先级名不存在"));
    }

    // setRoomStatus writes only the given room's row; the other room keeps "空闲", and room -1 is
    // refused.
    void roomStatusIsKeyedByRoomId()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        QVERIFY(store.setRoomStatus(d.roomA, QStringLiteral("忙碌")));
        QCOMPARE(store.roomStatus(d.roomA).value(), QStringLiteral("忙碌"));
        QCOMPARE(store.roomStatus(d.roomB).value(), QStringLiteral("空闲"));
        QVERIFY(!store.setRoomStatus(-1, QStringLiteral("忙碌")));
    }

    // The rows go in out of order; ordering by orderid as a number puts 10 after 2, where a text
    // comparison would put "10" first.
    void remarkPhrasesInNumericOrder()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        for (const auto &[order, text] : {std::pair{10, "十"}, std::pair{2, "二"}, std::pair{1, "一"}})
            QVERIFY(d.db->execAffected(
                QStringLiteral("INSERT INTO queue_worklister_beizhu (orderid, speakstr) VALUES (?, ?)"),
                {order, QString::fromUtf8(text)}));
        QCOMPARE(QueueStore(*d.db).remarkPhrases().value(), (QStringList{"一", "二", "十"}));
    }

    // addRemarkPhrase accepts blanks and repeats; remarkPhrases lists distinct non-blank texts by
    // order number. "请空腹 " with its trailing space is a phrase of its own.
    void remarkPhrasesAreKeptByText()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        QVERIFY(store.addRemarkPhrase(3, QStringLiteral("请空腹")));
        QVERIFY(store.addRemarkPhrase(1, QStringLiteral("请憋尿")));
        QVERIFY(store.addRemarkPhrase(2, QStringLiteral("请空腹")));
        QVERIFY(store.addRemarkPhrase(0, QStringLiteral("  ")));
        QVERIFY(store.addRemarkPhrase(4, QStringLiteral("请空腹 ")));
        // Distinct, non-blank, in numeric order.
        QCOMPARE(store.remarkPhrases().value(), (QStringList{"请憋尿", "请空腹", "请空腹 "}));
        // Deleting takes every row of exactly that text, and only those.
        QCOMPARE(store.deleteRemarkPhrase(QStringLiteral("请空腹")).value(), 2);
        QCOMPARE(store.remarkPhrases().value(), (QStringList{"请憋尿", "请空腹 "}));
        QCOMPARE(store.deleteRemarkPhrase(QStringLiteral("没有的")).value(), 0);
    }

    // The dialog lists carry ids next to names. The four queues are the two seeded ones plus 妇科
    // and 产科; the three priorities put 普通 first and 急诊 last.
    void dialogChoicesCarryTheirIds()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        const int noDefault = QueueSeed::addQueue(*d.db, QStringLiteral("妇科")).valueOr(-1);
        // 9999 as the default priority names no priority, so defaultPriority answers -1 as it does
        // for a queue without a default and for the unknown queue 424242.
        const int gone = QueueSeed::addQueue(*d.db, QStringLiteral("产科"), 9999).valueOr(-1);
        const QList<QueueChoice> queues = store.queues().value();
        QCOMPARE(queues.size(), 4);
        QCOMPARE(queues.at(0).dlid, d.q1);
        QCOMPARE(queues.at(0).name, QStringLiteral("腹部"));
        QCOMPARE(queues.at(1).name, QStringLiteral("心脏"));
        const QList<PriorityChoice> priorities = store.priorities().value();
        QCOMPARE(priorities.size(), 3);
        QCOMPARE(priorities.at(0).yxid, d.normal);
        QCOMPARE(priorities.at(0).name, QStringLiteral("普通"));
        QCOMPARE(priorities.at(2).yxid, d.emergency);
        QCOMPARE(store.defaultPriority(d.q1).value(), d.normal);
        QCOMPARE(store.defaultPriority(noDefault).value(), -1);
        QCOMPARE(store.defaultPriority(gone).value(), -1); // names no priority
        QCOMPARE(store.defaultPriority(424242).value(), -1);
    }

    // A transfer checks that both the target queue and the target priority still exist; each
    // refusal leaves dlid, yxid and zhuanzhenstate untouched.
    void transferNeedsAnExistingQueueAndPriority()
    {
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        QueueStore store(*d.db);
        const qint64 e = d.add(QStringLiteral("M"));
        // The dialog was filled before the queue was deleted.
        QVERIFY(d.db->execAffected(QStringLiteral("DELETE FROM queue_duilie WHERE dlid = ?"), {d.q2}));
        const Claim noQueue = store.transfer(e, d.roomA, d.q2, d.bladder);
        QCOMPARE(noQueue.status, Claim::Status::NoSuchQueue);
        QCOMPARE(noQueue.message(), QStringLiteral("该队列已不存在，请重新选择"));
        QCOMPARE(d.entryField(e, QStringLiteral("dlid")).toInt(), d.q1);
        const Claim noPriority = store.transfer(e, d.roomA, d.q1, 424242);
        QCOMPARE(noPriority.status, Claim::Status::NoSuchPriority);
        QCOMPARE(d.entryField(e, QStringLiteral("yxid")).toInt(), d.normal);
        QCOMPARE(d.entryField(e, QStringLiteral("zhuanzhenstate")).toInt(), 0);
        // A paused entry of this room can move too.
        QVERIFY(store.pause(e, d.roomA).ok());
        // Transferring within the same queue with a new priority is allowed for an entry this room
        // paused, and the entry stays 暂停.
        QVERIFY(store.transfer(e, d.roomA, d.q1, d.bladder).ok());
        QCOMPARE(d.entryField(e, QStringLiteral("yxid")).toInt(), d.bladder);
        QCOMPARE(d.entryField(e, QStringLiteral("pdstatite")).toString(), QStringLiteral("暂停"));
    }

    // parse trims spaces, skips empty items and repeats (keeping first-seen order), and drops any
    // item that is not a positive integer in int range, including statement text and decimals.
    void allowedQueueIds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("empty") << "" << QList<int>{};
        QTest::newRow("two") << "3,1" << QList<int>{3, 1};
        QTest::newRow("blanks and repeats") << " 3 , 1 ,,3" << QList<int>{3, 1};
        QTest::newRow("statement text") << "1) OR (1=1,2" << QList<int>{2};
        QTest::newRow("not positive") << "-1,0,5" << QList<int>{5};
        QTest::newRow("too long") << "99999999999,7" << QList<int>{7};
        QTest::newRow("decimal") << "2.5,4" << QList<int>{4};
    }
    void allowedQueueIds()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, ids);
        QCOMPARE(AllowedQueues::parse(stored), ids);
        // Whatever parse keeps must survive format and a second parse unchanged.
        QCOMPARE(AllowedQueues::parse(AllowedQueues::format(ids)), ids);
    }

    // resolve keeps the order of the stored ids; 9 has no queue and queue 2 has a blank name, so
    // both drop out and 心脏 (3) comes before 腹部 (1).
    void allowedQueuesThatNoLongerExistDropOut()
    {
        const QList<QueueChoice> queues{
            {1, QStringLiteral("腹部")}, {2, QStringLiteral(" ")}, {3, QStringLiteral("心脏")}};
        const QList<QueueChoice> shown = AllowedQueues::resolve({3, 9, 2, 1}, queues);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).name, QStringLiteral("心脏"));
        QCOMPARE(shown.at(1).dlid, 1);
        QCOMPARE(AllowedQueues::format({3, 1}), QStringLiteral("3,1"));
    }

    // Two rooms, each on its own connection, go for the same entries at the
    // same moment: every entry goes to exactly one of them.
    void twoRoomsRace_data()
    {
        QTest::addColumn<Op>("op");
        QTest::newRow("call") << Op::Call;
        QTest::newRow("accept") << Op::Accept;
        QTest::newRow("pause") << Op::Pause;
    }
    // Thirty entries are raced for; losses of the kinds HeldByOtherRoom and AlreadyTaken are
    // expected, any other failure is collected as an error.
    void twoRoomsRace()
    {
        QFETCH(Op, op);
        Department d(m_engine);
        USWS_REQUIRE_DEPARTMENT(d);
        constexpr int kEntries = 30;
        QList<qint64> entries;
        for (int i = 0; i < kEntries; ++i)
            entries << d.add(QString::number(i));
        // Each thread writes only the slot of its own index, and the main thread reads them only
        // after both waits return.
        QList<qint64> won[2];
        QStringList errors[2];
        QSemaphore ready, go;
        // Each thread opens its own migrated connection to the same database under its own
        // temporary directory, so the two rooms really compete through the database.
        auto room = [&](int n) {
            QTemporaryDir own;
            std::unique_ptr<Database> db =
                openMigrated(d.database.link(), own.path(), QStringLiteral("race-%1").arg(n));
            // ready is released before the connection is checked, so the main thread's acquire(2)
            // still returns when a connection fails; that thread then records an error after go.
            ready.release();
            go.acquire();
            if (!db) {
                errors[n] << QStringLiteral("no connection");
                return;
            }
            QueueStore store(*db);
            const int roomId = n == 0 ? d.roomA : d.roomB;
            for (qint64 e : entries) {
                const Claim c = run(store, op, e, roomId, d.q2, d.bladder);
                if (c.ok())
                    won[n] << e;
                else if (c.status != Claim::Status::HeldByOtherRoom && c.status != Claim::Status::AlreadyTaken)
                    errors[n] << c.message();
            }
        };
        QThread *a = QThread::create(room, 0);
        QThread *b = QThread::create(room, 1);
        a->start();
        b->start();
        // Both threads have connected before either gets go, so their loops start at the same
        // moment.
        ready.acquire(2);
        go.release(2);
        // Each thread gets 120000 ms to finish; a timeout fails the test before the threads are
        // deleted.
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        delete a;
        delete b;
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0].join(QLatin1Char('\n'))));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1].join(QLatin1Char('\n'))));
        // No entry is lost and none is won twice, and lastroomid names the winner; call, accept
        // and pause all bind the entry to the acting room.
        QCOMPARE(won[0].size() + won[1].size(), kEntries);
        for (qint64 e : won[0])
            QVERIFY(!won[1].contains(e));
        for (qint64 e : won[0])
            QCOMPARE(d.entryField(e, QStringLiteral("lastroomid")).toInt(), d.roomA);
        for (qint64 e : won[1])
            QCOMPARE(d.entryField(e, QStringLiteral("lastroomid")).toInt(), d.roomB);
    }
};

// One QCoreApplication serves both runs; status is ORed so a failure on either engine makes the
// exit code nonzero.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstQueueStore test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_queue_store.moc"
