#pragma once

#include "CaseDesignations.h"
#include "CaseFolderPaths.h"
#include "CaseNumberRule.h"
#include "NewCaseService.h"
#include "core/Result.h"

#include <QObject>
#include <QString>

#include <optional>

namespace usws {

class StationDatabase;
class ConfigStore;

// The room's capture case or writing case as the status strip shows it.
struct PatientInfo
{
    qint64 CaseId = 0;
    QString CaseNumber;
    QString PatientName;
    QString ImageFolder; // local folder; "" when the stored path is refused
    int ImageCount = 0;  // files "c*.jpg" in ImageFolder
};

// The process-wide state of the case open in the form and of the room's
// designated cases, with the operations of the new-case commands that need
// no window. Lives on the user-interface thread, created after the data
// module.
class CaseSession final : public QObject
{
    Q_OBJECT
public:
    CaseSession(StationDatabase &dm, ConfigStore &params, QString roomName, QObject *parent = nullptr);

    // Case open in the form.
    qint64 CurrentCaseId = 0;
    QString CurrentCaseNumber;
    int CaseOpenCount = -1;
    int SaveCount = 0;
    bool NoCaseYet = true;
    CaseFolderPaths folders;
    // The room's designated cases.
    PatientInfo captureCase;
    PatientInfo writingCase;

    CaseNumberRule &rule() { return m_rule; }
    const QString &roomName() const { return m_room; }
    StationDatabase &dm() { return m_dm; }

    // The storage roots as this station reaches them, read once from the
    // data module's rows and the station's mount settings.
    StorageRoots roots();
    // Reads the roots again (after a path check rebuilt them).
    void reloadRoots();
    bool useOutImgDir();

    // Step one of a new-case command: the counter moves on and is saved.
    int drawCounter();
    // Inserts, locks and designates a new case (one transaction). An opened
    // case (full and writing-only) becomes the current case, the previous
    // current case is unlocked.
    Result<NewCaseOutcome> createCase(NewCaseKind kind, int counter, const QString &userName,
                                      const QString &reportingDoctor);

    // Releases this user's lock of a case (lock 0, DOCuser " ").
    Status releaseLock(qint64 caseId, const QString &userName);
    // Designations by case id; both records are re-read afterwards.
    Status designate(qint64 caseId, bool capture, bool writing);
    // Neither capture nor writing case of any room any more.
    Status undesignate(qint64 caseId);
    Status clearDesignations();
    // Re-reads captureCase and writingCase.
    Status refreshRoomCases();

    // Local image folder of the case open in the form, read from its row.
    Result<QString> currentCaseFolder();

    // The rule dialog's confirmation and "初始化超声号".
    Status applyRule(const CaseNumberRule &rule);
    Status resetCounter();

Q_SIGNALS:
    // The designations or the open case changed: redraw strip and caption.
    void roomCasesChanged();

private:
    PatientInfo infoFor(const DesignatedCase &c, const StorageRoots &roots) const;

    StationDatabase &m_dm;
    ConfigStore &m_params;
    QString m_room;
    CaseNumberRule m_rule;
    std::optional<StorageRoots> m_roots;
};

} // namespace usws
