/*
 * Declares the capture backend for SDK3000 cards, which keeps the library interface and tracks
 * whether the card is initialised and connected.
 */
#pragma once

#include "Sdk3000Api.h"
#include "capture/CaptureBackend.h"

#include <memory>

namespace usws::sdk3000 {

// Kind 2: the SDK3000 cards.
class Sdk3000Backend final : public CaptureBackend
{
    Q_OBJECT
public:
    Sdk3000Backend(const CaptureSettings &settings, std::unique_ptr<Sdk3000Api> api, bool simulated,
                   QObject *parent = nullptr);
    ~Sdk3000Backend() override;

    bool isSimulated() const override { return m_simulated; }
    // The wait after a capture comes from the card's own capture-delay setting.
    int settleDelayMs() const override { return m_settings.sdkCapDelayMs; }
    bool connected() const { return m_connected; }

protected:
    void doOpenDevice() override;
    void doToggleFullScreen() override;
    Result<quint64> doGrabStill(const QString &bitmapPath) override;
    void doCloseDevice() override;

private:
    std::unique_ptr<Sdk3000Api> m_api;
    bool m_simulated;
    bool m_connected = false;
    bool m_initialised = false;
    // Kept across opens, so an unknown standard name reuses the last code that was found.
    int m_standardCode = 0;
};

} // namespace usws::sdk3000
