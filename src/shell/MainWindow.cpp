/*
 * Builds and runs the workstation's main window: the constructor lays out menus, two tool bars, a
 * central splitter with the patient and report tabs beside the right panel, and a status bar, then
 * applies start-up settings, branding and report titles. Every menu and tool bar command is
 * recorded by caption in a multi-map, so modules can later look it up, enable it and attach a
 * handler through provideCommand. Modules added with addModule are driven through hooks: onCreate
 * in createModules, onFirstShow at the first show, mayClose and onExit on the way out, onClose
 * when a close is accepted, and onDestroy in the destructor. Shutdown sets m_shuttingDown, so the
 * exit command, shutdownInOrder and a window close each pass through runExitSteps at most once
 * before the close is accepted.
 */
#include "shell/MainWindow.h"

#include "core/AppLog.h"
#include "shell/CompanionManager.h"
#include "shell/NewPatientPage.h"
#include "shell/ReportTitles.h"
#include "shell/RightPanel.h"
#include "shell/ScreenLayout.h"
#include "shell/ShareMount.h"
#include "shell/StatusPane.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <malloc.h>

namespace usws {

namespace {
// Commands whose windows come with later subsystems start disabled.
const QStringList kShellCommands{QStringLiteral("退出"), QStringLiteral("显示调试菜单")};
} // namespace

// Order matters: the build steps create the actions, panes and pages that runCreationSteps then
// configures, so they must all exist before it runs. Modules take no part here; they join only
// once added and createModules is called.
MainWindow::MainWindow(WorkstationContext &context, UserPrompt &prompt, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_prompt(prompt)
    , m_events(new ShellEvents(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    buildMenus();
    buildToolBars();
    buildCentre();
    buildStatusBar();
    runCreationSteps();
}

// Each stored module gets onDestroy in insertion order, including any that createModules never
// reached.
MainWindow::~MainWindow()
{
    for (auto &m : m_modules)
        m->onDestroy(*this);
}

// The list order is the index order of m_statusBitmaps: loadStatusBitmaps fills slot i from name
// i, and slot 0 is the image first put into the right panel's capture hint.
QStringList MainWindow::statusBitmapNames()
{
    return {QStringLiteral("红采.bmp"), QStringLiteral("灰采.bmp"), QStringLiteral("红写.bmp"),
            QStringLiteral("灰写.bmp")};
}

QString MainWindow::notAvailableHint()
{
    return QStringLiteral("此功能在本版本中尚未提供");
}

QLabel *MainWindow::capHintImage() const
{
    return m_right->capHint();
}

// One caption can name several actions, because the menu and the tool bar may each register it
// ("保存" is in both), so every action under the caption is enabled and connected. The tooltip
// changes from the not-available hint to the caption. An unknown caption matches no action and
// nothing changes; a second call for the same caption adds a second connection, so both handlers
// run on each trigger.
void MainWindow::provideCommand(const QString &caption, std::function<void()> handler)
{
    for (QAction *a : m_commands.values(caption)) {
        a->setEnabled(true);
        a->setToolTip(caption);
        connect(a, &QAction::triggered, this, [handler] { handler(); });
    }
}

// Compares the exact menu text, including the accelerator marker of "文件 &F" and the trailing space
// the other titles get in buildMenus; returns null when no top menu matches.
QMenu *MainWindow::topMenu(const QString &title) const
{
    for (QAction *a : menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Modules are only stored here; their onCreate runs later in createModules.
void MainWindow::addModule(std::unique_ptr<WorkstationModule> module)
{
    m_modules.push_back(std::move(module));
}

// m_createdModules counts the modules that already ran onCreate, so a repeated call creates only
// those added since: with three created and two more added, the next call runs onCreate for
// indices 3 and 4 only.
void MainWindow::createModules()
{
    for (; m_createdModules < m_modules.size(); ++m_createdModules)
        m_modules[m_createdModules]->onCreate(*this);
}

// Only captions listed in kShellCommands start enabled; every other command stays disabled with
// the not-available hint until provideCommand enables it. Without an explicit object name the
// caption is used as the object name.
QAction *MainWindow::addCommand(QWidget *owner, const QString &caption, const QString &objectName)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(objectName.isEmpty() ? caption : objectName);
    if (!kShellCommands.contains(caption)) {
        a->setEnabled(false);
        a->setToolTip(notAvailableHint());
    }
    owner->addAction(a);
    // insert keeps every action for a repeated caption instead of replacing it; command() returns
    // the one inserted most recently.
    m_commands.insert(caption, a);
    return a;
}

// The items become commands in a menu parented to the window, and an instant-popup tool button on
// m_toolBar opens that menu on a single click. Because the items pass through addCommand, they can
// be found and enabled by caption like any other command. Needs m_toolBar, so it works only after
// buildToolBars has created that bar.
QMenu *MainWindow::addDropDown(const QString &caption, const QStringList &items)
{
    auto *menu = new QMenu(caption, this);
    for (const QString &item : items)
        addCommand(menu, item);
    auto *button = new QToolButton(m_toolBar);
    button->setText(caption);
    button->setAccessibleName(caption);
    button->setObjectName(caption);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(button);
    return menu;
}

// Only the file, help and about menus get items here; the other top menus start empty, and modules
// can fill them through topMenu using these exact titles.
void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("TB_MainMenu"));
    QMenu *file = bar->addMenu(QStringLiteral("文件 &F"));
    addCommand(file, QStringLiteral("保存"), QStringLiteral("save_menu"));
    bar->addMenu(QStringLiteral("操作 "));
    bar->addMenu(QStringLiteral("设置 "));
    bar->addMenu(QStringLiteral("术语编辑 "));
    bar->addMenu(QStringLiteral("辅助功能 "));
    QMenu *help = bar->addMenu(QStringLiteral("帮助 "));
    // "显示调试菜单" is listed in kShellCommands, so this toggle starts enabled.
    QAction *debugToggle = addCommand(help, QStringLiteral("显示调试菜单"));
    QMenu *about = bar->addMenu(QStringLiteral("关于 "));
    // The about item is added directly, not through addCommand, so it is not in the command map
    // and never gets the disabled hint; applyBranding later appends the company short name to its
    // text.
    m_aboutAction = about->addAction(QStringLiteral("关于"));
    m_aboutAction->setObjectName(QStringLiteral("TBItem24"));
    // The dialog title is read from the action text at trigger time, so it shows the branded
    // caption set by applyBranding.
    connect(m_aboutAction, &QAction::triggered, this, [this] {
        const Branding &b = m_context.branding;
        m_prompt.inform(m_aboutAction->text(), b.companyName + QLatin1Char('\n') + b.companyAddress +
                                                   QLatin1Char('\n') + b.companyTel + QLatin1Char('\n') +
                                                   b.companyEmail);
    });
    QAction *home = about->addAction(QStringLiteral("公司主页"));
    connect(home, &QAction::triggered, this, [this] {
        // fromUserInput turns a bare host name into a web URL, so such a branding value still
        // passes the scheme check below; an empty value gives an invalid URL and a local path
        // gives a file URL, and both end in the notice.
        const QUrl url = QUrl::fromUserInput(m_context.branding.companyWebUrl.trimmed());
        // Only web addresses: the branding file is data, not a program to run.
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            m_prompt.inform(QStringLiteral("公司主页"), QStringLiteral("没有设置公司主页的网址。"));
            return;
        }
        // openUrl returns false when nothing can open the address; the failure is logged and also
        // shown to the user.
        if (!QDesktopServices::openUrl(url)) {
            appLog(QStringLiteral("公司主页"), QStringLiteral("cannot open %1").arg(url.toString()));
            m_prompt.inform(QStringLiteral("公司主页"),
                            QStringLiteral("无法打开 %1：系统中没有可用的网页浏览器。").arg(url.toString()));
        }
    });
    m_debugMenu = bar->addMenu(QStringLiteral("调试"));
    // The debug menu starts hidden; the help item's lambda below flips its visibility on each
    // trigger.
    m_debugMenu->menuAction()->setVisible(false);
    connect(debugToggle, &QAction::triggered, this,
            [this] { m_debugMenu->menuAction()->setVisible(!m_debugMenu->menuAction()->isVisible()); });
}

// The first bar holds the common commands, and the break puts the second bar on its own row below
// it. m_toolBar must be assigned before any addDropDown call, because that call places its button
// on this bar.
void MainWindow::buildToolBars()
{
    m_changYong = addToolBar(QStringLiteral("常用"));
    m_changYong->setObjectName(QStringLiteral("TB_ChangYong"));
    addCommand(m_changYong, QStringLiteral("工作列表"));
    // The background-capture check box is a widget, not a command, so it gets the disabled state
    // and hint directly; runCreationSteps and applySettingChange control whether it is visible.
    m_houTaiCheck = new QCheckBox(QStringLiteral("启用后台采集"), m_changYong);
    m_houTaiCheck->setAccessibleName(m_houTaiCheck->text());
    m_houTaiCheck->setEnabled(false);
    m_houTaiCheck->setToolTip(notAvailableHint());
    m_changYong->addWidget(m_houTaiCheck);
    addCommand(m_changYong, QStringLiteral("切换用户"));
    addToolBarBreak();

    m_toolBar = addToolBar(QStringLiteral("工具栏"));
    m_toolBar->setObjectName(QStringLiteral("TBToolbar2"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addDropDown(QStringLiteral("新病例"),
                {QStringLiteral("新病例(采集+写报告)"), QStringLiteral("新病例 写报告"),
                 QStringLiteral("新病例 采集图像"), QStringLiteral("新病例（不改变采集+写报告状态）"),
                 QStringLiteral("新病例-窗口")});
    addCommand(m_toolBar, QStringLiteral("病案管理"));
    addCommand(m_toolBar, QStringLiteral("系统设置"));
    addCommand(m_toolBar, QStringLiteral("编辑词库"));
    // "保存" is registered a second time here, under its own object name, so command("保存") returns
    // this tool bar action while provideCommand reaches both it and the menu item.
    addCommand(m_toolBar, QStringLiteral("保存"), QStringLiteral("save_pation"));
    addCommand(m_toolBar, QStringLiteral("直接打印"), QStringLiteral("TB_printNoView"));
    addCommand(m_toolBar, QStringLiteral("打印预览"));
    addCommand(m_toolBar, QStringLiteral("Word打印"));
    addCommand(m_toolBar, QStringLiteral("缓冲区图像"));
    addCommand(m_toolBar, QStringLiteral("前台采集"));
    addCommand(m_toolBar, QStringLiteral("后台采集"));
    addDropDown(QStringLiteral("辅助功能"),
                {QStringLiteral("输入法"), QStringLiteral("历史病例"), QStringLiteral("心脏超声"),
                 QStringLiteral("产科超声"), QStringLiteral("已采图像"), QStringLiteral("测量"), QStringLiteral("伪彩"),
                 QStringLiteral("录像控制")});
    // Not in kShellCommands, so the page switch starts disabled and toggleReportPage fires only
    // after provideCommand has enabled it. Its map key stays "报告页面" even when toggleReportPage
    // changes its text.
    QAction *reportPage = addCommand(m_toolBar, QStringLiteral("报告页面"));
    connect(reportPage, &QAction::triggered, this, &MainWindow::toggleReportPage);
    addCommand(m_toolBar, QStringLiteral("视频录像"));
    addDropDown(QStringLiteral("PACS"),
                {QStringLiteral("PACS浏览"), QStringLiteral("外部程序一"), QStringLiteral("外部程序二"),
                 QStringLiteral("查看申请单"), QStringLiteral("申请单确认状态")});
    // "退出" is in kShellCommands, so exit starts enabled and leads to exitCommand;
    // applyToolbarSettings may still hide it.
    QAction *exit = addCommand(m_toolBar, QStringLiteral("退出"), QStringLiteral("TBItem29"));
    connect(exit, &QAction::triggered, this, &MainWindow::exitCommand);
    // This editable title box has a twin in the status bar, and fillReportTitles fills both the
    // same way.
    m_reportTitleCbx = new QComboBox(m_toolBar);
    m_reportTitleCbx->setObjectName(QStringLiteral("Report_TitleCbx"));
    m_reportTitleCbx->setAccessibleName(QStringLiteral("报告标题"));
    m_reportTitleCbx->setEditable(true);
    m_reportTitleCbx->setMinimumContentsLength(10);
    m_toolBar->addWidget(m_reportTitleCbx);
}

// The central area stacks the optional extra caption panel above a horizontal splitter that holds
// the main tabs (new patient, report) and the right panel.
void MainWindow::buildCentre()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_extraPanel = new QWidget(central);
    m_extraPanel->setObjectName(QStringLiteral("Jcp_Mother1"));
    auto *extraLayout = new QHBoxLayout(m_extraPanel);
    m_extraPanelCaption = new QLabel(m_extraPanel);
    extraLayout->addWidget(m_extraPanelCaption);
    layout->addWidget(m_extraPanel);

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("MainSplter"));
    m_mainpage = new QTabWidget(m_splitter);
    m_mainpage->setObjectName(QStringLiteral("mainpage"));
    const StartupSettings &s = m_context.settings;
    const QSize video(s.intValue(keys::VideoWindowWidth), s.intValue(keys::VideoWindowHeight));
    // With automatic detection on and a primary screen present, the real screen size is used;
    // otherwise the configured width and height. layoutFor turns that size into the layout number
    // that NewPatientPage is built with.
    const QSize screenSize = s.boolValue(keys::ScreenDisplayTagAuto) && QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->size()
                                 : QSize(s.intValue(keys::ScreenSelfWidth), s.intValue(keys::ScreenSelfHeight));
    const int layoutNumber = ScreenLayout::layoutFor(screenSize);
    appLog(QStringLiteral("分辨率"), QStringLiteral("自动获取的分辨率:") + ScreenLayout::sizeText(screenSize) +
                                         QStringLiteral("  ScreenDiaplayTag=") + QString::number(layoutNumber));
    m_newPatient = new NewPatientPage(layoutNumber, video, m_mainpage);
    m_mainpage->addTab(m_newPatient, QStringLiteral("新病人"));
    m_reportPage = new QWidget(m_mainpage);
    m_reportPage->setObjectName(QStringLiteral("填写报告"));
    m_reportPage->setLayout(new QVBoxLayout);
    m_mainpage->addTab(m_reportPage, QStringLiteral("填写报告"));
    m_right = new RightPanel(m_splitter);
    // Stretch factors 3 and 1 share any extra width 3:1, so 400 extra pixels give 300 to the tabs
    // and 100 to the right panel.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    // Each user drag stores the position at once; firstShow restores it under a signal blocker so
    // the restore is not stored back.
    connect(m_splitter, &QSplitter::splitterMoved, this, &MainWindow::saveSplitterPosition);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);

    // The one-second single-shot timer debounces resizes: each resize after the first show
    // restarts it, so NewPatientPage::relayout runs once, one second after the last change.
    m_resizeTimer = new QTimer(this);
    m_resizeTimer->setObjectName(QStringLiteral("Timer_Resize"));
    m_resizeTimer->setInterval(1000);
    m_resizeTimer->setSingleShot(true);
    connect(m_resizeTimer, &QTimer::timeout, m_newPatient, &NewPatientPage::relayout);
}

// Panes are added left to right in creation order; the image count and lock panes start with their
// default texts, and modules reach them through the accessors.
void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("RzStatusBar1"));
    auto pane = [&](const QString &name, const QString &text = {}) {
        auto *label = new StatusPane(text, bar);
        label->setObjectName(name);
        label->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(label);
        return label;
    };
    m_generalPane = pane(QStringLiteral("GeneralPane"));
    m_countPane = pane(QStringLiteral("ImageCountPane"), QStringLiteral("共 0幅"));
    m_lockPane = pane(QStringLiteral("Panel_Lock"), QStringLiteral("当前病例被其它用户打开，本机无修改权限!"));
    m_userPane = pane(QStringLiteral("RzStatusPaneUser"));
    m_workRoomPane = pane(QStringLiteral("L_WorkRoomSite"));
    m_screenState = pane(QStringLiteral("ScreenState"));
    m_filePane = pane(QStringLiteral("RsB_File"));

    auto *ports = new QWidget(bar);
    // The input buttons keep their labels; the text panes give way instead.
    ports->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *portRow = new QHBoxLayout(ports);
    portRow->setContentsMargins(2, 0, 2, 0);
    portRow->addWidget(new QLabel(QStringLiteral("视频端口:"), ports));
    // The three video input buttons are disabled, and the foot switch lamp is a gray 12-pixel
    // square whose 6-pixel border radius draws it as a circle.
    for (const QString &input : {QStringLiteral("AV1"), QStringLiteral("AV2"), QStringLiteral("S_Video")}) {
        auto *radio = new QRadioButton(input, ports);
        radio->setObjectName(input);
        radio->setEnabled(false);
        portRow->addWidget(radio);
    }
    portRow->addWidget(new QLabel(QStringLiteral("脚踏开关:"), ports));
    auto *lamp = new QLabel(ports);
    lamp->setObjectName(QStringLiteral("FootSwitchLamp"));
    lamp->setFixedSize(12, 12);
    lamp->setStyleSheet(QStringLiteral("background: gray; border-radius: 6px;"));
    portRow->addWidget(lamp);
    bar->addWidget(ports);

    // Permanent widgets sit at the right end of the bar and are not covered by temporary status
    // messages.
    bar->addPermanentWidget(new QLabel(QStringLiteral("报告格式"), bar));
    m_rptFmt = new QComboBox(bar);
    m_rptFmt->setObjectName(QStringLiteral("RptFmt"));
    m_rptFmt->setMinimumContentsLength(8);
    bar->addPermanentWidget(m_rptFmt);
    bar->addPermanentWidget(new QLabel(QStringLiteral("报告标题"), bar));
    m_reportTitleCbxStatus = new QComboBox(bar);
    m_reportTitleCbxStatus->setObjectName(QStringLiteral("Report_TitleCbx_Mfrm"));
    m_reportTitleCbxStatus->setEditable(true);
    m_reportTitleCbxStatus->setMinimumContentsLength(10);
    bar->addPermanentWidget(m_reportTitleCbxStatus);
}

void MainWindow::runCreationSteps()
{
    loadStatusBitmaps();
    // Creates the sql folder under the station root when it is missing; mkpath also creates parent
    // folders and succeeds if the path already exists.
    QDir(m_context.station.root()).mkpath(QStringLiteral("sql"));
    appLog(QStringLiteral("MainFrom"), QStringLiteral("超声工作站启动！"));

    const StartupSettings &s = m_context.settings;
    move(0, 0);

    m_extraPanel->setVisible(s.boolValue(keys::UseExtraPanel));
    m_extraPanelCaption->setText(s.stringValue(keys::ExtraPanelCaption));

    applyToolbarSettings();
    applyBranding();
    // Starting with the case marked saved lets a close before any case is opened pass the
    // unsaved-case check in closeEvent.
    m_context.caseSaved = true;
    fillReportTitles();

    // The report side waits for a case.
    for (const QString &page : {QStringLiteral("病人资料"), QStringLiteral("模板术语"), QStringLiteral("常用模板"),
                                QStringLiteral("已采图像")})
        if (QWidget *w = m_right->page(page))
            w->setEnabled(false);
    // The today list is brought to the front at creation; firstShow later selects index 0 of the
    // right pages.
    m_right->pages()->setCurrentWidget(m_right->page(RightPanel::Page::TodayList));
    m_right->setPageVisible(RightPanel::Page::Measurement, s.boolValue(keys::UseTabCeliang));
    m_right->setPageVisible(RightPanel::Page::CommonPhrases, s.boolValue(keys::UseTabChangYongCiTiao));
    m_right->setPageVisible(RightPanel::Page::SpecialSymbols, s.boolValue(keys::UseTabTeShuFuHao));
    m_right->setPageVisible(RightPanel::Page::Registration, s.boolValue(keys::UseTabDengJiInfo));
    // One setting drives both the background-images page and the check box, and applySettingChange
    // repeats the same pair when that setting changes.
    m_right->setPageVisible(RightPanel::Page::BackgroundImages, s.boolValue(keys::UseTitleOpenHouTaiCap));
    m_houTaiCheck->setVisible(s.boolValue(keys::UseTitleOpenHouTaiCap));

    appLog(QStringLiteral("Function:FromCreate"),
           QStringLiteral("var WorkRoomName=") + s.stringValue(keys::WorkRoomName));

    m_newPatient->setDemoMode(s.boolValue(keys::Demo));

    // Every 3 seconds the work room pane rereads the setting, so a change appears within that time
    // even without a change notice.
    m_workRoomTimer = new QTimer(this);
    m_workRoomTimer->setObjectName(QStringLiteral("Timer_WorkRoom"));
    m_workRoomTimer->setInterval(3000);
    connect(m_workRoomTimer, &QTimer::timeout, this,
            [this] { m_workRoomPane->setText(m_context.settings.stringValue(keys::WorkRoomName)); });
    m_workRoomTimer->start();
    // When the call system is off the screen state pane says so; otherwise it stays empty here.
    if (!s.boolValue(keys::UseJH))
        m_screenState->setText(QStringLiteral("禁用叫号系统"));

    // Hands freed heap pages back to the system, as the working-set trim did.
    m_freeMemoryTimer = new QTimer(this);
    m_freeMemoryTimer->setObjectName(QStringLiteral("FreeMemoryTime"));
    // 300000 ms is five minutes; the timer runs only while AutoFreeMemory is on, both here and
    // after a change in applySettingChange.
    m_freeMemoryTimer->setInterval(300000);
    connect(m_freeMemoryTimer, &QTimer::timeout, this, [] { malloc_trim(0); });
    if (s.boolValue(keys::AutoFreeMemory))
        m_freeMemoryTimer->start();

    // From this point setting changes reach applySettingChange; values set before it are covered
    // by the reads above.
    connect(&s.notifier(), &SettingsNotifier::changed, this, &MainWindow::applySettingChange);

    // The server share is mounted last, after the window is configured, and only when the start-up
    // setting asks for it.
    if (s.boolValue(keys::NetuseSharePathOnStart))
        connectServerShare();
}

// Matches the changed section and key against known setting references and reapplies only the
// affected part; every other key is ignored. A change to any of the three tool bar settings reruns
// all of applyToolbarSettings, which also rereads the print, buffer and request-sheet settings.
void MainWindow::applySettingChange(const QString &section, const QString &key)
{
    const auto is = [&](SettingRef ref) {
        // Setting references hold UTF-16 section and key text, converted here to compare with the
        // notifier's strings.
        return section == QString::fromUtf16(ref.section) && key == QString::fromUtf16(ref.key);
    };
    const StartupSettings &s = m_context.settings;
    if (is(keys::WorkRoomName)) {
        m_workRoomPane->setText(s.stringValue(keys::WorkRoomName));
    } else if (is(keys::ToolbarTuichu) || is(keys::UseHouTaiCap) || is(keys::ToolbarCeling)) {
        applyToolbarSettings();
    } else if (is(keys::UseTitleOpenHouTaiCap)) {
        m_right->setPageVisible(RightPanel::Page::BackgroundImages, s.boolValue(keys::UseTitleOpenHouTaiCap));
        m_houTaiCheck->setVisible(s.boolValue(keys::UseTitleOpenHouTaiCap));
    } else if (is(keys::AutoFreeMemory)) {
        if (s.boolValue(keys::AutoFreeMemory))
            m_freeMemoryTimer->start();
        else
            m_freeMemoryTimer->stop();
    }
}

// A missing file leaves its slot as a null pixmap, so statusBitmap can return an empty image, and
// the capture hint starts empty if the first file is absent.
void MainWindow::loadStatusBitmaps()
{
    const QStringList names = statusBitmapNames();
    // The bound 4 matches both the array size and the number of names.
    for (int i = 0; i < 4; ++i) {
        const QString path = m_context.station.file(QStringLiteral("resource/") + names.at(i));
        if (QFile::exists(path))
            m_statusBitmaps[i].load(path);
    }
    m_right->capHint()->setPixmap(m_statusBitmaps[0]);
}

// Changes visibility only; enabled state is left to addCommand and provideCommand. Each caption
// used here must be registered, since command() returns null for an unknown caption.
void MainWindow::applyToolbarSettings()
{
    const StartupSettings &s = m_context.settings;
    // The history, obstetric and cardiac modules are separate programs; their
    // items appear with the subsystems that start them.
    command(QStringLiteral("历史病例"))->setVisible(false);
    command(QStringLiteral("心脏超声"))->setVisible(false);
    command(QStringLiteral("测量"))->setVisible(s.boolValue(keys::ToolbarCeling));
    exitAction()->setVisible(s.boolValue(keys::ToolbarTuichu));
    command(QStringLiteral("直接打印"))->setVisible(s.boolValue(keys::ShowDirectPrintButton));
    command(QStringLiteral("缓冲区图像"))->setVisible(s.boolValue(keys::UseHouTaiCap));
    // Print preview and Word print exclude each other: exactly one of the two is visible, chosen
    // by the WordPrint setting.
    const bool word = s.boolValue(keys::WordPrint);
    command(QStringLiteral("打印预览"))->setVisible(!word);
    command(QStringLiteral("Word打印"))->setVisible(word);
    command(QStringLiteral("查看申请单"))->setVisible(s.boolValue(keys::DisplaySqdViewButton));
}

// Window title, application display name and the about item's text all come from the branding, so
// the about dialog title follows too.
void MainWindow::applyBranding()
{
    const Branding &b = m_context.branding;
    setWindowTitle(b.mainFormCaption);
    QApplication::setApplicationDisplayName(b.appName);
    m_aboutAction->setText(QStringLiteral("关于") + b.companyShortName);
}

// Both title boxes are cleared and refilled with the same list and selected index from
// RptTitle.lst, read with the TitleNum setting. The saved report title is then put in as edit
// text, so the editable field can show a title that is not in the list.
void MainWindow::fillReportTitles()
{
    const StartupSettings &s = m_context.settings;
    const ReportTitles titles =
        ReportTitles::load(m_context.station.file(QStringLiteral("RptTitle.lst")), s.intValue(keys::TitleNum));
    for (QComboBox *box : {m_reportTitleCbx, m_reportTitleCbxStatus}) {
        box->clear();
        box->addItems(titles.titles);
        box->setCurrentIndex(titles.selected);
        box->setEditText(s.stringValue(keys::ReportTitle));
    }
}

// Passes the configured path, user and password to ShareMount; its result is not examined here.
void MainWindow::connectServerShare()
{
    const StartupSettings &s = m_context.settings;
    ShareMount::mount(s.stringValue(keys::ServerSharePath), s.stringValue(keys::ServerUser),
                      s.stringValue(keys::ServerPwd));
}

// The same four captions that runCreationSteps disables at start; enableCasePages reverses that
// once a case exists.
QStringList MainWindow::casePages()
{
    return {QStringLiteral("病人资料"), QStringLiteral("模板术语"), QStringLiteral("常用模板"),
            QStringLiteral("已采图像")};
}

void MainWindow::enableCasePages()
{
    // Pages the right panel does not have are skipped by the null check.
    for (const QString &page : casePages())
        if (QWidget *w = m_right->page(page))
            w->setEnabled(true);
}

// Flips between the report tab and the video tab. Showing the report also brings the templates
// page to the front of the right panel, while going back leaves the right panel as it is. The
// command is looked up by its fixed caption, which still works while its text reads "显示视频".
// Listeners get the new state through reportPageToggled.
void MainWindow::toggleReportPage()
{
    m_reportPageShown = !m_reportPageShown;
    QAction *item = command(QStringLiteral("报告页面"));
    if (m_reportPageShown) {
        item->setText(QStringLiteral("显示视频"));
        m_mainpage->setCurrentWidget(m_reportPage);
        m_right->pages()->setCurrentWidget(m_right->page(RightPanel::Page::Templates));
    } else {
        item->setText(QStringLiteral("报告页面"));
        m_mainpage->setCurrentWidget(m_newPatient);
    }
    Q_EMIT m_events->reportPageToggled(m_reportPageShown);
}

// Stores the position in the settings and, when a params store exists, also writes it there and
// saves it; without params only the settings object is updated.
void MainWindow::saveSplitterPosition(int position)
{
    m_context.settings.setValue(keys::MainSplitter, position);
    if (m_context.params) {
        m_context.params->writeInteger(QString::fromUtf16(keys::MainSplitter.section),
                                       QString::fromUtf16(keys::MainSplitter.key), position);
        m_context.params->save();
    }
}

// Qt sends a show event each time the window is shown again, so m_shownOnce limits firstShow to
// the first one.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        firstShow();
    }
}

// Resizes before the first show are ignored; after it, each one restarts the debounce timer.
void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_shownOnce)
        m_resizeTimer->start();
}

// Runs once, with the window on screen: it selects the start tabs, shows the user name, maximises,
// applies the mode-dependent page visibility and lets modules do their first-show work before the
// layout timer and the splitter restore.
void MainWindow::firstShow()
{
    const StartupSettings &s = m_context.settings;
    m_mainpage->setCurrentWidget(m_newPatient);
    m_right->pages()->setCurrentIndex(0);
    m_userPane->setText(QStringLiteral("〖用户〗: ") + m_context.userName);
    // Without a window manager (a bare X server) the state alone changes nothing.
    if (QScreen *sc = screen())
        setGeometry(sc->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    m_right->setPageVisible(RightPanel::Page::CommonTemplates, s.boolValue(keys::UseChangYongMode));
    m_right->setPageVisible(RightPanel::Page::MyTemplates, s.boolValue(keys::UseThirdMode));
    m_right->setPageVisible(RightPanel::Page::ReceivedImages, s.boolValue(keys::UseDicomReceivedImgTab));
    for (auto &m : m_modules)
        m->onFirstShow(*this);
    m_resizeTimer->start();
    // The splitter has its final width only once the maximised window is laid out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int position = m_context.settings.intValue(keys::MainSplitter);
            const int total = m_splitter->width();
            // Only a saved position strictly inside the splitter is used: at a width of 1200 a
            // saved 900 gives sizes 900 and 300, while 0, a negative value or 1200 and above keeps
            // the default 3:1 split.
            if (position > 0 && position < total) {
                const QSignalBlocker block(m_splitter);
                m_splitter->setSizes({position, total - position});
            }
        },
        Qt::QueuedConnection);
}

// Does nothing once shutdown has started. After the user confirms, every module is asked with
// mayClose(..., true); the first refusal stops the exit and later modules are not asked. This path
// does not look at caseSaved.
void MainWindow::exitCommand()
{
    if (m_shuttingDown)
        return;
    if (!m_prompt.askYesNo(QStringLiteral("退出"), QStringLiteral("真的要退出吗?"), false))
        return;
    for (auto &m : m_modules)
        if (!m->mayClose(*this, true))
            return;
    shutdownInOrder();
}

// Ends without the question; the flag check makes repeated calls return at once, and the following
// close() reaches closeEvent with m_shuttingDown already set, so the close checks are skipped.
void MainWindow::shutdownInOrder()
{
    if (m_shuttingDown)
        return;
    runExitSteps();
    close();
}

// The flag is set first, so a close that starts during these steps skips the checks and cannot run
// them again. Then the work room timer stops, each module gets onExit, and companion processes are
// ended through a new CompanionManager, with a log line before and after.
void MainWindow::runExitSteps()
{
    m_shuttingDown = true;
    m_workRoomTimer->stop();
    for (auto &m : m_modules)
        m->onExit(*this);
    appLog(QStringLiteral("终止后台进程"), QStringLiteral("开始终止后台进程"));
    CompanionManager().terminateAll();
    appLog(QStringLiteral("终止后台进程"), QStringLiteral("后台进程终止完成!"));
}

// There are two ways in: after runExitSteps the flag is set and the close goes straight to
// onClose; any other close must first pass every module's mayClose(..., false) and the saved-case
// check, or it is ignored and the window stays open. A close that passes runs the exit steps
// itself.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_shuttingDown) {
        for (auto &m : m_modules) {
            if (!m->mayClose(*this, false)) {
                event->ignore();
                return;
            }
        }
        if (!m_context.caseSaved) {
            m_prompt.warn(QStringLiteral("病例保存"), QStringLiteral("请保存病例后，点工具栏的\"退出\"按钮退出！"));
            event->ignore();
            return;
        }
        // An allowed close ends the program the same orderly way as "退出".
        runExitSteps();
    }
    // onClose runs for every module on each accepted close, before shutdownFinished is emitted.
    for (auto &m : m_modules)
        m->onClose(*this);
    event->accept();
    Q_EMIT m_events->shutdownFinished();
}

} // namespace usws
