// Trigger to JPEG on disk for one still, along the path the program takes: a
// click on the capture button runs the command (the strip follows the case,
// the case lock is queried on the station database), the controller takes
// the next frame from the frame store, crops (the full frame), encodes at
// quality 90 and commits the file. Frames are a textured picture pushed
// through a GStreamer appsrc at the video rate.
//
// Printed per size: click -> JPEG committed, click -> the window told, how
// long the click held the window's thread, and the limit: waiting for the
// next frame from a random moment plus one encode and write, measured on the
// same source. Then the same from the foot switch (its pedal line polled every
// 10 ms, the configured delay set to 0 and added back by the reader).
// Run with QT_QPA_PLATFORM=offscreen; the argument is the number of stills per size.

#include "capture/still/StillFiles.h"
#include "capture/still/StillStation.h"
#include "capture/triggers/FootSwitch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <atomic>

using namespace usws;
using namespace usws::testing;

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

QString p50p95(const std::vector<double> &v, int decimals = 1)
{
    return QStringLiteral("p50 %1 p95 %2")
        .arg(percentile(v, 0.5), 0, 'f', decimals)
        .arg(percentile(v, 0.95), 0, 'f', decimals);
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

// The pedal line, set by the benchmark.
struct BenchLines final : ModemLines
{
    std::shared_ptr<std::atomic_bool> cts = std::make_shared<std::atomic_bool>(false);
    bool open_ = false;
    QString open(const QString &) override
    {
        open_ = true;
        return {};
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    std::optional<bool> clearToSend() override { return cts->load(); }
};

// Where the program's JPEG of a still was committed, when the controller says.
template <typename Still> auto committedNs(const Still &s, int) -> decltype(s.committedNs)
{
    return s.committedNs;
}
template <typename Still> qint64 committedNs(const Still &, long)
{
    return 0;
}

void run(int width, int height, int fps, int rounds, QTextStream &out)
{
    const QByteArray frame = texturedFrame(width, height);
    StillStation::Options options;
    options.capCount = 2 * rounds + 20;
    options.frame = QSize(width, height);
    options.cut = QRect(0, 0, width, height);
    options.periodUs = 1000000 / fps;
    options.push = [&frame, fps](GstElement *appsrc, int n) {
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(frame.size()), nullptr);
        gst_buffer_fill(buffer, 0, frame.constData(), gsize(frame.size()));
        GST_BUFFER_PTS(buffer) = GstClockTime(n) * GST_SECOND / fps;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / fps;
        gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer);
    };
    StillStation st(options);
    if (!st.startVideo() || !st.showAndWaitForFirstCase()) {
        out << "station did not start" << Qt::endl;
        return;
    }
    QToolButton button;
    button.setDefaultAction(st.captureCommand());
    button.show();

    qint64 storedAt = 0;
    qint64 committedAt = 0;
    int stored = 0;
    QObject::connect(st.still->controller(), &StillCaptureController::stillStored, &button, [&](const StoredStill &s) {
        storedAt = captureClockNs();
        committedAt = committedNs(s, 0);
        ++stored;
    });
    auto waitStored = [&](int before) { return QTest::qWaitFor([&] { return stored > before; }, 5000); };
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };

    // Clicks land at random points of the frame period, as a doctor's do.
    std::vector<double> toCommit, toStored, held;
    QTest::qWait(300);
    for (int i = 0; i < rounds + 3; ++i) {
        QTest::qWait(20 + (i * 7) % 30);
        const int before = stored;
        const qint64 t0 = captureClockNs();
        QTest::mouseClick(&button, Qt::LeftButton);
        const qint64 released = captureClockNs();
        if (!waitStored(before)) {
            out << "no still: " << st.prompt.told.join(QLatin1Char(' ')) << Qt::endl;
            return;
        }
        if (i < 3)
            continue; // warm-up: the first frames and the JPEG plugin load
        held.push_back(ms(released - t0));
        toStored.push_back(ms(storedAt - t0));
        if (committedAt > 0)
            toCommit.push_back(ms(committedAt - t0));
    }

    // The limit on the same source: the next frame after a random moment, then
    // one crop-free encode and a plain write.
    std::vector<double> limit;
    FrameStore *store = st.backend.frameStore();
    const QString limitFile = st.dir.filePath(QStringLiteral("limit.jpg"));
    for (int i = 0; i < rounds; ++i) {
        QTest::qWait(20 + (i * 7) % 30);
        const qint64 t0 = captureClockNs();
        const std::optional<CapturedFrame> next = store->waitForNewer(store->latestSequence(), 1000);
        if (!next)
            continue;
        const Result<QByteArray> jpeg = encodeJpeg(next->image, 90);
        QFile f(limitFile);
        if (jpeg && f.open(QIODevice::WriteOnly))
            f.write(jpeg.value());
        f.close();
        limit.push_back(ms(captureClockNs() - t0));
    }

    // The foot switch: pedal down -> JPEG committed.
    TriggerGates gates;
    gates.loggedIn = [] { return true; };
    gates.caseSetUpCount = [] { return 1; };
    gates.casePagesEnabled = [] { return true; };
    gates.captureEnabled = [&st] { return st.captureCommand()->isEnabled(); };
    gates.capture = [&st] { st.captureCommand()->trigger(); };
    auto lines = std::make_unique<BenchLines>();
    const std::shared_ptr<std::atomic_bool> pedal = lines->cts;
    FootSwitch pedalSwitch(std::move(lines), gates);
    FootSwitch::Settings pedalSettings;
    pedalSettings.inUse = true;
    pedalSettings.delayMs = 0;
    pedalSwitch.start(pedalSettings);
    std::vector<double> pedalToCommit;
    const int pedalRounds = std::min(rounds, 30);
    for (int i = 0; i < pedalRounds; ++i) {
        QTest::qWait(FootSwitch::kDebounceMs + 20 + (i * 7) % 30);
        const int before = stored;
        const qint64 t0 = captureClockNs();
        *pedal = true;
        if (!waitStored(before)) {
            out << "no still from the foot switch" << Qt::endl;
            break;
        }
        if (committedAt > 0)
            pedalToCommit.push_back(ms(committedAt - t0));
        *pedal = false;
    }
    pedalSwitch.stop();

    const double limit95 = percentile(limit, 0.95);
    const double commit95 = percentile(toCommit.empty() ? toStored : toCommit, 0.95);
    out << QStringLiteral("%1x%2@%3, %4 stills: click->JPEG committed %5 ms | click->window told %6 | window held by "
                          "the click %7 | limit (next frame + one encode) %8 | p95 ratio to the limit %9 | "
                          "foot switch (delay 0) ->JPEG committed %10")
               .arg(width)
               .arg(height)
               .arg(fps)
               .arg(toStored.size())
               .arg(toCommit.empty() ? QStringLiteral("n/a") : p50p95(toCommit))
               .arg(p50p95(toStored))
               .arg(p50p95(held, 2))
               .arg(p50p95(limit))
               .arg(commit95 / limit95, 0, 'f', 2)
               .arg(pedalToCommit.empty() ? QStringLiteral("n/a") : p50p95(pedalToCommit))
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
    run(768, 576, 25, rounds, out);
    run(1920, 1080, 30, rounds, out);
    return 0;
}
