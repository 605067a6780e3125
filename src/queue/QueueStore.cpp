/*
 * Reads the queue tables and makes the room-guarded state changes through Database, always with
 * values bound to '?' marks. The lookups and list() turn rows into plain structs or a QueueTable
 * whose date columns are converted. Each state change (call, accept, pause, backToQueue, remark,
 * changePriority, transfer) is one conditional UPDATE in guardedUpdate; when no row changes,
 * explain() reads the entry again to name the reason as a Claim. requeue has its own stricter
 * UPDATE, and a test switch swaps the guarded write for a read-then-write in nonAtomicUpdate.
 */
#include "QueueStore.h"

#include "core/AppLog.h"

#include <QSqlRecord>
#include <QThread>

namespace usws {

namespace {

// The columns of every list, under the titles the user sees. Values only
// ever come in through the bound '?' marks of the WHERE clauses.
const char kListColumns[] =
    "SELECT zdlid, paiduihao AS 排队号, patientname AS 病人姓名, sex AS 性别, age AS 年龄, patientfrom AS 来源, "
    "(CASE hjstate WHEN 0 THEN '等待呼叫' WHEN 1 THEN '正在呼叫' WHEN 2 THEN '呼叫完成' END) AS 呼叫状态, "
    "beizhu AS 备注, checkpart AS 检查部位, lasthjroom AS 最后呼叫, roomname AS 诊室, ageunit AS 单位, yxid, "
    "stattime AS 登记时间, yxjname AS 优先级, "
    "(CASE ispred WHEN 1 THEN '是' WHEN 0 THEN '否' END) AS 是否预约, dlid, doctor AS 指定医生, "
    "pdstatite AS 排队状态, fullhisno AS \"His号\", dlname AS 队列, moneys, linchuang_zhengduan AS 临床诊断, "
    "linchuang_doctor AS 临床医生, danganhao AS 档案号, zhuyuanhao AS 住院号, bed_hao AS 床号, youxianji, roomid, "
    "lianxifangshi AS 联系方式, hjstate, items";

// Free (lastroomid -1 or naming no room) or bound to the room bound first.
const char kFreeOrOurs[] =
    "(lastroomid = ? OR NOT EXISTS (SELECT 1 FROM queue_room qr WHERE qr.roomid = queue_ziduilie.lastroomid))";

// Column titles from list() whose values go through Database::toDateTime; other columns are passed
// on as the driver gives them.
const QStringList kDateColumns = {QStringLiteral("登记时间"), QStringLiteral("LastEditDate")};

// Builds n comma-separated '?' marks, for example "?, ?, ?" for n = 3; n = 0 gives an empty
// string, so callers add an IN clause only when they have at least one value.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

// Maps each status to the text shown to the user; only HeldByOtherRoom and Failed add their detail
// field.
QString Claim::message() const
{
    switch (status) {
    case Status::Done:
        return {};
    case Status::HeldByOtherRoom:
        return QStringLiteral("当前记录已被诊室:") + otherRoom + QStringLiteral("呼叫!");
    case Status::AlreadyTaken:
        return QStringLiteral("该病人已被其它诊室受理");
    case Status::NotWaiting:
        return QStringLiteral("该病人已不在候诊队列中");
    case Status::NoRoom:
        return QStringLiteral("本工作站没有对应的诊室，不能呼叫");
    case Status::NoSuchPriority:
        return QStringLiteral("优先级名不存在");
    case Status::NoSuchQueue:
        return QStringLiteral("该队列已不存在，请重新选择");
    case Status::Failed:
        return QStringLiteral("数据库操作失败: ") + error;
    }
    // Reached only for a value outside the enum.
    return {};
}

QueueStore::QueueStore(Database &db)
    : m_db(db)
{}

// A station without a bound room is not an error: the result is a default QueueRoom with roomid
// -1. Only the first matching row is read, and a NULL queue id becomes -1.
Result<QueueRoom> QueueStore::roomOfStation(const QString &stationName)
{
    Result<QSqlQuery> q = m_db.exec(
        QStringLiteral("SELECT r.roomid, r.roombianhao, r.roomname, r.roomjianshu, r.displayorder, r.status, r.dlid "
                       "FROM workroom w JOIN queue_room r ON r.roomid = w.roomid WHERE w.workroomname = ?"),
        {stationName});
    if (!q)
        return Result<QueueRoom>::failure(q.error());
    QueueRoom room;
    QSqlQuery &query = q.value();
    if (query.next()) {
        room.roomid = query.value(0).toInt();
        room.roomBianHao = query.value(1).toString();
        room.roomName = query.value(2).toString();
        room.RoomJianShu = query.value(3).toString();
        room.DisplayOrder = query.value(4).toInt();
        room.status = query.value(5).toString();
        room.dlid = query.value(6).isNull() ? -1 : query.value(6).toInt();
    }
    query.finish();
    return room;
}

// MIN gives NULL when no room has the public name, which becomes -1; when several rooms share it,
// the lowest id is used.
Result<int> QueueStore::publicRoomId()
{
    const Result<QVariant> v =
        m_db.scalar(QStringLiteral("SELECT MIN(roomid) FROM queue_room WHERE roomname = ?"), {publicRoomName()});
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().isNull() || !v.value().isValid() ? -1 : v.value().toInt();
}

// Names are trimmed before the duplicate check, so "B超" and "B超 " count once, and the first one in
// dlid order keeps its place.
Result<QStringList> QueueStore::queueNames()
{
    const Result<QStringList> all = m_db.column(QStringLiteral("SELECT dlname FROM queue_duilie ORDER BY dlid"));
    if (!all)
        return all;
    QStringList names;
    for (const QString &n : all.value()) {
        const QString t = n.trimmed();
        if (!t.isEmpty() && !names.contains(t))
            names << t;
    }
    return names;
}

// Both sides are trimmed, so padded names in the table still match; with duplicate names the
// lowest dlid wins, and no match gives -1.
Result<int> QueueStore::queueIdByName(const QString &name)
{
    const Result<QVariant> v =
        m_db.scalar(QStringLiteral("SELECT MIN(dlid) FROM queue_duilie WHERE TRIM(dlname) = ?"), {name.trimmed()});
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().isNull() || !v.value().isValid() ? -1 : v.value().toInt();
}

Result<QString> QueueStore::queueNameById(int dlid)
{
    // No row gives an invalid QVariant, whose text is empty.
    const Result<QVariant> v = m_db.scalar(QStringLiteral("SELECT dlname FROM queue_duilie WHERE dlid = ?"), {dlid});
    if (!v)
        return Result<QString>::failure(v.error());
    return v.value().toString().trimmed();
}

Result<int> QueueStore::emergencyClass()
{
    // Ordered by yxid so the row with the lowest id comes first when several rows share the
    // emergency name.
    const Result<QVariant> v =
        m_db.scalar(QStringLiteral("SELECT youxianji FROM queue_youxianji WHERE yxjname = ? ORDER BY yxid"),
                    {emergencyPriorityName()});
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().isNull() || !v.value().isValid() ? 0 : v.value().toInt();
}

Result<QList<QueueChoice>> QueueStore::queues()
{
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT dlid, dlname FROM queue_duilie ORDER BY dlid"));
    if (!q)
        return Result<QList<QueueChoice>>::failure(q.error());
    QList<QueueChoice> all;
    QSqlQuery &query = q.value();
    while (query.next())
        all << QueueChoice{query.value(0).toInt(), query.value(1).toString().trimmed()};
    query.finish();
    return all;
}

// Grouping by the trimmed name collapses duplicates to their lowest id; a group whose name is
// empty or NULL reads as an empty string and is dropped.
Result<QList<PriorityChoice>> QueueStore::priorities()
{
    Result<QSqlQuery> q = m_db.exec(QStringLiteral(
        "SELECT MIN(yxid), TRIM(yxjname) FROM queue_youxianji GROUP BY TRIM(yxjname) ORDER BY MIN(yxid)"));
    if (!q)
        return Result<QList<PriorityChoice>>::failure(q.error());
    QList<PriorityChoice> all;
    QSqlQuery &query = q.value();
    while (query.next())
        if (!query.value(1).toString().isEmpty())
            all << PriorityChoice{query.value(0).toInt(), query.value(1).toString()};
    query.finish();
    return all;
}

Result<int> QueueStore::defaultPriority(int dlid)
{
    // The join returns a row only when defaultyxj names an existing priority, so a dangling
    // default gives -1 just like a queue without one.
    const Result<QVariant> v =
        m_db.scalar(QStringLiteral("SELECT y.yxid FROM queue_duilie d JOIN queue_youxianji y ON y.yxid = d.defaultyxj "
                                   "WHERE d.dlid = ?"),
                    {dlid});
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().isNull() || !v.value().isValid() ? -1 : v.value().toInt();
}

Result<QStringList> QueueStore::remarkPhrases()
{
    const Result<QStringList> all =
        m_db.column(QStringLiteral("SELECT speakstr FROM queue_worklister_beizhu ORDER BY orderid, id"));
    if (!all)
        return all;
    QStringList phrases;
    // Blankness is tested on the trimmed text but duplicates on the exact text, so "请憋尿" and "请憋尿
    // " both stay.
    for (const QString &p : all.value())
        if (!p.trimmed().isEmpty() && !phrases.contains(p))
            phrases << p;
    return phrases;
}

Status QueueStore::addRemarkPhrase(int orderId, const QString &text)
{
    // The affected-row count is only checked for an error, not for its value.
    const Result<int> n = m_db.execAffected(
        QStringLiteral("INSERT INTO queue_worklister_beizhu (orderid, speakstr) VALUES (?, ?)"), {orderId, text});
    if (!n)
        return Status::failure(n.error());
    return {};
}

Result<int> QueueStore::deleteRemarkPhrase(const QString &text)
{
    return m_db.execAffected(QStringLiteral("DELETE FROM queue_worklister_beizhu WHERE speakstr = ?"), {text});
}

// Builds the SQL and its value list side by side, so each appended clause must push its values in
// the same order as its '?' marks.
Result<QueueTable> QueueStore::list(QueueList which, const ListFilter &filter)
{
    const QDateTime now = filter.now.isValid() ? filter.now : QDateTime::currentDateTime();
    QString sql = QString::fromUtf8(kListColumns);
    QVariantList values;
    // The taken-in list skips every waiting-list clause: it needs the accepted state, this room as
    // lastroomid exactly and an edit time from midnight of `now`; for example, a now of 14:30
    // lists entries edited since 00:00 that day.
    if (which == QueueList::TakenIn) {
        // Today's only: the list would otherwise hold every entry the room
        // ever took in.
        sql += QStringLiteral(", lasteditdate AS \"LastEditDate\" FROM queue_duilieingview "
                              "WHERE pdstatite = ? AND lastroomid = ? AND lasteditdate >= ? "
                              "ORDER BY lasteditdate DESC, zdlid DESC");
        values << QueueState::accepted() << filter.roomId << QDateTime(now.date(), QTime(0, 0));
    } else {
        sql += QStringLiteral(" FROM queue_duilieingview WHERE pdstatite = ?");
        values << QueueState::waiting();
        switch (filter.queues) {
        case ListFilter::Queues::One:
            sql += QStringLiteral(" AND dlid = ?");
            values << filter.queueId;
            break;
        // An empty allowed list adds no clause, so it shows every queue, like Queues::All.
        case ListFilter::Queues::Allowed:
            if (!filter.allowedIds.isEmpty()) {
                sql += QStringLiteral(" AND dlid IN (%1)").arg(placeholders(filter.allowedIds.size()));
                for (int id : filter.allowedIds)
                    values << id;
            }
            break;
        case ListFilter::Queues::All:
            break;
        }
        if (filter.onlyThisRoom) {
            sql += QStringLiteral(" AND roomid = ?");
            values << filter.roomId;
        } else {
            // Without the room-only option the list also holds entries assigned to the public
            // room.
            sql += QStringLiteral(" AND (roomid = ? OR roomid = ?)");
            values << filter.publicRoomId << filter.roomId;
        }
        // Read for every waiting list, even though only Normal and Emergency bind it; a failure
        // here fails the whole list. When no emergency row exists the class is 0, so the Emergency
        // list then holds class-0 entries and the Normal list the rest.
        const Result<int> e = emergencyClass();
        if (!e)
            return Result<QueueTable>::failure(e.error());
        switch (which) {
        case QueueList::Normal:
            // A NULL youxianji satisfies neither "<> ?" nor "= ?" in SQL, so such an entry appears
            // in neither the Normal nor the Emergency list.
            sql += QStringLiteral(" AND youxianji <> ? AND ispred <> 1");
            values << e.value();
            break;
        case QueueList::Emergency:
            sql += QStringLiteral(" AND youxianji = ? AND ispred <> 1");
            values << e.value();
            break;
        case QueueList::Appointment:
            sql += QStringLiteral(" AND ispred = 1");
            // 1 keeps appointments registered at or after now, 2 those at or before now, and any
            // other value keeps all of them.
            if (filter.appointmentFilter == 1) {
                sql += QStringLiteral(" AND stattime >= ?");
                values << now;
            } else if (filter.appointmentFilter == 2) {
                sql += QStringLiteral(" AND stattime <= ?");
                values << now;
            }
            break;
        case QueueList::TakenIn:
            break;
        }
        // Entries another room holds are that room's; a binding to a room
        // that no longer exists binds nobody.
        sql +=
            QStringLiteral(" AND (lastroomid = ? OR lasthjroom IS NULL) ORDER BY COALESCE(yxid, 0), stattime, zdlid");
        values << filter.roomId;
    }
    Result<QSqlQuery> q = m_db.exec(sql, values);
    if (!q)
        return Result<QueueTable>::failure(q.error());
    QueueTable table;
    QSqlQuery &query = q.value();
    // Column names come from the result record, so the titles are the AS aliases of kListColumns
    // plus LastEditDate for the taken-in list.
    const QSqlRecord rec = query.record();
    QList<int> dateColumns;
    for (int i = 0; i < rec.count(); ++i) {
        table.columns << rec.fieldName(i);
        if (kDateColumns.contains(rec.fieldName(i)))
            dateColumns << i;
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << query.value(i);
        for (int i : dateColumns)
            row[i] = row.at(i).isNull() ? QVariant() : QVariant(Database::toDateTime(row.at(i)));
        table.rows << row;
    }
    query.finish();
    return table;
}

Result<CalledEntry> QueueStore::calledEntry(qint64 zdlid)
{
    Result<QSqlQuery> q = m_db.exec(
        QStringLiteral(
            "SELECT paiduihao, patientname, dlname, yxjname, ispred FROM queue_duilieingview WHERE zdlid = ?"),
        {zdlid});
    if (!q)
        return Result<CalledEntry>::failure(q.error());
    QSqlQuery &query = q.value();
    // A missing entry is a failure carrying the id, not an empty CalledEntry.
    if (!query.next())
        return Result<CalledEntry>::failure(QStringLiteral("queue entry %1 not found").arg(zdlid));
    CalledEntry e;
    e.zdlid = zdlid;
    e.queueNumber = query.value(0).toString().trimmed();
    e.patientName = query.value(1).toString().trimmed();
    e.queueName = query.value(2).toString().trimmed();
    e.priorityName = query.value(3).toString().trimmed();
    e.appointment = query.value(4).toInt() == 1 ? QStringLiteral("是") : QStringLiteral("否");
    query.finish();
    return e;
}

Claim QueueStore::explain(qint64 zdlid, int roomId)
{
    // The LEFT JOIN keeps the entry even when lastroomid names no room; the room name is then
    // NULL.
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT z.pdstatite, z.lastroomid, r.roomname FROM queue_ziduilie z "
                                                   "LEFT JOIN queue_room r ON r.roomid = z.lastroomid "
                                                   "WHERE z.zdlid = ?"),
                                    {zdlid});
    if (!q)
        return Claim::failed(q.error());
    QSqlQuery &query = q.value();
    Claim c;
    // NotWaiting is the default, so a missing entry, or one whose state the change did not accept
    // while it is neither taken nor held elsewhere, reports NotWaiting.
    c.status = Claim::Status::NotWaiting;
    if (query.next()) {
        const QString state = query.value(0).toString();
        // A NULL room name, as the join gives for -1 or a deleted room, counts as free, matching
        // kFreeOrOurs.
        const bool heldElsewhere = !query.value(2).isNull() && query.value(1).toInt() != roomId;
        if (heldElsewhere && state == QueueState::accepted()) {
            c.status = Claim::Status::AlreadyTaken;
        } else if (heldElsewhere) {
            c.status = Claim::Status::HeldByOtherRoom;
            c.otherRoom = query.value(2).toString().trimmed();
        } else if (state == QueueState::accepted()) {
            c.status = Claim::Status::AlreadyTaken;
        }
    }
    query.finish();
    return c;
}

Claim QueueStore::guardedUpdate(qint64 zdlid, int roomId, const QStringList &states, const QString &setClause,
                                const QVariantList &setValues, const QString &extraWhere,
                                const QVariantList &extraValues)
{
    // Refused first because a room id of -1 would match lastroomid -1 in the free test and so
    // claim free entries for no room.
    if (roomId == -1)
        return Claim{Claim::Status::NoRoom, {}, {}};
    if (m_nonAtomic)
        return nonAtomicUpdate(zdlid, roomId, setClause, setValues);
    // Values follow the order of the marks: SET values, zdlid, each state of the IN list, roomId
    // for kFreeOrOurs, then extraValues. For call this is [1, roomId, zdlid, "排队中", roomId].
    QVariantList values = setValues;
    values << zdlid;
    for (const QString &s : states)
        values << s;
    values << roomId;
    values.append(extraValues);
    const QString extra = extraWhere.isEmpty() ? QString() : QStringLiteral(" AND ") + extraWhere;
    Claim outcome;
    const Status s = m_db.transaction([&]() -> Status {
        const Result<int> n =
            m_db.execAffected(QStringLiteral("UPDATE queue_ziduilie SET %1 WHERE zdlid = ? AND "
                                             "pdstatite IN (%2) AND %3%4")
                                  .arg(setClause, placeholders(states.size()), QString::fromLatin1(kFreeOrOurs), extra),
                              values);
        if (!n)
            return Status::failure(n.error());
        // Zero rows means a guard failed; explain runs inside the same transaction, so its reason
        // is read before the transaction ends.
        if (n.value() == 0)
            outcome = explain(zdlid, roomId);
        return {};
    });
    if (!s) {
        // Database errors are logged with the entry id and returned as Failed; a guard miss is not
        // logged.
        appLog(QStringLiteral("工作列表"), QStringLiteral("entry %1: %2").arg(zdlid).arg(s.error()));
        return Claim::failed(s.error());
    }
    return outcome;
}

Claim QueueStore::nonAtomicUpdate(qint64 zdlid, int roomId, const QString &setClause, const QVariantList &setValues)
{
    // The old stations' way: look at the binding, then write unconditionally.
    const Claim seen = explain(zdlid, roomId);
    // Only these three outcomes stop the write; the state list of the guarded form is not checked
    // here, so a NotWaiting entry is still written.
    if (seen.status == Claim::Status::HeldByOtherRoom || seen.status == Claim::Status::AlreadyTaken ||
        seen.status == Claim::Status::Failed)
        return seen;
    // The optional sleep widens the window between read and write so that two stations can both
    // pass the check.
    if (m_nonAtomicGapMs > 0)
        QThread::msleep(m_nonAtomicGapMs);
    QVariantList values = setValues;
    values << zdlid;
    const Result<int> n =
        m_db.execAffected(QStringLiteral("UPDATE queue_ziduilie SET %1 WHERE zdlid = ?").arg(setClause), values);
    if (!n)
        return Claim::failed(n.error());
    // Zero rows here can only mean the entry id no longer exists.
    return n.value() > 0 ? Claim::done() : Claim{Claim::Status::NotWaiting, {}, {}};
}

Claim QueueStore::call(qint64 zdlid, int roomId)
{
    // Only a waiting entry can be called; the call binds it to this room but leaves its state text
    // unchanged.
    return guardedUpdate(zdlid, roomId, {QueueState::waiting()}, QStringLiteral("hjstate = ?, lastroomid = ?"),
                         {int(CallState::Calling), roomId});
}

Claim QueueStore::accept(qint64 zdlid, int roomId)
{
    // The same claim as a call arrival, stamped with the current time.
    return claimForArrival(zdlid, roomId, QDateTime::currentDateTime());
}

Claim QueueStore::claimForArrival(qint64 zdlid, int roomId, const QDateTime &now)
{
    return guardedUpdate(zdlid, roomId, {QueueState::waiting()},
                         QStringLiteral("pdstatite = ?, hjstate = ?, lastroomid = ?, lasteditdate = ?"),
                         {QueueState::accepted(), int(CallState::Done), roomId, now});
}

Claim QueueStore::pause(qint64 zdlid, int roomId)
{
    return guardedUpdate(zdlid, roomId, {QueueState::waiting()},
                         QStringLiteral("pdstatite = ?, hjstate = ?, lastroomid = ?, lasteditdate = ?"),
                         {QueueState::paused(), int(CallState::Waiting), roomId, QDateTime::currentDateTime()});
}

Claim QueueStore::backToQueue(qint64 zdlid, int roomId)
{
    // Accepts waiting or paused entries and frees them with lastroomid -1; the guard still
    // requires the entry to be free or bound to this room first.
    return guardedUpdate(zdlid, roomId, {QueueState::waiting(), QueueState::paused()},
                         QStringLiteral("pdstatite = ?, hjstate = ?, lastroomid = -1, lasteditdate = ?"),
                         {QueueState::waiting(), int(CallState::Waiting), QDateTime::currentDateTime()});
}

Claim QueueStore::remark(qint64 zdlid, int roomId, const QString &text)
{
    return guardedUpdate(zdlid, roomId, {QueueState::waiting(), QueueState::paused()},
                         QStringLiteral("beizhu = ?, pdstatite = ?, hjstate = ?, lastroomid = -1, lasteditdate = ?"),
                         {text, QueueState::waiting(), int(CallState::Waiting), QDateTime::currentDateTime()});
}

Claim QueueStore::requeue(qint64 zdlid, int roomId)
{
    // Not a guarded update: the entry must be accepted and bound to exactly this room, so a free
    // entry is not matched, and every miss reports NotWaiting without explain.
    if (roomId == -1)
        return Claim{Claim::Status::NoRoom, {}, {}};
    const Result<int> n = m_db.execAffected(
        QStringLiteral("UPDATE queue_ziduilie SET pdstatite = ?, hjstate = ?, lastroomid = -1, lasteditdate = ? "
                       "WHERE zdlid = ? AND pdstatite = ? AND lastroomid = ?"),
        {QueueState::waiting(), int(CallState::Waiting), QDateTime::currentDateTime(), zdlid, QueueState::accepted(),
         roomId});
    if (!n) {
        appLog(QStringLiteral("sp_RePaiDui"), n.error());
        return Claim::failed(n.error());
    }
    return n.value() > 0 ? Claim::done() : Claim{Claim::Status::NotWaiting, {}, {}};
}

Claim QueueStore::changePriority(qint64 zdlid, int roomId, const QString &priorityName)
{
    // Keeps the text after the first dash, so "急诊-憋尿" looks up "憋尿"; a name without a dash is
    // looked up whole and untrimmed.
    const qsizetype dash = priorityName.indexOf(QLatin1Char('-'));
    const QString name = dash >= 0 ? priorityName.mid(dash + 1) : priorityName;
    const Result<QVariant> yxid =
        m_db.scalar(QStringLiteral("SELECT MIN(yxid) FROM queue_youxianji WHERE yxjname = ?"), {name});
    if (!yxid)
        return Claim::failed(yxid.error());
    // MIN over no rows gives NULL, which means no priority has that name.
    if (!yxid.value().isValid() || yxid.value().isNull())
        return Claim{Claim::Status::NoSuchPriority, {}, {}};
    return guardedUpdate(zdlid, roomId, {QueueState::waiting(), QueueState::paused()}, QStringLiteral("yxid = ?"),
                         {yxid.value().toInt()});
}

Claim QueueStore::transfer(qint64 zdlid, int roomId, int dlid, int yxid)
{
    // The ids come from the dialog's lists, which may be older than a
    // rename or a deletion: a queue id that names no queue would take the
    // entry out of every list.
    const Result<QVariant> queue = m_db.scalar(QStringLiteral("SELECT dlid FROM queue_duilie WHERE dlid = ?"), {dlid});
    if (!queue)
        return Claim::failed(queue.error());
    if (!queue.value().isValid() || queue.value().isNull())
        return Claim{Claim::Status::NoSuchQueue, {}, {}};
    const Result<QVariant> priority =
        m_db.scalar(QStringLiteral("SELECT yxid FROM queue_youxianji WHERE yxid = ?"), {yxid});
    if (!priority)
        return Claim::failed(priority.error());
    if (!priority.value().isValid() || priority.value().isNull())
        return Claim{Claim::Status::NoSuchPriority, {}, {}};
    // Checked again in the statement itself, so that a deletion between the
    // two cannot slip through.
    return guardedUpdate(zdlid, roomId, {QueueState::waiting(), QueueState::paused()},
                         QStringLiteral("dlid = ?, yxid = ?, zhuanzhenstate = 1"), {dlid, yxid},
                         QStringLiteral("EXISTS (SELECT 1 FROM queue_duilie d WHERE d.dlid = ?) AND "
                                        "EXISTS (SELECT 1 FROM queue_youxianji y WHERE y.yxid = ?)"),
                         {dlid, yxid});
}

Status QueueStore::setRoomStatus(int roomId, const QString &status)
{
    const Result<int> n =
        m_db.execAffected(QStringLiteral("UPDATE queue_room SET status = ? WHERE roomid = ?"), {status, roomId});
    if (!n)
        return Status::failure(n.error());
    // An id that matches no room is reported as a failure, not as success with no change.
    if (n.value() == 0)
        return Status::failure(QStringLiteral("room %1 not found").arg(roomId));
    return {};
}

Result<QString> QueueStore::roomStatus(int roomId)
{
    // No row gives an empty string, the same as a room whose status is blank.
    const Result<QVariant> v = m_db.scalar(QStringLiteral("SELECT status FROM queue_room WHERE roomid = ?"), {roomId});
    if (!v)
        return Result<QString>::failure(v.error());
    return v.value().toString().trimmed();
}

} // namespace usws
