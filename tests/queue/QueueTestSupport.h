/*
 * Creates a seeded department for queue tests on a temporary database of the chosen engine. The
 * Department constructor points the log at its temporary directory, opens a migrated connection,
 * and seeds priorities, two queues, three rooms on the first queue and two station bindings. ready
 * is true only when the ids it checks are all positive. add() registers waiting entries with
 * defaults, and entryField(), count() and numbers() read the results back. Tests start with
 * USWS_REQUIRE_DEPARTMENT so they stop early when the engine is unavailable or seeding failed.
 */
#pragma once

// A small department on a fresh database of either engine: two queues,
// three priorities ("急诊" of class 9), rooms "一诊室" and "二诊室" with their
// stations, the public room, and helpers to register and inspect entries.

#include "cases/DbTestSupport.h"

#include "cases/Migrations.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "queue/QueueSeed.h"
#include "queue/QueueStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace usws::test {

// Writes config.xml in dir, replacing any earlier file, with body placed inside the <config> root,
// and returns the file path.
inline QString writeConfig(const QString &dir, const QByteArray &body = {})
{
    const QString path = QDir(dir).filePath(QStringLiteral("config.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>" + body + "</config>\n");
    return path;
}

struct Department
{
    explicit Department(Engine engine)
        : database(engine, dir.path())
    {
        // The log goes inside the temporary directory, so every Department writes to its own log
        // folder.
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        // An early return leaves db empty and ready false, which the macro reports.
        if (!database.ok())
            return;
        // The third argument is built from this object's address, so two live Departments never
        // share the same name.
        db = openMigrated(database.link(), dir.path(), QStringLiteral("dept-%1").arg(quintptr(this)));
        if (!db)
            return;
        // valueOr(-1) turns a failed insert into -1, and the ready check below then fails.
        normal = QueueSeed::addPriority(*db, QStringLiteral("普通"), 0).valueOr(-1);
        bladder = QueueSeed::addPriority(*db, QStringLiteral("憋尿"), 0).valueOr(-1);
        emergency = QueueSeed::addPriority(*db, QStringLiteral("急诊"), 9).valueOr(-1);
        q1 = QueueSeed::addQueue(*db, QStringLiteral("腹部"), normal).valueOr(-1);
        q2 = QueueSeed::addQueue(*db, QStringLiteral("心脏"), normal).valueOr(-1);
        roomA = QueueSeed::addRoom(*db, QStringLiteral("一诊室"), q1).valueOr(-1);
        roomB = QueueSeed::addRoom(*db, QStringLiteral("二诊室"), q1).valueOr(-1);
        // The public room also belongs to q1, which filter() depends on.
        publicRoom = QueueSeed::addRoom(*db, QStringLiteral("公共诊室"), q1).valueOr(-1);
        QueueSeed::bindStation(*db, QStringLiteral("超声一室"), roomA);
        QueueSeed::bindStation(*db, QStringLiteral("超声二室"), roomB);
        // bladder and q2 are not part of this check.
        ready = normal > 0 && emergency > 0 && q1 > 0 && roomA > 0 && roomB > 0 && publicRoom > 0;
    }

    // Registers a waiting entry; `number` is its queue number and name.
    qint64 add(const QString &number, int room = 0, int priority = 0, bool appointment = false, int queue = 0,
               const QDateTime &registered = {})
    {
        // A zero argument picks the default: queue q1, priority normal, the public room.
        QueueSeed::Entry e;
        e.dlid = queue ? queue : q1;
        e.yxid = priority ? priority : normal;
        e.roomid = room ? room : publicRoom;
        e.paiduihao = number;
        e.patientname = QStringLiteral("病人") + number;
        e.sex = QStringLiteral("女");
        e.age = QStringLiteral("40");
        e.checkpart = QStringLiteral("肝胆");
        e.items = QStringLiteral("肝胆|双肾");
        // Without an explicit time, each call is stamped one hour ago plus its call count in
        // seconds: the first gets now−3599 s and the second now−3598 s. Registration order
        // therefore follows call order.
        e.stattime = registered.isValid() ? registered : QDateTime::currentDateTime().addSecs(-3600 + ++m_order);
        e.appointment = appointment;
        const Result<qint64> id = QueueSeed::addEntry(*db, e);
        if (!id)
            qWarning() << id.error();
        // A failed insert returns 0 after the warning.
        return id.valueOr(0);
    }

    QVariant entryField(qint64 zdlid, const QString &column)
    {
        // `column` is one of the tests' fixed names.
        const Result<QVariant> v =
            db->scalar(QStringLiteral("SELECT %1 FROM queue_ziduilie WHERE zdlid = ?").arg(column), {zdlid});
        return v ? v.value() : QVariant();
    }
    int count(const QString &sql, const QVariantList &values = {})
    {
        const Result<QVariant> v = db->scalar(sql, values);
        // -1 signals a failed query, which no real count can be.
        return v ? v.value().toInt() : -1;
    }

    // Builds a filter for q1 that lists one room together with the public room.
    ListFilter filter(int room) const
    {
        ListFilter f;
        f.queues = ListFilter::Queues::One;
        f.queueId = q1;
        f.roomId = room;
        f.publicRoomId = publicRoom;
        return f;
    }

    // dir is declared before database, so it is built first and dir.path() is valid in the
    // constructor's initializer.
    QTemporaryDir dir;
    FreshDatabase database;
    std::unique_ptr<Database> db;
    bool ready = false;
    int normal = -1, bladder = -1, emergency = -1;
    int q1 = -1, q2 = -1;
    int roomA = -1, roomB = -1, publicRoom = -1;

private:
    int m_order = 0;
};

// Returns the "排队号" column of each row, in row order.
inline QStringList numbers(const QueueTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rows.size(); ++r)
        out << t.value(r, QStringLiteral("排队号")).toString();
    return out;
}

} // namespace usws::test

// The do/while(false) wrapper makes the macro act as a single statement. The database check runs
// first, so an unavailable engine is reported before the seeding check.
#define USWS_REQUIRE_DEPARTMENT(dept)                                                                                  \
    do {                                                                                                               \
        USWS_REQUIRE_DB((dept).database);                                                                              \
        QVERIFY2((dept).ready, "department not seeded");                                                               \
    } while (false)
