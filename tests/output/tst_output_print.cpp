// Printing a laid-out report on both database engines: the order (page
// picture, paper, then the record), what a cancelled or failed print leaves,
// the counter and the state columns.

#include "ReportTestSupport.h"
#include "cases/DbTestSupport.h"

#include "cases/Migrations.h"
#include "core/AppLog.h"
#include "output/PrintRecord.h"
#include "output/ReportFields.h"
#include "output/ReportPainter.h"
#include "output/ReportPrintJob.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace usws;
using namespace usws::test;

namespace {

// A printer that writes what it is given into a PDF file, or refuses.
class FilePrinter final : public ReportPrinter
{
public:
    explicit FilePrinter(QString path, Outcome outcome = Outcome::Printed)
        : m_path(std::move(path))
        , m_outcome(outcome)
    {}
    // Counts the call and records whether the page picture already has content at this moment, so
    // a test can prove the picture is written before paper. Any outcome other than Printed is
    // returned unchanged with a fixed error text. Otherwise the rendered report is written as a
    // PDF to the stored path, and a write failure becomes Failed with the writer's error.
    Outcome print(const RenderedReport &report, QString *error) override
    {
        ++calls;
        // A missing or empty file gives size 0, so this stays false unless real picture bytes were
        // there before the paper step.
        pictureExistedWhenPrinting = QFileInfo(pictureToCheck).size() > 0;
        // The failing-printer row of unprintedRecordsNothing expects the job's error to end with
        // exactly this text after its own prefix.
        if (m_outcome != Outcome::Printed) {
            if (error)
                *error = QStringLiteral("打印机缺纸");
            return m_outcome;
        }
        const Status s = ReportPainter::writePdf(report, m_path);
        if (!s) {
            *error = s.error();
            return Outcome::Failed;
        }
        return Outcome::Printed;
    }
    // Tests compare this with 0, 1 or 2 to show whether, and how often, the job reached the paper
    // step.
    int calls = 0;
    // Set by the test before running a job; left empty, the check above simply stays false.
    QString pictureToCheck;
    bool pictureExistedWhenPrinting = false;

private:
    QString m_path;
    Outcome m_outcome;
};

// One temporary station per test: a scratch folder, a fresh database of the chosen engine with the
// schema migrated, and one patient row whose id the helpers below use.
struct PrintStation
{
    // Any failure returns early and leaves db null or caseId 0; REQUIRE_STATION checks for both,
    // so tests never run on a half-built station.
    explicit PrintStation(Engine engine)
        : database(engine, dir.path())
    {
        // The log singleton is pointed into this station's scratch folder; each new station
        // re-points it, so logs stay with the current test.
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        imageDir = dir.filePath(QStringLiteral("images/case1"));
        // The case image folder exists before any job runs, because the page picture is written
        // into it.
        QDir().mkpath(imageDir);
        if (!database.ok())
            return;
        // The connection name includes this object's address, so stations alive at the same time
        // get distinct connection names.
        Result<std::unique_ptr<Database>> opened =
            Database::open(database.link(), dir.path(), QStringLiteral("print-%1").arg(quintptr(this)));
        if (!opened || !Migrations::migrate(*opened.value()))
            return;
        db = std::move(opened.value());
        // ReportState starts at 0 and the other three status columns at 1, so a recorded print is
        // visible as each of them flipping.
        const Result<qint64> id = db->insertReturningId(
            QStringLiteral("INSERT INTO patient (csid, name, baogaoriqi, ReportState, WeriteReportStatus, "
                           "capReportstatus, DoubleCheck) VALUES (?, ?, ?, 0, 1, 1, 1) RETURNING id"),
            {QStringLiteral("CS20261214-0001"), QStringLiteral("张三"), QDateTime(QDate(2026, 12, 14), QTime(10, 30))});
        // A failed insert leaves id 0, which REQUIRE_STATION rejects.
        caseId = id ? id.value() : 0;
    }

    // Reads one column of the station's case; a failed query gives an invalid QVariant.
    QVariant column(const QString &name)
    {
        // `name` is one of this test's fixed column names.
        const Result<QVariant> v =
            db->scalar(QStringLiteral("SELECT %1 FROM patient WHERE id = ?").arg(name), {caseId});
        return v ? v.value() : QVariant();
    }

    // The csid matches the inserted row, and caseImageDir tells the job where the page picture
    // goes.
    PrintRequest request() const
    {
        PrintRequest r;
        r.caseId = caseId;
        r.csid = QStringLiteral("CS20261214-0001");
        r.caseImageDir = imageDir;
        return r;
    }

    // Builds the a4.rptml report from the row read back through caseRow; a failed read gives an
    // empty map. With longFindings, jinchasuojian becomes 40 copies of one paragraph joined by
    // CRLF, which pushes the layout past one page.
    CaseReport report(bool longFindings = false)
    {
        QVariantMap row = PrintRecord::caseRow(*db, caseId).valueOr({});
        if (longFindings) {
            QStringList paras;
            for (int i = 0; i < 40; ++i)
                paras << QStringLiteral(
                    "肝脏大小形态正常，包膜光滑，实质回声均匀，肝内管道结构清晰，门静脉主干内径正常。");
            row.insert(QStringLiteral("jinchasuojian"), paras.join(QStringLiteral("\r\n")));
        }
        return buildTestReport(QStringLiteral("a4.rptml"), row, imageDir);
    }

    // Must stay declared before database: members are built in declaration order, and the
    // constructor passes dir.path() to database.
    QTemporaryDir dir;
    FreshDatabase database;
    // Null until the connection opened and the migrations succeeded.
    std::unique_ptr<Database> db;
    QString imageDir;
    qint64 caseId = 0;
};

// Wrapped in do/while(false) so the macro acts as one statement; it stops the test when the engine
// is unavailable, the database did not open, or no case was inserted.
#define REQUIRE_STATION(station)                                                                                       \
    do {                                                                                                               \
        USWS_REQUIRE_DB((station).database);                                                                           \
        QVERIFY((station).db);                                                                                         \
        QVERIFY((station).caseId > 0);                                                                                 \
    } while (false)

// Shared data function for the tests that vary only the engine; the row names appear in the test
// output.
void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("PostgreSQL") << Engine::PostgreSQL;
}

} // namespace

class TestReportPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Skips every test in the class when no test font is found, since the reports lay out Chinese
    // text with it.
    void initTestCase()
    {
        if (reportTestFont().isEmpty())
            QSKIP("fonts-noto-cjk is not installed");
    }

    void caseRowIsTheReportData_data() { addEngines(); }
    // The row from caseRow is used directly as the "db" dataset; the "yyyy-MM-dd" format turns the
    // stored date and time into its date part only.
    void caseRowIsTheReportData()
    {
        QFETCH(Engine, engine);
        PrintStation s(engine);
        REQUIRE_STATION(s);
        const Result<QVariantMap> row = PrintRecord::caseRow(*s.db, s.caseId);
        QVERIFY2(row, qPrintable(row.error()));
        ReportFields f;
        f.setDataset(QStringLiteral("db"), row.value());
        QCOMPARE(f.expand(QStringLiteral("[db.\"name\"] [db.\"csid\"] [db.\"baogaoriqi\" | yyyy-MM-dd]")),
                 QStringLiteral("张三 CS20261214-0001 2026-12-14"));
        // An id 100 past the only inserted case does not exist, so caseRow must fail.
        QVERIFY(!PrintRecord::caseRow(*s.db, s.caseId + 100));
    }

    // The designer and the print command find a case by the number typed:
    // letter case and surrounding spaces do not matter, anything else must
    // match the whole number.
    void caseRowByNumber_data()
    {
        // Each row runs on both engines, with the engine name prefixed to the row name.
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name"); // empty: not found
        for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
            const QByteArray engine = engineName(e).toLatin1();
            QTest::newRow(engine + " exact") << e << "CS20261214-0001"
                                             << "张三";
            QTest::newRow(engine + " other letter case") << e << "cs20261214-0002"
                                                         << "李四";
            QTest::newRow(engine + " spaces around") << e << "  CS20261214-0002 "
                                                     << "李四";
            // A prefix shared by both inserted numbers must find nothing, so no prefix or pattern
            // matching is done.
            QTest::newRow(engine + " part of a number") << e << "CS20261214-000"
                                                        << "";
            QTest::newRow(engine + " unknown") << e << "no-such-case"
                                               << "";
            // Quotes in the typed text must be taken as part of the number and match nothing.
            QTest::newRow(engine + " quote") << e << "' OR '1'='1"
                                             << "";
        }
    }
    void caseRowByNumber()
    {
        QFETCH(Engine, engine);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        PrintStation s(engine);
        REQUIRE_STATION(s);
        // A second case, so the letter-case and spacing rows find a row other than the station's
        // own.
        QVERIFY(s.db->exec(QStringLiteral("INSERT INTO patient (csid, name) VALUES (?, ?)"),
                           {QStringLiteral("CS20261214-0002"), QStringLiteral("李四")})
                    .ok());
        const Result<QVariantMap> row = PrintRecord::caseRowByNumber(*s.db, typed);
        if (name.isEmpty()) {
            QVERIFY(!row);
            // The message carries the trimmed input; for example "no-such-case" gives the prefix
            // followed by "no-such-case".
            QCOMPARE(row.error(), QStringLiteral("病例不存在: ") + typed.trimmed());
        } else {
            QVERIFY2(row, qPrintable(row.error()));
            QCOMPARE(row.value().value(QStringLiteral("name")).toString(), name);
        }
    }

    // A print that the printer accepted: the page picture exists before the
    // paper is printed, then the counter and the state columns change.
    void printRecordsAfterPaper_data() { addEngines(); }
    void printRecordsAfterPaper()
    {
        QFETCH(Engine, engine);
        PrintStation s(engine);
        REQUIRE_STATION(s);
        const CaseReport report = s.report();
        FilePrinter printer(s.dir.filePath(QStringLiteral("paper.pdf")));
        // Without useOutDir the page picture is PrtFmt.jpg directly in the case image folder.
        printer.pictureToCheck = QDir(s.imageDir).filePath(QStringLiteral("PrtFmt.jpg"));
        PrintRequest request = s.request();
        request.extras.exFieldBit0 = true;
        request.extras.exFieldBit1 = false;
        request.extras.positiveMark = QStringLiteral("阳性");
        // No picture-failure callback is given, because the picture write succeeds here.
        const Result<PrintReceipt> r = ReportPrintJob::run(*s.db, report.pages, request, printer, {});
        QVERIFY2(r, qPrintable(r.error()));
        QCOMPARE(int(r.value().outcome), int(ReportPrinter::Outcome::Printed));
        QCOMPARE(printer.calls, 1);
        // Proves that the picture was on disk before print() was called.
        QVERIFY(printer.pictureExistedWhenPrinting);
        QCOMPARE(r.value().pagePicture, printer.pictureToCheck);
        QVERIFY(QImage(r.value().pagePicture).size() == QSize(1654, 2339));
        // Empty because this report fits on one page; outFolderAndLongReport shows the multi-page
        // case.
        QVERIFY(r.value().pagePdf.isEmpty());
        QCOMPARE(r.value().printedCount, 1);
        QCOMPARE(s.column(QStringLiteral("PrintedCount")).toInt(), 1);
        // The status columns change from their inserted 0, 1, 1, 1 to 1, 0, 0, 0.
        QCOMPARE(s.column(QStringLiteral("ReportState")).toInt(), 1);
        QCOMPARE(s.column(QStringLiteral("WeriteReportStatus")).toInt(), 0);
        QCOMPARE(s.column(QStringLiteral("capReportstatus")).toInt(), 0);
        QCOMPARE(s.column(QStringLiteral("DoubleCheck")).toInt(), 0);
        // The request's extras are stored with the print: bit 0 true becomes 1, bit 1 false
        // becomes 0, and the mark goes to yinyangxing.
        QCOMPARE(s.column(QStringLiteral("ExFieldBit0")).toInt(), 1);
        QCOMPARE(s.column(QStringLiteral("ExFieldBit1")).toInt(), 0);
        QCOMPARE(s.column(QStringLiteral("yinyangxing")).toString(), QStringLiteral("阳性"));
        // More than 1000 bytes shows that a real PDF was written, not an empty file.
        QVERIFY(QFileInfo(s.dir.filePath(QStringLiteral("paper.pdf"))).size() > 1000);

        // Running the same request again raises the counter from 1 to 2. valueOr(-1) keeps a
        // failed read from passing as 2.
        const Result<PrintReceipt> again = ReportPrintJob::run(*s.db, report.pages, request, printer, {});
        QVERIFY(again);
        QCOMPARE(again.value().printedCount, 2);
        QCOMPARE(PrintRecord::printedCount(*s.db, s.caseId).valueOr(-1), 2);
    }

    // A cancelled dialog or a failing printer records nothing.
    void unprintedRecordsNothing_data()
    {
        // The outcome column is an int and is cast back to the enum in the test. An empty error
        // means a cancel, which the job reports as success with the outcome echoed; otherwise the
        // job fails with its prefix plus the printer's text.
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");
        for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
            QTest::addRow("%s cancelled", qPrintable(engineName(e)))
                << e << int(ReportPrinter::Outcome::Cancelled) << QString();
            QTest::addRow("%s printer failed", qPrintable(engineName(e)))
                << e << int(ReportPrinter::Outcome::Failed) << QStringLiteral("打印失败，报告未打印: 打印机缺纸");
        }
    }
    void unprintedRecordsNothing()
    {
        QFETCH(Engine, engine);
        QFETCH(int, outcome);
        QFETCH(QString, error);
        PrintStation s(engine);
        REQUIRE_STATION(s);
        FilePrinter printer(s.dir.filePath(QStringLiteral("paper.pdf")), ReportPrinter::Outcome(outcome));
        PrintRequest request = s.request();
        request.extras.exFieldBit0 = true;
        request.extras.exFieldBit1 = true;
        request.extras.positiveMark = QStringLiteral("阳性");
        // No pictureToCheck is set here, so only the database state is checked afterwards.
        const Result<PrintReceipt> r = ReportPrintJob::run(*s.db, s.report().pages, request, printer, {});
        if (error.isEmpty()) {
            QVERIFY(r);
            QCOMPARE(int(r.value().outcome), outcome);
        } else {
            QVERIFY(!r);
            QCOMPARE(r.error(), error);
        }
        // Every column keeps its inserted value: counter 0, ReportState 0, WeriteReportStatus 1.
        QCOMPARE(s.column(QStringLiteral("PrintedCount")).toInt(), 0);
        QCOMPARE(s.column(QStringLiteral("ReportState")).toInt(), 0);
        QCOMPARE(s.column(QStringLiteral("WeriteReportStatus")).toInt(), 1);
        // The preview's boxes are part of the print: nothing of them is kept.
        QVERIFY(s.column(QStringLiteral("ExFieldBit0")).isNull());
        QVERIFY(s.column(QStringLiteral("ExFieldBit1")).isNull());
        QVERIFY(s.column(QStringLiteral("yinyangxing")).isNull());
    }

    // The page picture cannot be written: the user chooses to retry, to print
    // without it, or to cancel.
    void pagePictureFailure_data()
    {
        // printed is both the expected number of printer calls and the expected PrintedCount;
        // picture says whether the receipt and the disk hold a page picture.
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("printed");
        QTest::addColumn<bool>("picture");
        QTest::newRow("retry after the cause is gone") << int(ReportPrintJob::PictureChoice::Retry) << 1 << true;
        QTest::newRow("print without picture") << int(ReportPrintJob::PictureChoice::PrintWithout) << 1 << false;
        QTest::newRow("cancel") << int(ReportPrintJob::PictureChoice::Cancel) << 0 << false;
    }
    void pagePictureFailure()
    {
        QFETCH(int, choice);
        QFETCH(int, printed);
        QFETCH(bool, picture);
        PrintStation s(Engine::SQLite);
        REQUIRE_STATION(s);
        const CaseReport report = s.report();
        // A folder where the picture should be makes every write fail.
        const QString target = ReportPrintJob::pagePicturePath(s.imageDir, false);
        QVERIFY(QDir().mkpath(target));
        int asked = 0;
        // Receives the path that failed and a second text that is not used; the returned choice
        // steers the job.
        auto onFailure = [&](const QString &path, const QString &) {
            ++asked;
            // QCOMPARE expands to a bare return on failure, which cannot compile in a lambda that
            // returns a PictureChoice; the immediately called void lambda takes that return, and
            // the failure is still recorded.
            [&] { QCOMPARE(path, target); }();
            if (choice == int(ReportPrintJob::PictureChoice::Retry))
                QDir(target).removeRecursively();
            return ReportPrintJob::PictureChoice(choice);
        };
        FilePrinter printer(s.dir.filePath(QStringLiteral("paper.pdf")));
        const Result<PrintReceipt> r = ReportPrintJob::run(*s.db, report.pages, s.request(), printer, onFailure);
        QVERIFY2(r, qPrintable(r.error()));
        // Exactly one question in every row: retry succeeds on its first new attempt.
        QCOMPARE(asked, 1);
        QCOMPARE(printer.calls, printed);
        QCOMPARE(s.column(QStringLiteral("PrintedCount")).toInt(), printed);
        QCOMPARE(r.value().pagePicture.isEmpty(), !picture);
        // With PrintWithout or Cancel the folder is still in place, so no file exists at the
        // target.
        QCOMPARE(QFileInfo(target).isFile(), picture);
    }

    // "B_UseOutImgDir" puts the page picture into "out"; a report longer than
    // a page also gets every page as PrtFmt.pdf.
    void outFolderAndLongReport()
    {
        // Uses the 40-paragraph findings, which must produce more than one page.
        PrintStation s(Engine::SQLite);
        REQUIRE_STATION(s);
        const CaseReport report = s.report(true);
        QVERIFY(report.pages.pages.size() > 1);
        PrintRequest request = s.request();
        // With useOutDir both the picture and the page PDF go into the "out" subfolder.
        request.useOutDir = true;
        FilePrinter printer(s.dir.filePath(QStringLiteral("paper.pdf")));
        const Result<PrintReceipt> r = ReportPrintJob::run(*s.db, report.pages, request, printer, {});
        QVERIFY2(r, qPrintable(r.error()));
        QCOMPARE(r.value().pagePicture, QDir(s.imageDir).filePath(QStringLiteral("out/PrtFmt.jpg")));
        QVERIFY(QFileInfo(r.value().pagePicture).size() > 0);
        QCOMPARE(r.value().pagePdf, QDir(s.imageDir).filePath(QStringLiteral("out/PrtFmt.pdf")));
        QVERIFY(QFileInfo(r.value().pagePdf).size() > 0);
        // The picture is written only to out, not also to the case folder.
        QVERIFY(!QFileInfo::exists(QDir(s.imageDir).filePath(QStringLiteral("PrtFmt.jpg"))));
    }

    // With the database gone nothing is printed.
    void lostConnectionPrintsNothing()
    {
        PrintStation s(Engine::SQLite);
        REQUIRE_STATION(s);
        const CaseReport report = s.report();
        // Closing the underlying handle makes the job refuse before it ever calls the printer.
        s.db->handle().close();
        FilePrinter printer(s.dir.filePath(QStringLiteral("paper.pdf")));
        const Result<PrintReceipt> r = ReportPrintJob::run(*s.db, report.pages, s.request(), printer, {});
        QVERIFY(!r);
        QCOMPARE(r.error(), QStringLiteral("数据库连接已断开，报告未打印，请稍后再试!"));
        QCOMPARE(printer.calls, 0);
    }
};

QTEST_MAIN(TestReportPrint)
#include "tst_output_print.moc"
