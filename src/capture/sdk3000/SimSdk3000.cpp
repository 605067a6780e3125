/*
 * Simulates one SDK3000 card by feeding a SimulatedBoard from the library calls, and logs every
 * call with its arguments so tests can check what was sent. VCAInitSdk and VCAConnectDevice must
 * succeed in that order before the other calls report success. Overlay and standard calls change
 * only the text drawn on the simulated picture. Faults decides how many cards exist, what
 * full-screen mode is reported, and whether a signal is present.
 */
#include "SimSdk3000.h"

namespace usws::sdk3000 {

namespace {
// Writes a bool as 1 or 0 in the call log.
QString b(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

SimSdk3000::SimSdk3000()
    : m_board(QStringLiteral("SDK3000"))
{}

bool SimSdk3000::VCAEnumAudioCaptureDev(int card, QStringList *names, int *count)
{
    m_log.add(QStringLiteral("VCAEnumAudioCaptureDev(%1)").arg(card));
    // For a missing card, count is set to 0 and names is left unchanged.
    if (!cardExists(card)) {
        if (count)
            *count = 0;
        return false;
    }
    if (names)
        *names = {QStringLiteral("SDK3000 Audio %1").arg(card)};
    if (count)
        *count = 1;
    return true;
}

bool SimSdk3000::VCAInitSdk()
{
    m_log.add(QStringLiteral("VCAInitSdk()"));
    // Initialisation succeeds only when at least one device is configured.
    m_initialised = m_faults.deviceCount > 0;
    return m_initialised;
}

bool SimSdk3000::VCAConnectDevice(int card, bool preview, VcaWindow window, QSize *size, int input, int frameRate,
                                  int mode)
{
    m_log.add(QStringLiteral("VCAConnectDevice(%1,%2,wnd,%3x%4,%5,%6,%7)")
                  .arg(card)
                  .arg(b(preview))
                  .arg(size ? size->width() : 0)
                  .arg(size ? size->height() : 0)
                  .arg(input)
                  .arg(frameRate)
                  .arg(mode));
    // Fails unless the library was initialised and the card number is in range. Later calls do not
    // check the card number again.
    if (!m_initialised || !cardExists(card))
        return false;
    if (size)
        m_board.setSize(*size);
    m_board.setInput(input);
    // A frame rate of 0 or less keeps the board's current rate.
    if (frameRate > 0)
        m_board.setFramesPerSecond(frameRate);
    // Without preview, no surface is set, so frames are rendered but not published to the frame
    // store.
    m_board.setSurface(preview ? window : nullptr);
    m_board.setSignalPresent(!m_faults.noSignal);
    m_board.start();
    m_connected = true;
    return true;
}

bool SimSdk3000::VCASetVideoStandard(int card, int standard)
{
    m_log.add(QStringLiteral("VCASetVideoStandard(%1,%2)").arg(card).arg(standard));
    // The text is set even when the card is not connected. Only the return value shows whether the
    // call counted.
    m_board.setStandardText(QStringLiteral("standard %1").arg(standard));
    return m_connected;
}

bool SimSdk3000::VCASetTextOSD(int card, bool show, const QString &text, int x, int y, bool transparent,
                               const VcaFont &font, VcaWindow)
{
    m_log.add(QStringLiteral("VCASetTextOSD(%1,%2,%3,%4,%5,%6,%7,wnd)")
                  .arg(card)
                  .arg(b(show))
                  .arg(text)
                  .arg(x)
                  .arg(y)
                  .arg(b(transparent))
                  .arg(font.faceName));
    m_board.setExtraText(show ? text : QString());
    return m_connected;
}

bool SimSdk3000::VCASetDateTimeOSD(int card, bool show, int x, int y, bool transparent, const VcaFont &font, VcaWindow)
{
    m_log.add(QStringLiteral("VCASetDateTimeOSD(%1,%2,%3,%4,%5,%6,wnd)")
                  .arg(card)
                  .arg(b(show))
                  .arg(x)
                  .arg(y)
                  .arg(b(transparent))
                  .arg(font.faceName));
    return m_connected;
}

bool SimSdk3000::VCAIsFullSrcMode(int card, int *mode)
{
    m_log.add(QStringLiteral("VCAIsFullSrcMode(%1)").arg(card));
    // A non-negative override takes the place of the stored mode, so a test can force any value,
    // including ones the backend does not handle.
    if (mode)
        *mode = m_faults.fullScreenModeOverride >= 0 ? m_faults.fullScreenModeOverride : m_fullScreen;
    return m_connected;
}

bool SimSdk3000::VCASetFullScreen(int card, int on)
{
    m_log.add(QStringLiteral("VCASetFullScreen(%1,%2)").arg(card).arg(on));
    m_fullScreen = on;
    return m_connected;
}

bool SimSdk3000::VCACapturePicture(int card, const QString &path, int format, int a, int quality, int b, int c)
{
    m_log.add(QStringLiteral("VCACapturePicture(%1,%2,%3,%4,%5,%6,%7)")
                  .arg(card)
                  .arg(path)
                  .arg(format)
                  .arg(a)
                  .arg(quality)
                  .arg(b)
                  .arg(c));
    if (!m_connected || m_faults.noSignal)
        return false;
    // A latency of 0 writes the file at once, so the result reports whether the write succeeded.
    return m_board.writeBitmap(path, 0);
}

bool SimSdk3000::VCADisConnectDevice(int card)
{
    m_log.add(QStringLiteral("VCADisConnectDevice(%1)").arg(card));
    m_board.stop();
    m_connected = false;
    return true;
}

bool SimSdk3000::VCAUnInitSdk()
{
    m_log.add(QStringLiteral("VCAUnInitSdk()"));
    m_initialised = false;
    return true;
}

} // namespace usws::sdk3000
