// Preview cost of the GStreamer capture path: CPU use of the whole process and
// the age of the frame on screen, for common grabber sizes and rates.
// The source is a live test picture in YUY2, the format most grabbers deliver,
// so the conversion to 32-bit pixels is part of what is measured.
//
// Run: bench_capture_preview [seconds per case]   (QT_QPA_PLATFORM=offscreen or under Xvfb)

#include "capture/CaptureBackendFactory.h"
#include "capture/ui/VideoPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>

using namespace usws;

namespace {

// Sums user and system CPU time of the whole process, all threads included, in seconds. The
// difference of two calls is the CPU spent between them.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One measured configuration: the size and rate of the test source, whether a VideoPanel paints
// the frames, and whether the source delivers YUY2 that must be converted.
struct Case
{
    int width;
    int height;
    int fps;
    bool paint;
    bool convert = true; // false: the source already delivers 32-bit pixels
};

// cpuPercent is relative to one core, so it can exceed 100 when several threads work. The three
// age figures stay 0 when nothing was painted.
struct Outcome
{
    double cpuPercent = 0;
    double cpuMsPerFrame = 0;
    double sourceFps = 0;
    double paintFps = 0;
    double ageMedianMs = 0;
    double ageP95Ms = 0;
    double ageMaxMs = 0;
};

// Runs a local event loop for ms milliseconds, so queued frame signals and paints are still
// delivered while the benchmark waits.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Outcome run(const Case &c, int seconds)
{
    CaptureSettings settings;
    settings.kindValue = int(CaptureKind::DirectShowGrabber);
    // The chained arg calls fill %1 to %3 with size and rate and %4 with the pixel format. For
    // example, 768x576 at 25 fps in convert mode gives width=768,height=576,framerate=25/1 and
    // format YUY2.
    settings.gstSource = QStringLiteral("videotestsrc is-live=true pattern=ball ! "
                                        "video/x-raw,format=%4,width=%1,height=%2,framerate=%3/1")
                             .arg(c.width)
                             .arg(c.height)
                             .arg(c.fps)
                             .arg(c.convert ? QStringLiteral("YUY2") : QStringLiteral("BGRx"));
    std::unique_ptr<CaptureBackend> backend = createCaptureBackend(CaptureKind::DirectShowGrabber, settings, QString());
    std::unique_ptr<VideoPanel> panel;
    QList<double> ages;
    int painted = 0;
    // The panel exists only in paint mode. Without it, ages stays empty and painted stays 0, so
    // paintFps and the age figures print as 0.
    if (c.paint) {
        panel = std::make_unique<VideoPanel>(backend.get());
        panel->resize(768, 576); // the usual video area
        panel->show();
        QObject::connect(panel.get(), &VideoPanel::framePainted, panel.get(), [&](quint64, qint64 ageNs) {
            ages.append(double(ageNs) / 1e6);
            ++painted;
        });
    }
    backend->openDevice();
    backend->startPreview();
    waitMs(1000); // let the pipeline settle

    // Paints and ages gathered during the one-second settling are dropped, so the figures cover
    // only the timed window.
    ages.clear();
    painted = 0;
    // Frames are counted as the difference of the store's latest sequence number at both ends. For
    // example, 30 at the start and 155 after 5 s gives 125 frames, or 25 fps.
    const quint64 firstSequence = backend->frameStore()->latestSequence();
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    waitMs(seconds * 1000);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuStart;
    const quint64 frames = backend->frameStore()->latestSequence() - firstSequence;
    backend->closeDevice();

    Outcome o;
    // For example, 0.6 s of CPU over 5 s of wall time prints 12 percent.
    o.cpuPercent = 100.0 * cpu / elapsed;
    o.sourceFps = double(frames) / elapsed;
    // Falls back to 0 when no frame arrived, avoiding a division by zero.
    o.cpuMsPerFrame = frames > 0 ? 1000.0 * cpu / double(frames) : 0;
    o.paintFps = double(painted) / elapsed;
    if (!ages.isEmpty()) {
        std::sort(ages.begin(), ages.end());
        o.ageMedianMs = ages.at(ages.size() / 2);
        // The p95 index is the integer size * 95 / 100, clamped to the last element. With 125 ages
        // it is 118; with 1 age it is 0.
        o.ageP95Ms = ages.at(std::min<qsizetype>(ages.size() - 1, ages.size() * 95 / 100));
        o.ageMaxMs = ages.last();
    }
    return o;
}

// CPU time of painting one frame stretched into the panel, measured alone.
double paintCpuMsPerFrame(const QSize &frameSize, const QSize &panelSize)
{
    // Painting is timed without any pipeline: a filled frame is drawn 200 times, scaled into a
    // panel-sized target, and the CPU time is averaged per draw.
    QImage frame(frameSize, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    QImage target(panelSize, QImage::Format_RGB32);
    const int rounds = 200;
    const double start = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        QPainter painter(&target);
        painter.drawImage(target.rect(), frame);
    }
    return 1000.0 * (cpuSeconds() - start) / rounds;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTextStream out(stdout);
    out << "platform: " << QGuiApplication::platformName() << ", " << seconds << " s per case, panel 768x576\n";
    out << "Modes: source = test picture made directly in 32-bit pixels (the cost of the test source alone);\n"
           "       convert = YUY2 source converted to 32-bit pixels; paint = convert + painting into the panel.\n";
    out << "size      fps  mode     cpu%(1 core)  cpu ms/frame  source fps  paint fps  age median/p95/max ms\n";
    const QList<QSize> sizes = {QSize(768, 576), QSize(1920, 1080)};
    const QList<int> rates = {25, 30, 60};
    for (const QSize &size : sizes) {
        for (int fps : rates) {
            for (int mode = 0; mode < 3; ++mode) {
                // Mode 0 is the BGRx source with no conversion and no panel. Mode 1 converts from
                // YUY2 without painting. Mode 2 converts and paints.
                const Outcome o = run({size.width(), size.height(), fps, mode == 2, mode != 0}, seconds);
                static const char *names[] = {"source ", "convert", "paint  "};
                // The eleventh value, cpu ms per frame, fills %11, which sits between %5 and %6 to
                // follow the header's column order. The width -4 left-aligns the height.
                out << QStringLiteral("%1x%2 %3  %4  %5  %11  %6  %7  %8/%9/%10\n")
                           .arg(size.width(), 4)
                           .arg(size.height(), -4)
                           .arg(fps, 3)
                           .arg(QString::fromLatin1(names[mode]))
                           .arg(o.cpuPercent, 12, 'f', 1)
                           .arg(o.sourceFps, 10, 'f', 1)
                           .arg(o.paintFps, 9, 'f', 1)
                           .arg(o.ageMedianMs, 0, 'f', 1)
                           .arg(o.ageP95Ms, 0, 'f', 1)
                           .arg(o.ageMaxMs, 0, 'f', 1)
                           .arg(o.cpuMsPerFrame, 12, 'f', 2);
                // Flushing after each case shows results while later cases still run.
                out.flush();
            }
        }
    }
    out << "\npainting alone (cpu ms per frame into a 768x576 panel):";
    // Each grabber size is painted into the same 768x576 panel size that the live runs use.
    for (const QSize &size : sizes)
        out << QStringLiteral("  %1x%2: %3")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(paintCpuMsPerFrame(size, QSize(768, 576)), 0, 'f', 2);
    out << "\n";
    return 0;
}
