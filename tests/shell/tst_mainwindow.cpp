/*
 * Exercises the main shell window against settings files: branding and report-title loading, the
 * startup settings catalogue, the order of module lifecycle hooks on exit and close, splitter
 * persistence, report-page switching, and layout on small screens. init() runs before every test
 * and every data row. It gives each run a fresh temporary station folder and log folder, and it
 * resets the scripted prompt to answer no. loadStation writes config.xml there and rebuilds the
 * WorkstationContext from it, so a test calls it before building a MainWindow. RecordingModule and
 * readLog let tests compare the exact hook order and the logged lines.
 */
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "shell/Branding.h"
#include "shell/MainWindow.h"
#include "shell/NewPatientPage.h"
#include "shell/ReportTitles.h"
#include "shell/RightPanel.h"
#include "shell/WorkstationModule.h"
#include "shell/support/RecordingPrompt.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using testing::RecordingPrompt;

namespace {

// Each lifecycle hook appends its own word to a list the test owns, so a test can compare the
// exact order in which the window calls the hooks.
struct RecordingModule final : WorkstationModule
{
    // Not owned. Each test declares the list before its MainWindow, so the list is destroyed after
    // the window and stays valid for every hook the window calls.
    QStringList *calls;
    explicit RecordingModule(QStringList *c)
        : calls(c)
    {}
    QString moduleName() const override { return QStringLiteral("recorder"); }
    void onCreate(WorkstationShell &) override { *calls << QStringLiteral("create"); }
    void onFirstShow(WorkstationShell &) override { *calls << QStringLiteral("show"); }
    void onExit(WorkstationShell &) override { *calls << QStringLiteral("exit"); }
    void onClose(WorkstationShell &) override { *calls << QStringLiteral("close"); }
    void onDestroy(WorkstationShell &) override { *calls << QStringLiteral("destroy"); }
};

// Creates any missing parent folders first, so nested paths such as backimage/boad.gif work inside
// a fresh temporary folder. WriteOnly truncates any existing file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Joins every DEDE*.LOG file in the folder, in QDir's default order. Checks can then search the
// whole log without knowing which file a line went to. A folder with no log files gives an empty
// string.
QString readLog(const QString &folder)
{
    QString all;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("DEDE*.LOG")})) {
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::ReadOnly);
        all += QString::fromUtf8(f.readAll());
    }
    return all;
}

} // namespace

class TstMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void brandingFallbacks();
    void brandingFromGb18030File();
    void reportTitles_data();
    void reportTitles();
    void catalogueHoldsEveryNamedKeyAndNearDuplicates();
    void startupIntegerThatIsNotANumberFallsBack();
    void creationAppliesSettings();
    void exitCommandAsksAndOnlyYesEnds();
    void closeBoxRefusedWhileUnsavedAllowedAfterSave();
    void splitterMoveIsSavedAtOnce();
    void reportPageSwitch();
    void arrangementFollowsSettings();
    void wholeWindowFitsSmallScreens_data();
    void wholeWindowFitsSmallScreens();

private:
    // Replaced in init() for every test function and data row, so no test sees another test's
    // config, logs or branding files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Filled from the temporary config.xml by loadStation. m_context.params points here, so it
    // must outlive any MainWindow built from m_context.
    ConfigStore m_params;
    WorkstationContext m_context;
    // Passed to every MainWindow as its question box. answer sets what a yes/no question returns,
    // and shown and messages record each question that was asked.
    RecordingPrompt m_prompt;

    // Steps run in this order: write the file, load it into m_params, reset the context, then read
    // settings. readAll therefore sees only this config. creationAppliesSettings writes the
    // branding file with a forward slash and expects its caption, so the backslash path here must
    // resolve to that same file.
    void loadStation(const QByteArray &config)
    {
        writeFile(m_dir->filePath(QStringLiteral("config.xml")), config);
        m_params.loadFromFile(m_dir->filePath(QStringLiteral("config.xml")));
        // Resets to a default context so nothing set by an earlier loadStation call in the same
        // test carries over.
        m_context = WorkstationContext();
        m_context.station = StationPaths(m_dir->path());
        m_context.params = &m_params;
        m_context.settings.readAll(m_params);
        m_context.branding = Branding::load(m_context.station.file(QStringLiteral("backimage\\boad.gif")));
    }
};

// Pointing AppLog at the new folder keeps each run's log separate, so readLog only finds lines
// this run produced. The prompt answers no unless a test sets answer to true.
void TstMainWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppLog::instance().setFolder(m_dir->filePath(QStringLiteral("cslog")));
    m_prompt = RecordingPrompt();
    m_prompt.answer = false;
}

// No branding file is written, so every field is expected to come from the built-in defaults. Both
// titles use the built-in title, address and phone are a single space, and every show flag is on.
void TstMainWindow::brandingFallbacks()
{
    const Branding b = Branding::load(m_dir->filePath(QStringLiteral("backimage/boad.gif")));
    QCOMPARE(b.appName, Branding::builtInTitle());
    QCOMPARE(b.mainFormCaption, Branding::builtInTitle());
    QCOMPARE(b.companyName, QStringLiteral("XX科技有限公司"));
    QCOMPARE(b.companyAddress, QStringLiteral(" "));
    QCOMPARE(b.companyTel, QStringLiteral(" "));
    QVERIFY(b.showSdk3000 && b.showVt220 && b.showOk && b.showDshow && b.showDataPath && b.showVt133 && b.showVt330);
}

// The branding file is INI text encoded as GB18030, not UTF-8, which checks that load decodes that
// codec. Only the keys written here change. MainFormCaption is absent and stays built-in, and
// among the show flags only showOk turns off.
void TstMainWindow::brandingFromGb18030File()
{
    QStringEncoder gb("GB18030");
    const QString text = QStringLiteral("[config]\r\nAppName=某某工作站\r\nCompany_JianCheng=某某\r\n"
                                        "[VideoCard]\r\nB_ShowOK=0\r\n");
    writeFile(m_dir->filePath(QStringLiteral("backimage/boad.gif")), gb.encode(text));
    const Branding b = Branding::load(m_dir->filePath(QStringLiteral("backimage/boad.gif")));
    QCOMPARE(b.appName, QStringLiteral("某某工作站"));
    QCOMPARE(b.companyShortName, QStringLiteral("某某"));
    QCOMPARE(b.mainFormCaption, Branding::builtInTitle()); // key absent: built-in text
    QVERIFY(!b.showOk);
    QVERIFY(b.showVt220);
}

// Each row gives the file bytes (a null array means no file is written), the title_num asked for,
// the expected list and the selected index. Worked case: the one-line file 甲 with title_num 3 is
// out of range, so the default title is appended and selected is 1, its index. A negative index
// does the same. Both CRLF and bare LF line ends are covered.
void TstMainWindow::reportTitles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("titleNum");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("selected");
    const QString d = ReportTitles::defaultTitle();
    QTest::newRow("missing file") << QByteArray() << 0 << QStringList{d} << 0;
    QTest::newRow("entry exists") << QByteArray("甲\r\n乙\r\n") << 1 << QStringList{"甲", "乙"} << 1;
    QTest::newRow("entry beyond list adds default") << QByteArray("甲\r\n") << 3 << QStringList{"甲", d} << 1;
    QTest::newRow("negative index adds default") << QByteArray("甲\n") << -1 << QStringList{"甲", d} << 1;
}

void TstMainWindow::reportTitles()
{
    QFETCH(QByteArray, file);
    QFETCH(int, titleNum);
    QFETCH(QStringList, titles);
    QFETCH(int, selected);
    const QString path = m_dir->filePath(QStringLiteral("RptTitle.lst"));
    // Only a null array skips writing. An empty but non-null array would still create an empty
    // file.
    if (!file.isNull())
        writeFile(path, file);
    const ReportTitles r = ReportTitles::load(path, titleNum);
    QCOMPARE(r.titles, titles);
    QCOMPARE(r.selected, selected);
}

// Every named key constant must resolve through findSetting, and each section-and-key pair must
// appear only once in the catalogue. The section list includes spellings that differ only in case
// or by one letter, plus one without a leading slash. Each of these must be present as its own
// section.
void TstMainWindow::catalogueHoldsEveryNamedKeyAndNearDuplicates()
{
    for (SettingRef ref :
         {keys::Demo, keys::MainDBLinkFile, keys::VideoCardType, keys::ToolbarTuichu, keys::MainSplitter, keys::UseJH,
          keys::CapCount, keys::TitleNum, keys::ReportTitle, keys::WorkRoomName, keys::WorkRoomClass,
          keys::ClosrFireTran, keys::LogFolder, keys::ServerPwd, keys::VideopanelWH, keys::UseExtraPanel}) {
        QVERIFY2(findSetting(QString::fromUtf16(ref.section), QString::fromUtf16(ref.key)),
                 qPrintable(QString::fromUtf16(ref.key)));
    }
    QSet<QString> sections;
    QSet<QString> seen;
    for (const SettingDef &def : startupSettingsCatalogue()) {
        sections.insert(def.section);
        // Fails on the first repeated pair and names its key.
        QVERIFY2(!seen.contains(def.section + QLatin1Char('|') + def.key), qPrintable(def.key));
        seen.insert(def.section + QLatin1Char('|') + def.key);
    }
    for (const char *s :
         {"/config/MainForm", "/config/MainFrom", "/config/mainform", "/config/WorkRoom", "/config/Workroom",
          "/config/Patient", "/config/patient", "/config/Part", "/config/part", "/config/FileTran", "/config/FileTrans",
          "/config/Display", "/config/报告编辑器", "/config/招告编辑器", "config/FireTran"})
        QVERIFY2(sections.contains(QString::fromUtf8(s)), s);
    // This port setting must be typed Int, with default text 8192.
    const SettingDef *jh = findSetting(QStringLiteral("/config/叫号系统"), QStringLiteral("port"));
    QVERIFY(jh);
    QCOMPARE(jh->type, SettingType::Int);
    QCOMPARE(jh->defaultText, QStringLiteral("8192"));
}

// An empty I_JoyTimer attribute is not an integer. intValue falls back to the default 125 and one
// Information line is logged, while capcont="12" parses as 12. The logged line ends in CRLF.
void TstMainWindow::startupIntegerThatIsNotANumberFallsBack()
{
    loadStation("<config><Joy I_JoyTimer=\"\"/><Capture capcont=\"12\"/></config>");
    QCOMPARE(m_context.settings.intValue({u"/config/Joy", u"I_JoyTimer"}), 125);
    QCOMPARE(m_context.settings.intValue(keys::CapCount), 12);
    QVERIFY(readLog(m_dir->filePath(QStringLiteral("cslog")))
                .contains(QStringLiteral("Information>config>/config/Joy I_JoyTimer 非整数, 使用默认值\r\n")));
}

// The branding file sets the caption and short name, RptTitle.lst gives two titles, and
// ReportTitle supplies title_num 1 with a custom title. That custom text must be current in both
// the toolbar and status-bar boxes while the count stays 2. The extra text panel must show and a
// sql folder must exist. Only createModules has run and nothing is shown, so the recorder holds
// just create. The startup line must come before the FromCreate line.
void TstMainWindow::creationAppliesSettings()
{
    writeFile(m_dir->filePath(QStringLiteral("backimage/boad.gif")),
              "[config]\nMainFormCaption=Cap\nAppName=App\nCompany_JianCheng=ABC\n");
    writeFile(m_dir->filePath(QStringLiteral("RptTitle.lst")), "甲\n乙\n");
    loadStation("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><WorkRoom WorkRoomName=\"三室\"/>"
                "<CustomUI B_useExFiedNvarchar0=\"True\" ExFiedNvarchar0=\"危机值\"/>"
                "<ReportTitle title_num=\"1\" 报告标题=\"自定标题\"/></config>");
    QStringList calls;
    MainWindow w(m_context, m_prompt);
    w.addModule(std::make_unique<RecordingModule>(&calls));
    w.createModules();
    QCOMPARE(w.windowTitle(), QStringLiteral("Cap"));
    QCOMPARE(w.aboutAction()->text(), QStringLiteral("关于ABC"));
    QVERIFY(!w.exitAction()->isVisible()); // tuichu defaults to false
    QVERIFY(!w.extraTextPanel()->isHidden());
    QCOMPARE(w.screenStatePane()->text(), QStringLiteral("禁用叫号系统"));
    QCOMPARE(w.reportTitleBox()->count(), 2);
    QCOMPARE(w.reportTitleBox()->currentText(), QStringLiteral("自定标题"));
    QCOMPARE(w.statusReportTitleBox()->currentText(), QStringLiteral("自定标题"));
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("sql"))).exists());
    QCOMPARE(calls, QStringList{QStringLiteral("create")});
    const QString log = readLog(m_dir->filePath(QStringLiteral("cslog")));
    QVERIFY(log.contains(QStringLiteral("]Information>MainFrom>超声工作站启动！\r\n")));
    QVERIFY(log.contains(QStringLiteral("]Information>Function:FromCreate>var WorkRoomName=三室\r\n")));
    QVERIFY(log.indexOf(QStringLiteral("MainFrom>")) < log.indexOf(QStringLiteral("Function:FromCreate")));
}

// tuichu="True" makes the exit action visible. The spy is attached after show, so it counts only
// shutdowns caused by the triggers below.
void TstMainWindow::exitCommandAsksAndOnlyYesEnds()
{
    loadStation("<config><MainForm><toolbar tuichu=\"True\"/></MainForm></config>");
    QStringList calls;
    MainWindow w(m_context, m_prompt);
    w.addModule(std::make_unique<RecordingModule>(&calls));
    w.createModules();
    w.show();
    QVERIFY(w.exitAction()->isVisible());
    QSignalSpy finished(&w.events(), &ShellEvents::shutdownFinished);

    m_prompt.answer = false;
    w.exitAction()->trigger();
    QCOMPARE(m_prompt.shown, QStringList{QStringLiteral("退出|真的要退出吗?")});
    // Answered no: there is exactly one question, no hook runs beyond create and show, the window
    // stays visible and shutdownFinished has not fired.
    QVERIFY(!m_prompt.messages.first().defaultYes); // "否" is the default button
    QCOMPARE(calls, (QStringList{QStringLiteral("create"), QStringLiteral("show")}));
    QVERIFY(w.isVisible());
    QCOMPARE(finished.count(), 0);

    m_prompt.answer = true;
    w.exitAction()->trigger();
    // Answered yes: exit then close run in that order, shutdownFinished fires once and the window
    // hides. destroy is absent because w still exists. Both background-process lines must then be
    // in the log.
    QCOMPARE(calls, (QStringList{"create", "show", "exit", "close"}));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!w.isVisible());
    const QString log = readLog(m_dir->filePath(QStringLiteral("cslog")));
    QVERIFY(log.contains(QStringLiteral("Information>终止后台进程>开始终止后台进程\r\n")));
    QVERIFY(log.contains(QStringLiteral("Information>终止后台进程>后台进程终止完成!\r\n")));
}

// While the case is unsaved, close() returns false after showing a notice, the window stays
// visible and the exit hook does not run. After setCaseSaved(true) the same close() succeeds
// without a question.
void TstMainWindow::closeBoxRefusedWhileUnsavedAllowedAfterSave()
{
    loadStation("<config/>");
    QStringList calls;
    MainWindow w(m_context, m_prompt);
    w.addModule(std::make_unique<RecordingModule>(&calls));
    w.createModules();
    w.show();
    w.setCaseSaved(false);
    QVERIFY(!w.close());
    QCOMPARE(m_prompt.shown, QStringList{QStringLiteral("病例保存|请保存病例后，点工具栏的\"退出\"按钮退出！")});
    QVERIFY(w.isVisible());
    QVERIFY(!calls.contains(QStringLiteral("exit")));

    w.setCaseSaved(true); // a successful save
    QVERIFY(w.close());
    // No question, but the same orderly steps as "退出".
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(calls, (QStringList{"create", "show", "exit", "close"}));
}

// The lowercase section and attribute names must be read back under the same names. The first
// check allows up to one handle width of difference, because the first pane may not land exactly
// at 400.
void TstMainWindow::splitterMoveIsSavedAtOnce()
{
    loadStation("<config><mainform mainsplter=\"400\"/></config>");
    MainWindow w(m_context, m_prompt);
    w.resize(1200, 800);
    w.show();
    QTRY_VERIFY(qAbs(w.mainSplitter()->sizes().value(0) - 400) <= w.mainSplitter()->handleWidth());
    w.mainSplitter()->setSizes({450, 340});
    // setSizes does not emit splitterMoved; a user drag does.
    QMetaObject::invokeMethod(w.mainSplitter(), "splitterMoved", Q_ARG(int, 450), Q_ARG(int, 1));
    // A fresh ConfigStore on the same file shows the value reached the disk, not just the
    // in-memory store.
    ConfigStore onDisk(m_params.fileName());
    QCOMPARE(onDisk.readIntegerOr(QStringLiteral("/config/mainform"), QStringLiteral("mainsplter"), 0), 450);
}

// The window starts on the new-patient page. Each toggle flips the command text and the main page,
// and going to the report page also selects the right panel's template page. Each toggle emits
// reportPageToggled once, so two toggles give a count of 2.
void TstMainWindow::reportPageSwitch()
{
    loadStation("<config/>");
    MainWindow w(m_context, m_prompt);
    w.show();
    QSignalSpy toggled(&w.events(), &ShellEvents::reportPageToggled);
    QCOMPARE(w.mainPages()->currentWidget(), static_cast<QWidget *>(w.newPatientPage()));
    w.toggleReportPage();
    QCOMPARE(w.command(QStringLiteral("报告页面"))->text(), QStringLiteral("显示视频"));
    QCOMPARE(w.mainPages()->tabText(w.mainPages()->currentIndex()), QStringLiteral("填写报告"));
    QCOMPARE(w.rightPanel()->pages()->tabText(w.rightPanel()->pages()->currentIndex()), QStringLiteral("模板术语"));
    w.toggleReportPage();
    QCOMPARE(w.command(QStringLiteral("报告页面"))->text(), QStringLiteral("报告页面"));
    QCOMPARE(w.mainPages()->tabText(w.mainPages()->currentIndex()), QStringLiteral("新病人"));
    QCOMPARE(toggled.count(), 2);
}

// One config turns on the measurement tab, Word printing, background capture, demo mode and the
// common-template mode, then the test checks each visible effect. Every right-panel page exists
// but only some are visible. Print preview is hidden while Word print shows. Save is disabled with
// the not-available hint. The demo panel shows in place of the video. Status panes are compared by
// objectName in child order, and only the first seven are fixed.
void TstMainWindow::arrangementFollowsSettings()
{
    loadStation("<config><RightTab B_UseTab_Celiang=\"True\" B_useTitleOpenHouTaiCap=\"False\"/>"
                "<Print WordPrint=\"True\"/><Capture UseHouTaiCap=\"True\"/><Application Demo=\"True\"/>"
                "<模板 useChangYongMode=\"True\"/></config>");
    MainWindow w(m_context, m_prompt);
    w.show();
    RightPanel *right = w.rightPanel();
    QCOMPARE(right->pages()->count(), RightPanel::pageCaptions().size());
    QVERIFY(right->isPageVisible(QStringLiteral("测量")));
    QVERIFY(!right->isPageVisible(QStringLiteral("后台图像")));
    QVERIFY(!right->isPageVisible(QStringLiteral("特殊符号")));
    QVERIFY(right->isPageVisible(QStringLiteral("常用模板")));
    QVERIFY(!right->isPageVisible(QStringLiteral("我的模板")));
    QVERIFY(!w.command(QStringLiteral("打印预览"))->isVisible());
    QVERIFY(w.command(QStringLiteral("Word打印"))->isVisible());
    QVERIFY(w.command(QStringLiteral("缓冲区图像"))->isVisible());
    QVERIFY(!w.command(QStringLiteral("保存"))->isEnabled());
    QCOMPARE(w.command(QStringLiteral("保存"))->toolTip(), MainWindow::notAvailableHint());
    QVERIFY(!w.newPatientPage()->videoPanel()->isVisible());
    QVERIFY(w.newPatientPage()->demoPanel()->isVisible());
    QCOMPARE(w.newPatientPage()->layoutNumber(), 2); // 1440 x 900 by default
    QStringList panes;
    for (QLabel *pane : w.statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        panes << pane->objectName();
    QCOMPARE(panes.mid(0, 7), (QStringList{"GeneralPane", "ImageCountPane", "Panel_Lock", "RzStatusPaneUser",
                                           "L_WorkRoomSite", "ScreenState", "RsB_File"}));
}

// Three screen sizes, from the smallest the layout table knows up to the default 1440x900.
void TstMainWindow::wholeWindowFitsSmallScreens_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1440x900") << QSize(1440, 900);
}

// Automatic screen detection is off and the size comes from the config, with a 768x576 video asked
// for. The window is then sized to exactly that screen. The checks that follow need the video to
// end left of the print area, the print area to end inside the page, and the page to end within
// the screen.
void TstMainWindow::wholeWindowFitsSmallScreens()
{
    QFETCH(QSize, screen);
    loadStation(QStringLiteral("<config><Display ScreenDisplayTag_Auto=\"False\" screenSelfWidth=\"%1\" "
                               "screenselftHeight=\"%2\"/><MainForm VideoWindow_width=\"768\" "
                               "VideoWindow_height=\"576\"/></config>")
                    .arg(screen.width())
                    .arg(screen.height())
                    .toUtf8());
    MainWindow w(m_context, m_prompt);
    w.setGeometry(QRect(QPoint(0, 0), screen));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window shows itself maximised; a screen of this size gives it this.
    w.setWindowState(Qt::WindowNoState);
    w.setGeometry(QRect(QPoint(0, 0), screen));
    // Retries until the resize has taken effect, since the platform may apply it after setGeometry
    // returns.
    QTRY_COMPARE(w.size(), screen);
    // Relays out at the final size, so the checks see geometry computed for this screen and not
    // for the maximised window.
    w.newPatientPage()->relayout();

    // The video never runs under the print area or off the page.
    NewPatientPage *page = w.newPatientPage();
    const QRect video = page->videoPanel()->geometry();
    QVERIFY2(
        video.right() < page->printArea()->x(),
        qPrintable(QStringLiteral("video %1 px, print area at %2").arg(video.right()).arg(page->printArea()->x())));
    QVERIFY(page->printArea()->geometry().right() < page->width());
    // mapTo gives the page's right edge in window coordinates. It may reach, but not pass, the
    // screen width.
    QVERIFY(page->mapTo(&w, QPoint(page->width(), 0)).x() <= screen.width());

    // The video-input buttons keep their whole labels; the text panes give way.
    for (QRadioButton *radio : w.statusBar()->findChildren<QRadioButton *>()) {
        // A radio narrower than its size hint would clip its label. Its object name identifies
        // which radio failed.
        QVERIFY2(radio->width() >= radio->sizeHint().width(), qPrintable(radio->objectName()));
        QVERIFY(radio->mapTo(&w, QPoint(radio->width(), 0)).x() <= screen.width());
    }
    for (QComboBox *box : w.statusBar()->findChildren<QComboBox *>())
        QVERIFY2(box->mapTo(&w, QPoint(box->width(), 0)).x() <= screen.width(), qPrintable(box->objectName()));
}

// The offscreen platform's screen is 800 x 800 unless told otherwise, and it
// keeps windows inside it: give it a screen larger than every size tested.
int main(int argc, char **argv)
{
    // Holds the screen config file for the whole run, because the platform plugin reads it when
    // QApplication starts.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    writeFile(config, R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 2560, "height": 1600,
                                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Only the offscreen platform, which is also the choice when the variable is unset, is pointed
    // at the config file. Any other platform chosen in the environment is left alone. This has to
    // happen before QApplication is constructed.
    if (qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")) == QLatin1String("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    // QApplication rather than a GUI-less main, because the tests create widgets.
    QApplication app(argc, argv);
    TstMainWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
