/*
 * Drives a VT-133 board through VtRgbApi for the back-end's lifecycle hooks. Open initialises the
 * board with the frame store as its window. Preview opens channel 0 and scales to the window, and
 * close closes the preview and then exits the board. Without an API, every hook does nothing and
 * only open logs it. The library's return codes are checked only when grabbing a still.
 */
#include "Vt133Backend.h"

#include "SimVtRgb.h"
#include "capture/CaptureBackendRegistry.h"

namespace usws::vt133 {

Vt133Backend::Vt133Backend(const CaptureSettings &settings, std::unique_ptr<VtRgbApi> api, bool simulated,
                           QObject *parent)
    : CaptureBackend(CaptureKind::Vt133, settings, parent)
    , m_api(std::move(api))
    , m_simulated(simulated)
{}

Vt133Backend::~Vt133Backend()
{
    // The device is closed on destruction, so the board is released even if the owner never closed
    // it.
    closeDevice();
}

void Vt133Backend::scaleToWindow(bool scale)
{
    if (m_api)
        m_api->VT_ScaleToWindow(scale ? 1 : 0);
}

void Vt133Backend::doOpenDevice()
{
    if (!m_api) {
        log(QStringLiteral("VT-133 采集卡库不可用，无视频"));
        return;
    }
    // The frame store is passed as the window, so the board's frames land in the store the panel
    // paints.
    m_api->VT_InitBoard(frameStore(), 4);
}

void Vt133Backend::doStartPreview()
{
    if (!m_api)
        return;
    m_api->VT_OpenPreview(0);
    m_api->VT_ScaleToWindow(1);
}

void Vt133Backend::doRescale()
{
    if (m_api)
        m_api->VT_ScaleToWindow(1);
}

void Vt133Backend::doFreeze()
{
    if (m_api)
        m_api->VT_Freeze();
}

void Vt133Backend::doUnfreeze()
{
    if (m_api)
        m_api->VT_UnFreeze();
}

void Vt133Backend::doToggleFullScreen()
{
    if (!m_api)
        return;
    m_api->VT_SetFullScreenDisplay();
    // The back-end's flag flips whatever the library returned, so it follows the number of
    // toggles.
    setFullScreen(!isFullScreen());
}

Result<quint64> Vt133Backend::doGrabStill(const QString &bitmapPath)
{
    if (!m_api)
        return Result<quint64>::failure(QStringLiteral("VT-133 采集卡不可用"));
    // A library result of 0 means failure. On success the result carries the value 0.
    if (m_api->VT_SaveFileToBMP(bitmapPath) == 0)
        return Result<quint64>::failure(QStringLiteral("VT_SaveFileToBMP 失败"));
    return quint64(0);
}

void Vt133Backend::doCloseDevice()
{
    if (!m_api)
        return;
    // The preview is closed before the board is exited.
    m_api->VT_ClosePreview();
    m_api->VT_ExitBoard();
}

} // namespace usws::vt133

namespace usws {

// The kind's entry in the program's registry; the build calls it when the
// kind is built.
void registerVt133Backend(CaptureBackendRegistry &registry)
{
    // Registers kind Vt133 with a maker built from this back-end and the simulated board.
    registry.add(CaptureKind::Vt133, vendorBackendMaker<vt133::Vt133Backend, vt133::SimVtRgb>());
}

} // namespace usws
