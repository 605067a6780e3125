/*
 * Works out where a case's image and recording folders live and creates them. StorageRoots reads
 * the server and local roots from the ServerImagePath table, and configured mount points override
 * the stored local paths. fill copies those roots into a CaseFolderPaths. createNewCaseFolders
 * draws a dated random sub-path and claims a folder that no other case uses. CheckCaseFolders
 * gives a case without a sub-path a new one, stores it on the patient row and then makes sure the
 * folders exist. Sub-paths are kept in backslash form and turned into local paths by
 * resolveStoredPath. Folders made here get group read, write and execute bits.
 */
#include "CaseFolderPaths.h"

#include "Database.h"
#include "StationDatabase.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "core/LegacyDateFormat.h"
#include "core/PathMapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace usws {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A path of another system: "D:\\images", "D:/images", "\\\\server\\share".
bool isWindowsPath(const QString &text)
{
    // A drive letter followed by a colon counts, and so does any backslash, so even "/data\\x" is
    // treated as foreign.
    if (text.size() >= 2 && text.at(1) == QLatin1Char(':') && text.at(0).isLetter())
        return true;
    return text.startsWith(QLatin1String("\\\\")) || text.contains(QLatin1Char('\\'));
}

// Case folders live on shared roots: let the department's group write into them.
void allowGroupWrite(const QString &dir)
{
    // The group bits are added to the existing ones; the result of the call is not checked.
    QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                   QFileDevice::ExeGroup);
}

Status makeDirectory(const QString &dir)
{
    // An existing directory is accepted as it is; its permissions are not touched.
    if (QFileInfo(dir).isDir())
        return {};
    if (!QDir().mkpath(dir))
        return Status::failure(QStringLiteral("cannot create %1").arg(dir));
    allowGroupWrite(dir);
    return {};
}

void logNewPaths(const CaseFolderPaths &p)
{
    appLog(QStringLiteral("mainform"), QStringLiteral("subPath:") + p.ImageSubPath + kCrLf +
                                           QStringLiteral("tmpAllImgPath:") + p.ImageFolder + kCrLf +
                                           QStringLiteral("tmpAllRecPath:") + p.RecordFolder);
}

} // namespace

QString CaseFolderPaths::describe() const
{
    QStringList lines;
    for (const QString &v : {LocalImageRoot, ServerImageRoot, LocalRecordRoot, RecordSubPath, ImageSubPath, ImageFolder,
                             ImageSubPath, RecordFolder})
        lines << QStringLiteral("LocalPath:") + v;
    return lines.join(kCrLf);
}

QString StorageRoots::localDirectory(const QString &storedLocalPath, const QString &mountOverride)
{
    // A configured mount always wins. Otherwise only an absolute local path is used:
    // "/srv/images/" gives "/srv/images", while "D:\\images" or "images" give an empty root.
    const QString mount = mountOverride.trimmed();
    if (!mount.isEmpty())
        return QDir::cleanPath(mount);
    const QString local = storedLocalPath.trimmed();
    if (local.isEmpty() || isWindowsPath(local) || QDir::isRelativePath(local))
        return {};
    return QDir::cleanPath(local);
}

StorageRoots StorageRoots::from(const ServerImageRoot &image, const ServerImageRoot &record, ConfigStore &params)
{
    StorageRoots r;
    r.serverImageRoot = image.imagePath;
    r.serverRecordRoot = record.imagePath;
    const QString imageMount = storedString(params, ImageMount);
    const QString recordMount = storedString(params, RecordMount);
    r.localImageRoot = localDirectory(image.localImagePath, imageMount);
    r.localRecordRoot = localDirectory(record.localImagePath, recordMount);
    // Logged only when a stored local path was given but rejected, naming the key to set instead.
    if (r.localImageRoot.isEmpty() && !image.localImagePath.trimmed().isEmpty())
        appLog(QStringLiteral("获取图像路径"),
               QStringLiteral("%1 \"%2\" is not a directory of this station; set %3 %1")
                   .arg(ImageMount.keyName(), image.localImagePath, ImageMount.sectionName()));
    if (r.localRecordRoot.isEmpty() && !record.localImagePath.trimmed().isEmpty())
        appLog(QStringLiteral("获取图像路径"),
               QStringLiteral("%1 \"%2\" is not a directory of this station; set %3 %1")
                   .arg(RecordMount.keyName(), record.localImagePath, RecordMount.sectionName()));
    appLog(QStringLiteral("获取图像路径"), QStringLiteral("本地路径:") + r.localImageRoot + kCrLf +
                                               QStringLiteral("服务器路径:") + r.serverImageRoot + kCrLf +
                                               QStringLiteral("录像服务器路径:") + r.serverRecordRoot + kCrLf +
                                               QStringLiteral("录像本地路径:") + r.localRecordRoot);
    return r;
}

StorageRoots StorageRoots::read(Database &db, ConfigStore &params)
{
    auto row = [&db](const QString &name) {
        ServerImageRoot root;
        Result<QSqlQuery> q = db.exec(
            QStringLiteral("SELECT ImagePath, LocalImagePath FROM ServerImagePath WHERE ServerName = ?"), {name});
        // A failed query or a missing row leaves found false and both paths empty, and the roots
        // built from them end up empty.
        if (!q) {
            appLog(QStringLiteral("获取图像路径"), q.error());
            return root;
        }
        if (q.value().next()) {
            root.found = true;
            root.imagePath = q.value().value(0).toString();
            root.localImagePath = q.value().value(1).toString();
        }
        q.value().finish();
        return root;
    };
    return from(row(imageEntry()), row(recordEntry()), params);
}

void StorageRoots::fill(CaseFolderPaths &path) const
{
    path.LocalImageRoot = localImageRoot;
    path.ServerImageRoot = serverImageRoot;
    path.LocalRecordRoot = localRecordRoot;
    path.ServerRecordRoot = serverRecordRoot;
}

QString MakeCaseSubPath(const QString &prefix, const QDateTime &when, int random)
{
    // The result is a backslash, the prefix, a backslash, the date levels joined by backslashes,
    // then the time digits and the random number run together with no separator.
    return QLatin1Char('\\') + prefix + QLatin1Char('\\') +
           formatLegacyDateTime(when, QStringLiteral("yyyy\\mm\\dd\\hhnnss")) + QString::number(random);
}

Result<QString> resolveStoredPath(const QString &localRoot, const QString &serverRoot, const QString &stored)
{
    // An empty local root cannot be resolved.
    if (localRoot.isEmpty())
        return Result<QString>::failure(QStringLiteral("存储路径设置为空"));
    QString rel = stored.trimmed();
    // Only a leading server root is cut: the same text elsewhere belongs to the path.
    const QString server = serverRoot.trimmed();
    // The cut ignores case: with server root "\\\\srv\\img", the stored "\\\\SRV\\img\\US\\a"
    // becomes "\\US\\a" and then "US\\a" once the leading backslash goes.
    if (!server.isEmpty() && rel.startsWith(server, Qt::CaseInsensitive))
        rel = rel.mid(server.size());
    if (rel.startsWith(QLatin1Char('\\')))
        rel = rel.mid(1);
    if (rel.isEmpty())
        return Result<QString>::failure(QStringLiteral("病例路径为空"));
    // The remaining relative sub-path is mapped below the local root by PathMapper.
    return PathMapper(localRoot).toLocal(rel);
}

int caseFolderRandom()
{
    // The bound is exclusive, so values run from 0 to 9998.
    return int(QRandomGenerator::global()->bounded(9999));
}

NewCaseFolders createNewCaseFolders(const StorageRoots &roots, const QString &prefix, const QDateTime &when,
                                    bool useOutDir, const std::function<int()> &random)
{
    NewCaseFolders out;
    roots.fill(out.path);
    // An empty function falls back to caseFolderRandom.
    const auto draw = random ? random : std::function<int()>(caseFolderRandom);
    constexpr int kAttempts = 100;
    bool made = false;
    // Up to 100 draws: a draw whose folder already exists is retried with a new number, and any
    // other failure ends the loop with its error.
    for (int attempt = 0; attempt < kAttempts && !made; ++attempt) {
        const QString sub = MakeCaseSubPath(prefix, when, draw());
        out.path.ImageSubPath = sub;
        out.path.RecordSubPath = sub;
        // The server root is empty here because the sub-path is generated and carries no server
        // prefix.
        const Result<QString> local = resolveStoredPath(roots.localImageRoot, {}, sub);
        if (!local) {
            out.error = local.error();
            break;
        }
        out.path.ImageFolder = local.value();
        // The parents are made with mkpath, but the leaf is made with mkdir so that an existing
        // leaf can be told apart.
        const QString parent = QFileInfo(local.value()).path();
        if (!QDir().mkpath(parent)) {
            out.error = QStringLiteral("cannot create %1").arg(parent);
            break;
        }
        // mkdir fails on an existing folder: that folder belongs to another case.
        if (QDir().mkdir(local.value())) {
            allowGroupWrite(local.value());
            made = true;
        } else if (!QFileInfo::exists(local.value())) {
            out.error = QStringLiteral("cannot create %1").arg(local.value());
            break;
        }
    }
    // All draws collided; the message names the parent of the last folder tried.
    if (!made && out.error.isEmpty())
        out.error = QStringLiteral("no free case folder below %1").arg(QFileInfo(out.path.ImageFolder).path());
    // A failed "out" folder marks the case as not created, although the image folder itself now
    // exists.
    if (made && useOutDir) {
        const Status s = makeDirectory(out.path.ImageFolder + QStringLiteral("/out"));
        if (!s) {
            made = false;
            out.error = s.error();
        }
    }
    // The record folder uses the same sub-path below the record root. A sub-path that fails to
    // resolve is skipped, and a creation error replaces the result only when the image side had
    // succeeded.
    if (!roots.localRecordRoot.isEmpty() && !out.path.RecordSubPath.isEmpty()) {
        const Result<QString> rec = resolveStoredPath(roots.localRecordRoot, {}, out.path.RecordSubPath);
        if (rec) {
            out.path.RecordFolder = rec.value();
            const Status s = makeDirectory(rec.value());
            if (!s && made) {
                made = false;
                out.error = s.error();
            }
        }
    }
    out.created = made;
    // The paths are logged whether or not creation succeeded.
    logNewPaths(out.path);
    if (!made)
        appLog(QStringLiteral("mainform"), QStringLiteral("case folder: ") + out.error);
    return out;
}

Status ensureCaseFolders(const CaseFolderPaths &path, bool useOutDir)
{
    if (path.ImageFolder.isEmpty())
        return Status::failure(QStringLiteral("病例路径为空"));
    // With useOutDir only the "out" subfolder is requested; mkpath creates ImageFolder on the way.
    const Status image = makeDirectory(useOutDir ? path.ImageFolder + QStringLiteral("/out") : path.ImageFolder);
    if (!image)
        return image;
    if (!path.RecordFolder.isEmpty())
        return makeDirectory(path.RecordFolder);
    return {};
}

CaseFolderCheck CheckCaseFolders(CaseFolderPaths &path, Database &db, ConfigStore &params, qint64 caseId,
                                 const QString &prefix, bool useOutDir)
{
    CaseFolderCheck check;
    appLog(QStringLiteral("路径Record型变量TSavePath信息"), path.describe());
    // Only a blank sub-path triggers a rebuild; otherwise the existing folders are only made sure
    // of.
    if (path.ImageSubPath.trimmed().isEmpty()) {
        appLog(QStringLiteral("路径检测"), QStringLiteral("检测到本地路径为空，系统将重建"));
        const StorageRoots roots = StorageRoots::read(db, params);
        NewCaseFolders made;
        if (roots.localImageRoot.isEmpty()) {
            made.error = QStringLiteral("存储路径设置为空");
        } else {
            made = createNewCaseFolders(roots, prefix, QDateTime::currentDateTime(), useOutDir);
        }
        // The warning is set when no folder was claimed, even if a sub-path was still produced.
        if (!made.created || made.path.ImageSubPath.isEmpty()) {
            check.warning = QStringLiteral("创建新的图像路径失败!");
            appLog(QStringLiteral("路径检测"), made.error);
        }
        // The new sub-path is adopted and written to the patient row whenever one was produced,
        // for example when only the "out" or record folder failed.
        if (!made.path.ImageSubPath.isEmpty()) {
            path = made.path;
            appLog(QStringLiteral("CreateNewPath-路径Record型变量TSavePath信息"), path.describe());
            const Result<int> r =
                db.execAffected(QStringLiteral("UPDATE patient SET imagepath = ?, RecordPath = ? WHERE id = ?"),
                                {path.ImageSubPath, path.RecordSubPath, caseId});
            if (!r) {
                appLog(QStringLiteral("路径检测"), r.error());
                check.warning = QStringLiteral("创建新的图像路径失败!");
            }
        }
    }
    // Folder errors here are only logged; they do not change the returned check.
    if (!path.ImageFolder.isEmpty()) {
        const Status s = ensureCaseFolders(path, useOutDir);
        if (!s)
            appLog(QStringLiteral("路径检测"), s.error());
    }
    return check;
}

Result<QString> CaseImageSubPath(Database &db, const QString &csid, const QString &prefix)
{
    // An unknown csid is not an error and gives an empty string.
    Result<QSqlQuery> q = db.exec(QStringLiteral("SELECT id, imagepath FROM patient WHERE csid = ?"), {csid});
    if (!q)
        return Result<QString>::failure(q.error());
    if (!q.value().next())
        return QString();
    const qint64 id = q.value().value(0).toLongLong();
    const QString stored = q.value().value(1).toString().trimmed();
    q.value().finish();
    if (!stored.isEmpty())
        return QString(stored).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    const QDateTime now = QDateTime::currentDateTime();
    // This form repeats the time of day; kept so that such folders look as
    // they do on the other stations.
    const QString sub = QLatin1Char('\\') + prefix + QLatin1Char('\\') +
                        formatLegacyDateTime(now, QStringLiteral("yyyy\\mm\\dd\\hhnnss")) +
                        formatLegacyDateTime(now, QStringLiteral("hhmmss")) + QString::number(caseFolderRandom());
    // Only a still-blank imagepath is overwritten; the new sub-path is not created on disk here.
    const Result<int> r = db.execAffected(
        QStringLiteral("UPDATE patient SET imagepath = ? WHERE id = ? AND (imagepath IS NULL OR imagepath = '' "
                       "OR TRIM(imagepath) = '')"),
        {sub, id});
    if (!r)
        return Result<QString>::failure(r.error());
    if (r.value() == 0) {
        // Another station gave the case its sub-path first: use that one.
        const Result<QVariant> now2 = db.scalar(QStringLiteral("SELECT imagepath FROM patient WHERE id = ?"), {id});
        if (!now2)
            return Result<QString>::failure(now2.error());
        // If the row has since disappeared, the read-back gives an empty string.
        return now2.value().toString().trimmed();
    }
    return sub;
}

} // namespace usws
