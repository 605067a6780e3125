#pragma once

#include "CaseFormPorts.h"
#include "cases/CaseOpenService.h"
#include "core/Result.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

namespace usws {

class CaseFormPage;
class CasesModule;
class CaseSession;
class StationDatabase;
class TodayListPage;
class WorkstationShell;
struct LoggedInUser;

// The case form in the main window: the page "病人资料", the page "当日列表",
// the command "保存", the auto-save, opening cases, the lock lease and the
// clean-up of unused cases at exit. It lends the new-case commands the save
// and the form through CasesModule's seam.
class CaseFormModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    CaseFormModule(StationDatabase &dm, const LoggedInUser &user, CasesModule &cases);
    ~CaseFormModule() override;

    QString moduleName() const override { return QStringLiteral("case form"); }
    void onCreate(WorkstationShell &shell) override;
    void onFirstShow(WorkstationShell &shell) override;
    void onExit(WorkstationShell &shell) override;
    // Unsaved edits: "退出" saves them; the close box asks first.
    bool mayClose(WorkstationShell &shell, bool exitCommand) override;

    void setReportTexts(ReportTextPort port) { m_texts = std::move(port); }
    void setPrintPictures(PrintPicturePort port) { m_pictures = std::move(port); }
    // Administrator authorisation to edit a released report; refuses when unset.
    void setAuthoriser(std::function<bool()> authorise) { m_authorise = std::move(authorise); }

    CaseFormPage *page() const { return m_page; }
    TodayListPage *todayList() const { return m_todayList; }

    // "保存": saves with its questions and messages; a refusal or failure
    // leaves the form as it is and unsaved.
    Status save();
    // The timer's save: never a dialog; what cannot be saved goes into the draft.
    bool autoSave();
    // Before a print: saves unsaved edits (the page shows the saved row);
    // with nothing to save the row already is what the screen shows.
    Status saveForPrint();
    // A printed case is read-only for a user with B_DisablReportAfterPrint;
    // re-read from the row whenever a case comes onto the form.
    void applyPrintState();
    bool isPrintLocked() const { return m_printLocked; }
    bool hasUnsavedEdits() const;
    // Saves the open case before another one takes its place; on failure asks
    // "保存失败，是否放弃修改？". True when the caller may go on.
    bool settleOpenCase();
    // Opens a case into the form (today's list, other windows).
    bool openCase(const QString &csid);
    bool openCaseById(qint64 id);
    void refreshTodayList();
    // Offers the draft left by a save that could not be done.
    void offerDraft();
    QString draftPath() const;

    static QString discardAfterFailureText() { return QStringLiteral("保存失败，是否放弃修改？"); }
    static QString noImagePathText() { return QStringLiteral("图像路径出错"); }

Q_SIGNALS:
    void caseSaved(qint64 caseId);
    void caseOpened(qint64 caseId, bool readOnly);
    // Today's list "采集": one still into that case's folder now.
    void captureIntoCaseRequested(qint64 caseId, const QString &folder);

private:
    bool hasOpenCase() const;
    void keepDraftBeforeEnd();
    void captureFromList(qint64 caseId);
    CaseSaveOutcome runSave(bool authorised);
    Status writeDraft();
    void markModified();
    void updateCaption();
    void showLockPane(bool mine, const QString &holder);
    void showOpened(const OpenedCase &opened);
    void showNewCase(qint64 caseId);
    void loadLists();
    void applyAutoSaveTimer();
    void refreshLease();
    void quickNameSave();

    StationDatabase &m_dm;
    const LoggedInUser &m_user;
    CasesModule &m_cases;
    WorkstationShell *m_shell = nullptr;
    CaseFormPage *m_page = nullptr;
    TodayListPage *m_todayList = nullptr;
    ReportTextPort m_texts;
    PrintPicturePort m_pictures;
    std::function<bool()> m_authorise;
    QTimer *m_autoSaveTimer = nullptr;
    QTimer *m_leaseTimer = nullptr;
    // Cases this run opened as new ones: the exit clean-up's candidates.
    QList<qint64> m_createdThisRun;
    QString m_imageFolder;
    bool m_readOnly = false;
    bool m_saving = false;
    bool m_printLocked = false;
    // The user chose to leave without saving: the exit keeps nothing.
    bool m_discarded = false;
};

} // namespace usws
