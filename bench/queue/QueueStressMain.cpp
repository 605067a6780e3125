// queue-stress: K room processes work one queue at once, each on its own
// connection with the workstation's QueueStore, and the invariants of the
// queue are checked at the end.
//
//   queue-stress [--rooms K] [--seconds S] [--entries N] [--history-days D]
//                [--link-file FILE] [--non-atomic]
//
// Without --link-file (a ".udl" link file) the database is a fresh one on the PostgreSQL server named
// by USWS_TEST_PG (dropped afterwards), else a SQLite file in a temporary
// folder. Each room loops: refresh all lists, "顺呼", then arrival, pause or
// back to the queue, and now and then a requeue; a burst phase makes every
// room call the first entry within 50 ms, several times. --non-atomic
// switches the claims to read-then-update, the negative control: the tool
// must then see two rooms told success for one entry.
//
// Exit code 0 when the invariants hold (with --non-atomic: when the
// duplicates were seen), 1 otherwise.

#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "cases/Migrations.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "queue/CallAnnouncer.h"
#include "queue/QueueArrival.h"
#include "queue/QueueCalling.h"
#include "queue/QueueSeed.h"
#include "queue/QueueStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>

using namespace usws;

namespace {

// Number of burst rounds; the seed writes exactly this many entries into the burst queue, one for
// each round to contend for.
constexpr int kBursts = 10;
// Rounds are this far apart, counted from the burst start: round n falls at burstAt + n * 500 ms,
// so round 3 is 1.5 s after round 0.
constexpr int kBurstGapMs = 500;
constexpr int kBurstLeadMs = 1500; // rooms wait for each instant from this long before
constexpr int kBurstLateMs = 20;   // later than this, a room sits the round out

// Returns the argument after the flag, or the fallback when the flag is absent or is the last
// argument: {"--rooms", "8"} gives "8", while a bare trailing "--rooms" gives the fallback.
QString option(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

// One stream on stdout for the whole process. Its lines are what the coordinator parses: "T
// refresh", "T arrival", "ARRIVED", "BURST" and "ERR", each ended with Qt::endl so it is flushed.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The seed binds this name to room r and the child looks its room up by it, so both sides must
// build the identical string.
QString stationOf(int room)
{
    return QStringLiteral("压测站%1").arg(room);
}

// Silent announcements: the stress is on the database.
class QuietAnnouncer final : public CallAnnouncer
{
public:
    // Every member reports connection or success, so the calling code goes on exactly as if the
    // call had been shown and announced.
    bool isConnected() const override { return true; }
    void reconnect() override {}
    Status announceCall(const CalledEntry &) override { return {}; }
    Status showWaitingList(const QString &, const QStringList &, const QString &) override { return {}; }
    Status sendVoice(const QString &) override { return {}; }
};

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(qMin(v.size() - 1, qsizetype(p * (v.size() - 1) + 0.5)));
}

// ---- one room process ----------------------------------------------------

int runRoom(const QStringList &args)
{
    const int room = option(args, QStringLiteral("--child")).toInt();
    // The link (with its password) comes on standard input, never on the
    // command line where every user could read it.
    const Result<LinkFile> link = LinkFile::parse(QTextStream(stdin).readLine());
    // Both instants are absolute epoch milliseconds set by the coordinator, so every room works
    // against the same clock deadlines.
    const qint64 until = option(args, QStringLiteral("--until")).toLongLong();
    const qint64 burstAt = option(args, QStringLiteral("--burst-at")).toLongLong();
    // Private folder for this room's log, config and images; it is removed when runRoom returns.
    QTemporaryDir dir;
    AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
    if (!link) {
        out() << "ERR " << link.error() << Qt::endl;
        return 1;
    }
    // Each room opens its own connection, so contention between rooms reaches the database itself.
    Result<std::unique_ptr<Database>> opened = Database::open(link.value(), dir.path(), QStringLiteral("room"));
    if (!opened) {
        out() << "ERR " << opened.error() << Qt::endl;
        return 1;
    }
    Database &db = *opened.value();
    // A minimal config whose case-number prefix carries the room number (R0, R1, …), loaded into
    // the case-number rule below.
    QFile config(dir.filePath(QStringLiteral("config.xml")));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><超声号 前缀=\"R%1\"/></config>\n")
                     .arg(room)
                     .toUtf8());
    config.close();
    ConfigStore params;
    params.loadFromFile(config.fileName());
    CaseNumberRule rule = CaseNumberRule::load(params);
    StorageRoots roots;
    roots.localImageRoot = dir.filePath(QStringLiteral("images"));
    QDir().mkpath(roots.localImageRoot);

    QueueStore store(db);
    // The control's read-then-update gets the few milliseconds a station on
    // a busy network would leave between the two.
    store.setNonAtomicClaimsForTesting(args.contains(QStringLiteral("--non-atomic")), 200);
    QuietAnnouncer announcer;
    QueueCalling calling(store, announcer);
    // The room bound to this station by the seed; without it the child ends with exit code 1,
    // which the coordinator records as an error.
    const Result<QueueRoom> me = store.roomOfStation(stationOf(room));
    if (!me || !me.value().exists()) {
        out() << "ERR no room for " << stationOf(room) << Qt::endl;
        return 1;
    }
    calling.setRoom(me.value());
    // The normal lists are the room's own queue for this room plus the public room, with -1 when
    // there is no public room.
    ListFilter filter;
    filter.queueId = me.value().dlid;
    filter.roomId = me.value().roomid;
    filter.publicRoomId = store.publicRoomId().valueOr(-1);
    // Id of the queue that holds only burst entries; it is -1 when that queue is not found.
    const int burstQueue = store.queueIdByName(QStringLiteral("压测突发")).valueOr(-1);
    QueueArrival arrival(store, params, rule);
    // Seeded from the room number and the process id, so each room follows its own sequence of
    // dice.
    QRandomGenerator rng(quint32(room * 7919 + QCoreApplication::applicationPid()));

    // Only a Failed claim is printed as ERR. A claim that did not succeed for any other status is
    // expected under contention and is not reported.
    auto fail = [&](const Claim &c, const char *what) {
        if (c.status == Claim::Status::Failed)
            out() << "ERR " << what << ' ' << c.error << Qt::endl;
    };
    int burst = 0;
    while (QDateTime::currentMSecsSinceEpoch() < until) {
        // The burst: every room calls the first entry it sees, at once.
        // Rooms stop their loop a while before each instant, so that a slow
        // iteration cannot make one miss it; a room that is late all the
        // same sits the round out rather than reading what the others have
        // already claimed.
        const qint64 instant = burstAt + burst * kBurstGapMs;
        // The room drops out of normal work from kBurstLeadMs before each instant. Example: round
        // 0 at burstAt is entered from burstAt − 1500 ms onward.
        if (burst < kBursts && QDateTime::currentMSecsSinceEpoch() >= instant - kBurstLeadMs) {
            // Counted before waiting, so a late room gives up that round for good; the BURST line
            // reports burst − 1 as the round index.
            ++burst;
            // A positive wait sleeps until the instant; between 0 and −20 ms the room claims at
            // once; later than that it skips the round.
            const qint64 wait = instant - QDateTime::currentMSecsSinceEpoch();
            if (wait > 0)
                QThread::msleep(wait);
            else if (wait < -kBurstLateMs)
                continue;
            // The burst queue holds only the burst's patients: every room
            // reads it at the same instant and claims its first entry.
            ListFilter burstFilter = filter;
            burstFilter.queueId = burstQueue;
            const Result<QueueCalling::WaitingLists> lists = calling.loadWaiting(burstFilter);
            if (lists && !lists.value().normal.rows.isEmpty()) {
                // The first row of the normal list is the entry every room aims at in this round.
                const qint64 first = lists.value().normal.value(0, QStringLiteral("zdlid")).toLongLong();
                // Claimed directly with store.call rather than callNext, so all rooms target the
                // same entry. Only a successful claim is printed, and the coordinator groups those
                // lines by round and entry.
                const Claim c = store.call(first, me.value().roomid);
                if (c.ok())
                    out() << "BURST " << burst - 1 << ' ' << first << Qt::endl;
                fail(c, "burst");
            }
            // Back to the loop test, so the next round or normal work is chosen afresh.
            continue;
        }
        QElapsedTimer t;
        t.start();
        const Result<QueueCalling::WaitingLists> lists = calling.loadWaiting(filter);
        const Result<QueueTable> taken = store.list(QueueList::TakenIn, filter);
        // Time for both list reads together, in milliseconds; the coordinator turns these lines
        // into p50 and p95.
        out() << "T refresh " << t.nsecsElapsed() / 1e6 << Qt::endl;
        // A failure of either read becomes an ERR line and skips the rest of the iteration.
        if (!lists || !taken) {
            out() << "ERR refresh " << (!lists ? lists.error() : taken.error()) << Qt::endl;
            continue;
        }
        const QueueCalling::Outcome called = calling.callNext(lists.value(), false, {});
        fail(called.claim, "call");
        if (called.called) {
            // Dice 0–9: 0–5 arrive (60 %), 6–7 pause (20 %), 8–9 send back to the queue (20 %).
            const int dice = int(rng.bounded(10));
            if (dice < 6) {
                ArrivalRequest r;
                r.zdlid = called.entry.zdlid;
                r.roomId = me.value().roomid;
                r.stationName = stationOf(room);
                r.userName = QStringLiteral("压测医生");
                r.action = ArrivalAction::CaptureAndReport;
                t.restart();
                // The counter advances before every arrival so each arrival asks for a new case
                // number; duplicates across rooms show up in the coordinator's csid count.
                rule.Counter = CaseNumberRule::nextCounter(rule.Counter);
                const ArrivalOutcome a = arrival.arrive(r, rule.Counter, roots);
                out() << "T arrival " << t.nsecsElapsed() / 1e6 << Qt::endl;
                // ARRIVED lines are counted by the coordinator, and at least one is required for
                // the invariants to hold.
                if (a.ok())
                    out() << "ARRIVED " << called.entry.zdlid << ' ' << a.csid << Qt::endl;
                fail(a.claim, "arrival");
            } else if (dice < 8) {
                fail(store.pause(called.entry.zdlid, me.value().roomid), "pause");
            } else {
                fail(store.backToQueue(called.entry.zdlid, me.value().roomid), "back");
            }
        }
        // Now and then a patient taken in goes back to the queue.
        if (!taken.value().rows.isEmpty() && rng.bounded(20) == 0)
            fail(store.requeue(taken.value().value(0, QStringLiteral("zdlid")).toLongLong(), me.value().roomid),
                 "requeue");
    }
    // Problems seen during the loop were already written as ERR lines, so the exit code does not
    // carry them.
    return 0;
}

// ---- the coordinator -----------------------------------------------------

Status seed(Database &db, int rooms, int entries, int historyDays)
{
    // The schema is migrated before any seed row is written.
    const Status migrated = Migrations::migrate(db);
    if (!migrated)
        return migrated;
    // All seed rows go in one transaction, so a failure leaves no partial department.
    return db.transaction([&]() -> Status {
        const Result<int> normal = QueueSeed::addPriority(db, QStringLiteral("普通"), 0);
        const Result<int> emergency = QueueSeed::addPriority(db, QStringLiteral("急诊"), 9);
        const Result<int> queue = QueueSeed::addQueue(db, QStringLiteral("压测队列"), 0);
        const Result<int> burstQueue = QueueSeed::addQueue(db, QStringLiteral("压测突发"), 0);
        const Result<int> shared = QueueSeed::addRoom(db, QStringLiteral("公共诊室"), queue.valueOr(-1));
        if (!normal || !emergency || !queue || !shared)
            return Status::failure(QStringLiteral("department not written"));
        // Room ids are kept in the order of r, matching stationOf(r), so history rows can be
        // spread over them with i % rooms.
        QList<int> roomIds;
        for (int r = 0; r < rooms; ++r) {
            const Result<int> id = QueueSeed::addRoom(db, QStringLiteral("压测诊室%1").arg(r), queue.value());
            if (!id)
                return Status::failure(id.error());
            roomIds << id.value();
            const Status bound = QueueSeed::bindStation(db, stationOf(r), id.value());
            if (!bound)
                return bound;
        }
        const QDateTime now = QDateTime::currentDateTime();
        // History: taken in on earlier days, as many a day as today holds.
        // Written many rows a statement: a year of it is some 300 000 rows.
        constexpr int kRowsPerInsert = 500;
        const QString columns = QStringLiteral(
            "INSERT INTO queue_ziduilie (dlid, yxid, roomid, paiduihao, patientname, stattime, pdstatite, hjstate, "
            "lastroomid, lasteditdate) VALUES ");
        // Oldest day first; each day writes `entries` rows in chunks of 500. Example: entries 1200
        // gives statements of 500, 500 and 200 rows.
        for (int day = historyDays; day >= 1; --day) {
            for (int first = 0; first < entries; first += kRowsPerInsert) {
                QStringList rows;
                QVariantList values;
                for (int i = first; i < qMin(entries, first + kRowsPerInsert); ++i) {
                    rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                    // Ten values a row, in the column order above: history rows are 受理 with
                    // hjstate 2, on the shared room, and lastroomid cycling over the test rooms.
                    values << queue.value() << normal.value() << shared.value() << QString::number(i)
                           << QStringLiteral("历史%1").arg(i) << now.addDays(-day) << QStringLiteral("受理") << 2
                           << roomIds.at(i % rooms) << now.addDays(-day);
                }
                const Result<int> n = db.execAffected(columns + rows.join(QStringLiteral(", ")), values);
                if (!n)
                    return Status::failure(n.error());
            }
        }
        // One burst entry per round, on the shared room. stattime is two hours ago plus i seconds,
        // so the entries are ordered by i.
        for (int i = 0; i < kBursts; ++i) {
            QueueSeed::Entry e;
            e.dlid = burstQueue.valueOr(-1);
            e.yxid = normal.value();
            e.roomid = shared.value();
            e.paiduihao = QStringLiteral("B%1").arg(i);
            e.patientname = QStringLiteral("突发%1").arg(i);
            e.stattime = now.addSecs(-7200 + i);
            const Result<qint64> id = QueueSeed::addEntry(db, e);
            if (!id)
                return Status::failure(id.error());
        }
        // Today's entries: every 25th has the emergency priority, every third is on a test room
        // rather than the shared room, and every tenth is an appointment. Example: i = 0 is all
        // three, on room 0. stattime is an hour ago plus i seconds.
        for (int i = 0; i < entries; ++i) {
            QueueSeed::Entry e;
            e.dlid = queue.value();
            e.yxid = i % 25 == 0 ? emergency.value() : normal.value();
            e.roomid = i % 3 == 0 ? roomIds.at(i % rooms) : shared.value();
            e.paiduihao = QString::number(i);
            e.patientname = QStringLiteral("压测病人%1").arg(i);
            e.stattime = now.addSecs(-3600 + i);
            e.appointment = i % 10 == 0;
            const Result<qint64> id = QueueSeed::addEntry(db, e);
            if (!id)
                return Status::failure(id.error());
        }
        return {};
    });
}

// Returns −1 when the query fails, and that fails the invariant checks, which all require 0.
int count(Database &db, const QString &sql)
{
    const Result<QVariant> v = db.scalar(sql);
    return v ? v.value().toInt() : -1;
}

int runCoordinator(const QStringList &args)
{
    // Defaults: 4 rooms, 20 seconds, 400 entries a day, 5 days of history.
    const int rooms = option(args, QStringLiteral("--rooms"), QStringLiteral("4")).toInt();
    const int seconds = option(args, QStringLiteral("--seconds"), QStringLiteral("20")).toInt();
    const int entries = option(args, QStringLiteral("--entries"), QStringLiteral("400")).toInt();
    const int history = option(args, QStringLiteral("--history-days"), QStringLiteral("5")).toInt();
    const bool nonAtomic = args.contains(QStringLiteral("--non-atomic"));
    QTemporaryDir dir;
    AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));

    // The database: given, a fresh one on the test server, or SQLite.
    LinkFile link;
    // Set only when this run creates the database; it triggers the drop at the end.
    QString dropName;
    LinkFile admin;
    const QString given = option(args, QStringLiteral("--link-file"));
    const QString testServer = qEnvironmentVariable("USWS_TEST_PG");
    if (!given.isEmpty()) {
        const Result<LinkFile> read = LinkFile::read(given);
        if (!read) {
            out() << read.error() << Qt::endl;
            return 1;
        }
        link = read.value();
    } else if (!testServer.isEmpty()) {
        // The admin link comes from USWS_TEST_PG; when it does not parse, an empty LinkFile is
        // used and the open below fails.
        admin = LinkFile::parse(testServer).valueOr(LinkFile());
        // The database name carries this process's id, so concurrent runs use different databases.
        dropName = QStringLiteral("usws_stress_%1").arg(QCoreApplication::applicationPid());
        Result<std::unique_ptr<Database>> a = Database::open(admin, dir.path(), QStringLiteral("admin"));
        if (!a || !a.value()->exec(QStringLiteral("CREATE DATABASE %1").arg(dropName))) {
            out() << "cannot create the stress database" << Qt::endl;
            return 1;
        }
        // A link to the new database with the admin's server, port and credentials.
        link = LinkFile::postgres(admin.dataSource(), admin.port(), dropName, admin.user(), admin.password());
    } else {
        link = LinkFile::sqlite(dir.filePath(QStringLiteral("stress.db")));
    }
    // The block below ends the coordinator's Database object before the drop further down.
    int rc = 1;
    {
        Result<std::unique_ptr<Database>> opened = Database::open(link, dir.path(), QStringLiteral("coordinator"));
        if (!opened) {
            out() << opened.error() << Qt::endl;
            return 1;
        }
        Database &db = *opened.value();
        QElapsedTimer t;
        t.start();
        const Status seeded = seed(db, rooms, entries, history);
        if (!seeded) {
            out() << "seed: " << seeded.error() << Qt::endl;
            return 1;
        }
        out() << "engine " << (db.isSQLite() ? "SQLite" : "PostgreSQL") << ", rooms " << rooms << ", entries today "
              << entries << ", history entries " << entries * history << " (seeded in " << t.elapsed() / 1000.0 << " s)"
              << (nonAtomic ? ", NON-ATOMIC claims" : "") << Qt::endl;

        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        const qint64 until = start + seconds * 1000LL;
        // The bursts begin a third of the way into the run. Example: 20 s gives burstAt at start +
        // 6666 ms, and the last round at +11 166 ms.
        const qint64 burstAt = start + seconds * 1000LL / 3;
        QList<QProcess *> children;
        for (int r = 0; r < rooms; ++r) {
            auto *p = new QProcess;
            QStringList childArgs = {QStringLiteral("--child"), QString::number(r),           QStringLiteral("--until"),
                                     QString::number(until),    QStringLiteral("--burst-at"), QString::number(burstAt)};
            if (nonAtomic)
                childArgs << QStringLiteral("--non-atomic");
            // Children's stderr is passed through, while their stdout is captured for parsing.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), childArgs);
            // Without an event loop the link would only reach the pipe while
            // this process waits for that child: every room but the first
            // would sit idle until the run is over.
            if (!p->waitForStarted(10000))
                out() << "room " << r << " did not start" << Qt::endl;
            // Sent as one line, because the child reads a single line from stdin.
            p->write((link.toInitString() + QLatin1Char('\n')).toUtf8());
            p->waitForBytesWritten(10000);
            // Closing the pipe gives the child end of input after the link.
            p->closeWriteChannel();
            children << p;
        }
        QList<double> refresh, arrive;
        QStringList errors;
        QHash<QString, QStringList> burstWinners; // "round zdlid" -> rooms
        int arrivals = 0;
        // Children are collected in order; each gets the run time plus two minutes to finish, and
        // its output is read in full afterwards.
        for (int r = 0; r < rooms; ++r) {
            QProcess *p = children.at(r);
            p->waitForFinished(seconds * 1000 + 120000);
            const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                // Fields are split on spaces; value() yields an empty string for a missing field,
                // so blank lines match no branch.
                const QStringList f = line.split(QLatin1Char(' '));
                if (f.value(0) == QLatin1String("T") && f.value(1) == QLatin1String("refresh"))
                    refresh << f.value(2).toDouble();
                else if (f.value(0) == QLatin1String("T") && f.value(1) == QLatin1String("arrival"))
                    arrive << f.value(2).toDouble();
                else if (f.value(0) == QLatin1String("ARRIVED"))
                    ++arrivals;
                else if (f.value(0) == QLatin1String("BURST"))
                    burstWinners[f.value(1) + QLatin1Char(' ') + f.value(2)] << QString::number(r);
                else if (f.value(0) == QLatin1String("ERR"))
                    errors << QStringLiteral("room %1: %2").arg(r).arg(line);
            }
            if (p->exitCode() != 0)
                errors << QStringLiteral("room %1 ended with %2").arg(r).arg(p->exitCode());
            delete p;
        }
        // A round-and-entry key with more than one room means two rooms were both told their claim
        // succeeded.
        int doubleClaims = 0;
        for (auto it = burstWinners.cbegin(); it != burstWinners.cend(); ++it)
            if (it.value().size() > 1)
                ++doubleClaims;
        // Entries linked to more than one patient case.
        const int casesPerEntry = count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT queue_zdlid FROM patient "
                                                           "WHERE queue_zdlid IS NOT NULL GROUP BY queue_zdlid "
                                                           "HAVING COUNT(*) > 1) x"));
        // Taken-in (受理) entries whose case's room, matched by room name, differs from the entry's
        // lastroomid.
        const int wrongRoom =
            count(db, QStringLiteral("SELECT COUNT(*) FROM queue_ziduilie z JOIN patient p ON p.queue_zdlid = z.zdlid "
                                     "JOIN workroom w ON w.workroomname = p.WorkRoomName "
                                     "WHERE z.pdstatite = '受理' AND w.roomid <> z.lastroomid"));
        // Rows minus distinct csid values: 0 only when every case number is unique.
        const int duplicateNumbers = count(db, QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT csid) FROM patient"));
        out() << "arrivals " << arrivals << ", refresh samples " << refresh.size() << Qt::endl;
        out() << "refresh all lists: p50 " << percentile(refresh, 0.5) << " ms, p95 " << percentile(refresh, 0.95)
              << " ms" << Qt::endl;
        out() << "arrival: p50 " << percentile(arrive, 0.5) << " ms, p95 " << percentile(arrive, 0.95) << " ms"
              << Qt::endl;
        out() << "entries with more than one case: " << casesPerEntry << Qt::endl;
        out() << "taken-in entries whose case is another room's: " << wrongRoom << Qt::endl;
        out() << "burst entries two rooms were told they called: " << doubleClaims << " of " << burstWinners.size()
              << Qt::endl;
        out() << "duplicate case numbers: " << duplicateNumbers << Qt::endl;
        out() << "database errors: " << errors.size() << Qt::endl;
        for (const QString &e : errors.mid(0, 10))
            out() << "  " << e << Qt::endl;
        // Every check must be zero, there must be no errors, and at least one arrival must have
        // happened.
        const bool held = casesPerEntry == 0 && wrongRoom == 0 && doubleClaims == 0 && duplicateNumbers == 0 &&
                          errors.isEmpty() && arrivals > 0;
        // In the negative control only duplicate claims decide the result; the other checks are
        // printed but not used.
        if (nonAtomic) {
            out() << (doubleClaims > 0 ? "negative control: duplicate claims seen"
                                       : "negative control: NO duplicate claims seen")
                  << Qt::endl;
            rc = doubleClaims > 0 ? 0 : 1;
        } else {
            out() << (held ? "invariants hold" : "INVARIANTS BROKEN") << Qt::endl;
            rc = held ? 0 : 1;
        }
    }
    // Drops the database this run created, through a separate admin connection.
    if (!dropName.isEmpty()) {
        Result<std::unique_ptr<Database>> a = Database::open(admin, dir.path(), QStringLiteral("admin-drop"));
        if (a)
            a.value()->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dropName));
    }
    return rc;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // One binary plays both roles: the coordinator starts itself again with --child for each room.
    if (args.contains(QStringLiteral("--child")))
        return runRoom(args);
    return runCoordinator(args);
}
