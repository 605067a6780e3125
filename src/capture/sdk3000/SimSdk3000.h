/*
 * Declares the simulated SDK3000 library, which also gives tests access to its Faults, call log,
 * board, and the full-screen and connected state.
 */
#pragma once

#include "Sdk3000Api.h"
#include "sim/SimulatedBoard.h"

namespace usws::sdk3000 {

// One simulated SDK3000 card.
class SimSdk3000 final : public Sdk3000Api
{
public:
    struct Faults
    {
        // Cards 0 to deviceCount - 1 exist, and a count of 0 also makes VCAInitSdk fail.
        int deviceCount = 1;
        int fullScreenModeOverride = -1; // >= 0: what VCAIsFullSrcMode reports
        // Stops frame production and makes VCACapturePicture fail.
        bool noSignal = false;
    };

    SimSdk3000();

    Faults &faults() { return m_faults; }
    CallLog &callLog() { return m_log; }
    SimulatedBoard &board() { return m_board; }
    int fullScreenMode() const { return m_fullScreen; }
    bool connected() const { return m_connected; }

    bool VCAEnumAudioCaptureDev(int card, QStringList *names, int *count) override;
    bool VCAInitSdk() override;
    bool VCAConnectDevice(int card, bool preview, VcaWindow window, QSize *size, int input, int frameRate,
                          int mode) override;
    bool VCASetVideoStandard(int card, int standard) override;
    bool VCASetTextOSD(int card, bool show, const QString &text, int x, int y, bool transparent, const VcaFont &font,
                       VcaWindow window) override;
    bool VCASetDateTimeOSD(int card, bool show, int x, int y, bool transparent, const VcaFont &font,
                           VcaWindow window) override;
    bool VCAIsFullSrcMode(int card, int *mode) override;
    bool VCASetFullScreen(int card, int on) override;
    bool VCACapturePicture(int card, const QString &path, int format, int a, int quality, int b, int c) override;
    bool VCADisConnectDevice(int card) override;
    bool VCAUnInitSdk() override;

private:
    // Valid card numbers run from 0 up to, but not including, deviceCount.
    bool cardExists(int card) const { return card >= 0 && card < m_faults.deviceCount; }

    CallLog m_log;
    SimulatedBoard m_board;
    Faults m_faults;
    bool m_initialised = false;
    bool m_connected = false;
    // Holds the last value passed to VCASetFullScreen, whatever it was.
    int m_fullScreen = 0;
};

} // namespace usws::sdk3000
