#include "QueueModule.h"

#include "QueueDialogs.h"
#include "QueueWindow.h"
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
{}

QueueModule::~QueueModule()
{
    delete m_window;
}

CallAnnouncer &QueueModule::announcer()
{
    if (m_announcerSource)
        if (CallAnnouncer *a = m_announcerSource())
            return *a;
    return *m_announcer;
}

void QueueModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    if (!m_dialogs)
        m_dialogs = std::make_unique<InputBoxDialogs>(shell.dialogParent());
    if (QAction *item = shell.command(kCommand))
        item->setCheckable(true);
    shell.provideCommand(kCommand, [this] { toggleWindow(); });
}

void QueueModule::onFirstShow(WorkstationShell &shell)
{
    ConfigStore *params = shell.context().params;
    if (!params || !params->readBool(section(UseCallingSystem), key(UseCallingSystem), false))
        return;
    m_screenTimer = new QTimer(this);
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
    if (QLabel *pane = m_shell->statusBar()->findChild<QLabel *>(QStringLiteral("ScreenState")))
        pane->setText(announcer().isConnected() ? QStringLiteral("已经连接到叫号系统")
                                                : QStringLiteral("未联接到叫号系统！"));
}

void QueueModule::ensureWindow()
{
    if (m_window)
        return;
    Database *db = m_dm.mainconnect();
    if (!db)
        return;
    m_store = std::make_unique<QueueStore>(*db);
    m_calling = std::make_unique<QueueCalling>(*m_store, announcer());
    ConfigStore &params = *m_shell->context().params;
    const QString station = m_shell->context().settings.stringValue(keys::WorkRoomName);
    m_window = new QueueWindow(*m_store, *m_calling, announcer(), params, m_shell->prompt(), *m_dialogs, station,
                               m_dm.settings().workListExamPartWidth, m_shell->dialogParent());
    QueueWindowHooks hooks;
    hooks.arrive = [this](qint64 zdlid, ArrivalAction action) { arrive(zdlid, action); };
    hooks.allowedQueues = [this] {
        if (!checkRight(m_user, Right::SysSetup, QStringLiteral("队列设置")))
            m_shell->prompt().warn(noRightCaption(), noRightText());
    };
    m_window->setHooks(std::move(hooks));
    connect(m_window, &QueueWindow::closed, this, [this] {
        if (QAction *item = m_shell->command(kCommand))
            item->setChecked(false);
    });
}

void QueueModule::toggleWindow()
{
    if (!m_shell)
        return;
    ConfigStore *params = m_shell->context().params;
    if (m_registrationList && params &&
        params->readBool(section(RegistrationInstead), key(RegistrationInstead), false)) {
        m_registrationList();
        return;
    }
    QAction *item = m_shell->command(kCommand);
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
    m_window->showNormal();
}

void QueueModule::arrive(qint64 zdlid, ArrivalAction action)
{
    UserPrompt &prompt = m_shell->prompt();
    if (!checkRight(m_user, Right::DengJi, QStringLiteral("呼叫到达"))) {
        prompt.warn(noRightCaption(), noRightText());
        return;
    }
    if (m_seam.reportPageShowing && m_seam.reportPageShowing()) {
        prompt.warn(QStringLiteral("提示"), QStringLiteral("请在打印窗口完成打印任务，并关半后，再点呼叫到达操作!"));
        return;
    }
    CaseSession *session = m_cases.session();
    if (!session || !m_store) {
        prompt.warn(kCommand, StationDatabase::connectFailedText());
        return;
    }
    if (action != ArrivalAction::CaptureAndReport && m_seam.saveOpenCase) {
        const Status saved = m_seam.saveOpenCase();
        if (!saved) {
            appLog(QStringLiteral("呼叫到达"), saved.error());
            return;
        }
    }
    WorkstationContext &context = m_shell->context();
    ArrivalRequest request;
    request.zdlid = zdlid;
    request.action = action;
    request.roomId = m_calling->room().roomid;
    request.stationName = session->roomName();
    request.userName = m_user.UserName;
    request.reportingDoctor = m_seam.reportingDoctor ? m_seam.reportingDoctor() : QString();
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
    if (action != ArrivalAction::CaptureOnly) {
        const qint64 previous = session->CurrentCaseId;
        if (previous > 0 && previous != out.caseId)
            session->releaseLock(previous, m_user.UserName);
        session->CurrentCaseId = out.caseId;
        session->CurrentCaseNumber = out.csid;
        session->folders = out.paths;
        session->SaveCount = 0;
        session->NoCaseYet = false;
        m_shell->enableCasePages();
    }
    session->refreshRoomCases();
}

} // namespace usws
