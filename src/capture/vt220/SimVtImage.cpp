/*
 * Implements the simulated VT-220 board. Every call is logged with its arguments, init gives the
 * board its surface and starts it at once, and ExitBoard stops it. Resolution, input and standard
 * pass through to the board, and brightness is stored. Contrast, hue, saturation, sharpness and
 * progressive are only logged. Most calls return whether the board is initialised.
 */
#include "SimVtImage.h"

namespace usws::vt220 {

namespace {
// Writes a bool as "1" or "0" for the call log.
QString b(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

SimVtImage::SimVtImage()
    : m_board(QStringLiteral("VT-220"))
{}

int SimVtImage::VT_InitBoard(VtWindow window, const int *boardType)
{
    // A null board type is logged as -1.
    m_log.add(QStringLiteral("VT_InitBoard(wnd,%1)").arg(boardType ? *boardType : -1));
    if (m_faults.initFails)
        return 0;
    // There is no separate preview call here, so the board runs from init onward.
    m_initialised = true;
    m_board.setSurface(window);
    // noSignal is read once at init; a later change only affects saves.
    m_board.setSignalPresent(!m_faults.noSignal);
    m_board.start();
    return 1;
}

int SimVtImage::VT_SetVideoRevolution(int width, int height)
{
    m_log.add(QStringLiteral("VT_SetVideoRevolution(%1,%2)").arg(width).arg(height));
    // The size reaches the board even before init; the call then returns 0.
    m_board.setSize(QSize(width, height));
    return m_initialised;
}

int SimVtImage::VT_SetVideoSource(int input)
{
    m_log.add(QStringLiteral("VT_SetVideoSource(%1)").arg(input));
    m_board.setInput(input);
    return m_initialised;
}

int SimVtImage::VT_SetVideoStandard(int standard)
{
    m_log.add(QStringLiteral("VT_SetVideoStandard(%1)").arg(standard));
    m_board.setStandardText(QStringLiteral("standard %1").arg(standard));
    return m_initialised;
}

int SimVtImage::VT_SetBrightness(int value)
{
    m_log.add(QStringLiteral("VT_SetBrightness(%1)").arg(value));
    m_brightness = value;
    return m_initialised;
}

int SimVtImage::VT_SetContrast(int value)
{
    m_log.add(QStringLiteral("VT_SetContrast(%1)").arg(value));
    return m_initialised;
}

int SimVtImage::VT_SetHue(int value)
{
    m_log.add(QStringLiteral("VT_SetHue(%1)").arg(value));
    return m_initialised;
}

int SimVtImage::VT_SetSaturation(int value)
{
    m_log.add(QStringLiteral("VT_SetSaturation(%1)").arg(value));
    return m_initialised;
}

int SimVtImage::VT_SetVtSharpness(int value)
{
    m_log.add(QStringLiteral("VT_SetVtSharpness(%1)").arg(value));
    return m_initialised;
}

int SimVtImage::VT_ScaleToWindow(const bool *scale)
{
    // A null scale pointer is logged as "null" and not dereferenced.
    m_log.add(QStringLiteral("VT_ScaleToWindow(%1)").arg(scale ? b(*scale) : QStringLiteral("null")));
    return m_initialised;
}

int SimVtImage::VT_SetProgressive(bool progressive)
{
    m_log.add(QStringLiteral("VT_SetProgressive(%1)").arg(b(progressive)));
    return m_initialised;
}

int SimVtImage::VT_Freeze()
{
    m_log.add(QStringLiteral("VT_Freeze()"));
    m_board.setFrozen(true);
    return m_initialised;
}

int SimVtImage::VT_UnFreeze()
{
    m_log.add(QStringLiteral("VT_UnFreeze()"));
    m_board.setFrozen(false);
    return m_initialised;
}

int SimVtImage::VT_SetFullScreenDisplay()
{
    m_log.add(QStringLiteral("VT_SetFullScreenDisplay()"));
    m_fullScreen = !m_fullScreen;
    return m_initialised;
}

int SimVtImage::VT_SaveFileToBMP(const QString &path)
{
    m_log.add(QStringLiteral("VT_SaveFileToBMP(%1)").arg(path));
    // A save needs init and a signal, and the latency fault delays the write.
    if (!m_initialised || m_faults.noSignal)
        return 0;
    return m_board.writeBitmap(path, m_faults.bmpWriteLatencyMs) ? 1 : 0;
}

int SimVtImage::VT_ExitBoard()
{
    m_log.add(QStringLiteral("VT_ExitBoard()"));
    m_board.stop();
    m_initialised = false;
    // Exit always reports success, even on a board that was never initialised.
    return 1;
}

} // namespace usws::vt220
