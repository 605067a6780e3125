#pragma once

#include "CaptureKind.h"
#include "CaptureSettings.h"
#include "FrameStore.h"
#include "core/Result.h"

#include <QObject>
#include <QSize>

#include <functional>

namespace usws {

enum class CaptureMessageIcon { Information, Warning, Critical };

// What the video panel shows: 0 no live video, 1 live video available.
enum class VideoPanelState { NoLiveVideo = 0, LiveVideo = 1 };

// The operation set of the active capture back-end. Exactly one back-end
// exists per run; the rest of the program calls only these operations and
// never a vendor library or GStreamer.
//
// Every public operation is called on the user-interface thread. Back-ends
// publish their picture into frameStore() from whatever thread their source
// runs on; the video panel paints it. Problems reach the user through
// userMessage() (a message box with the exact text) or errorOccurred() (the
// status bar); no operation throws.
class CaptureBackend : public QObject
{
    Q_OBJECT
public:
    CaptureBackend(CaptureKind kind, const CaptureSettings &settings, QObject *parent = nullptr);
    ~CaptureBackend() override;

    CaptureKind kind() const { return m_kind; }
    const CaptureSettings &settings() const { return m_settings; }
    FrameStore *frameStore() { return &m_frames; }
    bool demoMode() const { return m_settings.demo; }
    // True for a vendor stand-in running its simulator.
    virtual bool isSimulated() const { return false; }

    // At main-window creation, after the video area is sized. Skipped in
    // demonstration mode.
    void openDevice();
    // At the main window's first showing (demonstration mode too). For the
    // GStreamer back-end also the retry after a pipeline error.
    void startPreview();
    // The panel was resized; `panelSize` is its new size.
    void rescale(const QSize &panelSize);
    void freeze();
    void unfreeze();
    void toggleFullScreen();
    // Input 0 "AV1", 1 "AV2", 2 "S_Video".
    void selectInput(int input);
    // Writes a still into a bitmap file. The target is removed first, so a
    // failed grab never leaves an older picture behind. Returns the frame's
    // sequence number in frameStore() when the back-end knows it, else 0.
    Result<quint64> grabStill(const QString &bitmapPath);
    // Milliseconds to wait after a grab before the file is read.
    virtual int settleDelayMs() const;
    // True when every frame of the back-end passes through frameStore(), so a
    // still can be taken from memory on any thread instead of through
    // grabStill(), which runs on the window's thread.
    virtual bool stillsFromFrameStore() const { return false; }
    // For those back-ends: whether frames can arrive now (the reason when
    // not), and how long to wait for the next one.
    virtual Status frameGrabReady() const { return {}; }
    virtual int frameGrabTimeoutMs() const { return 2000; }
    // At main-window destruction; safe when nothing was opened and when called twice.
    void closeDevice();

    // Some libraries react to the main window moving, being minimised or restored.
    void hostWindowChanged();
    void hostWindowMinimised();
    void hostWindowRestored();

    // Back-ends whose library brings its own settings dialog (the others'
    // dialogs belong to the settings windows).
    virtual bool hasLibrarySettingsDialog() const { return false; }
    virtual void showLibrarySettingsDialog() {}

    // Where settings are read again when a back-end must (Vt220 input switch).
    void setSettingsReader(std::function<CaptureSettings()> reader);

    VideoPanelState panelState() const { return m_panelState; }
    bool isFullScreen() const { return m_fullScreen; }
    QSize panelSize() const { return m_panelSize; }
    bool isOpened() const { return m_opened; }

Q_SIGNALS:
    void userMessage(const QString &text, const QString &caption, usws::CaptureMessageIcon icon);
    void errorOccurred(const QString &text);
    void panelStateChanged(usws::VideoPanelState state);
    // The back-end selected an input itself (at opening); the radio buttons follow.
    void inputSelected(int input);
    void fullScreenChanged(bool on);
    // The back-end needs the video area laid out for this size.
    void videoAreaSizeRequested(const QSize &size);

protected:
    virtual void doOpenDevice() {}
    virtual void doStartPreview() {}
    virtual void doRescale() {}
    virtual void doFreeze() {}
    virtual void doUnfreeze() {}
    virtual void doToggleFullScreen() {}
    virtual void doSelectInput(int input) { Q_UNUSED(input) }
    virtual Result<quint64> doGrabStill(const QString &bitmapPath) = 0;
    virtual void doCloseDevice() {}
    virtual void doHostWindowChanged() {}
    virtual void doHostWindowMinimised() {}
    virtual void doHostWindowRestored() {}

    void setPanelState(VideoPanelState state);
    void setFullScreen(bool on);
    void showMessage(const QString &text, const QString &caption, CaptureMessageIcon icon);
    // Logs and reports to the status bar.
    void reportError(const QString &text);
    void log(const QString &text) const;
    void rereadSettings();

    CaptureSettings m_settings;

private:
    std::function<CaptureSettings()> m_settingsReader;
    CaptureKind m_kind;
    FrameStore m_frames;
    VideoPanelState m_panelState = VideoPanelState::NoLiveVideo;
    QSize m_panelSize;
    bool m_fullScreen = false;
    bool m_opened = false;
    bool m_openedOnce = false;
    bool m_closed = false;
};

} // namespace usws
