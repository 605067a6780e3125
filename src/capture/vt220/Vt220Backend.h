#pragma once

#include "VtImageApi.h"
#include "capture/CaptureBackend.h"

#include <memory>

namespace usws::vt220 {

// Kind 0: the VT-220/230/330 boards. Without a library (simulation off on this
// platform) every operation is a no-op and the panel shows no picture.
class Vt220Backend final : public CaptureBackend
{
    Q_OBJECT
public:
    Vt220Backend(const CaptureSettings &settings, std::unique_ptr<VtImageApi> api, bool simulated,
                 QObject *parent = nullptr);
    ~Vt220Backend() override;

    bool isSimulated() const override { return m_simulated; }
    bool boardInitialised() const { return m_initialised; }

    static QString refusedSecondOpeningMessage();

protected:
    void doOpenDevice() override;
    void doStartPreview() override;
    void doRescale() override;
    void doFreeze() override;
    void doUnfreeze() override;
    void doToggleFullScreen() override;
    void doSelectInput(int input) override;
    Result<quint64> doGrabStill(const QString &bitmapPath) override;
    void doCloseDevice() override;

private:
    void applyVideoProperties(int input);

    std::unique_ptr<VtImageApi> m_api;
    bool m_simulated;
    bool m_initialised = false;
};

} // namespace usws::vt220
