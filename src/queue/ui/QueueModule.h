#pragma once

#include "QueueDialogs.h"
#include "QueueWindow.h"
#include "core/Result.h"
#include "queue/CallAnnouncer.h"
#include "queue/QueueArrival.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QDialog;
class QTimer;

namespace usws {

class AllowedQueuesDialog;
class CasesModule;
class QueueCalling;
class RemarkDialog;
class TransferDialog;
class QueueStore;
class StationDatabase;
struct LoggedInUser;

// What the case side lends to call arrival. Every member may stay empty;
// the defaults below apply.
struct QueueCaseSeam
{
    // Saves the case open in the form before the entry is taken in; a
    // refused save stops the arrival. Default: nothing to save.
    std::function<Status()> saveOpenCase;
    // Opens the arrived case in the main window (the open step saves the
    // case open before). Default: the case becomes the session's open case.
    std::function<void(const ArrivalOutcome &, ArrivalAction)> openArrivedCase;
    // Whether the report page window is showing. Default: no.
    std::function<bool()> reportPageShowing;
    // The main window's reporting-doctor box. Default: empty.
    std::function<QString()> reportingDoctor;
};

// The queue's part of the main window: the tool item "工作列表" that shows
// and hides the queue window, the calling-system pane, and call arrival,
// which turns a queue entry into this room's case.
class QueueModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    // `dm`, `user` and `cases` live as long as the main window. Without an
    // announcer, calls are logged as not sent.
    QueueModule(StationDatabase &dm, const LoggedInUser &user, CasesModule &cases,
                std::unique_ptr<CallAnnouncer> announcer = {}, std::unique_ptr<QueueDialogs> dialogs = {});
    ~QueueModule() override;

    QString moduleName() const override { return QStringLiteral("queue"); }
    void onCreate(WorkstationShell &mainWindow) override;
    void onFirstShow(WorkstationShell &mainWindow) override;
    void onExit(WorkstationShell &mainWindow) override;

    void setCaseSeam(QueueCaseSeam seam) { m_seam = std::move(seam); }
    // Opens the registration list instead when "B_NZHjlstToDengJilst" is on.
    void setRegistrationList(std::function<void()> open) { m_registrationList = std::move(open); }
    // The calls go through the announcer this gives (the calling links of
    // the room) once it is there; until then, and without a source, through
    // the announcer given at construction.
    void setAnnouncerSource(std::function<CallAnnouncer *()> source) { m_announcerSource = std::move(source); }
    CallAnnouncer &announcer();

    // "工作列表": shows the window, or closes it when showing.
    void toggleWindow();
    QueueWindow *window() const { return m_window; }
    // "呼叫到达" of the window.
    void arrive(qint64 zdlid, ArrivalAction action);

    // The window's dialogs, made on first use and kept. Each is filled
    // afresh and shown modally; the open… functions return the dialog
    // after it closed (tests drive them without showing: prepare…).
    AllowedQueuesDialog *prepareAllowedQueues();
    RemarkDialog *prepareRemark();
    TransferDialog *prepareTransfer(qint64 zdlid);
    // Shows a dialog modally; true when accepted. Tests answer the dialogs
    // through their own runner. Default: runQueueDialog.
    void setDialogRunner(std::function<bool(QDialog &)> run) { m_runDialog = std::move(run); }
    void openAllowedQueues();
    QString openRemark();
    void openTransfer(qint64 zdlid);

Q_SIGNALS:
    // An arrival made (or found) the case and handed it on.
    void arrived(const ArrivalOutcome &outcome, ArrivalAction action);

private:
    void ensureWindow();
    void defaultOpen(const ArrivalOutcome &outcome, ArrivalAction action);
    void updateScreenState();

    StationDatabase &m_dm;
    const LoggedInUser &m_user;
    CasesModule &m_cases;
    std::unique_ptr<CallAnnouncer> m_announcer;
    std::function<CallAnnouncer *()> m_announcerSource;
    std::unique_ptr<QueueDialogs> m_dialogs;
    std::unique_ptr<QueueStore> m_store;
    std::unique_ptr<QueueCalling> m_calling;
    QueueCaseSeam m_seam;
    std::function<void()> m_registrationList;
    WorkstationShell *m_shell = nullptr;
    QPointer<QueueWindow> m_window;
    std::function<bool(QDialog &)> m_runDialog;
    QPointer<AllowedQueuesDialog> m_allowedDialog;
    QPointer<RemarkDialog> m_remarkDialog;
    QPointer<TransferDialog> m_transferDialog;
    QTimer *m_screenTimer = nullptr;
};

} // namespace usws
