// Printing a report through a real CUPS print queue: the system printer path
// of the preview's "打印" (Qt PrintSupport on a named queue) against a private
// cupsd on loopback whose queue keeps each job as a PDF file, read back with
// pdftoppm. The server comes from scripts/start-test-cups.sh: the one the test
// run started (USWS_TEST_CUPS), else one of this test's own.

#include "ReportTestSupport.h"

#include "output/ui/SystemPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using namespace usws::test;

namespace {

QString script()
{
    return QStringLiteral(USWS_SOURCE_DIR "/scripts/start-test-cups.sh");
}

bool cupsdInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("cupsd"),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty() ||
           !QStandardPaths::findExecutable(QStringLiteral("cupsd")).isEmpty();
}

// Reads `export A='x' B='y'` as printed by the script.
QMap<QString, QString> exportsOf(const QString &line)
{
    QMap<QString, QString> values;
    static const QRegularExpression pair(QStringLiteral("(\\w+)='([^']*)'"));
    for (auto it = pair.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        values.insert(m.captured(1), m.captured(2));
    }
    return values;
}

int nonWhitePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++count;
    return count;
}

// The middle of each picture of the page model, in pixels at `dpi`.
QList<QPoint> pictureCentres(const RenderedReport &report, int dpi)
{
    QList<QPoint> centres;
    for (const PageItem &item : report.pages.value(0).items)
        if (item.kind == PageItem::Kind::Picture)
            centres << (item.imageRect.center() * dpi / ReportUnits::PerInch).toPoint();
    return centres;
}

} // namespace

class TestCupsPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (reportTestFont().isEmpty())
            QSKIP("fonts-noto-cjk is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("pdftoppm is not installed (package poppler-utils)");
        m_server = qEnvironmentVariable("USWS_TEST_CUPS");
        m_queue = qEnvironmentVariable("USWS_TEST_CUPS_QUEUE");
        m_output = qEnvironmentVariable("USWS_TEST_CUPS_OUTPUT");
        if (m_server.isEmpty()) {
            if (!cupsdInstalled())
                QSKIP("cupsd is not installed (package cups-daemon); the print queue test needs it");
            QVERIFY(m_serverDir.isValid());
            QProcess start;
            start.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), m_serverDir.path()});
            QVERIFY(start.waitForFinished(30000));
            QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
            const QMap<QString, QString> values = exportsOf(QString::fromUtf8(start.readAllStandardOutput()));
            m_server = values.value(QStringLiteral("USWS_TEST_CUPS"));
            m_queue = values.value(QStringLiteral("USWS_TEST_CUPS_QUEUE"));
            m_output = values.value(QStringLiteral("USWS_TEST_CUPS_OUTPUT"));
            m_ownServer = true;
        }
        QVERIFY(!m_server.isEmpty() && !m_queue.isEmpty() && !m_output.isEmpty());
        // Before Qt's print support first asks CUPS for its printers.
        qputenv("CUPS_SERVER", m_server.toUtf8());
        qunsetenv("USWS_PRINT_TO_FILE");
    }

    void cleanupTestCase()
    {
        if (m_ownServer)
            QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_serverDir.path()});
    }

    // The A4 report with six pictures goes through the queue as one A4 page
    // with its text and pictures on it.
    void printsTheReportOnTheQueue()
    {
        QTemporaryDir images;
        writeReportPictures(images.path(), {1, 2, 3, 4, 5, 6});
        const CaseReport report = buildTestReport(QStringLiteral("a4.rptml"), sampleCaseRow(), images.path());
        QFile::remove(m_output);

        SystemPrinter printer(false, nullptr, m_queue);
        QString error;
        QCOMPARE(int(printer.print(report.pages, &error)), int(ReportPrinter::Outcome::Printed));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The job is done when the queue's device has written the file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_output).size() > 0, 30000);
        QFile pdf(m_output);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        pdf.close();

        QTemporaryDir pages;
        const QString prefix = QDir(pages.path()).filePath(QStringLiteral("page"));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), m_output, prefix});
        QVERIFY(render.waitForFinished(30000));
        QCOMPARE(render.exitCode(), 0);
        const QStringList rendered = QDir(pages.path()).entryList({QStringLiteral("page*.png")}, QDir::Files);
        QCOMPARE(rendered.size(), 1);
        const QImage page(QDir(pages.path()).filePath(rendered.first()));
        // A4 at 30 dpi: 248 x 351 pixels.
        QVERIFY2(qAbs(page.width() - 248) <= 2 && qAbs(page.height() - 351) <= 2,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        QVERIFY(nonWhitePixels(page) > page.width() * page.height() / 10);
        // Each picture is printed where the page model put it, in colour:
        // the first one is red.
        const QList<QPoint> centres = pictureCentres(report.pages, 30);
        QCOMPARE(centres.size(), 6);
        for (const QPoint &c : centres)
            QVERIFY2(qGray(page.pixel(c)) < 230,
                     qPrintable(QStringLiteral("no picture at %1,%2").arg(c.x()).arg(c.y())));
        const QColor first = page.pixelColor(centres.first());
        QVERIFY2(first.red() > first.green() + 80 && first.red() > first.blue() + 80, qPrintable(first.name()));
        // Between the pictures' rows and the footer the page is white paper.
        QCOMPARE(qGray(page.pixel(page.width() / 2, page.height() * 3 / 4)), 255);
    }

private:
    QTemporaryDir m_serverDir;
    QString m_server;
    QString m_queue;
    QString m_output;
    bool m_ownServer = false;
};

QTEST_MAIN(TestCupsPrint)
#include "tst_output_cupsprint.moc"
