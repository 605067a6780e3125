/*
 * Simulates a VT-133 HD board behind VtRgbApi. Each call is appended to a call log and drives a
 * SimulatedBoard. Faults lets the caller make init fail, remove the signal or slow bitmap writes,
 * and the accessors expose the log, the board and the fault switches.
 */
#pragma once

#include "VtRgbApi.h"
#include "sim/SimulatedBoard.h"

namespace usws::vt133 {

// One simulated VT-133 HD board.
class SimVtRgb final : public VtRgbApi
{
public:
    // The switches are read when the calls run, so changing them between calls takes effect at the
    // next call.
    struct Faults
    {
        bool initFails = false;
        // Applied to the board when the preview opens, and checked again at each save.
        bool noSignal = false;
        // Delay in milliseconds passed to each bitmap write.
        int bmpWriteLatencyMs = 0;
    };

    SimVtRgb();

    Faults &faults() { return m_faults; }
    CallLog &callLog() { return m_log; }
    SimulatedBoard &board() { return m_board; }
    bool previewOpen() const { return m_preview; }

    int VT_InitBoard(VtWindow window, int boardType) override;
    int VT_OpenPreview(int channel) override;
    int VT_ScaleToWindow(int scale) override;
    int VT_Freeze() override;
    int VT_UnFreeze() override;
    int VT_SetFullScreenDisplay() override;
    int VT_SaveFileToBMP(const QString &path) override;
    int VT_ClosePreview() override;
    int VT_ExitBoard() override;

private:
    CallLog m_log;
    SimulatedBoard m_board;
    Faults m_faults;
    VtWindow m_window = nullptr;
    bool m_initialised = false;
    bool m_preview = false;
    bool m_fullScreen = false;
};

} // namespace usws::vt133
