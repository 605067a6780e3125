#pragma once

#include "RgbEasyApi.h"
#include "sim/SimulatedBoard.h"

#include <QMutex>
#include <QSet>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace usws::hdrgb {

// One simulated HD capture card with its inputs; each open input runs its own
// board thread, and the frame callback runs there.
class SimRgbEasy final : public RgbEasyApi
{
public:
    struct Faults
    {
        QSet<QString> failingCalls; // these calls return a nonzero error
        std::atomic_bool callbackNeverFires{false};
    };

    SimRgbEasy();
    ~SimRgbEasy() override;

    Faults &faults() { return m_faults; }
    CallLog &callLog() { return m_log; }
    int openInputs() const;
    // How often the frame callback ran.
    int callbackRuns() const { return m_callbackRuns; }

    RgbError RGBLoad(RgbLibrary *library) override;
    RgbError RGBOpenInput(unsigned long input, RgbInput *handle) override;
    RgbError RGBSetWindow(RgbInput handle, RgbWindow window) override;
    RgbError RGBSetFrameDropping(RgbInput handle, unsigned long dropping) override;
    RgbError RGBSetDMADirect(RgbInput handle, bool direct) override;
    RgbError RGBSetPixelFormat(RgbInput handle, int format) override;
    RgbError RGBSetFrameCapturedFn(RgbInput handle, RgbFrameCapturedFn callback, quintptr userData) override;
    RgbError RGBStartCapture(RgbInput handle) override;
    RgbError RGBStopCapture(RgbInput handle) override;
    RgbError RGBSaveBitmapA(RgbInput handle, const RgbBitmapInfo *info, const void *bits, const QString &path) override;
    RgbError RGBCloseInput(RgbInput handle) override;
    RgbError RGBFree(RgbLibrary library) override;

    static constexpr RgbError ErrorFailed = 0x11;

private:
    struct Input
    {
        std::unique_ptr<SimulatedBoard> board;
        RgbFrameCapturedFn callback;
        quintptr userData = 0;
        bool capturing = false;
    };

    bool failing(const QString &call) const { return m_faults.failingCalls.contains(call); }
    QString name(RgbInput handle) const;
    void onFrame(RgbInput handle);

    CallLog m_log;
    Faults m_faults;
    mutable QMutex m_mutex;
    // Held while a frame callback runs, so that stopping capture waits for it.
    std::mutex m_callbackMutex;
    std::map<RgbInput, Input> m_inputs;
    RgbInput m_nextHandle = 1;
    bool m_loaded = false;
    std::atomic_int m_callbackRuns{0};
    RgbInput m_previewHandle = 0;
};

} // namespace usws::hdrgb
