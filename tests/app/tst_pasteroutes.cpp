// Outside programs put a measurement or a picture on the clipboard and send
// "tietu" (or "tistr") to the local endpoint: the clipboard goes to the start
// of the findings.
#include "app/PasteRoutesModule.h"
#include "authoring/ui/ReportEditorsModule.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/ipc/CopyDataRouter.h"
#include "shell/support/FakeShell.h"
#include "shell/support/RecordingPrompt.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

namespace {

// Builds a throwaway station: a log folder, an empty config.xml, a fake shell, the report editors
// and the paste routes module tied to the router and to those editors. The shell is declared after
// the router and the other members, so it is destroyed first and never outlives what its modules
// refer to.
struct Station
{
    Station()
    {
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        QFile f(dir.filePath(QStringLiteral("config.xml")));
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config/>\n");
        f.close();
        params.loadFromFile(dir.filePath(QStringLiteral("config.xml")));
        context.station = StationPaths(dir.path());
        context.params = &params;
        context.settings.readAll(params);
        shell = std::make_unique<testing::FakeShell>(context, prompt);
        // The editors module is added first and its raw pointer kept, because the shell takes
        // ownership and the paste module needs a reference to the same editors.
        auto e = std::make_unique<ReportEditorsModule>();
        editors = e.get();
        shell->addModule(std::move(e));
        shell->addModule(std::make_unique<PasteRoutesModule>(router, *editors));
    }

    QTemporaryDir dir;
    ConfigStore params;
    WorkstationContext context;
    testing::RecordingPrompt prompt{testing::RecordingPrompt::TakeDefaults};
    CopyDataRouter router;
    std::unique_ptr<testing::FakeShell> shell;
    ReportEditorsModule *editors = nullptr;
};
} // namespace

class TstPasteRoutes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pastesAtStartOfFindings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("tietu") << QStringLiteral("tietu");
        QTest::newRow("tistr") << QStringLiteral("tistr");
        // Text after tietu does not change the outcome: the row expects the same paste at the
        // start of the findings.
        QTest::newRow("tietu with more text") << QStringLiteral("tietu#1.2");
    }
    void pastesAtStartOfFindings()
    {
        QFETCH(QString, text);
        Station station;
        ReportRichEdit *findings = station.editors->findings();
        findings->setPlainText(QStringLiteral("肝脏大小正常"));
        // The cursor sits at the end, where the doctor stopped typing.
        findings->moveCursor(QTextCursor::End);
        // The trailing space joins the pasted text to the old findings: "胆囊 6.2×2.1cm " followed
        // by "肝脏大小正常" gives the expected string.
        QGuiApplication::clipboard()->setText(QStringLiteral("胆囊 6.2×2.1cm "));

        QCOMPARE(station.router.dispatch(text), IpcReply::Handled);
        QCOMPARE(findings->toPlainText(), QStringLiteral("胆囊 6.2×2.1cm 肝脏大小正常"));
        // Only the findings change; the conclusion box stays empty.
        QCOMPARE(station.editors->conclusion()->toPlainText(), QString());
    }

    // Two refusals in turn: first a read-only findings box with text on the clipboard, then an
    // editable box with an empty clipboard. In both cases the text stays as it was.
    void refusedWhenFindingsLockedOrClipboardEmpty()
    {
        Station station;
        ReportRichEdit *findings = station.editors->findings();
        findings->setPlainText(QStringLiteral("已发报告"));
        QGuiApplication::clipboard()->setText(QStringLiteral("新内容"));
        findings->setReadOnly(true);
        QCOMPARE(station.router.dispatch(QStringLiteral("tietu")), IpcReply::Refused);
        QCOMPARE(findings->toPlainText(), QStringLiteral("已发报告"));

        findings->setReadOnly(false);
        QGuiApplication::clipboard()->clear();
        QCOMPARE(station.router.dispatch(QStringLiteral("tietu")), IpcReply::Refused);
        QCOMPARE(findings->toPlainText(), QStringLiteral("已发报告"));
    }

    void routesEndWithTheWindow()
    {
        Station station;
        // After the shell's orderly exit, the module's routes are no longer registered, so the
        // router answers Unknown to both commands.
        station.shell->exitInOrder();
        QCOMPARE(station.router.dispatch(QStringLiteral("tietu")), IpcReply::Unknown);
        QCOMPARE(station.router.dispatch(QStringLiteral("tistr")), IpcReply::Unknown);
    }
};

QTEST_MAIN(TstPasteRoutes)
#include "tst_pasteroutes.moc"
