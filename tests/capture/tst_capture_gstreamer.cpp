/*
 * Drives the GStreamer capture back-end directly. An appsrc named inject replaces the camera, so
 * the test can push numbered frames whose colour encodes their number and then tell which frame a
 * grab wrote to disk. The tests check that a grab waits for a frame newer than the request, and
 * that a grab with no new frame fails and removes any old file at its target. They also check that
 * broken pipelines raise an error and restart until closeDevice, and that close can be repeated.
 * The pipeline text built for a V4L2 device must match exact strings. initTestCase initialises
 * GStreamer before the other tests run.
 */
#include "gstreamer/GstCaptureBackend.h"
#include "gstreamer/GstPipelineDescription.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/app/gstappsrc.h>

#include <linux/videodev2.h>

#include <thread>

using namespace usws;

namespace {

// Frames are kept small so filling each buffer pixel by pixel stays cheap; appsrcSettings puts the
// same numbers into its caps.
constexpr int W = 64;
constexpr int H = 48;

// Frame n is filled with a colour that encodes n: blue = low byte, green = high byte.
void pushNumberedFrame(GstElement *appsrc, int n)
{
    // W*H*4 bytes because each BGRx pixel takes four bytes, matching the caps format in
    // appsrcSettings.
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, W * H * 4, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int i = 0; i < W * H; ++i) {
        // Bytes within a pixel run B, G, R, x, so n is split across blue and green; for example, n
        // = 300 gives blue 44 and green 1.
        map.data[i * 4 + 0] = quint8(n & 0xFF);
        map.data[i * 4 + 1] = quint8((n >> 8) & 0xFF);
        map.data[i * 4 + 2] = 0x40;
        map.data[i * 4 + 3] = 0xFF;
    }
    gst_buffer_unmap(buffer, &map);
    // Timestamps follow the 25 fps caps: frame n starts at n/25 s, so frame 4 starts at 160 ms.
    GST_BUFFER_PTS(buffer) = GstClockTime(n) * GST_SECOND / 25;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 25;
    // gst_app_src_push_buffer takes ownership of the buffer, so no unref follows.
    gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer);
}

int frameNumberOf(const QImage &image)
{
    // Reads the centre pixel and reverses the encoding; for example, blue 44 and green 1 give 44 +
    // 256 = 300.
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    return qBlue(pixel) + 256 * qGreen(pixel);
}

CaptureSettings appsrcSettings()
{
    CaptureSettings s;
    // Kind value 3 is the value this program's other tests also use with a GStreamer source
    // string.
    s.kindValue = 3;
    // Naming the appsrc lets the test fetch it from the running pipeline; is-live and format=time
    // make the pushed timestamps count as live times.
    s.gstSource = QStringLiteral("appsrc name=inject is-live=true format=time "
                                 "caps=video/x-raw,format=BGRx,width=%1,height=%2,framerate=25/1")
                      .arg(W)
                      .arg(H);
    return s;
}

} // namespace

class TestCaptureGstreamer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void grabWritesNewestFrameAfterRequest();
    void grabFailsWithoutNewFrame();
    void pipelineErrorsAreReportedAndRetried_data();
    void pipelineErrorsAreReportedAndRetried();
    void closeIsSafeTwiceAndWithoutStart();
    void pipelineDescription_data();
    void pipelineDescription();
};

void TestCaptureGstreamer::initTestCase()
{
    QString error;
    // Every later test needs GStreamer initialised; on failure the returned error text is printed.
    QVERIFY2(GstCaptureBackend::ensureInitialised(&error), qPrintable(error));
}

void TestCaptureGstreamer::grabWritesNewestFrameAfterRequest()
{
    QTemporaryDir dir;
    GstCaptureBackend backend(appsrcSettings());
    backend.startPreview();
    // On failure the pipeline description is printed to show what was started.
    QVERIFY2(backend.isRunning(), qPrintable(backend.pipelineDescription()));
    // The test releases this element with gst_object_unref at the end, so element hands back a
    // reference the caller owns.
    GstElement *appsrc = backend.element(QStringLiteral("inject"));
    QVERIFY(appsrc);

    for (int n = 1; n <= 3; ++n)
        pushNumberedFrame(appsrc, n);
    // Three pushes must advance the store's sequence to 3, with frame 3 as the newest stored
    // picture.
    QTRY_COMPARE(backend.frameStore()->latestSequence(), quint64(3));
    QCOMPARE(frameNumberOf(backend.frameStore()->latest().image), 3);

    // Frame 4 arrives only after the grab has been asked for; frame 3, the
    // newest at the time of the request, must not be the one written.
    std::thread later([appsrc] {
        // The delay lets grabStill start waiting before frame 4 is pushed; the grab must then
        // return sequence 4, not the 3 already stored.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pushNumberedFrame(appsrc, 4);
    });
    const QString path = dir.filePath(QStringLiteral("temp.bmp"));
    const Result<quint64> grabbed = backend.grabStill(path);
    // Joined before any check, so the pushing thread has finished with appsrc before the test can
    // end.
    later.join();
    QVERIFY2(grabbed.ok(), qPrintable(grabbed.error()));
    QCOMPARE(grabbed.value(), quint64(4));

    QImage written(path, "BMP");
    QVERIFY(!written.isNull());
    QCOMPARE(written.size(), QSize(W, H));
    QCOMPARE(frameNumberOf(written), 4);
    gst_object_unref(appsrc);
    backend.closeDevice();
}

void TestCaptureGstreamer::grabFailsWithoutNewFrame()
{
    QTemporaryDir dir;
    GstCaptureBackend backend(appsrcSettings());
    // A short timeout keeps this test quick: no frame follows frame 1, so the grab must give up.
    backend.setGrabTimeoutMs(300);
    backend.startPreview();
    GstElement *appsrc = backend.element(QStringLiteral("inject"));
    QVERIFY(appsrc);
    pushNumberedFrame(appsrc, 1);
    QTRY_COMPARE(backend.frameStore()->latestSequence(), quint64(1));

    // An old picture at the target must not survive a failed grab.
    const QString path = dir.filePath(QStringLiteral("temp.bmp"));
    // A real BMP is written at the target first; a failed grab must remove it.
    QImage stale(8, 8, QImage::Format_RGB32);
    stale.fill(Qt::green);
    QVERIFY(stale.save(path, "BMP"));

    const Result<quint64> grabbed = backend.grabStill(path);
    QVERIFY(!grabbed.ok());
    QVERIFY(!QFile::exists(path));
    gst_object_unref(appsrc);
}

void TestCaptureGstreamer::pipelineErrorsAreReportedAndRetried_data()
{
    QTest::addColumn<QString>("source");
    // Each row breaks the pipeline a different way: a missing device, an end of stream after two
    // buffers, an unknown element, and caps that cannot link to the rest.
    QTest::newRow("device gone") << QStringLiteral("v4l2src device=/dev/video-not-there");
    QTest::newRow("stream ends") << QStringLiteral("videotestsrc num-buffers=2");
    QTest::newRow("no such element") << QStringLiteral("nosuchsourceelement");
    QTest::newRow("caps cannot link") << QStringLiteral("videotestsrc ! image/jpeg,width=64,height=48");
}

void TestCaptureGstreamer::pipelineErrorsAreReportedAndRetried()
{
    QFETCH(QString, source);
    CaptureSettings s;
    s.kindValue = 3;
    s.gstSource = source;
    GstCaptureBackend backend(s);
    // A short retry interval lets several restarts happen within QTRY's default wait.
    backend.setRetryIntervalMs(100);
    QSignalSpy errors(&backend, &CaptureBackend::errorOccurred);
    backend.startPreview();
    QTRY_VERIFY(errors.count() >= 1);
    // The first error text must begin with the fixed prefix used for capture errors.
    QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("视频采集出错")));
    QTRY_VERIFY(backend.hasFailed());
    // The preview is started again by itself.
    QTRY_VERIFY(backend.pipelineStarts() >= 2);
    backend.closeDevice();
    // After close no further restart may happen: the count taken now must stay the same across 300
    // ms, three retry intervals.
    const int starts = backend.pipelineStarts();
    QTest::qWait(300);
    QCOMPARE(backend.pipelineStarts(), starts);
}

void TestCaptureGstreamer::closeIsSafeTwiceAndWithoutStart()
{
    // Closing a back-end that was never started, twice in a row, must not fail.
    GstCaptureBackend unused(appsrcSettings());
    unused.closeDevice();
    unused.closeDevice();

    GstCaptureBackend backend(appsrcSettings());
    backend.startPreview();
    QVERIFY(backend.isRunning());
    backend.closeDevice();
    QVERIFY(!backend.isRunning());
    backend.closeDevice();
    // Opening again after close (next start) works.
    backend.startPreview();
    QVERIFY(backend.isRunning());
}

void TestCaptureGstreamer::pipelineDescription_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<quint32>("fourcc");
    QTest::addColumn<int>("deinterlacing");
    QTest::addColumn<QString>("expected");
    // Every expected description ends with this sink part: conversion to BGRx, then an appsink
    // that holds at most one buffer, drops older ones and is not synced to the clock.
    const QString tail = QStringLiteral(" ! videoconvert ! video/x-raw,format=BGRx ! appsink name=usws_frames "
                                        "max-buffers=1 drop=true sync=false");
    QTest::newRow("device only") << QStringLiteral("/dev/video0") << 0u << 0
                                 << QStringLiteral("v4l2src device=\"/dev/video0\"") + tail;
    QTest::newRow("yuyv size, greedyh")
        << QStringLiteral("/dev/video2") << quint32(V4L2_PIX_FMT_YUYV) << 3
        << QStringLiteral("v4l2src device=\"/dev/video2\" ! video/x-raw,format=YUY2,width=720,height=576,"
                          "framerate=25/1 ! deinterlace method=greedyh") +
               tail;
    QTest::newRow("mjpeg decoded") << QStringLiteral("/dev/video0") << quint32(V4L2_PIX_FMT_MJPEG) << 0
                                   << QStringLiteral("v4l2src device=\"/dev/video0\" ! image/jpeg,width=720,height=576,"
                                                     "framerate=25/1 ! jpegdec") +
                                          tail;
    // A quote inside the path would end the quoted value early; the expected text shows the quote
    // stripped and the rest, filesink included, kept inside one quoted device value.
    QTest::newRow("quotes removed from path") << QStringLiteral("/dev/vid\"eo0 ! filesink") << 0u << 0
                                              << QStringLiteral("v4l2src device=\"/dev/video0 ! filesink\"") + tail;
}

void TestCaptureGstreamer::pipelineDescription()
{
    QFETCH(QString, device);
    QFETCH(quint32, fourcc);
    QFETCH(int, deinterlacing);
    QFETCH(QString, expected);
    std::optional<V4l2FrameSize> size;
    // Fourcc 0 means no frame size, so only the device appears and no caps filter follows it, as
    // in the first row.
    if (fourcc != 0)
        size = V4l2FrameSize{fourcc, 720, 576, 25, 1};
    // Deinterlacing value 3 yields deinterlace method=greedyh in the second row, while 0 adds no
    // deinterlace element.
    QCOMPARE(capturePipelineDescription(v4l2SourceFragment(device, size), deinterlacing), expected);
}

QTEST_GUILESS_MAIN(TestCaptureGstreamer)
#include "tst_capture_gstreamer.moc"
