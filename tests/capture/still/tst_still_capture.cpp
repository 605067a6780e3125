/*
 * Drives StillCaptureController against a GStreamer back-end fed through an appsrc. It checks
 * which frame a trigger files and how it is cropped, what failures, busy triggers and destruction
 * in mid-grab do, and which settle delay each capture kind and store path gets. Rig opens the
 * back-end and finds the inject appsrc. Frames go in one at a time with pushNumberedFrame, or
 * continuously from FramePusher's thread. The number read back from a stored JPEG's blue channel
 * tells which frame was filed. Since the grab runs on a worker, results arrive through stillStored
 * and captureFailed, which are caught with QSignalSpy and awaited with QTRY macros.
 */
#include "NumberedFrames.h"
#include "capture/CaptureBackendFactory.h"
#include "capture/still/StillCaptureController.h"
#include "capture/still/StillFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace usws;
using namespace usws::testing;

namespace {

// Must agree with the caps given by appsrcSettings(W, H), since every pushed buffer has this size.
constexpr int W = 160;
constexpr int H = 120;

// Keeps pushing numbered frames at 25 per second until stopped.
class FramePusher
{
public:
    // The thread starts inside the initializer list; m_thread is declared last, so the atomics it
    // reads are already initialised.
    FramePusher(GstElement *appsrc, int first)
        : m_next(first)
        , m_thread([this, appsrc] {
            while (!m_stop) {
                // Announced before the push, so no stored frame is newer than lastPushed().
                m_pushed = int(m_next);
                pushNumberedFrame(appsrc, W, H, m_next++);
                // 40 ms apart gives 25 frames a second, in step with the PTS spacing set by
                // pushNumberedFrame.
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        })
    {}
    ~FramePusher() { stop(); }
    // Tests call this explicitly and the destructor calls it again; the second call finds the
    // thread already joined.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int lastPushed() const { return m_pushed; }

private:
    std::atomic_bool m_stop{false};
    std::atomic_int m_next;
    std::atomic_int m_pushed{0};
    std::thread m_thread;
};

// work holds the controller's working files and cases receives the stored stills; the destructor
// drops the appsrc reference before closing the device.
struct Rig
{
    QTemporaryDir work;
    QTemporaryDir cases;
    GstCaptureBackend backend{appsrcSettings(W, H)};
    GstElement *appsrc = nullptr;

    bool start()
    {
        backend.openDevice();
        backend.startPreview();
        appsrc = backend.element(QStringLiteral("inject"));
        return appsrc != nullptr;
    }
    ~Rig()
    {
        if (appsrc)
            gst_object_unref(appsrc);
        backend.closeDevice();
    }
    // Not created here; the controller is given it as the target of a trigger.
    QString folder() const { return cases.filePath(QStringLiteral("2026/12/14/cs1214001")); }
    QStringList stills() const { return stillsInFolder(folder()); }
};

} // namespace

class TestStillCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void storesNewestFrameCropped();
    void twoCapturesInOneSecondGiveTwoFiles();
    void failedGrabStoresNothingAndSaysSo();
    void triggerWhileBusyIsRefused();
    void demonstrationFrameNeverFilesAnOldGrab_data();
    void demonstrationFrameNeverFilesAnOldGrab();
    void destroyedWhileEncodingFinishesTheStill();
    void destroyedWhileWaitingForAFrame();
    void windowIsNotHeldWhileTheFrameIsAwaited();
    void settleDelayPerKindAndPath_data();
    void settleDelayPerKindAndPath();
    void okSeriesStripStillIsNotDelayed();
};

void TestStillCapture::initTestCase()
{
    QString error;
    QVERIFY2(GstCaptureBackend::ensureInitialised(&error), qPrintable(error));
}

void TestStillCapture::storesNewestFrameCropped()
{
    Rig rig;
    QVERIFY(rig.start());
    for (int n = 1; n <= 3; ++n)
        pushNumberedFrame(rig.appsrc, W, H, n);
    // Waiting for sequence 3 makes sure the pipeline is live and has stored frames before the
    // controller exists.
    QTRY_COMPARE(rig.backend.frameStore()->latestSequence(), quint64(3));

    StillCaptureController controller(rig.backend, rig.work.path());
    // Straddles the frame's two halves: left 20 columns numbered, right 20 white.
    controller.setCropRect(QRect(W / 2 - 20, 10, 40, 60));
    controller.setSettleDelayOverride(50);
    QSignalSpy stored(&controller, &StillCaptureController::stillStored);
    QSignalSpy failed(&controller, &StillCaptureController::captureFailed);

    FramePusher pusher(rig.appsrc, 4);
    QVERIFY(controller.trigger(rig.folder()).ok());
    // The grab runs on a worker: the still is the first frame pushed after
    // the trigger returned at the latest.
    // (Frames 1 to 3 were in before; the pusher may not have pushed yet.)
    const int pushedAtTrigger = std::max(pusher.lastPushed(), 3);
    QTRY_COMPARE(stored.count() + failed.count(), 1);
    pusher.stop();
    QCOMPARE(failed.count(), 0);

    const StoredStill still = stored.first().first().value<StoredStill>();
    QCOMPARE(rig.stills(), QStringList{still.path});
    QImage jpeg(still.path, "JPEG");
    QCOMPARE(jpeg.size(), QSize(40, 60));
    const int number = frameNumberAt(jpeg, 5, 30);
    // Never a frame from before the trigger, and not a later one than the next.
    QVERIFY2(number >= 4 && number <= pushedAtTrigger + 1, qPrintable(QString::number(number)));
    // Blue must be exactly 255 on the white side, while red only needs to be above 240 to allow
    // for JPEG error.
    QCOMPARE(qBlue(jpeg.pixel(35, 30)), 255);
    QCOMPARE(qRed(jpeg.pixel(35, 30)) > 240, true);
    QCOMPARE(still.thumbnail.size(), QSize(120, 90));
    QVERIFY(!controller.isBusy());
    // The working bitmap follows the JPEG, for the crop windows, with the same frame.
    QTRY_VERIFY(QFile::exists(controller.temporaryBitmapPath()));
    // Read at frame coordinates (65, 40), the crop's point (5, 30), which shows that the bitmap
    // holds the whole uncropped frame.
    QTRY_COMPARE(frameNumberAt(QImage(controller.temporaryBitmapPath(), "BMP"), W / 2 - 20 + 5, 10 + 30), number);
}

void TestStillCapture::twoCapturesInOneSecondGiveTwoFiles()
{
    Rig rig;
    QVERIFY(rig.start());
    StillCaptureController controller(rig.backend, rig.work.path());
    // With no delay the second trigger follows within a second of the first, yet the two names
    // must still differ.
    controller.setSettleDelayOverride(0);
    QSignalSpy stored(&controller, &StillCaptureController::stillStored);
    FramePusher pusher(rig.appsrc, 1);
    QVERIFY(controller.trigger(rig.folder()).ok());
    QTRY_COMPARE(stored.count(), 1);
    QVERIFY(controller.trigger(rig.folder()).ok());
    QTRY_COMPARE(stored.count(), 2);
    pusher.stop();
    const QStringList files = rig.stills();
    QCOMPARE(files.size(), 2);
    for (const QString &f : files)
        QVERIFY(!QImage(f, "JPEG").isNull());
}

void TestStillCapture::failedGrabStoresNothingAndSaysSo()
{
    Rig rig;
    // Only frame 1 exists before the trigger and nothing comes after it, so the wait for a newer
    // frame ends at this 200 ms time-out.
    rig.backend.setGrabTimeoutMs(200);
    QVERIFY(rig.start());
    pushNumberedFrame(rig.appsrc, W, H, 1);
    QTRY_COMPARE(rig.backend.frameStore()->latestSequence(), quint64(1));
    // A bitmap from an earlier grab must not be filed instead.
    QImage old(W, H, QImage::Format_RGB32);
    old.fill(Qt::green);
    StillCaptureController controller(rig.backend, rig.work.path());
    QVERIFY(old.save(controller.temporaryBitmapPath(), "BMP"));

    QSignalSpy stored(&controller, &StillCaptureController::stillStored);
    QSignalSpy failed(&controller, &StillCaptureController::captureFailed);
    QVERIFY(controller.trigger(rig.folder()).ok());
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("采集图像失败")));
    // Leaves time for a late stillStored to show up before asserting there was none.
    QTest::qWait(100);
    QCOMPARE(stored.count(), 0);
    QVERIFY(rig.stills().isEmpty());
    // The green bitmap written before the trigger is removed, not left in place for the crop
    // windows.
    QVERIFY(!QFile::exists(controller.temporaryBitmapPath()));
    QVERIFY(!controller.isBusy());
}

void TestStillCapture::triggerWhileBusyIsRefused()
{
    Rig rig;
    QVERIFY(rig.start());
    StillCaptureController controller(rig.backend, rig.work.path());
    // 300 ms keeps the controller busy across the two triggers that follow immediately.
    controller.setSettleDelayOverride(300);
    QSignalSpy stored(&controller, &StillCaptureController::stillStored);
    QSignalSpy failed(&controller, &StillCaptureController::captureFailed);
    FramePusher pusher(rig.appsrc, 1);
    QVERIFY(controller.trigger(rig.folder()).ok());
    QVERIFY(controller.isBusy());
    // A second and third trigger during the settle delay: refused, no message.
    QVERIFY(!controller.trigger(rig.folder()).ok());
    QVERIFY(!controller.trigger(rig.folder()).ok());
    QTRY_COMPARE(stored.count(), 1);
    // Another 400 ms shows that the refused triggers did not queue a second still.
    QTest::qWait(400);
    pusher.stop();
    QCOMPARE(stored.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(rig.stills().size(), 1);
    // Free again afterwards.
    QVERIFY(!controller.isBusy());
}

void TestStillCapture::demonstrationFrameNeverFilesAnOldGrab_data()
{
    QTest::addColumn<bool>("demoFrameExists");
    QTest::newRow("demo frame present") << true;
    QTest::newRow("demo frame missing") << false;
}

void TestStillCapture::demonstrationFrameNeverFilesAnOldGrab()
{
    QFETCH(bool, demoFrameExists);
    QTemporaryDir work;
    QTemporaryDir cases;
    // Never opened: no live video, the demonstration frame stands in.
    GstCaptureBackend backend(appsrcSettings(W, H));
    StillCaptureController controller(backend, work.path());
    controller.setSettleDelayOverride(0);
    QImage old(W, H, QImage::Format_RGB32);
    old.fill(Qt::green);
    // Same setup as failedGrabStoresNothingAndSaysSo: this green bitmap must never become the
    // still.
    QVERIFY(old.save(controller.temporaryBitmapPath(), "BMP"));
    if (demoFrameExists) {
        QImage demo(W, H, QImage::Format_RGB32);
        demo.fill(Qt::blue);
        QVERIFY(demo.save(controller.demoFramePath(), "BMP"));
    }
    QSignalSpy stored(&controller, &StillCaptureController::stillStored);
    QSignalSpy failed(&controller, &StillCaptureController::captureFailed);
    QVERIFY(controller.trigger(cases.path()).ok());
    QTRY_COMPARE(stored.count() + failed.count(), 1);
    if (!demoFrameExists) {
        // Without a demo frame the capture fails rather than filing the green bitmap.
        QCOMPARE(failed.count(), 1);
        QVERIFY(stillsInFolder(cases.path()).isEmpty());
        return;
    }
    QCOMPARE(stored.count(), 1);
    const QImage jpeg(stored.first().first().value<StoredStill>().path, "JPEG");
    QCOMPARE(jpeg.size(), QSize(W, H));
    // Strong blue and almost no green identify the blue demo frame, not the green old bitmap.
    QVERIFY(qBlue(jpeg.pixel(W / 2, H / 2)) > 240 && qGreen(jpeg.pixel(W / 2, H / 2)) < 20);
}

void TestStillCapture::destroyedWhileEncodingFinishesTheStill()
{
    QTemporaryDir work;
    QTemporaryDir cases;
    GstCaptureBackend backend(appsrcSettings(W, H));
    auto controller = std::make_unique<StillCaptureController>(backend, work.path());
    controller->setSettleDelayOverride(0);
    // A large noisy frame keeps the worker busy long enough to destroy the
    // controller under it.
    QImage demo(3000, 2000, QImage::Format_RGB32);
    // A fixed seed keeps the run repeatable; random noise makes the JPEG encode slow enough to
    // catch.
    QRandomGenerator noise(5);
    for (int y = 0; y < demo.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(demo.scanLine(y));
        for (int x = 0; x < demo.width(); ++x)
            line[x] = 0xFF000000u | (noise.generate() & 0xFFFFFFu);
    }
    QVERIFY(demo.save(controller->demoFramePath(), "BMP"));
    QSignalSpy stored(controller.get(), &StillCaptureController::stillStored);
    QVERIFY(controller->trigger(cases.path()).ok());
    QThreadPool *pool = QThreadPool::globalInstance();
    // Waits until the worker is actually running before destroying the controller under it.
    QVERIFY(QTest::qWaitFor([pool] { return pool->activeThreadCount() > 0; }, 5000));

    controller.reset();
    // Whatever the worker does happens before the controller is gone: the
    // still is complete now and nothing is written later.
    const QStringList atDestruction = stillsInFolder(cases.path());
    QCOMPARE(atDestruction.size(), 1);
    QVERIFY(!QImage(atDestruction.first(), "JPEG").isNull());
    QVERIFY(pool->waitForDone(10000));
    QCoreApplication::processEvents();
    QCOMPARE(stillsInFolder(cases.path()), atDestruction);
    // Exactly one file, hidden ones included, so no temporary file is left beside the still.
    QCOMPARE(QDir(cases.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QCOMPARE(stored.count(), 0);
}

void TestStillCapture::destroyedWhileWaitingForAFrame()
{
    Rig rig;
    // A 10 s time-out makes a quick reset prove that the worker gave up rather than timing out.
    rig.backend.setGrabTimeoutMs(10000);
    QVERIFY(rig.start());
    auto controller = std::make_unique<StillCaptureController>(rig.backend, rig.work.path());
    controller->setSettleDelayOverride(0);
    QSignalSpy stored(controller.get(), &StillCaptureController::stillStored);
    QSignalSpy failed(controller.get(), &StillCaptureController::captureFailed);
    QVERIFY(controller->trigger(rig.folder()).ok());
    QTest::qWait(100);
    // No frame comes: the worker gives up at once instead of holding the
    // window's close for the whole time-out.
    QElapsedTimer closing;
    closing.start();
    controller.reset();
    // One second against a 10 s time-out separates giving up from waiting.
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
    // A frame arriving afterwards is not filed.
    pushNumberedFrame(rig.appsrc, W, H, 1);
    QTest::qWait(200);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    QCoreApplication::processEvents();
    QVERIFY(rig.stills().isEmpty());
    QCOMPARE(stored.count() + failed.count(), 0);
}

void TestStillCapture::windowIsNotHeldWhileTheFrameIsAwaited()
{
    Rig rig;
    QVERIFY(rig.start());
    pushNumberedFrame(rig.appsrc, W, H, 1);
    QTRY_COMPARE(rig.backend.frameStore()->latestSequence(), quint64(1));
    StillCaptureController controller(rig.backend, rig.work.path());
    controller.setSettleDelayOverride(0);
    QSignalSpy stored(&controller, &StillCaptureController::stillStored);
    QSignalSpy failed(&controller, &StillCaptureController::captureFailed);

    // The source is silent for 300 ms after the trigger; the trigger returns
    // at once and the window's timers keep running meanwhile.
    QElapsedTimer held;
    held.start();
    QVERIFY(controller.trigger(rig.folder()).ok());
    // 30 ms bounds the trigger call itself; any wait for a frame has to happen elsewhere.
    QVERIFY2(held.elapsed() < 30, qPrintable(QString::number(held.elapsed())));
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    QTest::qWait(300);
    QVERIFY(controller.isBusy());
    QCOMPARE(stored.count() + failed.count(), 0);
    // A 20 ms timer over 300 ms would tick about 15 times; at least 10 shows the event loop was
    // not blocked.
    QVERIFY(ticks >= 10);
    pushNumberedFrame(rig.appsrc, W, H, 2);
    QTRY_COMPARE(stored.count(), 1);
    QCOMPARE(failed.count(), 0);
    // The first frame after the trigger, not the one before it.
    const StoredStill still = stored.first().first().value<StoredStill>();
    // Only frames 1 and 2 were pushed, so the store's sequence equals the frame number here.
    QCOMPARE(still.sequence, quint64(2));
    QCOMPARE(frameNumberAt(QImage(still.path, "JPEG"), 5, H / 2), 2);
    // The frame came about 300 ms after the trigger, so the grab time must cover most of that
    // wait.
    QVERIFY(still.grabMs >= 250);
    QVERIFY(still.committedNs > 0);
}

void TestStillCapture::settleDelayPerKindAndPath_data()
{
    QTest::addColumn<CaptureKind>("kind");
    QTest::addColumn<StillStorePath>("path");
    QTest::addColumn<int>("waitMs");
    // "ds_iCapDelay" is 800 and the sdk3000 "CapDelay" 300 in every row.
    struct Row
    {
        StillStorePath path;
        const char *name;
        int vt220, ok, sdk, dshow, hd, vt133;
    };
    const Row rows[] = {
        {StillStorePath::Strip, "strip", 800, 0, 300, 800, 800, 800},
        {StillStorePath::OtherCase, "other case", 800, 800, 300, 800, 0, 0},
        {StillStorePath::Background, "background", 0, 0, 300, 800, 0, 0},
        {StillStorePath::Buffer, "buffer", 0, 0, 300, 800, 0, 0},
    };
    for (const Row &r : rows) {
        const std::pair<CaptureKind, int> kinds[] = {
            {CaptureKind::Vt220, r.vt220}, {CaptureKind::OkSeries, r.ok},
            {CaptureKind::Sdk3000, r.sdk}, {CaptureKind::DirectShowGrabber, r.dshow},
            {CaptureKind::HdRgb, r.hd},    {CaptureKind::Vt133, r.vt133}};
        for (const auto &[kind, ms] : kinds)
            QTest::addRow("%s, kind %d", r.name, int(kind)) << kind << r.path << ms;
    }
}

void TestStillCapture::settleDelayPerKindAndPath()
{
    QFETCH(CaptureKind, kind);
    QFETCH(StillStorePath, path);
    QFETCH(int, waitMs);
    QTemporaryDir work;
    CaptureSettings settings;
    // The simulated setting lets createCaptureBackend build every kind without hardware.
    settings.simulateSetting = true;
    settings.capDelayMs = 800;
    settings.sdkCapDelayMs = 300;
    const std::unique_ptr<CaptureBackend> backend = createCaptureBackend(kind, settings, work.path());
    QVERIFY(backend);
    QCOMPARE(backend->kind(), kind);
    StillCaptureController controller(*backend, work.path());
    // Only the chosen delay is checked; no capture is made.
    QCOMPARE(controller.settleDelayMs(path), waitMs);
}

void TestStillCapture::okSeriesStripStillIsNotDelayed()
{
    // <VideoCard type="1" simulate="True"/> with <video ds_iCapDelay="800"/>:
    // a still for the strip is on disk well before the delay, one for another
    // case only after it.
    QTemporaryDir work;
    QTemporaryDir cases;
    CaptureSettings settings;
    settings.simulateSetting = true;
    settings.capDelayMs = 800;
    const std::unique_ptr<CaptureBackend> backend = createCaptureBackend(CaptureKind::OkSeries, settings, work.path());
    backend->openDevice();
    backend->startPreview();
    QCOMPARE(backend->panelState(), VideoPanelState::LiveVideo);
    StillCaptureController controller(*backend, work.path());
    QSignalSpy stored(&controller, &StillCaptureController::stillStored);
    QSignalSpy failed(&controller, &StillCaptureController::captureFailed);

    const QString stripFolder = cases.filePath(QStringLiteral("strip"));
    QElapsedTimer t;
    t.start();
    // The strip path for OkSeries has a delay of 0 in the table above.
    QVERIFY(controller.trigger(stripFolder, StillStorePath::Strip).ok());
    QTRY_COMPARE_WITH_TIMEOUT(stored.count() + failed.count(), 1, 5000);
    QCOMPARE(failed.count(), 0);
    const qint64 stripMs = t.elapsed();
    // 400 ms sits well below the 800 ms delay, so a delayed capture cannot pass.
    QVERIFY2(stripMs < 400, qPrintable(QString::number(stripMs)));
    QCOMPARE(stillsInFolder(stripFolder).size(), 1);

    const QString otherFolder = cases.filePath(QStringLiteral("other"));
    t.restart();
    QVERIFY(controller.trigger(otherFolder, StillStorePath::OtherCase).ok());
    // 600 ms is still inside the 800 ms delay, so nothing may be on disk yet.
    QTest::qWait(600);
    QVERIFY(stillsInFolder(otherFolder).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(stored.count() + failed.count(), 2, 5000);
    QCOMPARE(failed.count(), 0);
    QVERIFY2(t.elapsed() >= 800, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(stillsInFolder(otherFolder).size(), 1);
    backend->closeDevice();
}

// A GUI application: the vendor simulators draw their frames with fonts.
QTEST_MAIN(TestStillCapture)
#include "tst_still_capture.moc"
