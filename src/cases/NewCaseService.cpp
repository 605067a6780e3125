/*
 * Creates new case rows. create checks the image root and the number rule, cuts the exam time to
 * whole seconds and makes the case folders. Then, in one transaction, it tries case numbers until
 * an insert takes one and records the room's designations for the command's kind. drawCounter is
 * the separate first step that advances and saves the counter; create receives that value and
 * draws more only when numbers are taken. When the transaction fails, empty folders made for the
 * case are removed.
 */
#include "NewCaseService.h"

#include "CaseDesignations.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QDir>

namespace usws {

namespace {

// Rounds of "number, suffixed number" before giving up; each round draws a
// new counter value, so only a database that refuses every insert gets here.
constexpr int kNumberRounds = 50;

} // namespace

// Holds references only: the database, the configuration store and the number rule must outlive
// the service. drawCounter changes the rule's Counter in place.
NewCaseService::NewCaseService(Database &db, ConfigStore &params, CaseNumberRule &rule)
    : m_db(db)
    , m_params(params)
    , m_rule(rule)
{}

QString NewCaseService::rowName(NewCaseKind kind)
{
    switch (kind) {
    case NewCaseKind::Full:
        return QStringLiteral("未命名");
    case NewCaseKind::WriteOnly:
        return QStringLiteral("写");
    case NewCaseKind::CaptureOnly:
        return QStringLiteral("采");
    case NewCaseKind::KeepStatus:
        return QStringLiteral("不改变采写状态");
    }
    return {};
}

QString NewCaseService::emptyRootText()
{
    return QStringLiteral("存储路径设置为空，请重新设置\r新病例没有创建！");
}

QString NewCaseService::folderFailedText()
{
    return QStringLiteral("创建病人文件夹失败，请检查存储路径设置，后重新建新病例!");
}

int NewCaseService::drawCounter()
{
    // The in-memory counter moves on before the save, so a failed save is only logged and the new
    // value is still returned and used.
    m_rule.Counter = CaseNumberRule::nextCounter(m_rule.Counter);
    const Status s = m_rule.saveCounter(m_params);
    if (!s)
        appLog(QStringLiteral("超声号"), QStringLiteral("counter %1 not saved: %2").arg(m_rule.Counter).arg(s.error()));
    return m_rule.Counter;
}

Result<qint64> NewCaseService::insertRow(const NewCaseRequest &request, const QString &csid, const QString &name,
                                         const QDateTime &now, const CaseFolderPaths &paths)
{
    // opened sets lock, DoubleCheck and DOCuser together: an opened case is locked for
    // request.userName, and otherwise DOCuser holds a single space.
    const bool opened = opensCase(request.kind);
    // ON CONFLICT leaves the transaction usable on both engines: a taken
    // number simply returns no row (PostgreSQL waits for a competing insert
    // of the same number to commit or roll back first).
    Result<QSqlQuery> q = m_db.execNamed(
        QStringLiteral("INSERT INTO patient (csid, name, WorkRoomName, imagepath, RecordPath, baogaoriqi, jianchadoc, "
                       "baogaodoc, shebeixinghao, money, lock, DOCuser, DoubleCheck, LastEditRoom, LastEditDate) "
                       "VALUES (:csid, :name, :WorkRoomName, :imagepath, :RecordPath, :baogaoriqi, :jianchadoc, "
                       ":baogaodoc, :shebeixinghao, :money, :lock, :DOCuser, :DoubleCheck, :LastEditRoom, "
                       ":LastEditDate) ON CONFLICT DO NOTHING RETURNING id"),
        {{QStringLiteral("csid"), csid},
         {QStringLiteral("name"), name},
         {QStringLiteral("WorkRoomName"), request.roomName},
         {QStringLiteral("imagepath"), paths.ImageSubPath},
         {QStringLiteral("RecordPath"), paths.RecordSubPath},
         {QStringLiteral("baogaoriqi"), now},
         {QStringLiteral("jianchadoc"), request.userName},
         {QStringLiteral("baogaodoc"), request.reportingDoctor},
         {QStringLiteral("shebeixinghao"), request.deviceModel},
         {QStringLiteral("money"), 0},
         {QStringLiteral("lock"), opened},
         {QStringLiteral("DOCuser"), opened ? request.userName : QStringLiteral(" ")},
         {QStringLiteral("DoubleCheck"), opened},
         {QStringLiteral("LastEditRoom"), request.roomName},
         {QStringLiteral("LastEditDate"), now}});
    if (!q)
        return Result<qint64>::failure(q.error());
    // RETURNING yields a row only when the insert happened; a taken number yields none, and id
    // stays 0.
    qint64 id = 0;
    if (q.value().next())
        id = q.value().value(0).toLongLong();
    q.value().finish();
    return id;
}

Result<NewCaseOutcome> NewCaseService::create(const NewCaseRequest &request, int counter, const StorageRoots &roots)
{
    // Checked before any folder is made or number tried, so this refusal leaves nothing behind but
    // the counter already drawn.
    if (roots.localImageRoot.isEmpty())
        return Result<NewCaseOutcome>::failure(emptyRootText());
    const Status valid = m_rule.validate();
    if (!valid)
        return Result<NewCaseOutcome>::failure(valid.error());

    NewCaseOutcome out;
    out.examDate = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    // Drops the milliseconds, e.g. 09:15:42.731 becomes 09:15:42, so the stored exam date, the
    // folders and the number all use the same whole-second time.
    out.examDate.setTime(QTime(out.examDate.time().hour(), out.examDate.time().minute(), out.examDate.time().second()));
    out.name = rowName(request.kind);

    // The folders are made outside the transaction. A folder error is only recorded in the
    // outcome, and the insert still goes ahead.
    const NewCaseFolders folders = createNewCaseFolders(roots, m_rule.Prefix, out.examDate, request.useOutDir);
    out.paths = folders.path;
    out.folderCreated = folders.created;
    out.folderError = folders.error;

    int drawn = counter;
    const Status s = m_db.transaction([&]() -> Status {
        // Round 0 uses the counter passed in; each later round draws and saves a new one. Each
        // round tries the plain number and then its suffixed form, so 50 rounds mean at most 100
        // inserts and 49 draws.
        for (int round = 0; round < kNumberRounds && out.id == 0; ++round) {
            if (round > 0)
                drawn = drawCounter();
            const QString plain = m_rule.numberFor(out.examDate, drawn);
            for (const QString &csid : {plain, CaseNumberRule::withTimeSuffix(plain, out.examDate)}) {
                const Result<qint64> id = insertRow(request, csid, out.name, out.examDate, out.paths);
                // A database error, as opposed to a taken number, aborts the whole transaction at
                // once.
                if (!id)
                    return Status::failure(id.error());
                if (id.value() > 0) {
                    out.id = id.value();
                    out.csid = csid;
                    // Leaves the inner loop; the outer condition out.id == 0 then ends the rounds.
                    break;
                }
                appLog(QStringLiteral("超声号"), QStringLiteral("%1 exists, trying the next number").arg(csid));
            }
        }
        if (out.id == 0)
            return Status::failure(QStringLiteral("no free case number after %1 attempts").arg(kNumberRounds));
        // The first flag is the capture designation and the second the writing one, matching the
        // kinds. A designation failure fails the same transaction as the insert.
        switch (request.kind) {
        case NewCaseKind::Full:
            return CaseDesignations::designate(m_db, request.roomName, out.id, true, true);
        case NewCaseKind::WriteOnly:
            return CaseDesignations::designate(m_db, request.roomName, out.id, false, true);
        case NewCaseKind::CaptureOnly:
            return CaseDesignations::designate(m_db, request.roomName, out.id, true, false);
        case NewCaseKind::KeepStatus:
            break;
        }
        return {};
    });
    if (!s) {
        // No row points at the new folders: leave nothing behind (rmdir
        // removes only empty folders).
        if (out.folderCreated) {
            // The out subfolder goes first because rmdir needs the image folder empty; the record
            // folder is skipped when its path is empty.
            QDir().rmdir(out.paths.ImageFolder + QStringLiteral("/out"));
            QDir().rmdir(out.paths.ImageFolder);
            if (!out.paths.RecordFolder.isEmpty())
                QDir().rmdir(out.paths.RecordFolder);
        }
        appLog(QStringLiteral("新病例"), QStringLiteral("insert failed: %1").arg(s.error()));
        return Result<NewCaseOutcome>::failure(s.error());
    }
    appLog(QStringLiteral("mainform"), request.roomName);
    return out;
}

} // namespace usws
