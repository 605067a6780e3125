/*
 * This backend runs a GStreamer pipeline that ends in an appsink. The source is either the
 * configured `gstSource` or a V4L2 device chosen and set up from the settings. Each sample is
 * wrapped into a QImage without copying and published to the frame store on the streaming thread.
 * Errors and end-of-stream from the bus are queued to the object's thread as `pipelineFailed`,
 * which reports only the first one, stops the pipeline and arms a single-shot retry that starts
 * the preview again. A still waits for a frame newer than the request and writes it as a bitmap.
 * `doCloseDevice` sets `m_closing`, which silences later failures and retries before the teardown.
 */
#include "GstCaptureBackend.h"

#include "GstPipelineDescription.h"
#include "V4l2Device.h"
#include "capture/BitmapFile.h"
#include "capture/CaptureBackendRegistry.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <mutex>

namespace usws {

namespace {

// Keeps a sample mapped for as long as a QImage looks at its pixels, so that
// frames reach the panel without a copy.
struct HeldSample
{
    // The held sample keeps its reference and its read mapping alive until the image's cleanup
    // runs.
    GstSample *sample = nullptr;
    GstBuffer *buffer = nullptr;
    GstMapInfo map{};
};

// QImage calls this cleanup function when the last image sharing the pixels is destroyed. The
// buffer is unmapped before the sample reference is dropped.
void releaseHeldSample(void *data)
{
    auto *held = static_cast<HeldSample *>(data);
    gst_buffer_unmap(held->buffer, &held->map);
    gst_sample_unref(held->sample);
    delete held;
}

} // namespace

bool GstCaptureBackend::ensureInitialised(QString *error)
{
    // Initialisation runs once per process. A failure and its reason are cached and returned on
    // every later call.
    static std::once_flag once;
    static bool ok = false;
    static QString reason;
    std::call_once(once, [] {
        GError *err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err);
        if (!ok) {
            reason = QString::fromUtf8(err ? err->message : "gst_init_check");
            g_clear_error(&err);
        }
    });
    if (!ok && error)
        *error = reason;
    return ok;
}

GstCaptureBackend::GstCaptureBackend(const CaptureSettings &settings, QObject *parent)
    : CaptureBackend(CaptureKind::DirectShowGrabber, settings, parent)
{
    // Each failure arms a single retry. The timeout checks the state again, because a close or a
    // restart may have come in between.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_failed && !m_closing) {
            log(QStringLiteral("重新启动视频预览"));
            startPreview();
        }
    });
}

GstCaptureBackend::~GstCaptureBackend()
{
    closeDevice();
    teardown();
}

GstElement *GstCaptureBackend::element(const QString &name) const
{
    if (!m_pipeline)
        return nullptr;
    // gst_bin_get_by_name returns a new reference, or null if no element has that name.
    return gst_bin_get_by_name(GST_BIN(m_pipeline), name.toUtf8().constData());
}

Result<QString> GstCaptureBackend::sourceFragment() const
{
    // A configured GStreamer source skips all V4L2 discovery and setup.
    if (!m_settings.gstSource.isEmpty())
        return m_settings.gstSource;

    const QList<V4l2DeviceInfo> devices = V4l2Device::captureDevices();
    if (devices.isEmpty())
        return Result<QString>::failure(QStringLiteral("没有找到视频采集设备"));
    int index = m_settings.dsSourceIndex;
    // An index that is out of range falls back to the first device, and this is logged.
    if (index < 0 || index >= devices.size()) {
        log(QStringLiteral("视频设备序号 %1 不存在，使用 %2").arg(index).arg(devices.first().path));
        index = 0;
    }
    const QString path = devices.at(index).path;
    // The input and the standard are set only when the device lists any. A failure is logged and
    // the preview still starts.
    if (!V4l2Device::inputs(path).isEmpty()) {
        const Status input = V4l2Device::selectInput(path, m_settings.dsInputIndex);
        if (!input)
            log(input.error());
    }
    if (!V4l2Device::standards(path).isEmpty()) {
        const Status standard = V4l2Device::selectStandard(path, m_settings.dsStandardIndex);
        if (!standard)
            log(standard.error());
    }
    const QList<V4l2FrameSize> sizes = V4l2Device::frameSizes(path);
    std::optional<V4l2FrameSize> size;
    // Without a valid size index, no caps are added and the fragment is the bare source.
    if (m_settings.dsSizeIndex >= 0 && m_settings.dsSizeIndex < sizes.size())
        size = sizes.at(m_settings.dsSizeIndex);
    return v4l2SourceFragment(path, size);
}

void GstCaptureBackend::doStartPreview()
{
    m_closing = false;
    // A pipeline that exists and has not failed is just set to PLAYING again. Anything else is
    // torn down and built anew, and `m_starts` counts these builds.
    if (m_pipeline && !m_failed) {
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        return;
    }
    teardown();
    m_failed = false;
    ++m_starts;

    QString reason;
    if (!ensureInitialised(&reason)) {
        pipelineFailed(QStringLiteral("GStreamer 无法初始化: %1").arg(reason));
        return;
    }
    const Result<QString> source = sourceFragment();
    if (!source.ok()) {
        pipelineFailed(source.error());
        return;
    }
    m_description = capturePipelineDescription(source.value(), m_settings.deinterlacing);
    log(QStringLiteral("视频管道: %1").arg(m_description));

    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(m_description.toUtf8().constData(), &error);
    // gst_parse_launch can return a partly built pipeline together with an error, so the pipeline
    // is unreffed as well.
    if (error) {
        const QString text = QString::fromUtf8(error->message);
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        pipelineFailed(QStringLiteral("视频管道无效: %1").arg(text));
        return;
    }
    // A description with a single element may not parse into a bin, so the lookup is guarded.
    GstElement *sink = GST_IS_BIN(pipeline) ? gst_bin_get_by_name(GST_BIN(pipeline), FrameSinkName) : nullptr;
    if (!sink) {
        gst_object_unref(pipeline);
        pipelineFailed(QStringLiteral("视频管道没有 %1").arg(QString::fromLatin1(FrameSinkName)));
        return;
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &GstCaptureBackend::onNewSample;
    // `this` is passed without a destroy notify. The callbacks stay valid only until `teardown`
    // drops the pipeline.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_object_unref(sink);

    GstBus *bus = gst_element_get_bus(pipeline);
    // The sync handler runs on whichever thread posts the message, not on the object's thread.
    gst_bus_set_sync_handler(bus, &GstCaptureBackend::onBusMessage, this, nullptr);
    gst_object_unref(bus);

    // The pipeline is stored before PLAYING is requested, so that `pipelineFailed` can set it to
    // NULL.
    m_pipeline = pipeline;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        pipelineFailed(QStringLiteral("视频管道无法启动"));
}

GstFlowReturn GstCaptureBackend::onNewSample(GstAppSink *sink, gpointer self)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    static_cast<GstCaptureBackend *>(self)->receiveSample(sample);
    return GST_FLOW_OK;
}

void GstCaptureBackend::receiveSample(GstSample *sample)
{
    // Streaming thread.
    GstVideoInfo info;
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    // The pulled sample belongs to this function, so it is unreffed on each early return.
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) {
        gst_sample_unref(sample);
        return;
    }
    auto *held = new HeldSample;
    held->sample = sample;
    held->buffer = buffer;
    if (!gst_buffer_map(buffer, &held->map, GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete held;
        return;
    }
    // The stride comes from the video info rather than width×4. RGB32 matches the BGRx caps at the
    // end of the description on little-endian machines.
    const QImage image(held->map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                       GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB32, &releaseHeldSample, held);
    frameStore()->publish(image);
}

GstBusSyncReply GstCaptureBackend::onBusMessage(GstBus *, GstMessage *message, gpointer selfData)
{
    // Posting thread: hand the news to the user-interface thread.
    auto *self = static_cast<GstCaptureBackend *>(selfData);
    QString text;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        text = QStringLiteral("%1: %2").arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                                            QString::fromUtf8(error ? error->message : "error"));
        if (debug)
            text += QStringLiteral(" (%1)").arg(QString::fromUtf8(debug));
        g_clear_error(&error);
        g_free(debug);
        break;
    }
    case GST_MESSAGE_EOS:
        text = QStringLiteral("视频流已结束");
        break;
    default:
        // Other messages are dropped and never reach an asynchronous bus queue.
        return GST_BUS_DROP;
    }
    QMetaObject::invokeMethod(
        self, [self, text] { self->pipelineFailed(text); }, Qt::QueuedConnection);
    return GST_BUS_DROP;
}

void GstCaptureBackend::pipelineFailed(const QString &text)
{
    if (m_closing)
        return;
    // The atomic exchange lets only the first failure since the last start report and schedule a
    // retry. Later ones are only logged, until `doStartPreview` clears the flag.
    const bool first = !m_failed.exchange(true);
    if (!first) {
        log(text);
        return;
    }
    reportError(QStringLiteral("视频采集出错: %1").arg(text));
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    scheduleRetry();
}

void GstCaptureBackend::scheduleRetry()
{
    // An interval of 0 turns the automatic retry off.
    if (m_retryIntervalMs > 0 && !m_closing)
        m_retry.start(m_retryIntervalMs);
}

void GstCaptureBackend::doToggleFullScreen()
{
    setFullScreen(!isFullScreen());
}

Status GstCaptureBackend::frameGrabReady() const
{
    if (!m_pipeline || m_failed)
        return Status::failure(QStringLiteral("视频预览没有运行"));
    return {};
}

Result<quint64> GstCaptureBackend::doGrabStill(const QString &bitmapPath)
{
    if (const Status ready = frameGrabReady(); !ready)
        return Result<quint64>::failure(ready.error());
    // The sequence is taken at the time of the request, so the still is always a frame that
    // arrived after the call.
    const quint64 requested = frameStore()->latestSequence();
    const std::optional<CapturedFrame> frame = frameStore()->waitForNewer(requested, m_grabTimeoutMs);
    if (!frame)
        return Result<quint64>::failure(QStringLiteral("%1 毫秒内没有新的视频帧").arg(m_grabTimeoutMs));
    const Status written = writeBitmapFile(frame->image, bitmapPath);
    if (!written)
        return Result<quint64>::failure(written.error());
    return frame->sequence;
}

void GstCaptureBackend::doCloseDevice()
{
    // `m_closing` is set first, so a failure already queued is ignored and no retry is armed.
    m_closing = true;
    m_retry.stop();
    teardown();
}

void GstCaptureBackend::teardown()
{
    if (!m_pipeline)
        return;
    // The pipeline is set to NULL before the sync handler is removed, so no bus callback can reach
    // this object after the unref.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

} // namespace usws

namespace usws {

// The kind's entry in the program's registry; the build calls it when the
// kind is built. Real devices and the test source alike: nothing to simulate.
void registerGstCaptureBackend(CaptureBackendRegistry &registry)
{
    // The factory ignores its bool and string arguments.
    registry.add(
        CaptureKind::DirectShowGrabber,
        [](const CaptureSettings &settings, bool, const QString &, QObject *parent) -> std::unique_ptr<CaptureBackend> {
            return std::make_unique<GstCaptureBackend>(settings, parent);
        });
}

} // namespace usws
