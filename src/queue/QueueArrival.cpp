/*
 * Turns a queue entry into a case inside one database transaction. arrive claims the entry for the
 * room. It then either reuses the case already bound to the entry through patient.queue_zdlid, or
 * creates one with NewCaseService and copies the entry's patient fields into it through copyEntry.
 * The kCopied table drives both the SELECT from queue_ziduilie and the UPDATE of patient, so its
 * order fixes the column positions copyEntry reads. Folders made on disk by a creation that is
 * then rolled back are removed after the transaction.
 */
#include "QueueArrival.h"

#include "cases/CaseDesignations.h"
#include "cases/CaseLock.h"
#include "core/AppLog.h"

#include <QDir>
#include <QSqlRecord>

namespace usws {

namespace {

// Entry column, case column, the case column's length (0: unlimited).
struct CopiedField
{
    const char *entry;
    const char *patient;
    int length;
};

// Column i+1 of copyEntry's SELECT is kCopied[i].entry, because patientname is selected first, so
// a row added here joins both statements. A length of 255 or 50 cuts a longer value and logs the
// cut. 0, used only for the clinical diagnosis, keeps the value whole.
constexpr CopiedField kCopied[] = {
    {"sex", "sex", 255},
    {"age", "age", 255},
    {"ageunit", "ageunit", 255},
    {"linchuang_keshi", "songjianpart", 255},
    {"linchuang_doctor", "shenqingdoc", 255},
    {"menzhenhao", "menzhennum", 255},
    {"zhuyuanhao", "zhuyuannum", 255},
    {"danganhao", "tiJianNum", 255},
    {"bed_hao", "bednum", 255},
    {"checkpart", "jianchapart", 255},
    {"linchuang_zhengduan", "linchuanzhenduan", 0},
    {"lianxifangshi", "telnum", 255},
    {"address", "dizhi", 255},
    {"idcardno", "idCard", 50},
    {"ybkh", "JZCardNo", 50},
    {"patientfrom", "patientsource", 255},
    {"fullhisno", "PatientHISnum", 255},
    {"itemcodes", "HisItemId", 50},
    {"sqdid", "hbsqdguid", 50},
};

} // namespace

QString arrivalActionCaption(ArrivalAction action)
{
    switch (action) {
    case ArrivalAction::CaptureAndReport:
        return QStringLiteral("采集+报告");
    case ArrivalAction::CaptureOnly:
        return QStringLiteral("采图");
    case ArrivalAction::ReportOnly:
        return QStringLiteral("报告");
    }
    // A value outside the three actions gets an empty caption.
    return {};
}

NewCaseKind newCaseKindFor(ArrivalAction action)
{
    switch (action) {
    case ArrivalAction::CaptureAndReport:
        return NewCaseKind::Full;
    case ArrivalAction::CaptureOnly:
        return NewCaseKind::CaptureOnly;
    case ArrivalAction::ReportOnly:
        return NewCaseKind::WriteOnly;
    }
    // A value outside the three actions falls back to a full case.
    return NewCaseKind::Full;
}

QueueArrival::QueueArrival(QueueStore &store, ConfigStore &params, CaseNumberRule &rule)
    : m_store(store)
    , m_params(params)
    , m_rule(rule)
{}

Status QueueArrival::copyEntry(qint64 zdlid, qint64 caseId, const QString &csid, const ArrivalRequest &request,
                               QString &patientName)
{
    Database &db = m_store.db();
    // patientname is column 0, which is why the copy loop below starts reading at index 1.
    QStringList entryColumns = {QStringLiteral("patientname")};
    for (const CopiedField &f : kCopied)
        entryColumns << QString::fromLatin1(f.entry);
    // The column names are this file's constants, never outside text.
    Result<QSqlQuery> q = db.exec(
        QStringLiteral("SELECT %1 FROM queue_ziduilie WHERE zdlid = ?").arg(entryColumns.join(QStringLiteral(", "))),
        {zdlid});
    if (!q)
        return Status::failure(q.error());
    QSqlQuery &entry = q.value();
    if (!entry.next())
        return Status::failure(QStringLiteral("queue entry %1 not found").arg(zdlid));
    // A blank name becomes 未命名 both in the case row and in the caller's patientName.
    patientName = entry.value(0).toString().trimmed();
    if (patientName.isEmpty())
        patientName = QStringLiteral("未命名");
    // DoubleCheck is always written as 1. The other fixed assignments bind the case to the entry,
    // store the case number as Ris_PatientId and take the report format from the request.
    QStringList sets = {QStringLiteral("name = :name"), QStringLiteral("queue_zdlid = :queue_zdlid"),
                        QStringLiteral("DoubleCheck = 1"), QStringLiteral("Ris_PatientId = :Ris_PatientId"),
                        QStringLiteral("rep_format = :rep_format")};
    // The "id" value binds the WHERE clause of the UPDATE, not a SET.
    QVariantMap values = {{QStringLiteral("name"), patientName},
                          {QStringLiteral("queue_zdlid"), zdlid},
                          {QStringLiteral("Ris_PatientId"), csid},
                          {QStringLiteral("rep_format"), request.reportFormat},
                          {QStringLiteral("id"), caseId}};
    int i = 1;
    for (const CopiedField &f : kCopied) {
        const QString column = QString::fromLatin1(f.patient);
        QString value = entry.value(i++).toString();
        // For example, a 300-character address with length 255 keeps its first 255 characters and
        // logs "dizhi cut to 255 characters".
        if (f.length > 0 && value.size() > f.length) {
            appLog(QStringLiteral("呼叫到达"), QStringLiteral("%1 cut to %2 characters").arg(column).arg(f.length));
            value = value.left(f.length);
        }
        sets << QStringLiteral("%1 = :%1").arg(column);
        values.insert(column, value);
    }
    // Releases the entry's result set before the UPDATE runs against the same database.
    entry.finish();
    const Result<QSqlQuery> u = db.execNamed(
        QStringLiteral("UPDATE patient SET %1 WHERE id = :id").arg(sets.join(QStringLiteral(", "))), values);
    if (!u)
        return Status::failure(u.error());
    return {};
}

ArrivalOutcome QueueArrival::arrive(const ArrivalRequest &request, int counter, const StorageRoots &roots)
{
    ArrivalOutcome out;
    // -1 is ArrivalRequest's default room. Without a room the arrival ends with NoRoom before any
    // transaction starts.
    if (request.roomId == -1) {
        out.claim.status = Claim::Status::NoRoom;
        return out;
    }
    Database &db = m_store.db();
    // An invalid request time means the current time, and that one value stamps the claim, the
    // case and the edit date.
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    // These flags outlive the transaction: claimed tells a lost claim from a later failure, and
    // madeFolders tells whether disk folders need removing.
    bool claimed = false;
    bool madeFolders = false;
    const Status s = db.transaction([&]() -> Status {
        // The claim is made inside the transaction, so any later failure rolls the claim back too
        // and the entry stays in the queue.
        out.claim = m_store.claimForArrival(request.zdlid, request.roomId, now);
        if (!out.claim.ok())
            return Status::failure(out.claim.message());
        claimed = true;
        // CaptureAndReport sets both flags, CaptureOnly only capture and ReportOnly only writing.
        const bool capture = request.action != ArrivalAction::ReportOnly;
        const bool writing = request.action != ArrivalAction::CaptureOnly;
        Result<QSqlQuery> existing = db.exec(
            QStringLiteral("SELECT id, csid, imagepath, name FROM patient WHERE queue_zdlid = ?"), {request.zdlid});
        if (!existing)
            return Status::failure(existing.error());
        // An entry put back into the queue still has its case; that case is taken over rather than
        // a second one being made, which the unique queue_zdlid would refuse.
        if (existing.value().next()) {
            out.reused = true;
            out.caseId = existing.value().value(0).toLongLong();
            out.csid = existing.value().value(1).toString();
            out.paths.ImageSubPath = existing.value().value(2).toString();
            out.patientName = existing.value().value(3).toString();
            existing.value().finish();
            roots.fill(out.paths);
            const Result<QString> folder =
                resolveStoredPath(roots.localImageRoot, roots.serverImageRoot, out.paths.ImageSubPath);
            // A stored sub-path that cannot be resolved does not fail the arrival; ImageFolder is
            // then only what roots.fill set.
            if (folder)
                out.paths.ImageFolder = folder.value();
            // The case goes with the patient: taken in by another room, it
            // is that room's case now, or the room's lists would not find it.
            const Result<int> moved = db.execAffected(
                QStringLiteral("UPDATE patient SET WorkRoomName = ?, LastEditRoom = ?, LastEditDate = ? WHERE id = ?"),
                {request.stationName, request.stationName, now, out.caseId});
            if (!moved)
                return Status::failure(moved.error());
            // The designation's status becomes the transaction's result, so a failed designation
            // undoes the move and the claim.
            return CaseDesignations::designate(db, request.stationName, out.caseId, capture, writing);
        }
        // Releases the empty result set before NewCaseService issues its own statements.
        existing.value().finish();

        NewCaseRequest made;
        made.kind = newCaseKindFor(request.action);
        made.roomName = request.stationName;
        made.userName = request.userName;
        made.reportingDoctor = request.reportingDoctor;
        made.deviceModel = request.deviceModel;
        made.useOutDir = request.useOutDir;
        made.now = now;
        // counter was drawn by the caller before the arrival, so it is used up even when the
        // transaction below rolls back.
        const Result<NewCaseOutcome> c = NewCaseService(db, m_params, m_rule).create(made, counter, roots);
        if (!c)
            return Status::failure(c.error());
        out.caseId = c.value().id;
        out.csid = c.value().csid;
        out.paths = c.value().paths;
        out.folderCreated = c.value().folderCreated;
        out.folderError = c.value().folderError;
        // Kept apart from out because the failure path returns a fresh outcome, yet still needs to
        // know whether folders exist on disk.
        madeFolders = c.value().folderCreated;
        const Status copied = copyEntry(request.zdlid, out.caseId, out.csid, request, out.patientName);
        if (!copied)
            return copied;
        // A case the arrival opens is this station's, as a new case of the
        // new-case commands is: without the station's name and lease on its
        // lock, opening it would take it for a dead station's case.
        if (NewCaseService::opensCase(made.kind)) {
            // This local claimed shadows the outer flag, which stays true.
            const Result<bool> claimed =
                CaseLock(db, request.userName, CaseLock::stationName(request.stationName)).claimNew(out.caseId, now);
            if (!claimed)
                return Status::failure(claimed.error());
        }
        // The entry records the case's image sub-path, so the queue row and the case point at one
        // folder.
        const Result<int> sub =
            db.execAffected(QStringLiteral("UPDATE queue_ziduilie SET subimagepath = ? WHERE zdlid = ?"),
                            {out.paths.ImageSubPath, request.zdlid});
        return sub ? Status() : Status::failure(sub.error());
    });
    if (!s) {
        // The claim never succeeded, so nothing was written. out.claim carries the refusal from
        // claimForArrival.
        if (!claimed)
            return out; // lost to another room, or the entry left the queue
        // Rollback undoes rows but not folders. QDir::rmdir removes only empty directories, so the
        // out folder goes first, then the image folder, then the record folder.
        if (madeFolders) {
            QDir().rmdir(out.paths.ImageFolder + QStringLiteral("/out"));
            QDir().rmdir(out.paths.ImageFolder);
            if (!out.paths.RecordFolder.isEmpty())
                QDir().rmdir(out.paths.RecordFolder);
        }
        appLog(QStringLiteral("呼叫到达"), QStringLiteral("entry %1: %2").arg(request.zdlid).arg(s.error()));
        // A fresh outcome keeps the case id, number and paths of the rolled-back work from
        // reaching the caller.
        ArrivalOutcome failed;
        failed.claim = Claim::failed(s.error());
        return failed;
    }
    // Logs the entry id, the case number and the case id, and marks a reused case as an earlier
    // case.
    appLog(QStringLiteral("呼叫到达"), QStringLiteral("entry %1 -> %2 id=%3%4")
                                           .arg(request.zdlid)
                                           .arg(out.csid)
                                           .arg(out.caseId)
                                           .arg(out.reused ? QStringLiteral(" (earlier case)") : QString()));
    return out;
}

} // namespace usws
