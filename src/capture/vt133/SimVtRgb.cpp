/*
 * Implements the simulated VT-133 board's calls. InitBoard only records the target window,
 * OpenPreview gives the board that surface and starts it, and ClosePreview or ExitBoard stop it.
 * The board is fixed at 1920×1080, and most calls return 1 while initialised and 0 otherwise.
 */
#include "SimVtRgb.h"

namespace usws::vt133 {

SimVtRgb::SimVtRgb()
    : m_board(QStringLiteral("VT-133"))
{
    m_board.setSize(QSize(1920, 1080));
}

int SimVtRgb::VT_InitBoard(VtWindow window, int boardType)
{
    m_log.add(QStringLiteral("VT_InitBoard(wnd,%1)").arg(boardType));
    // A forced failure returns 0 after logging, and leaves the board uninitialised with no window
    // recorded.
    if (m_faults.initFails)
        return 0;
    m_window = window;
    m_initialised = true;
    return 1;
}

int SimVtRgb::VT_OpenPreview(int channel)
{
    m_log.add(QStringLiteral("VT_OpenPreview(%1)").arg(channel));
    // Opening the preview before a successful init fails, and the board is not started.
    if (!m_initialised)
        return 0;
    m_preview = true;
    m_board.setSurface(m_window);
    m_board.setSignalPresent(!m_faults.noSignal);
    m_board.start();
    return 1;
}

int SimVtRgb::VT_ScaleToWindow(int scale)
{
    m_log.add(QStringLiteral("VT_ScaleToWindow(%1)").arg(scale));
    return m_initialised;
}

int SimVtRgb::VT_Freeze()
{
    m_log.add(QStringLiteral("VT_Freeze()"));
    // The board freezes even before init; only the returned 0 shows that the board was not
    // initialised.
    m_board.setFrozen(true);
    return m_initialised;
}

int SimVtRgb::VT_UnFreeze()
{
    m_log.add(QStringLiteral("VT_UnFreeze()"));
    m_board.setFrozen(false);
    return m_initialised;
}

int SimVtRgb::VT_SetFullScreenDisplay()
{
    m_log.add(QStringLiteral("VT_SetFullScreenDisplay()"));
    m_fullScreen = !m_fullScreen;
    return m_initialised;
}

int SimVtRgb::VT_SaveFileToBMP(const QString &path)
{
    m_log.add(QStringLiteral("VT_SaveFileToBMP(%1)").arg(path));
    // A save needs an open preview. With noSignal set, the save fails even if the preview had
    // started with a signal.
    if (!m_preview || m_faults.noSignal)
        return 0;
    return m_board.writeBitmap(path, m_faults.bmpWriteLatencyMs) ? 1 : 0;
}

int SimVtRgb::VT_ClosePreview()
{
    m_log.add(QStringLiteral("VT_ClosePreview()"));
    m_board.stop();
    m_preview = false;
    // Close and exit always report success.
    return 1;
}

int SimVtRgb::VT_ExitBoard()
{
    m_log.add(QStringLiteral("VT_ExitBoard()"));
    m_board.stop();
    m_initialised = false;
    return 1;
}

} // namespace usws::vt133
