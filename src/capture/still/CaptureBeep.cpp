/*
 * Plays the capture confirmation sound through a GStreamer pipeline that play() builds from
 * pipelineDescription(): either a live sine tone, or the station's sound file decoded once,
 * repeated to fill durationMs() and pushed into an appsrc as a single buffer followed by end of
 * stream. A single-shot timer tears the pipeline down after the duration. The decoded samples are
 * cached in mutable members keyed on the file's path, size and modification time. stop() is shared
 * by the timer, the next play() and the destructor.
 */
#include "CaptureBeep.h"

#include "core/AppLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

namespace usws {

namespace {

QString quoted(const QString &path)
{
    // Backslashes are doubled before quotes are escaped, so the backslash added in front of a
    // quote is not doubled again: a"b becomes "a\"b".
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
    // The environment variable replaces only the final sink element; both pipelines keep the same
    // conversion chain in front of it.
    const QString sink = qEnvironmentVariable("USW_AUDIO_SINK", QStringLiteral("autoaudiosink"));
    if (m_useSoundFile) {
        const QString wav = QDir(m_stationDir).filePath(QStringLiteral("beep.wav"));
        // No sound file, no sound (and no substitute).
        if (!QFileInfo::exists(wav))
            return {};
        // The file is decoded once and fed in looped (see loopedSoundFile()).
        return QStringLiteral("appsrc name=beep format=time ! audioconvert ! audioresample ! %1").arg(sink);
    }
    // audiotestsrc produces the tone with no end of its own, so only the timer in play() ends it.
    return QStringLiteral("audiotestsrc wave=sine freq=2080 is-live=true ! audioconvert ! audioresample ! %1")
        .arg(sink);
}

void CaptureBeep::play()
{
    const QString description = pipelineDescription();
    // When disabled or when the sound file is missing, nothing is stopped either, so a beep
    // already sounding plays on.
    if (description.isEmpty())
        return;
    // A beep still sounding is cut short: one capture, one sound.
    stop();
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    if (m_useSoundFile) {
        if (!startLoopedFile(description))
            return;
        // The appsrc ends the stream itself after durationMs(); the margin lets
        // the sink play out its last buffer before the pipeline is taken down.
        GstElement *playing = m_pipeline;
        // The timer holds the pipeline it was started for; if a later play() has replaced
        // m_pipeline, this timer leaves the newer sound alone.
        QTimer::singleShot(durationMs() + 300, this, [this, playing] {
            if (m_pipeline == playing)
                stop();
        });
        return;
    }
    GError *error = nullptr;
    m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // gst_parse_launch can set an error and still return a partly built pipeline, so that pipeline
    // is released too.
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

CaptureBeep::Samples CaptureBeep::loopedSoundFile() const
{
    const QFileInfo wav(QDir(m_stationDir).filePath(QStringLiteral("beep.wav")));
    // A missing file gives an empty key, and an empty key ends the call with empty samples before
    // any decoding.
    const QString key = wav.exists() ? QStringLiteral("%1|%2|%3")
                                           .arg(wav.absoluteFilePath())
                                           .arg(wav.size())
                                           .arg(wav.lastModified().toMSecsSinceEpoch())
                                     : QString();
    if (key.isEmpty())
        return {};
    if (key == m_samplesKey)
        return m_samples;
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);

    Samples out;
    GError *error = nullptr;
    const QString description =
        QStringLiteral("filesrc location=%1 ! wavparse ! audioconvert ! "
                       "audio/x-raw,format=S16LE,layout=interleaved ! appsink name=out sync=false")
            .arg(quoted(wav.absoluteFilePath()));
    GstElement *decoder = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        appLog(QStringLiteral("采集提示音"), QString::fromUtf8(error->message));
        g_error_free(error);
        if (decoder)
            gst_object_unref(decoder);
        return {};
    }
    GstElement *sink = gst_bin_get_by_name(GST_BIN(decoder), "out");
    gst_element_set_state(decoder, GST_STATE_PLAYING);
    QByteArray once;
    qsizetype wanted = -1;
    // A long file is read only as far as one loop needs.
    while (wanted < 0 || once.size() < wanted) {
        // Each pull waits at most half a second; a null sample means end of stream or timeout and
        // ends the loop with whatever was read.
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), GST_SECOND / 2);
        if (!sample)
            break;
        if (out.rate == 0) {
            const GstStructure *st = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
            gst_structure_get_int(st, "rate", &out.rate);
            gst_structure_get_int(st, "channels", &out.channels);
            if (out.rate > 0 && out.channels > 0)
                wanted = qsizetype(out.rate) * durationMs() / 1000 * out.channels * 2;
        }
        GstMapInfo map;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            once.append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(decoder, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(decoder);
    // wanted stays -1 when the caps carried no usable rate or channel count, so such a file counts
    // as unreadable even if bytes arrived.
    if (once.isEmpty() || wanted <= 0) {
        appLog(QStringLiteral("采集提示音"), QStringLiteral("无法读取 %1").arg(wav.absoluteFilePath()));
        return {};
    }
    out.data.reserve(wanted);
    // The decoded bytes are repeated and the last copy cut short: 88200 bytes toward 220500 give
    // copies of 88200, 88200 and 44100.
    while (out.data.size() < wanted)
        out.data.append(once.constData(), qMin(once.size(), wanted - out.data.size()));
    // Only a successful decode is cached, so a failing file is tried again on every play().
    m_samplesKey = key;
    m_samples = out;
    return out;
}

bool CaptureBeep::startLoopedFile(const QString &description)
{
    const Samples samples = loopedSoundFile();
    if (samples.data.isEmpty())
        return false;
    GError *error = nullptr;
    m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        appLog(QStringLiteral("采集提示音"), QString::fromUtf8(error->message));
        g_error_free(error);
        if (m_pipeline)
            gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        return false;
    }
    GstElement *src = gst_bin_get_by_name(GST_BIN(m_pipeline), "beep");
    // The caps repeat the decoder's S16LE interleaved format with the file's own rate and
    // channels, matching the bytes in samples.data.
    GstCaps *caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                            "rate", G_TYPE_INT, samples.rate, "channels", G_TYPE_INT, samples.channels, nullptr);
    gst_app_src_set_caps(GST_APP_SRC(src), caps);
    gst_caps_unref(caps);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(samples.data.size()), nullptr);
    gst_buffer_fill(buffer, 0, samples.data.constData(), gsize(samples.data.size()));
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = GstClockTime(durationMs()) * GST_MSECOND;
    // The whole sound goes in as one buffer and the stream is ended at once, so the pipeline
    // finishes without further feeding.
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    return true;
}

void CaptureBeep::stop()
{
    if (!m_pipeline)
        return;
    // End of stream first, so file sinks finish their header.
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    // Waits at most 200 ms for the end of stream or an error to reach the bus, then shuts the
    // pipeline down regardless.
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
