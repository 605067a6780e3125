// Trigger to JPEG on disk for one still, through the real capture layer: a
// GStreamer appsrc pushes textured frames at 30 per second, the controller
// grabs, crops (the full frame), encodes at quality 90 on a worker thread and
// writes exclusively into a case folder. The settle delay is set to 0 so only
// the work is measured; the thumbnail's appearance in the strip is timed
// separately. Run with QT_QPA_PLATFORM=offscreen.

#include "capture/still/NumberedFrames.h"
#include "capture/still/StillCaptureController.h"
#include "capture/still/ui/CapturedStrip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace usws;

namespace {

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Flat test frames encode unrealistically fast; an ultrasound picture has
// speckle everywhere. This one is a pseudo-random texture, fixed per run.
QByteArray texturedFrame(int width, int height)
{
    QByteArray bytes(width * height * 4, Qt::Uninitialized);
    quint32 state = 12345;
    for (int i = 0; i < width * height; ++i) {
        state = state * 1664525u + 1013904223u;
        const quint8 grey = quint8((state >> 24) / 2 + ((i % width) * 64) / width);
        bytes[i * 4 + 0] = char(grey);
        bytes[i * 4 + 1] = char(grey);
        bytes[i * 4 + 2] = char(grey);
        bytes[i * 4 + 3] = char(0xFF);
    }
    return bytes;
}

void pushTextured(GstElement *appsrc, const QByteArray &frame, int n)
{
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(frame.size()), nullptr);
    gst_buffer_fill(buffer, 0, frame.constData(), gsize(frame.size()));
    GST_BUFFER_PTS(buffer) = GstClockTime(n) * GST_SECOND / 30;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
    gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer);
}

void run(int width, int height, int rounds, QTextStream &out)
{
    const QByteArray frame = texturedFrame(width, height);
    QTemporaryDir work;
    QTemporaryDir cases;
    GstCaptureBackend backend(testing::appsrcSettings(width, height));
    backend.openDevice();
    backend.startPreview();
    GstElement *appsrc = backend.element(QStringLiteral("inject"));
    std::atomic_bool stop{false};
    std::thread pusher([&] {
        int n = 1;
        while (!stop) {
            pushTextured(appsrc, frame, n++);
            std::this_thread::sleep_for(std::chrono::microseconds(33333));
        }
    });

    StillCaptureController controller(backend, work.path());
    controller.setSettleDelayOverride(0);
    CapturedStrip strip;
    strip.setCapacity(rounds + 1);
    strip.resize(260, 600);
    strip.show();

    std::vector<double> total, grab, encode, thumb, shown;
    QEventLoop loop;
    QElapsedTimer clock;
    QObject::connect(&controller, &StillCaptureController::stillStored, &loop, [&](const StoredStill &s) {
        total.push_back(double(s.totalMs));
        grab.push_back(double(s.grabMs));
        encode.push_back(double(s.encodeMs));
        QElapsedTimer t;
        t.start();
        strip.addStill(s.path, s.thumbnail);
        thumb.push_back(double(t.nsecsElapsed()) / 1e6);
        shown.push_back(double(clock.nsecsElapsed()) / 1e6);
        loop.quit();
    });
    QObject::connect(&controller, &StillCaptureController::captureFailed, &loop, [&](const QString &m) {
        out << "failed: " << m << Qt::endl;
        loop.quit();
    });

    // Warm-up: the first frames and the JPEG plugin load.
    QThread::msleep(300);
    for (int i = 0; i < rounds + 3; ++i) {
        // Triggers land at random points of the frame period, as clicks do.
        QThread::msleep(20 + (i * 7) % 30);
        clock.start();
        controller.trigger(cases.path());
        loop.exec();
        if (i < 3) {
            total.clear();
            grab.clear();
            encode.clear();
            thumb.clear();
            shown.clear();
        }
    }
    stop = true;
    pusher.join();
    gst_object_unref(appsrc);
    backend.closeDevice();

    out << QStringLiteral(
               "%1x%2, %3 stills: trigger->JPEG on disk p50 %4 ms p95 %5 ms | grab (waits for the next frame) "
               "p50 %6 p95 %7 | crop+encode+write p50 %8 p95 %9 | adding the thumbnail p50 %10 p95 %11 | "
               "trigger->thumbnail shown p50 %12 p95 %13")
               .arg(width)
               .arg(height)
               .arg(total.size())
               .arg(percentile(total, 0.5), 0, 'f', 1)
               .arg(percentile(total, 0.95), 0, 'f', 1)
               .arg(percentile(grab, 0.5), 0, 'f', 1)
               .arg(percentile(grab, 0.95), 0, 'f', 1)
               .arg(percentile(encode, 0.5), 0, 'f', 1)
               .arg(percentile(encode, 0.95), 0, 'f', 1)
               .arg(percentile(thumb, 0.5), 0, 'f', 2)
               .arg(percentile(thumb, 0.95), 0, 'f', 2)
               .arg(percentile(shown, 0.5), 0, 'f', 1)
               .arg(percentile(shown, 0.95), 0, 'f', 1)
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString error;
    if (!GstCaptureBackend::ensureInitialised(&error)) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    run(768, 576, rounds, out);
    run(1920, 1080, rounds, out);
    return 0;
}
