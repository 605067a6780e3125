/*
 * Saves and loads a CaseDraft as one JSON object holding the case id, csid, write time, form
 * fields and, only when present, the report texts. Writing goes through QSaveFile with owner-only
 * permissions, and reading tolerates missing keys by leaving the defaults.
 */
#include "CaseDraft.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace usws {

QString CaseDraft::pathIn(const QString &stationDir)
{
    return QDir(stationDir).filePath(QStringLiteral("caseform-draft.json"));
}

Status CaseDraft::write(const QString &path) const
{
    QJsonObject o;
    // The id is stored as a decimal string because JSON numbers are doubles and cannot hold every
    // qint64 exactly.
    o.insert(QStringLiteral("caseId"), QString::number(caseId));
    o.insert(QStringLiteral("csid"), csid);
    o.insert(QStringLiteral("written"), written.toString(Qt::ISODate));
    o.insert(QStringLiteral("fields"), QJsonObject::fromVariantMap(fields));
    if (texts) {
        QJsonObject t;
        t.insert(QStringLiteral("findingsRtf"), texts->findingsRtf);
        t.insert(QStringLiteral("findingsPlain"), texts->findingsPlain);
        t.insert(QStringLiteral("conclusionRtf"), texts->conclusionRtf);
        t.insert(QStringLiteral("conclusionPlain"), texts->conclusionPlain);
        t.insert(QStringLiteral("suggestion"), texts->suggestion);
        o.insert(QStringLiteral("texts"), t);
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return Status::failure(f.errorString());
    // Owner read and write only, so other users of the machine cannot read the draft.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(o).toJson());
    // Commit renames the finished file into place; if writing or commit fails, the earlier draft
    // is left as it was.
    if (!f.commit())
        return Status::failure(f.errorString());
    return {};
}

Result<CaseDraft> CaseDraft::read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Result<CaseDraft>::failure(f.errorString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // A file that does not parse to a JSON object is refused.
    if (!doc.isObject())
        return Result<CaseDraft>::failure(error.errorString());
    const QJsonObject o = doc.object();
    CaseDraft d;
    // A missing or non-numeric id reads as 0.
    d.caseId = o.value(QStringLiteral("caseId")).toString().toLongLong();
    d.csid = o.value(QStringLiteral("csid")).toString();
    // A missing or malformed time gives an invalid QDateTime rather than a failure.
    d.written = QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODate);
    d.fields = o.value(QStringLiteral("fields")).toObject().toVariantMap();
    // Without a "texts" key, texts stays empty, which differs from texts present with empty
    // strings.
    if (o.contains(QStringLiteral("texts"))) {
        const QJsonObject t = o.value(QStringLiteral("texts")).toObject();
        ReportTexts texts;
        texts.findingsRtf = t.value(QStringLiteral("findingsRtf")).toString();
        texts.findingsPlain = t.value(QStringLiteral("findingsPlain")).toString();
        texts.conclusionRtf = t.value(QStringLiteral("conclusionRtf")).toString();
        texts.conclusionPlain = t.value(QStringLiteral("conclusionPlain")).toString();
        texts.suggestion = t.value(QStringLiteral("suggestion")).toString();
        d.texts = texts;
    }
    return d;
}

bool CaseDraft::exists(const QString &path)
{
    return QFile::exists(path);
}

Status CaseDraft::remove(const QString &path)
{
    // A file that is already absent counts as removed.
    if (!QFile::exists(path) || QFile::remove(path))
        return {};
    return Status::failure(QStringLiteral("cannot remove %1").arg(path));
}

} // namespace usws
