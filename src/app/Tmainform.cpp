/*
 * Builds the main window's widgets, applies start-up settings and branding in the constructor, and
 * drives the added modules through their hooks. Modules are created on request, get first show
 * once, get exit and close on shutdown, and destroy in the destructor. Every shutdown path runs
 * runExitSteps once before the close hooks, guarded by m_shuttingDown. So modules see onExit
 * before onClose, whether the user chose the exit command or closed the window with a saved case.
 */
#include "Tmainform.h"

#include "CompanionManager.h"
#include "ReportTitles.h"
#include "ShareMount.h"
#include "UserPrompt.h"
#include "WorkstationModule.h"
#include "core/AppLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace usws {

Tmainform::Tmainform(WorkstationContext &context, UserPrompt &prompt, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_prompt(prompt)
{
    setObjectName(QStringLiteral("mainform"));
    buildShell();
    runCreationSteps();
}

Tmainform::~Tmainform()
{
    // Every added module gets onDestroy, including any whose onCreate never ran.
    for (auto &m : m_modules)
        m->onDestroy(*this);
}

QStringList Tmainform::statusBitmapNames()
{
    return {QStringLiteral("红采.bmp"), QStringLiteral("灰采.bmp"), QStringLiteral("红写.bmp"),
            QStringLiteral("灰写.bmp")};
}

void Tmainform::addModule(std::unique_ptr<WorkstationModule> module)
{
    m_modules.push_back(std::move(module));
}

void Tmainform::createModules()
{
    // m_createdModules remembers how far creation got, so another call after more addModule calls
    // runs onCreate only for the new ones. For example, 3 added and created, then 2 more added:
    // the second call runs indexes 3 and 4.
    for (; m_createdModules < m_modules.size(); ++m_createdModules)
        m_modules[m_createdModules]->onCreate(*this);
}

void Tmainform::buildShell()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_extraPanel = new QWidget(central);
    m_extraPanel->setObjectName(QStringLiteral("Jcp_Mother1"));
    auto *extraLayout = new QHBoxLayout(m_extraPanel);
    m_extraPanelCaption = new QLabel(m_extraPanel);
    extraLayout->addWidget(m_extraPanelCaption);
    layout->addWidget(m_extraPanel);
    layout->addStretch(1);
    setCentralWidget(central);

    m_toolBar = addToolBar(QStringLiteral("工具栏"));
    m_toolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_reportTitleCbx = new QComboBox(m_toolBar);
    m_reportTitleCbx->setObjectName(QStringLiteral("Report_TitleCbx"));
    m_reportTitleCbx->setAccessibleName(QStringLiteral("报告标题"));
    m_reportTitleCbx->setEditable(true);
    m_reportTitleCbx->setMinimumContentsLength(10);
    m_toolBar->addWidget(m_reportTitleCbx);
    m_exitAction = m_toolBar->addAction(QStringLiteral("退出"));
    m_exitAction->setObjectName(QStringLiteral("TBItem29"));
    connect(m_exitAction, &QAction::triggered, this, &Tmainform::exitCommand);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    m_aboutAction = help->addAction(QStringLiteral("关于"));
    m_aboutAction->setObjectName(QStringLiteral("TBItem24"));
    connect(m_aboutAction, &QAction::triggered, this, [this] {
        const Branding &b = m_context.branding;
        m_prompt.inform(m_aboutAction->text(), b.companyName + QLatin1Char('\n') + b.companyAddress +
                                                   QLatin1Char('\n') + b.companyTel + QLatin1Char('\n') +
                                                   b.companyEmail);
    });
    QAction *home = help->addAction(QStringLiteral("公司主页"));
    connect(home, &QAction::triggered, this, [this] {
        const QUrl url = QUrl::fromUserInput(m_context.branding.companyWebUrl.trimmed());
        // Only web addresses: the branding file is data, not a program to run.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            QDesktopServices::openUrl(url);
    });

    m_capHint = new QLabel(this);
    m_capHint->setObjectName(QStringLiteral("img_CapHint"));
    statusBar()->addWidget(m_capHint);
    m_userPane = new QLabel(this);
    m_userPane->setObjectName(QStringLiteral("RzStatusPaneUser"));
    statusBar()->addWidget(m_userPane);
    m_screenState = new QLabel(this);
    m_screenState->setObjectName(QStringLiteral("ScreenState"));
    statusBar()->addWidget(m_screenState);
    m_reportTitleCbxStatus = new QComboBox(this);
    m_reportTitleCbxStatus->setObjectName(QStringLiteral("Report_TitleCbx_Mfrm"));
    m_reportTitleCbxStatus->setEditable(true);
    m_reportTitleCbxStatus->setMinimumContentsLength(10);
    statusBar()->addPermanentWidget(m_reportTitleCbxStatus);
}

void Tmainform::runCreationSteps()
{
    loadStatusBitmaps();
    QDir(m_context.station.root()).mkpath(QStringLiteral("sql"));
    appLog(QStringLiteral("MainFrom"), QStringLiteral("超声工作站启动！"));

    const StartupSettings &s = m_context.settings;
    move(0, 0);

    m_extraPanel->setVisible(s.boolValue(keys::UseExtraPanel));
    m_extraPanelCaption->setText(s.stringValue(keys::ExtraPanelCaption));

    applyToolbarSettings();
    applyBranding();
    // Starts with no unsaved case, so closing the window before any case is edited passes the
    // check in closeEvent.
    m_context.caseSaved = true;
    fillReportTitles();

    appLog(QStringLiteral("Function:FromCreate"),
           QStringLiteral("var WorkRoomName=") + s.stringValue(keys::WorkRoomName));

    if (!s.boolValue(keys::UseJH))
        m_screenState->setText(QStringLiteral("禁用叫号系统"));

    // The server share is mounted with the configured user and password only when this setting
    // asks for it at start-up.
    if (s.boolValue(keys::NetuseSharePathOnStart))
        connectServerShare();
}

void Tmainform::loadStatusBitmaps()
{
    const QStringList names = statusBitmapNames();
    // Index i of m_statusBitmaps follows statusBitmapNames. A missing file leaves that pixmap
    // null, and the hint label starts with index 0.
    for (int i = 0; i < 4; ++i) {
        const QString path = m_context.station.file(QStringLiteral("resource/") + names.at(i));
        if (QFile::exists(path))
            m_statusBitmaps[i].load(path);
    }
    m_capHint->setPixmap(m_statusBitmaps[0]);
}

void Tmainform::applyToolbarSettings()
{
    // The optional companion modules (history, obstetric, cardiac) are separate
    // programs; their items join the tool bar with the subsystems that start them.
    m_exitAction->setVisible(m_context.settings.boolValue(keys::ToolbarTuichu));
}

void Tmainform::applyBranding()
{
    const Branding &b = m_context.branding;
    setWindowTitle(b.mainFormCaption);
    QApplication::setApplicationDisplayName(b.appName);
    m_aboutAction->setText(QStringLiteral("关于") + b.companyShortName);
}

void Tmainform::fillReportTitles()
{
    const StartupSettings &s = m_context.settings;
    const ReportTitles titles =
        ReportTitles::load(m_context.station.file(QStringLiteral("RptTitle.lst")), s.intValue(keys::TitleNum));
    // Both report title boxes, on the tool bar and in the status bar, get the same list and
    // selected index. Their edit text is then overwritten with the stored report title, which may
    // differ from the selected item.
    for (QComboBox *box : {m_reportTitleCbx, m_reportTitleCbxStatus}) {
        box->clear();
        box->addItems(titles.titles);
        box->setCurrentIndex(titles.selected);
        box->setEditText(s.stringValue(keys::ReportTitle));
    }
}

void Tmainform::connectServerShare()
{
    const StartupSettings &s = m_context.settings;
    ShareMount::mount(s.stringValue(keys::ServerSharePath), s.stringValue(keys::ServerUser),
                      s.stringValue(keys::ServerPwd));
}

void Tmainform::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The first-show work runs only once; later shows after hiding skip it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        firstShow();
    }
}

void Tmainform::firstShow()
{
    m_userPane->setText(QStringLiteral("〖用户〗: ") + m_context.userName);
    // Without a window manager (a bare X server) the state alone changes nothing.
    if (QScreen *sc = screen())
        setGeometry(sc->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // Modules' onFirstShow runs after the user pane and the window geometry are set.
    for (auto &m : m_modules)
        m->onFirstShow(*this);
}

void Tmainform::exitCommand()
{
    // A second exit request during shutdown does nothing, and declining the question leaves
    // everything running.
    if (m_shuttingDown)
        return;
    if (!m_prompt.askYesNo(QStringLiteral("退出"), QStringLiteral("真的要退出吗?"), false))
        return;
    shutdownInOrder();
}

void Tmainform::shutdownInOrder()
{
    // Skips the question. runExitSteps sets m_shuttingDown before close(), so closeEvent goes
    // straight to the close hooks without checking the case again.
    if (m_shuttingDown)
        return;
    runExitSteps();
    close();
}

void Tmainform::runExitSteps()
{
    // Set first, so exitCommand and shutdownInOrder return early if a module's onExit calls them.
    m_shuttingDown = true;
    for (auto &m : m_modules)
        m->onExit(*this);
    appLog(QStringLiteral("终止后台进程"), QStringLiteral("开始终止后台进程"));
    // Companion processes are ended only after every module's exit hook has run.
    CompanionManager().terminateAll();
    appLog(QStringLiteral("终止后台进程"), QStringLiteral("后台进程终止完成!"));
}

void Tmainform::closeEvent(QCloseEvent *event)
{
    if (!m_shuttingDown) {
        // An unsaved case blocks a plain window close: the event is ignored and the user is told
        // to save and use the exit command.
        if (!m_context.caseSaved) {
            m_prompt.warn(QStringLiteral("病例保存"), QStringLiteral("请保存病例后，点工具栏的\"退出\"按钮退出！"));
            event->ignore();
            return;
        }
        // An allowed close ends the program the same orderly way as "退出".
        runExitSteps();
    }
    // Close hooks run on every accepted close; shutdownFinished then tells the owner the window is
    // done.
    for (auto &m : m_modules)
        m->onClose(*this);
    event->accept();
    Q_EMIT shutdownFinished();
}

} // namespace usws
