#pragma once

#include "VtRgbApi.h"
#include "capture/CaptureBackend.h"

#include <memory>

namespace usws::vt133 {

// Kind 5: the VT-133 HD boards.
class Vt133Backend final : public CaptureBackend
{
    Q_OBJECT
public:
    Vt133Backend(const CaptureSettings &settings, std::unique_ptr<VtRgbApi> api, bool simulated,
                 QObject *parent = nullptr);
    ~Vt133Backend() override;

    bool isSimulated() const override { return m_simulated; }
    // The two debug entries: scale to the window (true) or original size (false).
    void scaleToWindow(bool scale);

protected:
    void doOpenDevice() override;
    void doStartPreview() override;
    void doRescale() override;
    void doFreeze() override;
    void doUnfreeze() override;
    void doToggleFullScreen() override;
    Result<quint64> doGrabStill(const QString &bitmapPath) override;
    void doCloseDevice() override;

private:
    std::unique_ptr<VtRgbApi> m_api;
    bool m_simulated;
};

} // namespace usws::vt133
