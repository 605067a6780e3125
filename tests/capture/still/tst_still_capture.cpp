#include "NumberedFrames.h"
#include "capture/still/StillCaptureController.h"
#include "capture/still/StillFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace usws;
using namespace usws::testing;

namespace {

constexpr int W = 160;
constexpr int H = 120;

// Keeps pushing numbered frames at 25 per second until stopped.
class FramePusher
{
public:
    FramePusher(GstElement *appsrc, int first)
        : m_next(first)
        , m_thread([this, appsrc] {
            while (!m_stop) {
                // Announced before the push, so no stored frame is newer than lastPushed().
                m_pushed = int(m_next);
                pushNumberedFrame(appsrc, W, H, m_next++);
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        })
    {}
    ~FramePusher() { stop(); }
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
    QTRY_COMPARE(rig.backend.frameStore()->latestSequence(), quint64(3));

    StillCaptureController controller(rig.backend, rig.work.path());
    // Straddles the frame's two halves: left 20 columns numbered, right 20 white.
    controller.setCropRect(QRect(W / 2 - 20, 10, 40, 60));
    controller.setSettleDelayOverride(50);
    QSignalSpy stored(&controller, &StillCaptureController::stillStored);
    QSignalSpy failed(&controller, &StillCaptureController::captureFailed);

    FramePusher pusher(rig.appsrc, 4);
    QVERIFY(controller.trigger(rig.folder()).ok());
    const int pushedAfterGrab = pusher.lastPushed();
    QTRY_COMPARE(stored.count() + failed.count(), 1);
    pusher.stop();
    QCOMPARE(failed.count(), 0);

    const StoredStill still = stored.first().first().value<StoredStill>();
    QCOMPARE(rig.stills(), QStringList{still.path});
    QImage jpeg(still.path, "JPEG");
    QCOMPARE(jpeg.size(), QSize(40, 60));
    const int number = frameNumberAt(jpeg, 5, 30);
    // Never a frame from before the trigger, and not one pushed after the grab.
    QVERIFY2(number >= 4 && number <= pushedAfterGrab, qPrintable(QString::number(number)));
    QCOMPARE(qBlue(jpeg.pixel(35, 30)), 255);
    QCOMPARE(qRed(jpeg.pixel(35, 30)) > 240, true);
    QCOMPARE(still.thumbnail.size(), QSize(120, 90));
    QVERIFY(!controller.isBusy());
    // The working bitmap stays for the crop windows.
    QVERIFY(QFile::exists(controller.temporaryBitmapPath()));
}

void TestStillCapture::twoCapturesInOneSecondGiveTwoFiles()
{
    Rig rig;
    QVERIFY(rig.start());
    StillCaptureController controller(rig.backend, rig.work.path());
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
    QTest::qWait(100);
    QCOMPARE(stored.count(), 0);
    QVERIFY(rig.stills().isEmpty());
    QVERIFY(!QFile::exists(controller.temporaryBitmapPath()));
    QVERIFY(!controller.isBusy());
}

void TestStillCapture::triggerWhileBusyIsRefused()
{
    Rig rig;
    QVERIFY(rig.start());
    StillCaptureController controller(rig.backend, rig.work.path());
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
        QCOMPARE(failed.count(), 1);
        QVERIFY(stillsInFolder(cases.path()).isEmpty());
        return;
    }
    QCOMPARE(stored.count(), 1);
    const QImage jpeg(stored.first().first().value<StoredStill>().path, "JPEG");
    QCOMPARE(jpeg.size(), QSize(W, H));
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
    QCOMPARE(QDir(cases.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QCOMPARE(stored.count(), 0);
}

QTEST_GUILESS_MAIN(TestStillCapture)
#include "tst_still_capture.moc"
