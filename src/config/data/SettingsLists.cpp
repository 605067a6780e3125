/*
 * Wraps the database lists of the settings window: requesting doctors, the three pick-list tables,
 * and the station's room and image-server names. It also holds pure helpers for the patient-source
 * and room-filter strings. Each database method first returns the connect-failed error when its
 * Database pointer is null. Otherwise it runs one bound statement and passes any failure through
 * logged, which writes the error to the 系统设置 log before returning it.
 */
#include "SettingsLists.h"

#include "cases/Database.h"
#include "cases/Schema.h"
#include "cases/StationDatabase.h"
#include "core/AppLog.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace usws {

namespace {

Status noDatabase()
{
    return Status::failure(StationDatabase::connectFailedText());
}

template <typename T> Result<T> logged(Result<T> r)
{
    if (!r)
        appLog(u"系统设置"_s, r.error());
    return r;
}

// Turns a row count into a plain Status. The count itself is dropped, so a statement that touches
// no row still succeeds.
Status logged(const Result<int> &r)
{
    if (!r) {
        appLog(u"系统设置"_s, r.error());
        return Status::failure(r.error());
    }
    return {};
}

// Keeps the first occurrence of each value in its original order and drops empty strings. For
// example, ["内科","","外科","内科"] gives ["内科","外科"].
QStringList distinctNonEmpty(const QStringList &values)
{
    QStringList out;
    for (const QString &v : values)
        if (!v.isEmpty() && !out.contains(v))
            out << v;
    return out;
}

} // namespace

Result<QStringList> RequestingDoctors::departments()
{
    if (!m_db)
        return Result<QStringList>::failure(noDatabase().error());
    const Result<QStringList> all = logged(m_db->column(u"SELECT 科室名称 FROM shenqingdoc ORDER BY id"_s));
    if (!all)
        return all;
    // There is one row per department and doctor pair, so a department repeats once per doctor
    // until it is deduplicated here.
    return distinctNonEmpty(all.value());
}

Result<QStringList> RequestingDoctors::doctorsOf(const QString &department)
{
    if (!m_db)
        return Result<QStringList>::failure(noDatabase().error());
    return logged(m_db->column(u"SELECT 姓名 FROM shenqingdoc WHERE 科室名称 = ? AND 姓名 IS NOT NULL ORDER BY id"_s,
                               {department}));
}

Status RequestingDoctors::add(const QString &department, const QString &doctor)
{
    if (!m_db)
        return noDatabase();
    return logged(
        m_db->execAffected(u"INSERT INTO shenqingdoc (科室名称, 姓名) VALUES (?, ?)"_s, {department, doctor}));
}

Status RequestingDoctors::removeDepartment(const QString &department)
{
    if (!m_db)
        return noDatabase();
    return logged(m_db->execAffected(u"DELETE FROM shenqingdoc WHERE 科室名称 = ?"_s, {department}));
}

Status RequestingDoctors::removeDoctor(const QString &department, const QString &doctor)
{
    if (!m_db)
        return noDatabase();
    return logged(
        m_db->execAffected(u"DELETE FROM shenqingdoc WHERE 科室名称 = ? AND 姓名 = ?"_s, {department, doctor}));
}

QString PickListTable::tableName(Kind kind)
{
    switch (kind) {
    case Kind::ClinicalDiagnosis:
        return u"临床诊断"_s;
    case Kind::AuxiliaryDiagnosis:
        return u"辅助诊断"_s;
    case Kind::DeviceModel:
        return u"设备型号"_s;
    }
    // Only a Kind value outside the three enumerators gets here.
    return {};
}

Result<QList<PickListRow>> PickListTable::rows()
{
    if (!m_db)
        return Result<QList<PickListRow>>::failure(noDatabase().error());
    // The table name is one of the three fixed names above.
    Result<QSqlQuery> q = logged(m_db->exec(u"SELECT id, %1 FROM %1 ORDER BY id"_s.arg(tableName())));
    if (!q)
        return Result<QList<PickListRow>>::failure(q.error());
    // Column 0 is the id and column 1 is the text column that shares the table's name. For
    // example, DeviceModel reads SELECT id, 设备型号 FROM 设备型号.
    QList<PickListRow> out;
    while (q.value().next())
        out.append({q.value().value(0).toLongLong(), q.value().value(1).toString()});
    return out;
}

Result<qint64> PickListTable::add(const QString &text)
{
    if (!m_db)
        return Result<qint64>::failure(noDatabase().error());
    // RETURNING id hands back the new row's key, so the caller can keep editing that row by id.
    return logged(m_db->insertReturningId(u"INSERT INTO %1 (%1) VALUES (?) RETURNING id"_s.arg(tableName()), {text}));
}

Status PickListTable::update(qint64 id, const QString &text)
{
    if (!m_db)
        return noDatabase();
    // Updating or removing an id that matches no row still returns success, because logged drops
    // the affected count.
    return logged(m_db->execAffected(u"UPDATE %1 SET %1 = ? WHERE id = ?"_s.arg(tableName()), {text, id}));
}

Status PickListTable::remove(qint64 id)
{
    if (!m_db)
        return noDatabase();
    return logged(m_db->execAffected(u"DELETE FROM %1 WHERE id = ?"_s.arg(tableName()), {id}));
}

Result<QStringList> StationLists::roomNames(Database *db)
{
    if (!db)
        return Result<QStringList>::failure(noDatabase().error());
    // The stations table belongs to the queue; a database without it has no rooms yet.
    if (!Schema::hasTable(*db, u"WorkRoom"_s))
        return QStringList();
    const Result<QStringList> all = logged(db->column(u"SELECT WorkRoomName FROM WorkRoom"_s));
    if (!all)
        return all;
    return distinctNonEmpty(all.value());
}

Result<QStringList> StationLists::imageServerNames(Database *db)
{
    if (!db)
        return Result<QStringList>::failure(noDatabase().error());
    const Result<QStringList> all = logged(db->column(u"SELECT ServerName FROM ServerImagePath ORDER BY id"_s));
    if (!all)
        return all;
    return distinctNonEmpty(all.value());
}

QStringList PatientSources::split(const QString &stored)
{
    // The empty case is checked first because splitting an empty string yields one empty entry. So
    // "" gives [], while "门诊|住院" gives two entries.
    if (stored.isEmpty())
        return {};
    return stored.split(u'|');
}

QString PatientSources::join(const QStringList &entries)
{
    return entries.join(u'|');
}

Result<QString> RoomFilter::checked(const QString &typed)
{
    if (typed.isEmpty())
        return typed;
    // Example: "A1,A2" passes unchanged. "A1,,A2" fails on the empty middle name. "A1;x" fails and
    // names A1;x and the ; character. A name of spaces only also fails.
    for (const QString &name : typed.split(u',')) {
        // The refused characters are the single quote, the double quote, the full-width comma and
        // the semicolon. The ASCII comma is the separator, so it never reaches a name.
        const QString bad = u"'\"，;"_s;
        for (QChar c : name)
            if (bad.contains(c))
                return Result<QString>::failure(u"诊室名称〖%1〗含有不允许的字符〖%2〗"_s.arg(name, c));
        if (name.trimmed().isEmpty())
            return Result<QString>::failure(u"诊室名称不能为空"_s);
    }
    return typed;
}

QString RoomFilter::append(const QString &typed, const QString &room)
{
    // No check is made here. For example, "" with "A1" gives "A1", and "A1" with "A2" gives
    // "A1,A2".
    return typed.isEmpty() ? room : typed + u',' + room;
}

} // namespace usws
