#pragma once

#include "CaseLock.h"
#include "Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace usws {

// The report texts as the editors hold them.
struct ReportTexts
{
    QString findingsRtf;
    QString findingsPlain;
    QString conclusionRtf;
    QString conclusionPlain;
    QString suggestion;
};

// One print picture box ("rpt1.jpg" ... "rpt6.jpg") as the save sees it.
struct PrintPictureBox
{
    bool filled = false;
    // The user put a picture in or cleared the box since the case was loaded.
    bool changed = false;
    QByteArray jpeg; // the picture, encoded by the boxes
};

// What the user may do, taken from the logged-in user by the caller.
struct SaveRights
{
    QString userName;
    QString staffNumber;
    bool editReport = false;            // B_EditReport
    bool disableAfterPrint = false;     // B_DisablReportAfterPrint
    bool editOtherReport = false;       // B_EditOtherReport
    bool changeExaminingDoctor = false; // B_ChangeJianChaDocNameOnEditEditReport
    bool changeReviewingDoctor = false; // B_ChangeSheHeDocNameOnEditEditReport
    bool mayEditReleased = false;       // authorised for the whole session
};

struct CaseSaveRequest
{
    qint64 caseId = 0;
    // Changed columns from the form's binding; nothing else of the form is written.
    QVariantMap columns;
    QStringList changedFields;
    // Only when the editors changed.
    std::optional<ReportTexts> texts;
    // The form's current name and number, for the rule on unnamed cases.
    QString patientName;
    QString patientNumber;
    // The form's requesting department and doctor, remembered as a pair.
    QString department;
    QString requestingDoctor;
    // Empty when the print boxes are not there: the rpt files stay as they are.
    QList<PrintPictureBox> pictures;
    int previousSaves = 0;      // saves of this case before this one
    bool forceAutoSave = false; // "/config/Store" ForceAutoSave
    int editLimitMinutes = 120; // "/config/Competence" I_FenZhong_ReportEditTimeLimt
    bool authorised = false;    // an administrator authorised this save
    QString imageFolder;        // local image folder of the case
    bool useOutDir = false;     // also write the pictures into "out"
    QDateTime now;
};

enum class SaveRefusal {
    None,
    NoCase,
    NoRight,
    Released, // ask, authorise, then save again with `authorised`
    NotExaminingDoctor,
    Locked,
    Unnamed, // ForceAutoSave: name or number missing
    PictureGap,
    Failed, // the database refused; nothing was written
};

struct CaseSaveOutcome
{
    SaveRefusal refusal = SaveRefusal::None;
    QString caption;
    QString message;
    // Saved, but something after the commit went wrong (a picture file).
    QStringList warnings;
    bool ok() const { return refusal == SaveRefusal::None; }
};

// Saves the case open in the form into its row, by id. Every check runs
// before anything is written; the row and the requesting-department pair are
// written in one transaction that also re-checks the lock; the print pictures
// are written after the commit, atomically, and a picture the user removed
// goes to the ".trash" folder of the case instead of being deleted.
class CaseSaveService
{
public:
    CaseSaveService(Database &db, CaseLock &lock, SaveRights rights, QString room);

    CaseSaveOutcome save(const CaseSaveRequest &request);

    // Minutes since the report was released when that exceeds the limit,
    // else nothing. Counts from ReleasedAt, for older rows from baogaoriqi.
    static std::optional<qint64> releasedMinutesOverLimit(bool released, const QDateTime &releasedAt,
                                                          const QDateTime &examDate, const QDateTime &now,
                                                          int limitMinutes);

    static QString releasedQuestion(int limitMinutes);
    static QString lockedText();
    static QString pictureGapText(int box);
    static QString failedText();

private:
    Status write(const CaseSaveRequest &request, const QVariantMap &columns);
    QStringList writePictures(const CaseSaveRequest &request);

    Database &m_db;
    CaseLock &m_lock;
    SaveRights m_rights;
    QString m_room;
};

} // namespace usws
