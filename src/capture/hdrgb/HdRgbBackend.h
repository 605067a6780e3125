#pragma once

#include "RgbEasyApi.h"
#include "capture/CaptureBackend.h"

#include <QSemaphore>

#include <memory>

namespace usws::hdrgb {

// Kind 4: the HD capture cards (HDMI/VGA/DVI/RGB). The preview input draws into
// the panel; stills come from a second input bound to an off-screen surface,
// through the frame callback or an installation-provided capture program.
class HdRgbBackend final : public CaptureBackend
{
    Q_OBJECT
public:
    HdRgbBackend(const CaptureSettings &settings, std::unique_ptr<RgbEasyApi> api, bool simulated,
                 const QString &stationDir, QObject *parent = nullptr);
    ~HdRgbBackend() override;

    bool isSimulated() const override { return m_simulated; }

    // How long a grab waits for the frame callback.
    void setFrameWaitMs(int ms) { m_frameWaitMs = ms; }
    void setScriptTimeoutMs(int ms) { m_scriptTimeoutMs = ms; }

    QString callbackFile() const;
    QString scriptFile() const;
    QString scriptResultFile() const;

protected:
    void doStartPreview() override;
    Result<quint64> doGrabStill(const QString &bitmapPath) override;
    void doCloseDevice() override;

private:
    bool openInput(RgbInput *handle, RgbWindow window);
    Result<quint64> grabThroughCallback(const QString &bitmapPath);
    Result<quint64> grabThroughScript(const QString &bitmapPath);

    std::unique_ptr<RgbEasyApi> m_api;
    bool m_simulated;
    QString m_stationDir;
    FrameStore m_offscreen; // the capture input's window, never shown
    QSemaphore m_frameEvent;
    bool m_eventCreated = false;
    RgbLibrary m_library = 0;
    RgbInput m_preview = 0;
    RgbInput m_capture = 0;
    int m_frameWaitMs = 5000;
    int m_scriptTimeoutMs = 10000;
};

} // namespace usws::hdrgb
