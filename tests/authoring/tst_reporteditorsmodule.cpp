/*
 * Drives the report editors module inside a fake shell to check behaviour that spans config.xml,
 * the phrase library file and the prompts shown to the user. Each Station builds a temporary
 * station directory and loads its config into a ConfigStore and a WorkstationContext. It adds a
 * ReportEditorsModule whose colour dialog returns a fixed colour, and shows the shell. Tests act
 * through the module's menu, editors and tool bar. They then check the prompts RecordingPrompt
 * collected, the values saved in config.xml and the bytes of the phrase file. A second Station on
 * an existing directory acts as a restart on the saved state.
 */
#include "authoring/ReportFonts.h"
#include "authoring/RtfCodec.h"
#include "authoring/ui/ReportEditorMenu.h"
#include "authoring/ui/ReportEditorsModule.h"
#include "authoring/ui/ReportFieldPanel.h"
#include "authoring/ui/ReportFormatToolBar.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/support/FakeShell.h"
#include "shell/support/RecordingPrompt.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace usws;
using testing::RecordingPrompt;

namespace {

// Returns the whole file, or empty bytes when it cannot be opened; the phrase test compares these
// bytes before and after an append.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A station directory with config.xml and the phrase library, the report
// editors joined to a small fake shell. The process loads the station's font
// aliases at start; so does this one.
struct Station
{
    // With no existing directory, the Station uses its own fresh one and writes config.xml with
    // config inside the root, plus a phrase library of two CRLF lines. With one, it reuses those
    // files as they are, so a second Station on the same directory sees what the first saved.
    explicit Station(const QString &config, QTemporaryDir *existing = nullptr)
        : dir(existing ? existing : &own)
    {
        // The log folder is set first, so anything the module logs goes under this station's
        // directory.
        AppLog::instance().setFolder(dir->filePath(QStringLiteral("cslog")));
        if (!existing) {
            QFile f(dir->filePath(QStringLiteral("config.xml")));
            f.open(QIODevice::WriteOnly);
            f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>%1</config>\n")
                        .arg(config)
                        .toUtf8());
            f.close();
            QDir().mkpath(dir->filePath(QStringLiteral("智能词库")));
            QFile phrases(dir->filePath(QStringLiteral("智能词库/Tellwyn超声词库.txt")));
            phrases.open(QIODevice::WriteOnly);
            phrases.write("肝脏大小正常\r\n胆囊壁光滑\r\n");
        }
        // Aliases come from the conf file in the source tree, so the font names the tool bar shows
        // depend on that file.
        loadFontAliases(QStringLiteral(USWS_SOURCE_DIR "/station/fonts/cjk-aliases.conf"));
        params.loadFromFile(dir->filePath(QStringLiteral("config.xml")));
        context.station = StationPaths(dir->path());
        context.params = &params;
        context.settings.readAll(params);
        shell = std::make_unique<testing::FakeShell>(context, prompt);
        auto m = std::make_unique<ReportEditorsModule>();
        // The raw pointer is kept before ownership moves into the shell, so tests can reach the
        // module afterwards.
        module = m.get();
        // The chooser ignores the current colour and the parent and returns chosenColour. It
        // captures this, so each call reads the value a test set just before triggering the
        // background command.
        module->setColourChooser([this](const QColor &, QWidget *) { return chosenColour; });
        shell->addModule(std::move(m));
        shell->resize(1200, 900);
        shell->firstShow();
    }

    QString file(const QString &name) const { return dir->filePath(name); }

    QTemporaryDir own;
    // Points at own or at the directory passed in; file() and the restart case go through it.
    QTemporaryDir *dir;
    ConfigStore params;
    WorkstationContext context;
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    std::unique_ptr<testing::FakeShell> shell;
    ReportEditorsModule *module = nullptr;
    QColor chosenColour;
};

// QVERIFY2 returns from this helper only, so a missing caption marks the test failed, prints the
// caption, and the caller carries on.
void trigger(ReportEditorsModule *module, const QString &caption)
{
    QAction *action = module->menu()->action(caption);
    QVERIFY2(action, qPrintable(caption));
    action->trigger();
}

} // namespace

class tst_ReportEditorsModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backgroundColourStoredAndRestored_data();
    void backgroundColourStoredAndRestored();
    void storedFontShownAndStored();
    void reportPageFields();
    void memosOpenTheEditorMenu();
    void phraseAppend();
};

// Each row picks the editor to right-click. The chosen #c0ffff is stored for that editor as
// $00FFFFC0, in blue-green-red order, while the other editor stays clWindow.
void tst_ReportEditorsModule::backgroundColourStoredAndRestored_data()
{
    QTest::addColumn<bool>("conclusion");
    QTest::addColumn<QString>("expectedFindings");
    QTest::addColumn<QString>("expectedConclusion");
    QTest::newRow("超声提示 light cyan") << true << "clWindow"
                                         << "$00FFFFC0";
    QTest::newRow("超声所见 light cyan") << false << "$00FFFFC0"
                                         << "clWindow";
}

void tst_ReportEditorsModule::backgroundColourStoredAndRestored()
{
    QFETCH(bool, conclusion);
    QFETCH(QString, expectedFindings);
    QFETCH(QString, expectedConclusion);
    // Holds the default findings background, which the unchanged editor must still have after the
    // restart.
    QColor window;
    {
        Station station{QString(), nullptr};
        window = station.module->findings()->editorBackground();
        station.chosenColour = QColor(QStringLiteral("#c0ffff"));
        ReportRichEdit *target = conclusion ? station.module->conclusion() : station.module->findings();
        // A right click makes the clicked editor the menu target, and the background command
        // colours the target.
        QTest::mouseClick(target->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(station.module->menuTarget(), target);
        trigger(station.module, QStringLiteral("设置编辑器底色"));
        QCOMPARE(station.prompt.texts(RecordingPrompt::Information),
                 QStringList{QStringLiteral("    设置编辑器底色成功!")});
        QCOMPARE(target->editorBackground(), QColor(QStringLiteral("#c0ffff")));
        // A fresh ConfigStore on the file shows what was saved, not the module's in-memory copy.
        ConfigStore stored(station.file(QStringLiteral("config.xml")));
        QCOMPARE(stored.readString(QStringLiteral("/config/Richedit"), QStringLiteral("sj_color"), QString()),
                 expectedFindings);
        QCOMPARE(stored.readString(QStringLiteral("/config/Richedit"), QStringLiteral("ts_color"), QString()),
                 expectedConclusion);
        // After a restart the editors have the colours chosen.
        QTemporaryDir *same = station.dir;
        // again reuses the directory without rewriting config.xml while station still exists, so
        // it starts from exactly what the first module saved.
        Station again(QString(), same);
        ReportRichEdit *restored = conclusion ? again.module->conclusion() : again.module->findings();
        ReportRichEdit *other = conclusion ? again.module->findings() : again.module->conclusion();
        QCOMPARE(restored->editorBackground(), QColor(QStringLiteral("#c0ffff")));
        QCOMPARE(other->editorBackground(), window);
    }
}

void tst_ReportEditorsModule::storedFontShownAndStored()
{
    Station station(
        QStringLiteral("<Font name=\"宋体\" style=\"[fsItalic,fsUnderline]\" color=\"$00FF0000\" Size=\"14\"/>"));
    ReportRichEdit *findings = station.module->findings();
    // The click focuses findings so the key clicks type into it.
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClicks(findings, QStringLiteral("abc"));
    ReportFormatToolBar *bar = station.module->toolBar();
    QVERIFY(bar->button(QStringLiteral("ItalicButton"))->isChecked());
    QVERIFY(bar->button(QStringLiteral("UnderlineButton"))->isChecked());
    QVERIFY(!bar->button(QStringLiteral("BoldButton"))->isChecked());
    // "宋体" is not installed: the box shows the face it is drawn in.
    QCOMPARE(bar->fontName()->currentText(), QStringLiteral("Noto Serif CJK SC"));
    QCOMPARE(shownFontFamily(QStringLiteral("黑体")), QStringLiteral("Noto Sans CJK SC"));
    // The hospital name of the shipped templates is set in "隶书".
    QCOMPARE(shownFontFamily(QStringLiteral("隶书")), QStringLiteral("Noto Serif CJK SC"));

    const QByteArray rtf = RtfCodec::write(*findings->document());
    QVERIFY2(rtf.contains("{\\colortbl ;\\red0\\green0\\blue255;}"), rtf.constData());
    QVERIFY2(rtf.contains("\\cf1"), rtf.constData());
    QVERIFY2(rtf.contains("\\i"), rtf.constData());
    QVERIFY2(rtf.contains("\\ul"), rtf.constData());
    QVERIFY2(rtf.contains("\\fs28"), rtf.constData());
}

// Showing the report page moves the four field panels onto it in the order the captions list. The
// RichWidth attribute of the 报告编辑器 element gives the editor width of 620 checked below.
void tst_ReportEditorsModule::reportPageFields()
{
    Station station(QStringLiteral("<报告编辑器 RichWidth=\"620\"/>"));
    Q_EMIT station.shell->events().reportPageToggled(true);
    QWidget *page = station.shell->reportPage();
    const QList<ReportFieldPanel *> panels = page->findChildren<ReportFieldPanel *>();
    QStringList captions;
    for (ReportFieldPanel *panel : panels)
        captions << panel->caption()->text();
    QCOMPARE(captions, (QStringList{"超声表现", "超声提示", "建议", " 危机值"}));
    QCOMPARE(panels.at(3)->field(), station.module->criticalValue());
    QCOMPARE(station.module->criticalValue()->objectName(), QStringLiteral("Memo_Other1"));
    QCOMPARE(station.module->suggestion()->objectName(), QStringLiteral("R_JY_memo"));
    QCOMPARE(panels.at(0)->field(), station.module->findings());

    // 620 wide, centred, 2 below the caption, 4 shorter than the space left.
    page->resize(1000, 800);
    // Lets the resize reach the panels' layout before the editor geometry is read.
    QApplication::processEvents();
    ReportFieldPanel *first = panels.at(0);
    const QRect g = station.module->findings()->geometry();
    const int captionHeight = first->caption()->height();
    QCOMPARE(g.width(), 620);
    // The left edge follows the same halving rule as reportEditorGeometry, in the panel's own
    // coordinates.
    QCOMPARE(g.left(), (first->width() - 620) / 2);
    QCOMPARE(g.top(), captionHeight + 2);
    QCOMPARE(g.height(), first->height() - captionHeight - 4);

    // Leaving the report page gives the fields back to the video page.
    Q_EMIT station.shell->events().reportPageToggled(false);
    QVERIFY(!page->isAncestorOf(station.module->criticalValue()));
    QVERIFY(station.shell->newPatientPage()->isAncestorOf(station.module->criticalValue()));
}

// The suggestion and critical-value memos use a custom context menu policy, so the module shows
// its own menu, named redpop. Each pass first clicks findings, so the targets start there before
// the memo is clicked.
void tst_ReportEditorsModule::memosOpenTheEditorMenu()
{
    Station station{QString()};
    for (QPlainTextEdit *memo : {station.module->suggestion(), station.module->criticalValue()}) {
        QCOMPARE(memo->contextMenuPolicy(), Qt::CustomContextMenu);
        QTest::mouseClick(station.module->findings()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(station.module->menuTarget(), station.module->findings());
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        // A click in a memo points the selection commands at the conclusion;
        // the clipboard ones stay with the editor last pressed.
        QCOMPARE(station.module->menuTarget(), station.module->conclusion());
        QCOMPARE(station.module->menu()->target(), station.module->findings());
        // Emitting the signal directly does what a right click on the memo would. QTRY_VERIFY
        // polls until the menu is visible or the timeout ends.
        Q_EMIT memo->customContextMenuRequested(QPoint(5, 5));
        QTRY_VERIFY(station.module->menu()->isVisible());
        QCOMPARE(station.module->menu()->objectName(), QStringLiteral("redpop"));
        // Closing the menu lets the next pass start with no menu open.
        station.module->menu()->close();
    }
}

void tst_ReportEditorsModule::phraseAppend()
{
    Station station{QString()};
    ReportRichEdit *conclusion = station.module->conclusion();
    conclusion->setPlainText(QStringLiteral("脂肪肝"));
    QTest::mouseClick(conclusion->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // The selected conclusion text is what the append command adds to the phrase library.
    conclusion->selectAll();
    const QString path = station.file(QStringLiteral("智能词库/Tellwyn超声词库.txt"));
    const QByteArray before = readFile(path);

    // The file cannot grow (a full disk): the doctor is told, the log says
    // so, and the file is as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
    trigger(station.module, QStringLiteral("添加选中词条到智能词库"));
    // The old limit is restored at once so later writes, including config and log files, are not
    // cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(station.prompt.texts(RecordingPrompt::Warning),
             QStringList{QStringLiteral("添加词条到智能词库失败：词库文件不能写入")});
    QVERIFY(station.prompt.texts(RecordingPrompt::Information).isEmpty());
    QCOMPARE(readFile(path), before);

    // With the limit back, the same command succeeds and the selection is appended with CRLF, in
    // UTF-8 like the file's existing text.
    trigger(station.module, QStringLiteral("添加选中词条到智能词库"));
    QCOMPARE(station.prompt.texts(RecordingPrompt::Information), QStringList{QStringLiteral("添加词条到智能词库成功")});
    QCOMPARE(readFile(path), before + QStringLiteral("脂肪肝\r\n").toUtf8());
}

QTEST_MAIN(tst_ReportEditorsModule)
#include "tst_reporteditorsmodule.moc"
