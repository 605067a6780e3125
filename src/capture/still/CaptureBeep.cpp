#include "CaptureBeep.h"

#include "core/AppLog.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <gst/gst.h>

namespace usws {

namespace {

QString quoted(const QString &path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

CaptureBeep::CaptureBeep(QString stationDir, QObject *parent)
    : QObject(parent)
    , m_stationDir(std::move(stationDir))
{}

CaptureBeep::~CaptureBeep()
{
    stop();
}

int CaptureBeep::durationMs() const
{
    return m_useSoundFile ? 1250 : 250;
}

QString CaptureBeep::pipelineDescription() const
{
    if (!m_enabled)
        return {};
    const QString sink = qEnvironmentVariable("USW_AUDIO_SINK", QStringLiteral("autoaudiosink"));
    if (m_useSoundFile) {
        const QString wav = QDir(m_stationDir).filePath(QStringLiteral("beep.wav"));
        // No sound file, no sound (and no substitute).
        if (!QFileInfo::exists(wav))
            return {};
        return QStringLiteral("filesrc location=%1 ! wavparse ! audioconvert ! audioresample ! %2")
            .arg(quoted(wav), sink);
    }
    return QStringLiteral("audiotestsrc wave=sine freq=2080 is-live=true ! audioconvert ! audioresample ! %1")
        .arg(sink);
}

void CaptureBeep::play()
{
    const QString description = pipelineDescription();
    if (description.isEmpty())
        return;
    // A beep still sounding is cut short: one capture, one sound.
    stop();
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GError *error = nullptr;
    m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        appLog(QStringLiteral("采集提示音"), QString::fromUtf8(error->message));
        g_error_free(error);
        if (m_pipeline)
            gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        return;
    }
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    GstElement *playing = m_pipeline;
    QTimer::singleShot(durationMs(), this, [this, playing] {
        if (m_pipeline == playing)
            stop();
    });
}

void CaptureBeep::stop()
{
    if (!m_pipeline)
        return;
    // End of stream first, so file sinks finish their header.
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    GstBus *bus = gst_element_get_bus(m_pipeline);
    GstMessage *msg =
        gst_bus_timed_pop_filtered(bus, 200 * GST_MSECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

} // namespace usws
