/*
 * Keeps one room's case state at this station: the number rule, storage roots that are read once
 * and cached, the current case, and the room's capture and report-writing cases. Each database
 * operation asks the station database for its main connection and fails with the connect-failed
 * text when it gets none. createCase() hands the insert to NewCaseService. For kinds that open the
 * case, it then claims the new case's lock, releases the previous case's lock, and makes the new
 * case current. Designation changes and creation finish with refreshRoomCases(), which re-reads
 * the room and emits roomCasesChanged().
 */
#include "CaseSession.h"

#include "CaseLock.h"
#include "StationDatabase.h"
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

namespace usws {

CaseSession::CaseSession(StationDatabase &dm, ConfigStore &params, QString roomName, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
    , m_params(params)
    , m_room(std::move(roomName))
    , m_rule(CaseNumberRule::load(params))
{}

StorageRoots CaseSession::roots()
{
    // Built once from the station database's roots and cached; reloadRoots() drops the cache.
    if (!m_roots)
        m_roots = StorageRoots::from(m_dm.csServerRoot(), m_dm.recordServerRoot(), m_params);
    return *m_roots;
}

void CaseSession::reloadRoots()
{
    // The cache is cleared first, so with no connection the next roots() call builds it again
    // through from().
    m_roots.reset();
    if (Database *db = m_dm.mainconnect())
        m_roots = StorageRoots::read(*db, m_params);
}

bool CaseSession::useOutImgDir()
{
    return storedBool(m_params, keys::UseOutImgDir);
}

int CaseSession::drawCounter()
{
    // Without a connection the counter is advanced and saved locally. The advanced value is
    // returned whether or not saveCounter() succeeds.
    Database *db = m_dm.mainconnect();
    if (!db) {
        // The counter still moves on, as with a refused command.
        m_rule.Counter = CaseNumberRule::nextCounter(m_rule.Counter);
        m_rule.saveCounter(m_params);
        return m_rule.Counter;
    }
    return NewCaseService(*db, m_params, m_rule).drawCounter();
}

Result<NewCaseOutcome> CaseSession::createCase(NewCaseKind kind, int counter, const QString &userName,
                                               const QString &reportingDoctor)
{
    Database *db = m_dm.mainconnect();
    if (!db)
        return Result<NewCaseOutcome>::failure(StationDatabase::connectFailedText());
    NewCaseRequest request;
    request.kind = kind;
    request.roomName = m_room;
    request.userName = userName;
    request.reportingDoctor = reportingDoctor;
    request.deviceModel = storedString(m_params, keys::DeviceModel);
    request.useOutDir = useOutImgDir();
    request.now = QDateTime::currentDateTime();
    // The previous id is kept so its lock can be released after the new case is claimed.
    const qint64 previous = CurrentCaseId;
    Result<NewCaseOutcome> made = NewCaseService(*db, m_params, m_rule).create(request, counter, roots());
    if (!made)
        return made;
    // Kinds that do not open the case leave the current case alone, but they still clear NoCaseYet
    // and refresh the room.
    if (NewCaseService::opensCase(kind)) {
        // The lock the insert took gets this station's name and a lease.
        const Result<bool> claimed =
            CaseLock(*db, userName, CaseLock::stationName(m_room)).claimNew(made.value().id, request.now);
        // A failed claim is only logged; the new case still becomes current.
        if (!claimed)
            appLog(QStringLiteral("病例锁"), claimed.error());
        // Example: previous 12, new 13 releases the lock on 12. Nothing is released when no case
        // was open (0) or when the id is unchanged.
        if (previous > 0 && previous != made.value().id)
            releaseLock(previous, userName);
        CurrentCaseId = made.value().id;
        CurrentCaseNumber = made.value().csid;
        folders = made.value().paths;
        // The save count restarts at 0 for the new case.
        SaveCount = 0;
    }
    NoCaseYet = false;
    appLog(QStringLiteral("新建病例"), QStringLiteral("%1 id=%2").arg(made.value().csid).arg(made.value().id));
    refreshRoomCases();
    return made;
}

Status CaseSession::releaseLock(qint64 caseId, const QString &userName)
{
    Database *db = m_dm.mainconnect();
    if (!db)
        return Status::failure(StationDatabase::connectFailedText());
    // Only this station's lock: a case held by another user or station stays theirs.
    const Status r = CaseLock(*db, userName, CaseLock::stationName(m_room)).release(caseId);
    if (!r)
        appLog(QStringLiteral("病例锁"), r.error());
    return r;
}

Status CaseSession::designate(qint64 caseId, bool capture, bool writing)
{
    Database *db = m_dm.mainconnect();
    if (!db)
        return Status::failure(StationDatabase::connectFailedText());
    const Status s = CaseDesignations::designate(*db, m_room, caseId, capture, writing);
    if (!s)
        appLog(QStringLiteral("采集写报告状态"), s.error());
    refreshRoomCases();
    return s;
}

Status CaseSession::undesignate(qint64 caseId)
{
    Database *db = m_dm.mainconnect();
    if (!db)
        return Status::failure(StationDatabase::connectFailedText());
    const Status s = CaseDesignations::undesignate(*db, caseId);
    if (!s)
        appLog(QStringLiteral("采集写报告状态"), s.error());
    refreshRoomCases();
    return s;
}

Status CaseSession::clearDesignations()
{
    Database *db = m_dm.mainconnect();
    if (!db)
        return Status::failure(StationDatabase::connectFailedText());
    // Success is logged once, by the exit's stored procedure.
    const Status s = CaseDesignations::clearRoom(*db, m_room);
    if (!s)
        appLog(QStringLiteral("清除诊室工作状态"), s.error());
    // The local designations are cleared and the signal is emitted even when the database clear
    // failed.
    captureCase = {};
    writingCase = {};
    Q_EMIT roomCasesChanged();
    return s;
}

PatientInfo CaseSession::infoFor(const DesignatedCase &c, const StorageRoots &roots) const
{
    PatientInfo info;
    // An empty designation (id <= 0) gives a default PatientInfo.
    if (c.id <= 0)
        return info;
    info.CaseId = c.id;
    info.CaseNumber = c.csid;
    info.PatientName = c.name;
    const Result<QString> folder = resolveStoredPath(roots.localImageRoot, roots.serverImageRoot, c.imagepath);
    if (folder) {
        info.ImageFolder = folder.value();
        info.ImageCount = CountFiles(info.ImageFolder, QStringLiteral("c"), QStringLiteral("jpg"));
    } else {
        // A path that cannot be resolved is logged, and the folder and image count stay empty
        // while the id, number and name are kept.
        appLog(QStringLiteral("采集写报告状态"), QStringLiteral("%1: %2").arg(c.csid, folder.error()));
    }
    return info;
}

Status CaseSession::refreshRoomCases()
{
    Database *db = m_dm.mainconnect();
    if (!db)
        return Status::failure(StationDatabase::connectFailedText());
    const Result<RoomCases> cases = CaseDesignations::read(*db, m_room);
    if (!cases) {
        appLog(QStringLiteral("采集写报告状态"), cases.error());
        return Status::failure(cases.error());
    }
    // The roots are fetched once and used for both designations.
    const StorageRoots r = roots();
    captureCase = infoFor(cases.value().capture, r);
    writingCase = infoFor(cases.value().writing, r);
    Q_EMIT roomCasesChanged();
    return {};
}

Result<QString> CaseSession::currentCaseFolder()
{
    Database *db = m_dm.mainconnect();
    if (!db)
        return Result<QString>::failure(StationDatabase::connectFailedText());
    if (CurrentCaseId <= 0)
        return Result<QString>::failure(QStringLiteral("没有打开的病例"));
    const Result<QVariant> stored =
        db->scalar(QStringLiteral("SELECT imagepath FROM patient WHERE id = ?"), {CurrentCaseId});
    if (!stored)
        return Result<QString>::failure(stored.error());
    const StorageRoots r = roots();
    // The stored imagepath is resolved against the local and server image roots, as infoFor()
    // does.
    return resolveStoredPath(r.localImageRoot, r.serverImageRoot, stored.value().toString());
}

Status CaseSession::applyRule(const CaseNumberRule &rule)
{
    // An invalid rule leaves m_rule unchanged. AutoIncrement is not copied, so the loaded setting
    // stays as it is.
    const Status valid = rule.validate();
    if (!valid)
        return valid;
    m_rule.Prefix = rule.Prefix;
    m_rule.Separator = rule.Separator;
    m_rule.DateFormat = rule.DateFormat;
    m_rule.Counter = rule.Counter;
    return m_rule.save(m_params);
}

Status CaseSession::resetCounter()
{
    // save() writes all four fields, not just the counter. Through drawCounter()'s local path, the
    // next counter would then be nextCounter(0) = 1.
    m_rule.Counter = 0;
    return m_rule.save(m_params);
}

} // namespace usws
