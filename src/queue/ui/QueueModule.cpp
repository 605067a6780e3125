/*
 * Owns the queue window and its dialogs for the workstation shell. onCreate binds the "工作列表"
 * command to toggleWindow. toggleWindow either runs the registration list instead, or builds the
 * QueueStore, QueueCalling and QueueWindow on first use and then shows or closes the window. The
 * window reports arrivals, allowed-queue edits, remarks and transfers through hooks into this
 * module, which checks rights, prepares the dialog and runs it through m_runDialog. onCreate must
 * run first, because m_shell and the default dialogs come from it.
 */
#include "QueueModule.h"

#include "AllowedQueuesDialog.h"
#include "QueueDialogs.h"
#include "QueueWindow.h"
#include "RemarkDialog.h"
#include "TransferDialog.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CasesModule.h"
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "queue/CallAnnouncer.h"
#include "queue/QueueCalling.h"
#include "queue/QueueSettings.h"
#include "queue/QueueStore.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace usws {

using namespace queuekeys;

namespace {

const QString kCommand = QStringLiteral("工作列表");

} // namespace

QueueModule::QueueModule(StationDatabase &dm, const LoggedInUser &user, CasesModule &cases,
                         std::unique_ptr<CallAnnouncer> announcer, std::unique_ptr<QueueDialogs> dialogs)
    : m_dm(dm)
    , m_user(user)
    , m_cases(cases)
    , m_announcer(announcer ? std::move(announcer) : std::make_unique<UnconnectedAnnouncer>())
    , m_dialogs(std::move(dialogs))
    , m_runDialog(runQueueDialog)
{}

QueueModule::~QueueModule()
{
    delete m_window;
}

CallAnnouncer &QueueModule::announcer()
{
    // A source that returns non-null wins over the owned announcer. It is asked again on every
    // call, so an announcer that appears later is picked up by later calls.
    if (m_announcerSource)
        if (CallAnnouncer *a = m_announcerSource())
            return *a;
    return *m_announcer;
}

void QueueModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    // Dialogs passed to the constructor are kept; otherwise input boxes over the shell's dialog
    // parent are made.
    if (!m_dialogs)
        m_dialogs = std::make_unique<InputBoxDialogs>(shell.dialogParent());
    if (QAction *item = shell.command(kCommand))
        item->setCheckable(true);
    shell.provideCommand(kCommand, [this] { toggleWindow(); });
}

void QueueModule::onFirstShow(WorkstationShell &shell)
{
    ConfigStore *params = shell.context().params;
    // Without a config, or with the calling system off, no timer is made and the screen-state pane
    // is never updated from here.
    if (!params || !storedBool(*params, UseCallingSystem))
        return;
    m_screenTimer = new QTimer(this);
    // The pane is refreshed every 5000 ms, and once right away so it is not blank for the first
    // five seconds.
    m_screenTimer->setInterval(5000);
    connect(m_screenTimer, &QTimer::timeout, this, &QueueModule::updateScreenState);
    m_screenTimer->start();
    updateScreenState();
}

void QueueModule::onExit(WorkstationShell &)
{
    if (m_screenTimer)
        m_screenTimer->stop();
    if (m_window && m_window->isVisible())
        m_window->close();
}

void QueueModule::updateScreenState()
{
    if (!m_shell || !m_shell->statusBar())
        return;
    // The pane is found by its object name; if the status bar has no such label, nothing is shown.
    if (QLabel *pane = m_shell->statusBar()->findChild<QLabel *>(QStringLiteral("ScreenState")))
        pane->setText(announcer().isConnected() ? QStringLiteral("已经连接到叫号系统")
                                                : QStringLiteral("未联接到叫号系统！"));
}

void QueueModule::ensureWindow()
{
    // The window is built once and reused by later calls.
    if (m_window)
        return;
    Database *db = m_dm.mainconnect();
    // Without a main connection nothing is built, toggleWindow reports the failure, and the next
    // toggle tries again.
    if (!db)
        return;
    m_store = std::make_unique<QueueStore>(*db);
    // The announcer is resolved here, once, when the window is built, and handed to both
    // QueueCalling and the window.
    m_calling = std::make_unique<QueueCalling>(*m_store, announcer());
    ConfigStore &params = *m_shell->context().params;
    const QString station = m_shell->context().settings.stringValue(keys::WorkRoomName);
    m_window = new QueueWindow(*m_store, *m_calling, announcer(), params, m_shell->prompt(), *m_dialogs, station,
                               m_dm.settings().workListExamPartWidth, m_shell->dialogParent());
    QueueWindowHooks hooks;
    hooks.arrive = [this](qint64 zdlid, ArrivalAction action) { arrive(zdlid, action); };
    hooks.allowedQueues = [this] { openAllowedQueues(); };
    hooks.remark = [this] { return openRemark(); };
    // The second argument is not used: prepareTransfer takes the room from m_calling.
    hooks.transfer = [this](qint64 zdlid, int) { openTransfer(zdlid); };
    m_window->setHooks(std::move(hooks));
    // Closing the window by any means unchecks the command, keeping it in step with the window.
    connect(m_window, &QueueWindow::closed, this, [this] {
        if (QAction *item = m_shell->command(kCommand))
            item->setChecked(false);
    });
}

AllowedQueuesDialog *QueueModule::prepareAllowedQueues()
{
    if (!m_window)
        return nullptr;
    // Editing the allowed queues needs the SysSetup right.
    if (!checkRight(m_user, Right::SysSetup, QStringLiteral("队列设置"))) {
        m_shell->prompt().warn(noRightCaption(), noRightText());
        return nullptr;
    }
    // The dialog is made once, parented to the window, and refilled by load on every opening. If
    // load fails, nothing opens.
    if (!m_allowedDialog)
        m_allowedDialog = new AllowedQueuesDialog(*m_store, *m_shell->context().params, m_shell->prompt(), m_window);
    return m_allowedDialog->load() ? m_allowedDialog.data() : nullptr;
}

void QueueModule::openAllowedQueues()
{
    // The window's next refresh uses the stored ids.
    if (AllowedQueuesDialog *d = prepareAllowedQueues())
        m_runDialog(*d);
}

RemarkDialog *QueueModule::prepareRemark()
{
    if (!m_window)
        return nullptr;
    if (!m_remarkDialog) {
        // The stock phrases are the whole department's.
        auto mayEdit = [this] {
            if (checkRight(m_user, Right::SysSetup, QStringLiteral("备注短语")))
                return true;
            m_shell->prompt().warn(noRightCaption(), noRightText());
            return false;
        };
        m_remarkDialog = new RemarkDialog(*m_store, *m_dialogs, m_shell->prompt(), mayEdit, m_window);
    }
    m_remarkDialog->load();
    return m_remarkDialog;
}

QString QueueModule::openRemark()
{
    RemarkDialog *d = prepareRemark();
    // If the window is not built, or the dialog is cancelled or skipped, the remark is an empty
    // string.
    return d && m_runDialog(*d) ? d->remark() : QString();
}

TransferDialog *QueueModule::prepareTransfer(qint64 zdlid)
{
    if (!m_window)
        return nullptr;
    if (!m_transferDialog) {
        m_transferDialog = new TransferDialog(*m_store, m_shell->prompt(), m_window);
        // A completed transfer refreshes every list in the window.
        connect(m_transferDialog, &TransferDialog::transferred, m_window, &QueueWindow::refreshAll);
    }
    // load receives the entry and this room's id; if it returns false, nothing opens.
    return m_transferDialog->load(zdlid, m_calling->room().roomid) ? m_transferDialog.data() : nullptr;
}

void QueueModule::openTransfer(qint64 zdlid)
{
    if (TransferDialog *d = prepareTransfer(zdlid))
        m_runDialog(*d);
}

void QueueModule::toggleWindow()
{
    if (!m_shell)
        return;
    ConfigStore *params = m_shell->context().params;
    // With RegistrationInstead on and a registration list provided, the command opens that list
    // instead of the queue window.
    if (params && storedBool(*params, RegistrationInstead)) {
        if (m_registrationList) {
            m_registrationList();
            return;
        }
        // Without a registration list on this station the queue window
        // stands in, rather than the command doing nothing.
        appLog(kCommand, QStringLiteral("B_NZHjlstToDengJilst is on but there is no registration list: queue window"));
    }
    QAction *item = m_shell->command(kCommand);
    // The command toggles: a visible window is closed and the command unchecked.
    if (m_window && m_window->isVisible()) {
        m_window->close();
        if (item)
            item->setChecked(false);
        return;
    }
    ensureWindow();
    if (!m_window) {
        m_shell->prompt().warn(kCommand, StationDatabase::connectFailedText());
        return;
    }
    if (item)
        item->setChecked(true);
    // showNormal also restores a minimized window.
    m_window->showNormal();
}

void QueueModule::arrive(qint64 zdlid, ArrivalAction action)
{
    UserPrompt &prompt = m_shell->prompt();
    // Taking an entry in needs the DengJi right.
    if (!checkRight(m_user, Right::DengJi, QStringLiteral("呼叫到达"))) {
        prompt.warn(noRightCaption(), noRightText());
        return;
    }
    // While a report page is showing, arrival is refused so that the printing is finished first.
    if (m_seam.reportPageShowing && m_seam.reportPageShowing()) {
        prompt.warn(QStringLiteral("提示"), QStringLiteral("请在打印窗口完成打印任务，并关半后，再点呼叫到达操作!"));
        return;
    }
    CaseSession *session = m_cases.session();
    // A missing store means the window was never built, so there is no database to claim the entry
    // from.
    if (!session || !m_store) {
        prompt.warn(kCommand, StationDatabase::connectFailedText());
        return;
    }
    // The case in the form is saved before the entry is taken in, for every
    // action: were the save refused after the claim, the entry would be
    // taken and its case made but not opened.
    if (m_seam.saveOpenCase) {
        const Status saved = m_seam.saveOpenCase();
        if (!saved) {
            appLog(QStringLiteral("呼叫到达"),
                   QStringLiteral("entry %1 not taken in: %2").arg(zdlid).arg(saved.error()));
            return;
        }
    }
    WorkstationContext &context = m_shell->context();
    ArrivalRequest request;
    request.zdlid = zdlid;
    request.action = action;
    // The room id comes from QueueCalling, while the station name comes from the case session.
    request.roomId = m_calling->room().roomid;
    request.stationName = session->roomName();
    request.userName = m_user.UserName;
    request.reportingDoctor = m_seam.reportingDoctor ? m_seam.reportingDoctor() : QString();
    // The report format is the current text of the status-bar combo named "RptFmt". Without that
    // combo, the request keeps its default.
    if (QComboBox *format = m_shell->statusBar()->findChild<QComboBox *>(QStringLiteral("RptFmt")))
        request.reportFormat = format->currentText();
    request.deviceModel = storedString(*context.params, keys::DeviceModel);
    request.useOutDir = session->useOutImgDir();
    const int counter = session->drawCounter();
    const ArrivalOutcome out =
        QueueArrival(*m_store, *context.params, session->rule()).arrive(request, counter, session->roots());
    if (!out.ok()) {
        prompt.warn(kCommand, out.claim.message());
        return;
    }
    // A folder failure is reported, but the arrival still counts and the case is opened.
    if (!out.folderError.isEmpty())
        prompt.warn(kCommand, NewCaseService::folderFailedText());
    context.caseTouchedSinceStart = true;
    if (m_seam.openArrivedCase)
        m_seam.openArrivedCase(out, action);
    else
        defaultOpen(out, action);
    Q_EMIT arrived(out, action);
}

void QueueModule::defaultOpen(const ArrivalOutcome &out, ArrivalAction action)
{
    CaseSession *session = m_cases.session();
    // CaptureOnly leaves the current case in the form untouched; it only refreshes the room's case
    // list.
    if (action != ArrivalAction::CaptureOnly) {
        const qint64 previous = session->CurrentCaseId;
        // The lock on the case being left is released, unless there was none (id 0 or less) or it
        // is the arrived case itself.
        if (previous > 0 && previous != out.caseId)
            session->releaseLock(previous, m_user.UserName);
        session->CurrentCaseId = out.caseId;
        session->CurrentCaseNumber = out.csid;
        session->folders = out.paths;
        // The counters and flags are reset so the form starts the new case fresh.
        session->SaveCount = 0;
        session->NoCaseYet = false;
        m_shell->enableCasePages();
    }
    // The room's case list is refreshed for every action, CaptureOnly included.
    session->refreshRoomCases();
}

} // namespace usws
