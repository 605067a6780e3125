#pragma once

#include "capture/CaptureBackend.h"

#include <QTimer>

#include <atomic>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace usws {

// Kind 3: any capture device the system offers through V4L2 (frame grabbers
// with a V4L2 driver, USB HDMI/VGA/SDI grabbers), or any GStreamer source
// named by "/config/video" "gst_source" (the demonstration station's test
// picture). Frames arrive on GStreamer's streaming thread and go straight into
// the frame store; a still is the newest frame written as a bitmap.
class GstCaptureBackend final : public CaptureBackend
{
    Q_OBJECT
public:
    explicit GstCaptureBackend(const CaptureSettings &settings, QObject *parent = nullptr);
    ~GstCaptureBackend() override;

    // How long a grab waits for a frame newer than the request.
    void setGrabTimeoutMs(int ms) { m_grabTimeoutMs = ms; }
    // How long after a pipeline error the preview is started again (0: only at the next startPreview).
    void setRetryIntervalMs(int ms) { m_retryIntervalMs = ms; }

    bool isRunning() const { return m_pipeline != nullptr && !m_failed; }
    bool hasFailed() const { return m_failed; }
    QString pipelineDescription() const { return m_description; }
    int pipelineStarts() const { return m_starts; }
    // A new reference to a named element of the running pipeline (the caller
    // unrefs it), or null. Tests use it to push frames into an appsrc.
    GstElement *element(const QString &name) const;

    // Initialises GStreamer once per process; false with a reason when it cannot.
    static bool ensureInitialised(QString *error);

    bool stillsFromFrameStore() const override { return true; }
    Status frameGrabReady() const override;
    int frameGrabTimeoutMs() const override { return m_grabTimeoutMs; }

protected:
    void doStartPreview() override;
    void doToggleFullScreen() override;
    Result<quint64> doGrabStill(const QString &bitmapPath) override;
    void doCloseDevice() override;

private:
    Result<QString> sourceFragment() const;
    void teardown();
    void pipelineFailed(const QString &text);
    void scheduleRetry();
    void receiveSample(GstSample *sample);
    static GstFlowReturn onNewSample(GstAppSink *sink, gpointer self);
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    GstElement *m_pipeline = nullptr;
    std::atomic_bool m_failed{false};
    bool m_closing = false;
    QString m_description;
    int m_grabTimeoutMs = 2000;
    int m_retryIntervalMs = 5000;
    int m_starts = 0;
    QTimer m_retry;
};

} // namespace usws
