#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace usws {

class Database;

// The lists of the settings window that live in the case database (and the
// template database for clinical diagnoses). Every statement binds its values.

// Requesting departments and their doctors: table shenqingdoc, one row per
// (科室名称, 姓名) pair.
class RequestingDoctors
{
public:
    explicit RequestingDoctors(Database *db)
        : m_db(db)
    {}

    // Each department once, in row order.
    Result<QStringList> departments();
    // The doctors of one department, in row order; rows without a name are left out.
    Result<QStringList> doctorsOf(const QString &department);
    Status add(const QString &department, const QString &doctor);
    // Every doctor row of the department goes.
    Status removeDepartment(const QString &department);
    // The doctor goes from this department only; the same name under another
    // department stays.
    Status removeDoctor(const QString &department, const QString &doctor);

private:
    Database *m_db;
};

struct PickListRow
{
    qint64 id = 0;
    QString text;
};

// One pick list of the case form: 临床诊断 (template database), 辅助诊断 and
// 设备型号 (case database); each table has an id and one text column of its name.
class PickListTable
{
public:
    enum class Kind { ClinicalDiagnosis, AuxiliaryDiagnosis, DeviceModel };

    PickListTable(Database *db, Kind kind)
        : m_db(db)
        , m_kind(kind)
    {}

    static QString tableName(Kind kind);
    QString tableName() const { return tableName(m_kind); }

    Result<QList<PickListRow>> rows();
    Result<qint64> add(const QString &text);
    Status update(qint64 id, const QString &text);
    Status remove(qint64 id);

private:
    Database *m_db;
    Kind m_kind;
};

// Lists offered by the station pages.
struct StationLists
{
    // Each distinct non-empty WorkRoomName of WorkRoom (empty while the
    // database has no such table).
    static Result<QStringList> roomNames(Database *db);
    // Each distinct non-empty ServerName of ServerImagePath.
    static Result<QStringList> imageServerNames(Database *db);
};

// The patient-source list, stored as one database setting joined by "|".
struct PatientSources
{
    static QString settingName() { return QStringLiteral("病人来源"); }
    static QStringList split(const QString &stored);
    static QString join(const QStringList &entries);
};

// "允许查看的诊室": room names joined by ",". A name may not hold a quote or
// the separator, so that the case search can bind each one; the error text
// says which name is refused.
struct RoomFilter
{
    static Result<QString> checked(const QString &typed);
    // Appends a room to the typed text: alone when empty, else after ",".
    static QString append(const QString &typed, const QString &room);
};

} // namespace usws
