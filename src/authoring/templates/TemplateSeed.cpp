/*
 * Loads seed data from a JSON object into three tables inside one m_db transaction. The template
 * tree goes in depth first, then exam parts that link to templates by caption, then clinical
 * diagnoses. Each insert is preceded by a lookup, so existing rows are reused or skipped and a
 * second run adds nothing. The first failing query stops the walk, and its error becomes the
 * transaction body's result. seedNodes fills a caption-to-zid map that seedParts reads, so parts
 * must follow nodes.
 */
#include "TemplateSeed.h"

#include "authoring/RtfCodec.h"

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>

namespace usws {

namespace {

QString storedText(const QString &text, bool plain)
{
    // Empty text stays empty instead of being turned into an RTF document with no text.
    if (plain || text.isEmpty())
        return text;
    QTextDocument document;
    // The default font is set before the text, so the written RTF carries 12-point 宋体.
    document.setDefaultFont(QFont(QStringLiteral("宋体"), 12));
    document.setPlainText(text);
    return RtfCodec::writeText(document);
}

Result<int> findNode(Database &db, int parent, const QString &name)
{
    const Result<QVariant> v =
        db.scalar(QStringLiteral("SELECT zid FROM 常见病变 WHERE fid = ? AND 疾病名称 = ?"), {parent, name});
    if (!v)
        return Result<int>::failure(v.error());
    // No matching row gives an invalid QVariant, reported as 0; seedNodes reads 0 as "absent".
    // Top-level nodes use 0 as their parent id.
    return v.value().isValid() ? v.value().toInt() : 0;
}

Status seedNodes(Database &db, int parent, const QJsonArray &nodes, QHash<QString, int> &byName)
{
    for (const QJsonValue &value : nodes) {
        const QJsonObject o = value.toObject();
        const QString name = o.value(QStringLiteral("疾病名称")).toString();
        const bool plain = o.value(QStringLiteral("plain")).toBool(false);
        Result<int> zid = findNode(db, parent, name);
        if (!zid)
            return Status::failure(zid.error());
        // An existing node is neither inserted nor updated, but its children are still visited, so
        // new children from the JSON can be added below it.
        if (zid.value() == 0) {
            const Result<qint64> id = db.insertReturningId(
                QStringLiteral("INSERT INTO 常见病变 (fid, 疾病名称, 超声表现, 超声诊断, 脏器) VALUES (?, ?, ?, ?, ?) "
                               "RETURNING zid"),
                {parent, name, storedText(o.value(QStringLiteral("超声表现")).toString(), plain),
                 storedText(o.value(QStringLiteral("超声诊断")).toString(), plain),
                 o.value(QStringLiteral("脏器")).toString()});
            if (!id)
                return Status::failure(id.error());
            zid = int(id.value());
        }
        // Captions are keys across the whole tree, so when two nodes share a caption, the later
        // one visited wins.
        byName.insert(name, zid.value());
        // A node without "children" yields an empty array, which ends the recursion.
        const Status s = seedNodes(db, zid.value(), o.value(QStringLiteral("children")).toArray(), byName);
        if (!s)
            return s;
    }
    return {};
}

Status seedParts(Database &db, const QJsonArray &parts, const QHash<QString, int> &byName)
{
    for (const QJsonValue &value : parts) {
        const QJsonObject o = value.toObject();
        const QString part = o.value(QStringLiteral("脏器")).toString();
        const Result<QVariant> present = db.scalar(QStringLiteral("SELECT 1 FROM 脏器列表1 WHERE 脏器 = ?"), {part});
        if (!present)
            return Status::failure(present.error());
        // A part that already exists keeps its row, including its DefaultMod.
        if (present.value().isValid())
            continue;
        const QString normal = o.value(QStringLiteral("default")).toString();
        // A caption that names no seeded node gives -1, stored as the text "-1" in DefaultMod,
        // which TemplateStore reads as no default.
        const int zid = byName.value(normal, -1);
        const Result<int> r = db.execAffected(
            QStringLiteral("INSERT INTO 脏器列表1 (脏器, 费用, icode, DisPlayIndex, className, DefaultMod) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {part, o.value(QStringLiteral("费用")).toDouble(), o.value(QStringLiteral("icode")).toString(),
             o.value(QStringLiteral("DisPlayIndex")).toInt(), o.value(QStringLiteral("className")).toString(),
             QString::number(zid)});
        if (!r)
            return Status::failure(r.error());
    }
    return {};
}

Status seedDiagnoses(Database &db, const QJsonArray &items)
{
    for (const QJsonValue &value : items) {
        const QString text = value.toString();
        const Result<QVariant> present = db.scalar(QStringLiteral("SELECT 1 FROM 临床诊断 WHERE 临床诊断 = ?"), {text});
        if (!present)
            return Status::failure(present.error());
        if (present.value().isValid())
            continue;
        const Result<int> r = db.execAffected(QStringLiteral("INSERT INTO 临床诊断 (临床诊断) VALUES (?)"), {text});
        if (!r)
            return Status::failure(r.error());
    }
    return {};
}

} // namespace

Status TemplateSeed::applyFile(Database &db, const QString &jsonPath)
{
    QFile f(jsonPath);
    if (!f.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(jsonPath, f.errorString()));
    // The bytes go to apply unchanged; a file that opens but is empty fails the JSON check there.
    return apply(db, f.readAll());
}

Status TemplateSeed::apply(Database &db, const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Broken JSON and valid JSON that is not an object, such as an array, are both rejected here.
    if (!doc.isObject())
        return Status::failure(QStringLiteral("seed is not a JSON object: %1").arg(error.errorString()));
    const QJsonObject root = doc.object();
    return db.transaction([&]() -> Status {
        QHash<QString, int> byName;
        Status s = seedNodes(db, 0, root.value(QStringLiteral("templates")).toArray(), byName);
        // Each stage runs only if the one before it succeeded, and the first failure is what the
        // transaction body returns.
        if (s)
            s = seedParts(db, root.value(QStringLiteral("parts")).toArray(), byName);
        if (s)
            s = seedDiagnoses(db, root.value(QStringLiteral("临床诊断")).toArray());
        return s;
    });
}

} // namespace usws
