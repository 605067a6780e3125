#pragma once

#include <QObject>
#include <QString>

typedef struct _GstElement GstElement;

namespace usws {

// The confirmation sound of a capture, played after the still exists so it
// never delays the file. Either "beep.wav" of the station directory for
// 1250 ms, or a 2080 Hz tone for 250 ms; both go to the sound card (most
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

private:
    void stop();

    QString m_stationDir;
    bool m_enabled = false;
    bool m_useSoundFile = false;
    GstElement *m_pipeline = nullptr;
};

} // namespace usws
