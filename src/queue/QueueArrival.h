#pragma once

#include "QueueStore.h"
#include "QueueTypes.h"
#include "cases/CaseFolderPaths.h"
#include "cases/CaseNumberRule.h"
#include "cases/NewCaseService.h"

#include <QDateTime>
#include <QString>

namespace usws {

class ConfigStore;

// The three actions of "呼叫到达".
enum class ArrivalAction {
    CaptureAndReport, // "采集+报告": capture and writing case, opened
    CaptureOnly,      // "采图": capture case
    ReportOnly,       // "报告": writing case, opened
};

QString arrivalActionCaption(ArrivalAction action);
NewCaseKind newCaseKindFor(ArrivalAction action);

struct ArrivalRequest
{
    qint64 zdlid = 0;
    ArrivalAction action = ArrivalAction::CaptureAndReport;
    int roomId = -1;
    QString stationName;     // WorkRoomName and LastEditRoom of the case
    QString userName;        // examining doctor; holds the lock of an opened case
    QString reportingDoctor; // the main window's reporting-doctor box
    QString reportFormat;    // the main window's report-format box
    QString deviceModel;
    bool useOutDir = false;
    QDateTime now; // current time when invalid
};

struct ArrivalOutcome
{
    Claim claim; // not ok: nothing changed
    qint64 caseId = 0;
    QString csid;
    QString patientName;
    CaseFolderPaths paths;
    bool reused = false; // the entry had its case already (it was put back into the queue)
    bool folderCreated = false;
    QString folderError;

    bool ok() const { return claim.ok(); }
};

// Turns a queue entry into this room's case, in one transaction: the entry
// is claimed ("受理", call state 2, bound to the room), the case row is made
// with a new case number (a clash takes the next number, as with every new
// case) and the entry's patient data, and the room designates it. Two rooms
// at once get one case: the claim lets one of them through, and the unique
// patient.queue_zdlid refuses a second case of one entry by any path. An
// entry that comes back after "重新排队" gets its earlier case again.
class QueueArrival
{
public:
    QueueArrival(QueueStore &store, ConfigStore &params, CaseNumberRule &rule);

    // `counter` was drawn before (the counter moves on even when the
    // arrival is then refused).
    ArrivalOutcome arrive(const ArrivalRequest &request, int counter, const StorageRoots &roots);

private:
    Status copyEntry(qint64 zdlid, qint64 caseId, const QString &csid, const ArrivalRequest &request,
                     QString &patientName);

    QueueStore &m_store;
    ConfigStore &m_params;
    CaseNumberRule &m_rule;
};

} // namespace usws
