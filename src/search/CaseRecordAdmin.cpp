/*
 * Deletes cases and lifts the edit limit of printed reports, checking the user's right first.
 * deleteCase reads the row inside one database transaction, refuses busy cases, unbinds request
 * items, deletes the results and then the patient row. Only after that succeeds does it move the
 * case folder into a trash folder under the local root and log the deletion. releaseEditLimit
 * resets ReportState for a case number and logs how many rows changed.
 */
#include "CaseRecordAdmin.h"

#include "cases/CaseFolderPaths.h"
#include "core/AppLog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace usws {

namespace {

const QString kDeleteTitle = QStringLiteral("删除病例");

// A case is busy while a station holds its lock or a room designates it.
const QString kFree = QStringLiteral("COALESCE(lock, 0) = 0 AND COALESCE(capReportstatus, 0) = 0 AND "
                                     "COALESCE(WeriteReportStatus, 0) = 0");

} // namespace

CaseRecordAdmin::CaseRecordAdmin(Database &db, QString localImageRoot, QString serverImageRoot)
    : m_db(db)
    , m_localRoot(std::move(localImageRoot))
    , m_serverRoot(std::move(serverImageRoot))
{}

QString CaseRecordAdmin::releasedText(const QString &csid)
{
    return QStringLiteral("超声号为") + csid + QStringLiteral("的病人状态更改成功,客户端已经可以再次修改,保存,并打印!");
}

QString CaseRecordAdmin::heldText(const QString &where)
{
    return QStringLiteral("该病例正在使用中(") + where + QStringLiteral(")，不能删除!");
}

CaseDeletion CaseRecordAdmin::deleteCase(qint64 id, const LoggedInUser &user, const QString &room, const QDateTime &now)
{
    // The outcome starts as Failed, so any database error that leaves the lambda without setting
    // it is reported as Failed.
    CaseDeletion out;
    if (!user.has(Right::DelRecord)) {
        out.outcome = CaseDeletion::Outcome::NoRight;
        out.message = noRightText();
        return out;
    }
    QString csid;
    QString name;
    QString imagepath;
    // Refusals inside return a failure only to end the transaction; the user sees the outcome and
    // message set alongside them, not their marker text.
    const Status done = m_db.transaction([&]() -> Status {
        Result<QSqlQuery> q =
            m_db.exec(QStringLiteral("SELECT csid, name, imagepath, COALESCE(lock, 0), DOCuser, LockStation, "
                                     "COALESCE(capReportstatus, 0), COALESCE(WeriteReportStatus, 0), LastEditRoom "
                                     "FROM patient WHERE id = ?"),
                      {id});
        if (!q)
            return Status::failure(q.error());
        if (!q.value().next()) {
            out.outcome = CaseDeletion::Outcome::Missing;
            return Status::failure(QStringLiteral("missing"));
        }
        csid = q.value().value(0).toString();
        name = q.value().value(1).toString();
        imagepath = q.value().value(2).toString();
        const bool locked = q.value().value(3).toInt() != 0;
        const bool designated = q.value().value(6).toInt() != 0 || q.value().value(7).toInt() != 0;
        // A locked case names its user and station; a case that is only designated names its last
        // edit room.
        const QString holder = locked ? q.value().value(4).toString() + QLatin1Char(' ') + q.value().value(5).toString()
                                      : q.value().value(8).toString();
        // The read is finished before the updates run on the same connection.
        q.value().finish();
        if (locked || designated) {
            out.outcome = CaseDeletion::Outcome::Held;
            out.message = heldText(holder.trimmed());
            return Status::failure(QStringLiteral("held"));
        }
        // The request items go back to the request form, unbound.
        Result<QSqlQuery> items =
            m_db.exec(QStringLiteral("UPDATE Inteface_item SET accnu = '' WHERE accnu = ?"), {csid});
        // Items are unbound by case number, so every request item tied to that csid is released.
        if (!items)
            return Status::failure(items.error());
        Result<QSqlQuery> results = m_db.exec(QStringLiteral("DELETE FROM JcResult WHERE csid = ?"), {csid});
        if (!results)
            return Status::failure(results.error());
        // The condition again: a station that opened the case since the read
        // above keeps it.
        const Result<int> gone =
            m_db.execAffected(QStringLiteral("DELETE FROM patient WHERE id = ? AND ") + kFree, {id});
        if (!gone)
            return Status::failure(gone.error());
        // A count other than one means the case became busy after the read; it is reported as held
        // with no holder named.
        if (gone.value() != 1) {
            out.outcome = CaseDeletion::Outcome::Held;
            out.message = heldText(QString());
            return Status::failure(QStringLiteral("held"));
        }
        return {};
    });
    if (!done) {
        // Only Failed and Missing get their message here; Held and NoRight already carry theirs.
        if (out.outcome == CaseDeletion::Outcome::Failed) {
            out.message = QStringLiteral("删除失败: ") + done.error();
            appLog(kDeleteTitle, QStringLiteral("id=%1 failed: %2").arg(id).arg(done.error()));
        } else if (out.outcome == CaseDeletion::Outcome::Missing) {
            out.message = noRowsText();
        }
        return out;
    }
    // The row is already gone when the folder moves, so a failed move only fills folderProblem.
    out.outcome = CaseDeletion::Outcome::Deleted;
    out.trashedFolder = moveToTrash(imagepath, csid, now, &out.folderProblem);
    appLog(kDeleteTitle, QStringLiteral("超声号=%1 姓名=%2 id=%3 用户=%4(%5) 诊室=%6 文件夹=%7 %8")
                             .arg(csid, name)
                             .arg(id)
                             .arg(user.UserName, user.StaffNumber, room, out.trashedFolder, out.folderProblem));
    return out;
}

// The folder must be a case folder strictly inside the storage root: a
// stored path that names the root itself, leaves it or is absolute moves
// nothing.
QString CaseRecordAdmin::moveToTrash(const QString &imagepath, const QString &csid, const QDateTime &now,
                                     QString *problem)
{
    // With no stored path or no local root nothing moves and no problem is reported.
    if (imagepath.trimmed().isEmpty() || m_localRoot.isEmpty())
        return {};
    const Result<QString> folder = resolveStoredPath(m_localRoot, m_serverRoot, imagepath);
    if (!folder) {
        *problem = folder.error();
        return {};
    }
    const QFileInfo info(folder.value());
    // A path that is not an existing directory moves nothing and is not reported as a problem.
    if (!info.isDir())
        return {};
    // Canonical paths resolve links, so a folder reached through a link out of the root fails the
    // prefix test. An unresolvable root gives an empty string, which is refused below.
    const QString root = QFileInfo(m_localRoot).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    const QString trash = QDir(root).filePath(trashFolderName());
    // Adding '/' keeps out the root itself and siblings such as /data/images2 when the root is
    // /data/images.
    if (root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')) || canonical == trash ||
        canonical.startsWith(trash + QLatin1Char('/'))) {
        *problem = QStringLiteral("not a case folder: %1").arg(canonical);
        return {};
    }
    if (!QDir().mkpath(trash)) {
        *problem = QStringLiteral("cannot create %1").arg(trash);
        return {};
    }
    QString safeNumber = csid;
    // Any character other than letters, digits, _ and - becomes _, e.g. "A/b c" gives "A_b_c".
    safeNumber.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z_-]")), QStringLiteral("_"));
    // The name joins the cleaned number, the time to the second and the folder's own name, e.g.
    // "A_b_c-<yyyyMMddHHmmss>-1".
    const QString target =
        QDir(trash).filePath(safeNumber + QLatin1Char('-') + now.toString(QStringLiteral("yyyyMMddHHmmss")) +
                             QLatin1Char('-') + info.fileName());
    if (!QDir().rename(canonical, target)) {
        *problem = QStringLiteral("cannot move %1 to %2").arg(canonical, target);
        return {};
    }
    return target;
}

Result<bool> CaseRecordAdmin::releaseEditLimit(const QString &csid, const LoggedInUser &user, const QString &room)
{
    // Lifting the limit needs the SysSetup right, not the delete right.
    if (!user.has(Right::SysSetup))
        return Result<bool>::failure(noRightText());
    const Result<int> n =
        m_db.execAffected(QStringLiteral("UPDATE patient SET ReportState = 0 WHERE csid = ?"), {csid});
    if (!n)
        return Result<bool>::failure(n.error());
    appLog(QStringLiteral("解除限制"), QStringLiteral("超声号=%1 用户=%2(%3) 诊室=%4 行数=%5")
                                           .arg(csid, user.UserName, user.StaffNumber, room)
                                           .arg(n.value()));
    // Every row with that number is reset. Zero rows gives false rather than an error.
    return n.value() > 0;
}

} // namespace usws
