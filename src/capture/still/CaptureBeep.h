#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

typedef struct _GstElement GstElement;

namespace usws {

// The confirmation sound of a capture, played after the still exists so it
// never delays the file. Either "beep.wav" of the station directory, looped
// for 1250 ms whatever its own length, or a 2080 Hz tone for 250 ms; both go
// to the sound card (most
// Linux machines have no built-in speaker). The sink is "autoaudiosink"
// unless USW_AUDIO_SINK names another one (tests write a WAV file).
class CaptureBeep final : public QObject
{
    Q_OBJECT
public:
    explicit CaptureBeep(QString stationDir, QObject *parent = nullptr);
    ~CaptureBeep() override;

    // "Cap_Beep" and "B_BeepUseSpeaker".
    void setEnabled(bool on) { m_enabled = on; }
    void setUseSoundFile(bool on) { m_useSoundFile = on; }
    bool isPlaying() const { return m_pipeline != nullptr; }

    void play();
    // The pipeline play() would start; empty when nothing is played.
    QString pipelineDescription() const;
    int durationMs() const;

    // The sound file's samples repeated to fill durationMs(): 16-bit
    // interleaved at the file's own rate and channel count. Empty when the
    // file cannot be read.
    struct Samples
    {
        QByteArray data;
        int rate = 0;
        int channels = 0;
    };
    Samples loopedSoundFile() const;

private:
    void stop();
    bool startLoopedFile(const QString &sink);

    QString m_stationDir;
    bool m_enabled = false;
    bool m_useSoundFile = false;
    GstElement *m_pipeline = nullptr;
    // The decoded sound file, read again when the file changes.
    mutable QString m_samplesKey;
    mutable Samples m_samples;
};

} // namespace usws
