/*
 * Reads a seed from a JSON file or byte array and inserts its roles, doctors, pick-list entries,
 * requesting doctors, storage roots and settings into the database, all inside one transaction.
 * apply parses the document and calls the five seed functions in a fixed order, stopping at the
 * first failure. Each function walks its JSON array and inserts a row only when no matching row
 * exists yet, either by looking it up first or by letting ON CONFLICT skip it. A missing JSON key
 * becomes an empty array or object, so a seed may leave out any section.
 */
#include "DemoSeed.h"

#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace usws {

namespace {

// The tables a seed may fill, with their one text column.
const QStringList kPickLists = {QStringLiteral("临床诊断"), QStringLiteral("辅助诊断"), QStringLiteral("设备型号")};

// Looks for an equal value first and returns success without inserting when one is found; a valid
// scalar value is taken to mean a row matched. The table name fills both %1 places because each
// pick-list table and its one column share a name: table T gives SELECT 1 FROM T WHERE T = ?.
Status insertPickItem(Database &db, const QString &table, const QString &value)
{
    // `table` is one of kPickLists.
    const Result<QVariant> present = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %1 = ?").arg(table), {value});
    if (!present)
        return Status::failure(present.error());
    if (present.value().isValid())
        return {};
    const Result<int> r = db.execAffected(QStringLiteral("INSERT INTO %1 (%1) VALUES (?)").arg(table), {value});
    return r ? Status() : Status::failure(r.error());
}

Status seedRoles(Database &db, const QJsonArray &roles)
{
    for (const QJsonValue &v : roles) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QStringLiteral("rolename")).toString();
        const Result<QVariant> present =
            db.scalar(QStringLiteral("SELECT roleId FROM usis_role WHERE rolename = ?"), {name});
        if (!present)
            return Status::failure(present.error());
        // An existing role is kept as it is; its rights are not brought in line with the seed.
        if (present.value().isValid())
            continue;
        QStringList granted;
        for (const QJsonValue &r : o.value(QStringLiteral("rights")).toArray())
            granted << r.toString();
        QStringList cols = {QStringLiteral("rolename")};
        QStringList marks = {QStringLiteral("?")};
        QVariantList values = {name};
        // Adds one 0/1 value per right column, in Schema::rightColumns() order, and a "*" entry
        // grants every right. With columns a and b and rights ["a"], the row gets (name, 1, 0).
        for (const QString &right : Schema::rightColumns()) {
            cols << right;
            marks << QStringLiteral("?");
            values << (granted.contains(right) || granted.contains(QStringLiteral("*")) ? 1 : 0);
        }
        const Result<int> r = db.execAffected(
            QStringLiteral("INSERT INTO usis_role (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), values);
        if (!r)
            return Status::failure(r.error());
    }
    return {};
}

Status seedDoctors(Database &db, const QJsonArray &doctors)
{
    for (const QJsonValue &v : doctors) {
        const QJsonObject o = v.toObject();
        // A missing 工号 reads as 0, and this number alone decides whether the doctor already
        // exists.
        const int staff = o.value(QStringLiteral("工号")).toInt();
        const Result<QVariant> present = db.scalar(QStringLiteral("SELECT 1 FROM csdoctor WHERE 工号 = ?"), {staff});
        if (!present)
            return Status::failure(present.error());
        if (present.value().isValid())
            continue;
        // Stays invalid when no role is named or when no role of that name is found, and the
        // insert then writes a NULL int into roleid. Roles are seeded before doctors so that this
        // lookup can find them.
        QVariant roleId;
        const QString role = o.value(QStringLiteral("role")).toString();
        if (!role.isEmpty()) {
            const Result<QVariant> id =
                db.scalar(QStringLiteral("SELECT roleId FROM usis_role WHERE rolename = ?"), {role});
            if (!id)
                return Status::failure(id.error());
            roleId = id.value();
        }
        // Bdisplay defaults to 1 when its key is missing and displayIndex to 0, and each seeded
        // doctor starts with Logined 0.
        const Result<int> r = db.execAffected(
            QStringLiteral("INSERT INTO csdoctor (姓名, 工号, 类别, Bdisplay, displayIndex, roleid, Logined) "
                           "VALUES (?, ?, ?, ?, ?, ?, 0)"),
            {o.value(QStringLiteral("姓名")).toString(), staff, o.value(QStringLiteral("类别")).toString(),
             o.value(QStringLiteral("Bdisplay")).toBool(true) ? 1 : 0, o.value(QStringLiteral("displayIndex")).toInt(),
             roleId.isValid() ? roleId : QVariant(QMetaType(QMetaType::Int))});
        if (!r)
            return Status::failure(r.error());
    }
    return {};
}

Status seedLists(Database &db, const QJsonObject &lists)
{
    // Only the three kPickLists keys are read from the lists object; apart from shenqingdoc, any
    // other key there is ignored.
    for (const QString &table : kPickLists) {
        for (const QJsonValue &v : lists.value(table).toArray()) {
            const Status s = insertPickItem(db, table, v.toString());
            if (!s)
                return s;
        }
    }
    // A requesting doctor counts as present only when both department and name match, so one name
    // may appear under several departments.
    for (const QJsonValue &v : lists.value(QStringLiteral("shenqingdoc")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString dept = o.value(QStringLiteral("科室名称")).toString();
        const QString name = o.value(QStringLiteral("姓名")).toString();
        const Result<QVariant> present =
            db.scalar(QStringLiteral("SELECT 1 FROM shenqingdoc WHERE 科室名称 = ? AND 姓名 = ?"), {dept, name});
        if (!present)
            return Status::failure(present.error());
        if (present.value().isValid())
            continue;
        const Result<int> r =
            db.execAffected(QStringLiteral("INSERT INTO shenqingdoc (科室名称, 姓名) VALUES (?, ?)"), {dept, name});
        if (!r)
            return Status::failure(r.error());
    }
    return {};
}

Status seedRoots(Database &db, const QJsonArray &roots, const QString &stationDir)
{
    for (const QJsonValue &v : roots) {
        const QJsonObject o = v.toObject();
        // Replaces each "{station}" with the cleaned station path; stationDir "/st/" turns
        // "{station}/images" into "/st/images".
        auto expand = [&](const QString &key) {
            QString s = o.value(key).toString();
            s.replace(QStringLiteral("{station}"), QDir::cleanPath(stationDir));
            return s;
        };
        // Duplicates are left to ON CONFLICT on ServerName rather than to a prior lookup, so an
        // existing root keeps its old paths.
        const Result<int> r = db.execAffected(
            QStringLiteral("INSERT INTO ServerImagePath (ServerName, ImagePath, LocalImagePath) VALUES (?, ?, ?) "
                           "ON CONFLICT (ServerName) DO NOTHING"),
            {o.value(QStringLiteral("ServerName")).toString(), expand(QStringLiteral("ImagePath")),
             expand(QStringLiteral("LocalImagePath"))});
        if (!r)
            return Status::failure(r.error());
    }
    return {};
}

Status seedSettings(Database &db, const QJsonArray &settings)
{
    for (const QJsonValue &v : settings) {
        const QJsonObject o = v.toObject();
        const QJsonValue item = o.value(QStringLiteral("item"));
        // A non-string item, a missing one included, is written as a NULL text value, while a
        // missing name or value becomes an empty string.
        const Result<int> r = db.execAffected(
            QStringLiteral("INSERT INTO ExFieldItemLst (ExFieldName, ExFieldItemValues, ExFieldItemName) "
                           "VALUES (?, ?, ?) ON CONFLICT (ExFieldName) DO NOTHING"),
            {o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("value")).toString(),
             item.isString() ? QVariant(item.toString()) : QVariant(QMetaType(QMetaType::QString))});
        if (!r)
            return Status::failure(r.error());
    }
    return {};
}

} // namespace

Status DemoSeed::applyFile(Database &db, const QString &jsonPath, const QString &stationDir)
{
    QFile f(jsonPath);
    if (!f.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(jsonPath, f.errorString()));
    // The whole file is read into memory and handed to apply unchanged.
    return apply(db, f.readAll(), stationDir);
}

Status DemoSeed::apply(Database &db, const QByteArray &json, const QString &stationDir)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Anything other than a JSON object is refused before the transaction starts, a well-formed
    // array included.
    if (!doc.isObject())
        return Status::failure(QStringLiteral("seed is not a JSON object: %1").arg(error.errorString()));
    const QJsonObject root = doc.object();
    // Order matters: roles come first because seedDoctors resolves each doctor's role by name.
    // Each step runs only if every earlier one succeeded, and the first failing status is what the
    // transaction lambda returns.
    return db.transaction([&]() -> Status {
        Status s = seedRoles(db, root.value(QStringLiteral("roles")).toArray());
        if (s)
            s = seedDoctors(db, root.value(QStringLiteral("doctors")).toArray());
        if (s)
            s = seedLists(db, root.value(QStringLiteral("lists")).toObject());
        if (s)
            s = seedRoots(db, root.value(QStringLiteral("storageRoots")).toArray(), stationDir);
        if (s)
            s = seedSettings(db, root.value(QStringLiteral("settings")).toArray());
        return s;
    });
}

} // namespace usws
