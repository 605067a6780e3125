/*
 * Saves an open case in the patient table. save() runs its checks in a fixed order: open case,
 * edit right, release time limit, doctor changes, report ownership, lock state, the ForceAutoSave
 * name/number rule, and picture gaps. The first check that fails returns a CaseSaveOutcome with a
 * refusal kind, caption and message. After the checks pass, save() fills defaults and stamps into
 * the columns. write() then updates the row in a transaction that retakes the lock and makes the
 * UPDATE depend on this station's lock. writePictures() runs after the commit, and its failures
 * become warnings, not refusals.
 */
#include "CaseSaveService.h"

#include "CaseFormFields.h"
#include "core/AppLog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace usws {

namespace {

// The station's refusal text; the users subsystem that owns it sits above
// this layer.
const QString kNoRightText = QStringLiteral("    您没有权限来执行此操作！");
const QString kNoRightCaption = QStringLiteral("权限管理");
const QString kSaveCaption = QStringLiteral("保存");
const QString kUnnamed = QStringLiteral("未命名");

// warnings stays empty; ok() is false for every refusal except None.
CaseSaveOutcome refuse(SaveRefusal why, const QString &caption, const QString &message)
{
    CaseSaveOutcome out;
    out.refusal = why;
    out.caption = caption;
    out.message = message;
    return out;
}

// Values the checks compare against, read fresh from the row at save time rather than taken from
// the form.
struct StoredCase
{
    QString csid;
    QString examiningDoctor;
    QString reviewingDoctor;
    bool released = false;
    QDateTime examDate;
    QDateTime releasedAt;
    QString risPatientId;
};

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
// short write leaves an existing picture untouched. cancelWriting() discards the temporary file.
// error must not be null.
bool writeFileAtomically(const QByteArray &bytes, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Moves a file into the folder's ".trash", keeping every earlier copy.
bool moveToTrash(const QString &folder, const QString &name, const QDateTime &now)
{
    const QString path = QDir(folder).filePath(name);
    // A file that is not there counts as moved, so clearing a box that never had a file gives no
    // warning.
    if (!QFile::exists(path))
        return true;
    const QDir trash(QDir(folder).filePath(QStringLiteral(".trash")));
    if (!trash.exists() && !QDir().mkpath(trash.path()))
        return false;
    // The stamp has one-second resolution, as in "yyyyMMddHHmmss_rpt2.jpg". QFile::rename does not
    // overwrite, so a second removal in the same second returns false.
    const QString stamped = now.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('_') + name;
    return QFile::rename(path, trash.filePath(stamped));
}

} // namespace

CaseSaveService::CaseSaveService(Database &db, CaseLock &lock, SaveRights rights, QString room)
    : m_db(db)
    , m_lock(lock)
    , m_rights(std::move(rights))
    , m_room(std::move(room))
{}

QString CaseSaveService::releasedQuestion(int limitMinutes)
{
    return QStringLiteral("系统检测到此病人报告发布后，再次尝试修改报告！\r\n不符合") + QString::number(limitMinutes) +
           QStringLiteral("分钟后禁止修改报告的规则设定") + QStringLiteral("\r\n\r\n") + QStringLiteral("是否继续？");
}

QString CaseSaveService::lockedText()
{
    return QStringLiteral("当前病人已被其它用户打开，当前编辑内容不允许被保存!");
}

QString CaseSaveService::pictureGapText(int box)
{
    return QStringLiteral("报告图片[") + QString::number(box) +
           QStringLiteral("]为空,请重新选择要打印的图片,尽量不要为空!");
}

QString CaseSaveService::failedText()
{
    return QStringLiteral("病例保存失败，输入的内容仍保留在窗口中，请稍后再保存！");
}

// Example: released, ReleasedAt 150 minutes before now, limit 120 gives 150, and exactly 120 gives
// nothing. secsTo is divided by 60 with truncation, so 7259 s counts as 120 minutes. If neither
// date is valid, the result is nothing, and the save is not refused on time.
std::optional<qint64> CaseSaveService::releasedMinutesOverLimit(bool released, const QDateTime &releasedAt,
                                                                const QDateTime &examDate, const QDateTime &now,
                                                                int limitMinutes)
{
    if (!released)
        return std::nullopt;
    const QDateTime from = releasedAt.isValid() ? releasedAt : examDate;
    if (!from.isValid())
        return std::nullopt;
    const qint64 minutes = from.secsTo(now) / 60;
    if (minutes <= limitMinutes)
        return std::nullopt;
    return minutes;
}

CaseSaveOutcome CaseSaveService::save(const CaseSaveRequest &request)
{
    // The missing-case check comes before the rights check, so a save with no case never logs a
    // rights refusal.
    if (request.caseId <= 0)
        return refuse(SaveRefusal::NoCase, kSaveCaption, QStringLiteral("没有打开的病例"));
    if (!m_rights.editReport) {
        appLog(kNoRightCaption, QStringLiteral("保存病例 B_EditReport 用户=%1").arg(m_rights.userName));
        return refuse(SaveRefusal::NoRight, kNoRightCaption, kNoRightText);
    }
    // This single time is used for the release check, the lock check, the stamps, and the trash
    // names.
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();

    // The select order fixes the value(0)..value(6) indices read below.
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT csid, jianchadoc, shenhedoc, ReportState, baogaoriqi, "
                                                   "ReleasedAt, Ris_PatientId FROM patient WHERE id = ?"),
                                    {request.caseId});
    if (!q) {
        appLog(QStringLiteral("保存病例"), QStringLiteral("id=%1 %2").arg(request.caseId).arg(q.error()));
        return refuse(SaveRefusal::Failed, kSaveCaption, failedText() + QStringLiteral("\n") + q.error());
    }
    if (!q.value().next())
        return refuse(SaveRefusal::NoCase, kSaveCaption, QStringLiteral("病例已不存在，无法保存！"));
    StoredCase stored;
    stored.csid = q.value().value(0).toString();
    stored.examiningDoctor = q.value().value(1).toString().trimmed();
    stored.reviewingDoctor = q.value().value(2).toString().trimmed();
    stored.released = q.value().value(3).toInt() != 0;
    stored.examDate = Database::toDateTime(q.value().value(4));
    stored.releasedAt = Database::toDateTime(q.value().value(5));
    stored.risPatientId = q.value().value(6).toString().trimmed();

    // Refused only when all four hold: the user has disableAfterPrint, has no session right for
    // released reports, this save was not authorised, and the limit is passed. The caller asks the
    // user and then saves again with authorised set.
    if (m_rights.disableAfterPrint && !m_rights.mayEditReleased && !request.authorised &&
        releasedMinutesOverLimit(stored.released, stored.releasedAt, stored.examDate, now, request.editLimitMinutes))
        return refuse(SaveRefusal::Released, QStringLiteral("管理员提示"), releasedQuestion(request.editLimitMinutes));

    // The examining doctor is the stored one; the form may only propose a
    // change, and only a user with the right may make it.
    const QString jiancha = QStringLiteral("jianchadoc");
    const QString shenhe = QStringLiteral("shenhedoc");
    // The comparison uses trimmed text, so a bound field that still holds the stored doctor passes
    // even without the right to change it.
    if (request.columns.contains(jiancha) && !m_rights.changeExaminingDoctor &&
        request.columns.value(jiancha).toString().trimmed() != stored.examiningDoctor) {
        appLog(kNoRightCaption, QStringLiteral("检查医生 用户=%1").arg(m_rights.userName));
        return refuse(SaveRefusal::NoRight, kNoRightCaption, kNoRightText);
    }
    if (request.columns.contains(shenhe) && !m_rights.changeReviewingDoctor &&
        request.columns.value(shenhe).toString().trimmed() != stored.reviewingDoctor) {
        appLog(kNoRightCaption, QStringLiteral("审核医生 用户=%1").arg(m_rights.userName));
        return refuse(SaveRefusal::NoRight, kNoRightCaption, kNoRightText);
    }
    // The report belongs to the stored examining doctor. Only when the row has none does the
    // doctor proposed by the form count, or an empty name if the form sent none. The user name
    // must then match exactly.
    if (!m_rights.editOtherReport) {
        const QString doctor = stored.examiningDoctor.isEmpty() ? request.columns.value(jiancha).toString().trimmed()
                                                                : stored.examiningDoctor;
        if (doctor != m_rights.userName)
            return refuse(SaveRefusal::NotExaminingDoctor, kSaveCaption,
                          QStringLiteral("当前登录用户:") + m_rights.userName + QStringLiteral("与检查医生：") +
                              doctor + QStringLiteral("不相符!无修改权限!"));
    }

    LockHolder holder;
    const Result<LockState> lockState = m_lock.state(request.caseId, now, &holder);
    if (!lockState)
        return refuse(SaveRefusal::Failed, kSaveCaption, failedText() + QStringLiteral("\n") + lockState.error());
    // Only these two states refuse; any other state goes on, and write() retakes the lock in any
    // case.
    if (lockState.value() == LockState::HeldElsewhere || lockState.value() == LockState::Abandoned) {
        appLog(QStringLiteral("病例锁"),
               QStringLiteral("保存被拒绝 id=%1 持有工作站=%2").arg(request.caseId).arg(holder.station));
        return refuse(SaveRefusal::Locked, kSaveCaption, lockedText());
    }

    // Applies from the second save onwards. The conditions are tested in order (empty name, the
    // placeholder name, empty patient number), and the first match gives the message.
    if (request.forceAutoSave && request.previousSaves >= 1) {
        const QString name = request.patientName.trimmed();
        QString text;
        if (name.isEmpty())
            text =
                QStringLiteral("  因患者姓名没输入没有输入,此病例数据无法保存! \r\n点\"确定\"后,修改病例内容后再保存!");
        else if (name == kUnnamed)
            text = QStringLiteral("  因患者姓名=\"未命名\",此病例数据无法保存! \r\n点\"确定\"后,修改病例内容后再保存!");
        else if (request.patientNumber.trimmed().isEmpty())
            text = QStringLiteral(
                "  因患者\"门/住号\"没有输入,此病例数据无法保存! \r\n点\"确定\"后,修改病例内容后再保存!");
        if (!text.isEmpty())
            return refuse(SaveRefusal::Unnamed, kSaveCaption, text);
    }

    // Filled boxes must be the first ones. Example: filled, empty, filled gives filled = 2; k = 1
    // is empty, so box 2 is named. Filled, filled, empty passes.
    if (!request.pictures.isEmpty()) {
        int filled = 0;
        for (const PrintPictureBox &box : request.pictures)
            filled += box.filled ? 1 : 0;
        for (int k = 0; k < filled && k < request.pictures.size(); ++k) {
            if (!request.pictures.at(k).filled)
                return refuse(SaveRefusal::PictureGap, kSaveCaption, pictureGapText(k + 1));
        }
    }

    // What is written: the changed fields, with the rules on empty values.
    QVariantMap columns = request.columns;
    const QString name = QStringLiteral("name");
    // These defaults apply only to columns the form sent; an absent name is not written at all.
    if (columns.contains(name) && columns.value(name).toString().trimmed().isEmpty())
        columns.insert(name, kUnnamed);
    const QString baogao = QStringLiteral("baogaodoc");
    if (columns.contains(baogao) && columns.value(baogao).toString().trimmed().isEmpty()) {
        // An empty report doctor takes the examining doctor the form sent, otherwise the stored
        // one.
        const QString examining =
            columns.contains(jiancha) ? columns.value(jiancha).toString() : stored.examiningDoctor;
        columns.insert(baogao, examining);
    }
    const QString huizhen = QStringLiteral("HuiZhenDoc");
    // Unlike the fields above, this test does not trim, and an empty value becomes a single space.
    if (columns.contains(huizhen) && columns.value(huizhen).toString().isEmpty())
        columns.insert(huizhen, QStringLiteral(" "));
    const QString risId = QStringLiteral("Ris_PatientId");
    // columns.value() of an absent key converts to an empty string. So when the row has no RIS id,
    // the case number is written even if the form did not send the field.
    if (stored.risPatientId.isEmpty() && columns.value(risId).toString().trimmed().isEmpty())
        columns.insert(risId, stored.csid);
    if (request.texts) {
        columns.insert(QStringLiteral("rtf_suoJian"), request.texts->findingsRtf);
        columns.insert(QStringLiteral("jinchasuojian"), request.texts->findingsPlain);
        columns.insert(QStringLiteral("rtf_jieLun"), request.texts->conclusionRtf);
        columns.insert(QStringLiteral("jianchajielun"), request.texts->conclusionPlain);
        columns.insert(QStringLiteral("jianyi"), request.texts->suggestion);
    }
    // These stamps are written on every save, and LockLeaseAt = now renews this station's lease.
    columns.insert(QStringLiteral("DocGH"), m_rights.staffNumber);
    columns.insert(QStringLiteral("LastEditRoom"), m_room);
    columns.insert(QStringLiteral("LastEditDate"), now);
    columns.insert(QStringLiteral("LockLeaseAt"), now);

    // The copy carries the resolved time into write() and writePictures(), so the lock and the
    // trash names use the same instant as the stamps.
    CaseSaveRequest timed = request;
    timed.now = now;
    const Status written = write(timed, columns);
    if (!written) {
        // write() reports a lost lock by returning lockedText() as its error text, and the match
        // here turns that into Locked instead of Failed.
        if (written.error() == lockedText())
            return refuse(SaveRefusal::Locked, kSaveCaption, lockedText());
        appLog(QStringLiteral("保存病例"), QStringLiteral("失败 id=%1 %2").arg(request.caseId).arg(written.error()));
        return refuse(SaveRefusal::Failed, kSaveCaption, failedText() + QStringLiteral("\n") + written.error());
    }
    // The log names the fields, never their content.
    appLog(QStringLiteral("保存病例"), QStringLiteral("id=%1 超声号=%2 诊室=%3 修改=%4%5")
                                           .arg(request.caseId)
                                           .arg(stored.csid, m_room, request.changedFields.join(QLatin1Char(',')),
                                                request.texts ? QStringLiteral(",报告文字") : QString()));
    CaseSaveOutcome out;
    // Picture failures after the commit do not undo the row; they come back as warnings on a
    // successful outcome.
    out.warnings = writePictures(timed);
    return out;
}

Status CaseSaveService::write(const CaseSaveRequest &request, const QVariantMap &columns)
{
    // The lambda's status is what write() returns; the lock retake, the UPDATE, and the department
    // pair all run inside the one m_db.transaction call.
    return m_db.transaction([&]() -> Status {
        const Result<bool> taken = m_lock.take(request.caseId, request.now);
        if (!taken)
            return Status::failure(taken.error());
        // Retaking the lock inside the transaction catches a takeover that happened after the
        // lock-state check in save().
        if (!taken.value())
            return Status::failure(lockedText());
        // Column names come from the fixed field table and this function,
        // never from the form's text.
        QStringList sets;
        QVariantList values;
        // sets and values are filled in the same key order, so each "?" lines up with its value.
        // The WorkRoomName value follows them, and id, user and station come last to match the
        // WHERE clause.
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            sets << it.key() + QStringLiteral(" = ?");
            values << it.value();
        }
        // Sets the room only when the stored one is NULL or empty, so the first room that saved
        // keeps the case.
        sets << QStringLiteral("WorkRoomName = COALESCE(NULLIF(WorkRoomName, ''), ?)");
        values << m_room;
        values << request.caseId << m_lock.user() << m_lock.station();
        const Result<int> n =
            m_db.execAffected(QStringLiteral("UPDATE patient SET ") + sets.join(QStringLiteral(", ")) +
                                  QStringLiteral(" WHERE id = ? AND lock = 1 AND DOCuser = ? AND LockStation = ?"),
                              values);
        if (!n)
            return Status::failure(n.error());
        // Zero rows means the row is no longer locked by this user at this station, and that is
        // reported as a lost lock.
        if (n.value() != 1)
            return Status::failure(lockedText());
        const QString department = request.department.trimmed();
        const QString doctor = request.requestingDoctor.trimmed();
        // The pair is recorded only when both values are non-empty. An invalid scalar is taken as
        // no matching row, and only then is the pair inserted.
        if (!department.isEmpty() && !doctor.isEmpty()) {
            const Result<QVariant> known = m_db.scalar(
                QStringLiteral("SELECT 1 FROM shenqingdoc WHERE 科室名称 = ? AND 姓名 = ?"), {department, doctor});
            if (!known)
                return Status::failure(known.error());
            if (!known.value().isValid()) {
                const Result<int> added = m_db.execAffected(
                    QStringLiteral("INSERT INTO shenqingdoc (科室名称, 姓名) VALUES (?, ?)"), {department, doctor});
                if (!added)
                    return Status::failure(added.error());
            }
        }
        return {};
    });
}

QStringList CaseSaveService::writePictures(const CaseSaveRequest &request)
{
    QStringList warnings;
    // With no boxes or no image folder, no file is touched and no warning arises.
    if (request.pictures.isEmpty() || request.imageFolder.isEmpty())
        return warnings;
    QStringList folders{request.imageFolder};
    if (request.useOutDir)
        folders << QDir(request.imageFolder).filePath(QStringLiteral("out"));
    // Only the first six boxes map to rpt1.jpg..rpt6.jpg; unchanged boxes keep their files.
    for (int k = 0; k < request.pictures.size() && k < 6; ++k) {
        const PrintPictureBox &box = request.pictures.at(k);
        if (!box.changed)
            continue;
        const QString file = QStringLiteral("rpt%1.jpg").arg(k + 1);
        for (const QString &folder : folders) {
            // The result of mkpath is not checked; a folder that cannot be made shows up as the
            // write error below.
            QDir().mkpath(folder);
            // Each folder is handled separately, so with the "out" folder one bad box can produce
            // two warnings.
            if (box.filled && box.jpeg.isEmpty()) {
                // An empty file would replace a good picture.
                appLog(QStringLiteral("保存病例"), QStringLiteral("%1: no picture data").arg(file));
                warnings << QStringLiteral("报告图片%1保存失败").arg(k + 1);
            } else if (box.filled) {
                QString error;
                if (!writeFileAtomically(box.jpeg, QDir(folder).filePath(file), &error)) {
                    appLog(QStringLiteral("保存病例"), QStringLiteral("%1: %2").arg(file, error));
                    warnings << QStringLiteral("报告图片%1保存失败: %2").arg(k + 1).arg(error);
                }
            } else if (!moveToTrash(folder, file, request.now)) {
                appLog(QStringLiteral("保存病例"), QStringLiteral("%1 cannot be moved to .trash").arg(file));
                warnings << QStringLiteral("报告图片%1无法移除").arg(k + 1);
            }
        }
    }
    return warnings;
}

} // namespace usws
