/*
 * Describes the queue tables, their indexes and the room-list view with the Schema shorthands, and
 * creates them in one step. tables() and indexes() only build descriptions. create applies them in
 * this order: tables, the patient.queue_zdlid column, indexes, view. The last index is on that new
 * column and the view reads the queue tables. create stops at the first failure and returns it.
 */
#include "QueueSchema.h"

#include "Schema.h"

namespace usws::QueueSchema {

namespace {

using namespace Schema;

// Both helpers take the column by value and return the changed copy, so they nest around a
// shorthand, as in notNull(withDefault(text(...), ...)). Text defaults here are written with their
// own single quotes, e.g. "'空闲'", while numeric ones such as "0" are not.
Column withDefault(Column c, const QString &literal)
{
    c.defaultValue = literal;
    return c;
}

Column notNull(Column c)
{
    c.notNull = true;
    return c;
}

QList<Table> tables()
{
    // The entry table is built on its own because most of its columns are appended by the loops
    // below; it takes its place in the list after workroom. lastroomid defaults to -1 and hjstate
    // to 0, both non-null.
    Table entries{QStringLiteral("queue_ziduilie"),
                  {identity(QStringLiteral("zdlid")), integer(QStringLiteral("dlid")), integer(QStringLiteral("yxid")),
                   notNull(integer(QStringLiteral("hjstate"), QStringLiteral("0"))),
                   notNull(integer(QStringLiteral("lastroomid"), QStringLiteral("-1"))),
                   text(QStringLiteral("beizhu"), 500), integer(QStringLiteral("zhuanzhenstate"), QStringLiteral("0")),
                   text(QStringLiteral("subimagepath"))}};
    // A reference, so the appends below go straight into entries.columns.
    QList<Column> &c = entries.columns;
    // Eleven text columns of the default length 255; the names are ASCII, so fromLatin1 keeps them
    // as written.
    for (const char *n : {"patientname", "sex", "age", "ageunit", "linchuang_keshi", "linchuang_doctor", "menzhenhao",
                          "zhuyuanhao", "danganhao", "bed_hao", "checkpart"})
        c << text(QString::fromLatin1(n));
    c << memo(QStringLiteral("linchuang_zhengduan"));
    // Nine more text columns follow the diagnosis memo, keeping this column order in the created
    // table.
    for (const char *n :
         {"lianxifangshi", "address", "idcardno", "ybkh", "patientguid", "studyguid", "itemguid", "itemcodes", "sqdid"})
        c << text(QString::fromLatin1(n));
    // Written by the registration side only, except pdstatite and
    // lasteditdate, which the stations' state changes write.
    c << text(QStringLiteral("paiduihao"), 20)
      << notNull(withDefault(text(QStringLiteral("pdstatite"), 20), QStringLiteral("'排队中'")))
      << dateTime(QStringLiteral("stattime")) << notNull(integer(QStringLiteral("ispred"), QStringLiteral("0")))
      << integer(QStringLiteral("roomid")) << text(QStringLiteral("doctor")) << text(QStringLiteral("fullhisno"))
      << text(QStringLiteral("patientfrom")) << money(QStringLiteral("moneys")) << memo(QStringLiteral("items"))
      << dateTime(QStringLiteral("lasteditdate"));

    // Six tables in creation order. The entry table refers to queues, priorities and rooms only
    // through id columns, with no declared keys.
    return {
        Table{QStringLiteral("queue_duilie"),
              {identity(QStringLiteral("dlid")), notNull(text(QStringLiteral("dlname"), 100)),
               integer(QStringLiteral("defaultyxj"))}},
        Table{QStringLiteral("queue_youxianji"),
              {identity(QStringLiteral("yxid")), notNull(text(QStringLiteral("yxjname"), 50)),
               notNull(integer(QStringLiteral("youxianji"), QStringLiteral("0")))}},
        Table{QStringLiteral("queue_room"),
              {identity(QStringLiteral("roomid")), text(QStringLiteral("roombianhao"), 50),
               notNull(text(QStringLiteral("roomname"), 100)), text(QStringLiteral("roomjianshu")),
               integer(QStringLiteral("displayorder"), QStringLiteral("0")),
               withDefault(text(QStringLiteral("status"), 20), QStringLiteral("'空闲'")),
               integer(QStringLiteral("dlid"))}},
        Table{QStringLiteral("workroom"),
              {identity(QStringLiteral("id")), notNull(text(QStringLiteral("workroomname"), 50)),
               integer(QStringLiteral("roomid"))}},
        entries,
        // orderid is a number: typed text sorted "10" before "2".
        Table{QStringLiteral("queue_worklister_beizhu"),
              {identity(QStringLiteral("id")), integer(QStringLiteral("orderid"), QStringLiteral("0")),
               text(QStringLiteral("speakstr"), 500)}},
    };
}

// Four unique name indexes, two list indexes on queue_ziduilie and one unique index on
// patient.queue_zdlid. In the waiting index the filtered columns lead and stattime comes last, so
// the rows of one state, queue, room and priority are already in time order.
QList<Index> indexes()
{
    // Unique indexes admit several NULLs on both engines, so cases not made from a queue entry,
    // whose queue_zdlid is NULL, never clash.
    return {
        // Names are the keys people pick from lists: one row per name.
        Index{
            QStringLiteral("ux_queue_duilie_dlname"), QStringLiteral("queue_duilie"), {QStringLiteral("dlname")}, true},
        Index{QStringLiteral("ux_queue_youxianji_name"),
              QStringLiteral("queue_youxianji"),
              {QStringLiteral("yxjname")},
              true},
        Index{QStringLiteral("ux_queue_room_name"), QStringLiteral("queue_room"), {QStringLiteral("roomname")}, true},
        Index{QStringLiteral("ux_workroom_name"), QStringLiteral("workroom"), {QStringLiteral("workroomname")}, true},
        // The waiting lists: state, queue, assigned room, order.
        Index{QStringLiteral("ix_queue_ziduilie_waiting"),
              QStringLiteral("queue_ziduilie"),
              {QStringLiteral("pdstatite"), QStringLiteral("dlid"), QStringLiteral("roomid"), QStringLiteral("yxid"),
               QStringLiteral("stattime")},
              false},
        // The taken-in list: state, room, day.
        Index{QStringLiteral("ix_queue_ziduilie_taken"),
              QStringLiteral("queue_ziduilie"),
              {QStringLiteral("lastroomid"), QStringLiteral("pdstatite"), QStringLiteral("lasteditdate")},
              false},
        Index{
            QStringLiteral("ux_patient_queue_zdlid"), QStringLiteral("patient"), {QStringLiteral("queue_zdlid")}, true},
    };
}

// NULL priorities and appointment flags read as 0, or "<> E" and "<> 1"
// would drop such entries from every list.
const char kViewSelect[] =
    "SELECT z.zdlid AS zdlid, z.dlid AS dlid, z.yxid AS yxid, z.roomid AS roomid, z.lastroomid AS lastroomid, "
    "z.paiduihao AS paiduihao, z.patientname AS patientname, z.sex AS sex, z.age AS age, z.ageunit AS ageunit, "
    "z.patientfrom AS patientfrom, z.hjstate AS hjstate, z.beizhu AS beizhu, z.checkpart AS checkpart, "
    "z.items AS items, lr.roomname AS lasthjroom, r.roomname AS roomname, z.stattime AS stattime, "
    "y.yxjname AS yxjname, COALESCE(y.youxianji, 0) AS youxianji, COALESCE(z.ispred, 0) AS ispred, "
    "z.doctor AS doctor, z.pdstatite AS pdstatite, z.fullhisno AS fullhisno, d.dlname AS dlname, "
    "z.moneys AS moneys, z.linchuang_zhengduan AS linchuang_zhengduan, z.linchuang_doctor AS linchuang_doctor, "
    "z.danganhao AS danganhao, z.zhuyuanhao AS zhuyuanhao, z.bed_hao AS bed_hao, "
    "z.lianxifangshi AS lianxifangshi, z.lasteditdate AS lasteditdate "
    "FROM queue_ziduilie z "
    "LEFT JOIN queue_duilie d ON d.dlid = z.dlid "
    "LEFT JOIN queue_room r ON r.roomid = z.roomid "
    "LEFT JOIN queue_room lr ON lr.roomid = z.lastroomid "
    "LEFT JOIN queue_youxianji y ON y.yxid = z.yxid";

} // namespace

Status create(Database &db)
{
    for (const Table &t : tables()) {
        const Status s = createTable(db, t);
        if (!s)
            return s;
    }
    // Added to patient before the indexes, because ux_patient_queue_zdlid is built on it.
    const Status col = addColumn(db, QStringLiteral("patient"), integer(QStringLiteral("queue_zdlid")));
    if (!col)
        return col;
    for (const Index &i : indexes()) {
        const Status s = createIndex(db, i);
        if (!s)
            return s;
    }
    // Every join in the view is LEFT, so an entry whose queue, room or priority id has no row
    // still appears, with NULL names. The default lastroomid of -1 leaves lasthjroom NULL unless
    // some room has id -1.
    return createView(db, View{QStringLiteral("queue_duilieingview"), QString::fromUtf8(kViewSelect)});
}

} // namespace usws::QueueSchema
