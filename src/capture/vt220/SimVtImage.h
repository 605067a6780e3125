/*
 * Declares a simulated VT-220 board behind VtImageApi that keeps a call log, a SimulatedBoard and
 * fault switches. The accessors let the caller read the init, full-screen and brightness state the
 * calls leave behind, and change the faults between calls.
 */
#pragma once

#include "VtImageApi.h"
#include "sim/SimulatedBoard.h"

namespace usws::vt220 {

// One simulated VT-220 board.
class SimVtImage final : public VtImageApi
{
public:
    struct Faults
    {
        // Makes VT_InitBoard return 0 without starting the board.
        bool initFails = false;
        // Starts the board without a signal and makes every save fail.
        bool noSignal = false;
        // Delay in milliseconds passed to each bitmap write.
        int bmpWriteLatencyMs = 0;
    };

    SimVtImage();

    Faults &faults() { return m_faults; }
    CallLog &callLog() { return m_log; }
    SimulatedBoard &board() { return m_board; }
    bool initialised() const { return m_initialised; }
    bool fullScreen() const { return m_fullScreen; }
    int brightness() const { return m_brightness; }

    int VT_InitBoard(VtWindow window, const int *boardType) override;
    int VT_SetVideoRevolution(int width, int height) override;
    int VT_SetVideoSource(int input) override;
    int VT_SetVideoStandard(int standard) override;
    int VT_SetBrightness(int value) override;
    int VT_SetContrast(int value) override;
    int VT_SetHue(int value) override;
    int VT_SetSaturation(int value) override;
    int VT_SetVtSharpness(int value) override;
    int VT_ScaleToWindow(const bool *scale) override;
    int VT_SetProgressive(bool progressive) override;
    int VT_Freeze() override;
    int VT_UnFreeze() override;
    int VT_SetFullScreenDisplay() override;
    int VT_SaveFileToBMP(const QString &path) override;
    int VT_ExitBoard() override;

private:
    CallLog m_log;
    SimulatedBoard m_board;
    Faults m_faults;
    // Set by a successful init and cleared by exit; most calls return it as their result.
    bool m_initialised = false;
    bool m_fullScreen = false;
    // The last value given to VT_SetBrightness, or 0 before any call.
    int m_brightness = 0;
};

} // namespace usws::vt220
