// Time of the report path at print time: binding and laying out the A4
// template with six pictures, the page picture as JPEG at 200 dpi, the
// preview's first page at screen resolution, and every page as PDF.
// Prints milliseconds per operation (median of the runs).
//
//   QT_QPA_PLATFORM=offscreen build/bench/output/bench_report_render [runs]
#include "output/ReportTestSupport.h"

#include "output/CaseReport.h"
#include "output/ReportPainter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace usws;
using namespace usws::test;

namespace {

void measure(const char *what, int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-46s median %8.1f ms  min %8.1f ms  (%d runs)\n", what, times.at(times.size() / 2), times.first(),
                runs);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    if (reportTestFont().isEmpty()) {
        std::fprintf(stderr, "fonts-noto-cjk is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    // Report pictures at the capture size of the demo source.
    for (int n = 1; n <= 6; ++n) {
        QImage image(768, 576, QImage::Format_RGB32);
        image.fill(pictureColour(n));
        image.save(QDir(dir.path()).filePath(QStringLiteral("rpt%1.jpg").arg(n)), "JPG", 90);
    }
    const QVariantMap row = sampleCaseRow();
    CaseReport report;
    measure("bind + layout, A4, six pictures", runs,
            [&] { report = buildTestReport(QStringLiteral("a4.rptml"), row, dir.path()); });
    const QString jpeg = QDir(dir.path()).filePath(QStringLiteral("PrtFmt.jpg"));
    measure("page picture JPEG 200 dpi (1654 x 2339)", runs,
            [&] { ReportPainter::writePageJpeg(report.pages, jpeg, 200); });
    measure("preview first page at 96 dpi", runs, [&] { ReportPainter::pageImage(report.pages, 0, 96); });
    measure("layout + JPEG 200 dpi together", runs, [&] {
        const CaseReport r = buildTestReport(QStringLiteral("a4.rptml"), row, dir.path());
        ReportPainter::writePageJpeg(r.pages, jpeg, 200);
    });
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("PrtFmt.pdf"));
    measure("PDF 300 dpi, every page", runs, [&] { ReportPainter::writePdf(report.pages, pdf); });
    return 0;
}
