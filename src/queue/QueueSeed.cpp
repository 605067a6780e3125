/*
 * Writes queue definitions, rooms, station bindings and queue entries through inserts that return
 * the new row ids. seedDemo uses these to fill an empty queue database with a demo setup in one
 * transaction. It first counts queue_duilie rows and does nothing when any queue exists, so
 * running it again leaves existing data alone. Ids returned by earlier inserts feed the later
 * rows: the normal priority into queues, queues into rooms, rooms into station bindings, and all
 * of them into entries.
 */
#include "QueueSeed.h"

#include "QueueTypes.h"

namespace usws::QueueSeed {

Result<int> addQueue(Database &db, const QString &name, int defaultPriority)
{
    const Result<qint64> id = db.insertReturningId(
        QStringLiteral("INSERT INTO queue_duilie (dlname, defaultyxj) VALUES (?, ?) RETURNING dlid"),
        {name, defaultPriority});
    // The returned id is narrowed to int, the type the queue tables' ids have everywhere else in
    // this file.
    return id ? Result<int>(int(id.value())) : Result<int>::failure(id.error());
}

Result<int> addPriority(Database &db, const QString &name, int priorityClass)
{
    const Result<qint64> id = db.insertReturningId(
        QStringLiteral("INSERT INTO queue_youxianji (yxjname, youxianji) VALUES (?, ?) RETURNING yxid"),
        {name, priorityClass});
    return id ? Result<int>(int(id.value())) : Result<int>::failure(id.error());
}

Result<int> addRoom(Database &db, const QString &name, int ownQueue, const QString &code)
{
    // The room name is written both as name and as short name. Display order is 0 and the room
    // starts idle.
    const Result<qint64> id = db.insertReturningId(
        QStringLiteral("INSERT INTO queue_room (roombianhao, roomname, roomjianshu, displayorder, status, dlid) "
                       "VALUES (?, ?, ?, 0, ?, ?) RETURNING roomid"),
        {code, name, name, roomIdle(), ownQueue});
    return id ? Result<int>(int(id.value())) : Result<int>::failure(id.error());
}

Status bindStation(Database &db, const QString &stationName, int roomId)
{
    // On a station name that already exists, the upsert moves the binding to the new room instead
    // of failing.
    const Result<int> n =
        db.execAffected(QStringLiteral("INSERT INTO workroom (workroomname, roomid) VALUES (?, ?) "
                                       "ON CONFLICT (workroomname) DO UPDATE SET roomid = excluded.roomid"),
                        {stationName, roomId});
    return n ? Status() : Status::failure(n.error());
}

Result<qint64> addEntry(Database &db, const Entry &e)
{
    // A missing registration time becomes the current time, and it also stands in for a missing
    // last-edit date.
    const QDateTime registered = e.stattime.isValid() ? e.stattime : QDateTime::currentDateTime();
    return db.insertReturningIdNamed(
        QStringLiteral(
            "INSERT INTO queue_ziduilie (dlid, yxid, roomid, paiduihao, patientname, sex, age, ageunit, patientfrom, "
            "checkpart, items, linchuang_keshi, linchuang_doctor, zhuyuanhao, menzhenhao, idcardno, address, "
            "fullhisno, stattime, ispred, pdstatite, hjstate, lastroomid, lasteditdate) VALUES (:dlid, :yxid, "
            ":roomid, :paiduihao, :patientname, :sex, :age, :ageunit, :patientfrom, :checkpart, :items, "
            ":linchuang_keshi, :linchuang_doctor, :zhuyuanhao, :menzhenhao, :idcardno, :address, :fullhisno, "
            ":stattime, :ispred, :pdstatite, :hjstate, :lastroomid, :lasteditdate) RETURNING zdlid"),
        {{QStringLiteral("dlid"), e.dlid},
         {QStringLiteral("yxid"), e.yxid},
         {QStringLiteral("roomid"), e.roomid},
         {QStringLiteral("paiduihao"), e.paiduihao},
         {QStringLiteral("patientname"), e.patientname},
         {QStringLiteral("sex"), e.sex},
         {QStringLiteral("age"), e.age},
         {QStringLiteral("ageunit"), e.ageunit},
         {QStringLiteral("patientfrom"), e.patientfrom},
         {QStringLiteral("checkpart"), e.checkpart},
         {QStringLiteral("items"), e.items},
         {QStringLiteral("linchuang_keshi"), e.linchuang_keshi},
         {QStringLiteral("linchuang_doctor"), e.linchuang_doctor},
         {QStringLiteral("zhuyuanhao"), e.zhuyuanhao},
         {QStringLiteral("menzhenhao"), e.menzhenhao},
         {QStringLiteral("idcardno"), e.idcardno},
         {QStringLiteral("address"), e.address},
         {QStringLiteral("fullhisno"), e.fullhisno},
         {QStringLiteral("stattime"), registered},
         {QStringLiteral("ispred"), e.appointment ? 1 : 0},
         {QStringLiteral("pdstatite"), e.pdstatite},
         {QStringLiteral("hjstate"), e.hjstate},
         {QStringLiteral("lastroomid"), e.lastroomid},
         {QStringLiteral("lasteditdate"), e.lasteditdate.isValid() ? e.lasteditdate : registered}});
}

Status seedDemo(Database &db, const QDateTime &now, const QString &stationName)
{
    // Any existing queue definition counts as seeded data, and returns success with nothing
    // written.
    const Result<QVariant> present = db.scalar(QStringLiteral("SELECT COUNT(*) FROM queue_duilie"));
    if (!present)
        return Status::failure(present.error());
    if (present.value().toInt() > 0)
        return {};
    return db.transaction([&]() -> Status {
        const Result<int> normal = addPriority(db, QStringLiteral("普通"), 0);
        const Result<int> bladder = addPriority(db, fullBladderPriorityName(), 0);
        const Result<int> emergency = addPriority(db, emergencyPriorityName(), 9);
        // A failed normal priority gives 0 as the default here, but the check below fails the
        // whole seed anyway.
        const Result<int> usQueue = addQueue(db, QStringLiteral("演示超声队列"), normal ? normal.value() : 0);
        const Result<int> heartQueue = addQueue(db, QStringLiteral("演示心脏队列"), normal ? normal.value() : 0);
        // All five inserts are checked together. Any failure returns a failure status, and
        // db.transaction then undoes what was written.
        if (!normal || !bladder || !emergency || !usQueue || !heartQueue)
            return Status::failure(QStringLiteral("queue definitions not written"));
        const Result<int> room1 = addRoom(db, QStringLiteral("超声一诊室"), usQueue.value(), QStringLiteral("01"));
        const Result<int> room2 = addRoom(db, QStringLiteral("超声二诊室"), usQueue.value(), QStringLiteral("02"));
        const Result<int> room3 = addRoom(db, QStringLiteral("心脏诊室"), heartQueue.value(), QStringLiteral("03"));
        // The public room shares the ultrasound queue and gets code "00".
        const Result<int> shared = addRoom(db, publicRoomName(), usQueue.value(), QStringLiteral("00"));
        if (!room1 || !room2 || !room3 || !shared)
            return Status::failure(QStringLiteral("rooms not written"));
        // The caller's station is bound to the first ultrasound room, and two fixed station names
        // to the others.
        for (const auto &[station, room] :
             {std::pair{stationName, room1.value()}, std::pair{QStringLiteral("超声二室"), room2.value()},
              std::pair{QStringLiteral("心脏超声室"), room3.value()}}) {
            const Status s = bindStation(db, station, room);
            if (!s)
                return s;
        }
        int order = 1;
        // The phrases are stored with order ids 1 to 4, in this order.
        for (const char *phrase : {"请憋尿后再检查", "请家属陪同", "空腹未满八小时", "稍后复查"}) {
            const Result<int> r =
                db.execAffected(QStringLiteral("INSERT INTO queue_worklister_beizhu (orderid, speakstr) VALUES (?, ?)"),
                                {order++, QString::fromUtf8(phrase)});
            if (!r)
                return Status::failure(r.error());
        }
        struct Demo
        {
            const char *name;
            const char *sex;
            int age;
            const char *part;
            const char *items;
            const char *from;
            int priority; // 0 normal, 1 full bladder, 2 emergency
            bool appointment;
            int room; // 0 public, 1..3
        };
        const Demo patients[] = {
            {"示例患者甲", "男", 45, "肝胆脾胰", "肝胆脾胰|双肾", "门诊", 0, false, 0},
            {"示例患者乙", "女", 32, "子宫附件", "子宫附件", "门诊", 1, false, 1},
            {"示例患者丙", "男", 67, "颈动脉", "颈动脉|椎动脉", "住院", 0, false, 0},
            {"示例患者丁", "女", 28, "甲状腺", "甲状腺", "体检", 0, false, 1},
            {"示例患者戊", "男", 71, "腹部", "腹部急诊", "急诊", 2, false, 0},
            {"示例患者己", "女", 54, "乳腺", "乳腺|腋窝淋巴结", "门诊", 0, true, 1},
            {"示例患者庚", "男", 39, "泌尿系", "双肾|输尿管|膀胱", "门诊", 1, false, 2},
            {"示例患者辛", "女", 61, "心脏", "心脏彩超", "住院", 0, false, 3},
            {"示例患者壬", "男", 8, "腹部", "阑尾", "门诊", 0, true, 0},
            {"示例患者癸", "女", 47, "肝胆", "肝胆", "门诊", 0, false, 0},
        };
        // Index 0 is the public room and 1 to 3 the numbered rooms, matching Demo.room.
        const int rooms[] = {shared.value(), room1.value(), room2.value(), room3.value()};
        // Indexed by Demo.priority: 0 normal, 1 full bladder, 2 emergency.
        const int priorities[] = {normal.value(), bladder.value(), emergency.value()};
        // Entry n registers n*7 minutes after 07:30, capped at now; for example n=3 gives 07:51.
        // Appointments are set n*10 minutes after now, so n=6 is one hour ahead.
        const QDateTime morning(now.date(), QTime(7, 30));
        int number = 1;
        for (const Demo &d : patients) {
            Entry e;
            // Only the heart room's patient goes to the heart queue; everyone else, including the
            // public room, queues for ultrasound.
            e.dlid = d.room == 3 ? heartQueue.value() : usQueue.value();
            e.yxid = priorities[d.priority];
            e.roomid = rooms[d.room];
            // Zero-padded to three digits: number 1 gives "A001", 10 gives "A010".
            e.paiduihao = QStringLiteral("A%1").arg(number, 3, 10, QLatin1Char('0'));
            e.patientname = QString::fromUtf8(d.name);
            e.sex = QString::fromUtf8(d.sex);
            e.age = QString::number(d.age);
            e.checkpart = QString::fromUtf8(d.part);
            e.items = QString::fromUtf8(d.items);
            e.patientfrom = QString::fromUtf8(d.from);
            e.linchuang_keshi = QStringLiteral("演示内科");
            e.linchuang_doctor = QStringLiteral("演示申请医生一");
            // HIS numbers run from DEMO1001 to DEMO1010 alongside the queue numbers.
            e.fullhisno = QStringLiteral("DEMO%1").arg(1000 + number);
            e.appointment = d.appointment;
            // A morning's registrations, none after now; appointments later.
            e.stattime = d.appointment ? now.addSecs(number * 600) : qMin(now, morning.addSecs(number * 420));
            const Result<qint64> id = addEntry(db, e);
            if (!id)
                return Status::failure(id.error());
            // number advances once per patient, so the array order fixes queue numbers, HIS
            // numbers and registration times.
            ++number;
        }
        return {};
    });
}

} // namespace usws::QueueSeed
