/*
 * Drives a frame-grabber board through the VtImageApi interface, filling in the do* hooks of the
 * capture base class. Opening initialises the board into the panel's frame store and pushes the
 * size, input, video standard and picture controls from m_settings. Selecting an input later
 * rereads the settings and pushes them again. Freeze, unfreeze, input selection and closing act
 * only while m_initialised is set. Without a library object the hooks return early: opening still
 * requests the area size and logs, and a still grab fails.
 */
#include "Vt220Backend.h"

#include "SimVtImage.h"
#include "capture/CaptureBackendRegistry.h"

namespace usws::vt220 {

Vt220Backend::Vt220Backend(const CaptureSettings &settings, std::unique_ptr<VtImageApi> api, bool simulated,
                           QObject *parent)
    : CaptureBackend(CaptureKind::Vt220, settings, parent)
    , m_api(std::move(api))
    , m_simulated(simulated)
{}

Vt220Backend::~Vt220Backend()
{
    closeDevice();
}

QString Vt220Backend::refusedSecondOpeningMessage()
{
    return QStringLiteral("初始化视频失败，\r请检查视频驱动是否正确安装，\r然后在视频设置中设置正确的视频参数!");
}

void Vt220Backend::doOpenDevice()
{
    // The requested area is one pixel larger than the image each way, so 640x480 settings ask for
    // 641x481.
    Q_EMIT videoAreaSizeRequested(QSize(m_settings.imageWidth + 1, m_settings.imageHeight + 1));
    // A second opening without a close is refused and also clears the flag, so a third opening
    // initialises the board again.
    if (m_initialised) {
        // The library cannot be initialised twice in one run.
        setPanelState(VideoPanelState::NoLiveVideo);
        m_initialised = false;
        showMessage(refusedSecondOpeningMessage(), QString(), CaptureMessageIcon::Warning);
        return;
    }
    if (!m_api) {
        log(QStringLiteral("VT-220 采集卡库不可用，无视频"));
        return;
    }
    const int boardType = 4;
    const int input = m_settings.defaultInput;
    // The board type and the scale flag are passed by address; the window handed over is the
    // panel's frame store.
    m_api->VT_InitBoard(frameStore(), &boardType);
    m_api->VT_SetVideoRevolution(m_settings.imageWidth, m_settings.imageHeight);
    m_api->VT_SetVideoSource(input);
    m_api->VT_SetVideoStandard(m_settings.videoStandard);
    m_api->VT_SetBrightness(m_settings.brightness);
    m_api->VT_SetContrast(m_settings.contrast);
    m_api->VT_SetHue(m_settings.hue);
    m_api->VT_SetSaturation(m_settings.saturation);
    setPanelState(VideoPanelState::LiveVideo);
    m_initialised = true;
    Q_EMIT inputSelected(input);
    // Sharpness, scaling and progressive mode are set only at opening; applyVideoProperties, which
    // input changes reuse, does not set them.
    m_api->VT_SetVtSharpness(m_settings.sharpness);
    const bool scale = m_settings.scaleToScreen;
    m_api->VT_ScaleToWindow(&scale);
    applyVideoProperties(input);
    // Progressive display is the inverse of the interlaced setting, so interlacedDisplay false
    // turns progressive on.
    m_api->VT_SetProgressive(!m_settings.interlacedDisplay);
}

void Vt220Backend::doStartPreview()
{
    if (!m_api)
        return;
    // Preview and rescale always scale to the window, whatever scaleToScreen says.
    const bool scale = true;
    m_api->VT_ScaleToWindow(&scale);
}

void Vt220Backend::doRescale()
{
    doStartPreview();
}

void Vt220Backend::doFreeze()
{
    if (m_api && m_initialised)
        m_api->VT_Freeze();
}

void Vt220Backend::doUnfreeze()
{
    if (m_api && m_initialised)
        m_api->VT_UnFreeze();
}

void Vt220Backend::doToggleFullScreen()
{
    if (!m_api)
        return;
    m_api->VT_SetFullScreenDisplay();
    // The local full-screen state flips after the library call whatever that call returned.
    setFullScreen(!isFullScreen());
}

void Vt220Backend::doSelectInput(int input)
{
    if (!m_api || !m_initialised)
        return;
    // Settings are reread first, so changes made since opening reach the board and the area size.
    rereadSettings();
    Q_EMIT videoAreaSizeRequested(QSize(m_settings.imageWidth + 1, m_settings.imageHeight + 1));
    applyVideoProperties(input);
}

void Vt220Backend::applyVideoProperties(int input)
{
    m_api->VT_SetVideoSource(input);
    m_api->VT_SetVideoRevolution(m_settings.imageWidth, m_settings.imageHeight);
    m_api->VT_SetVideoStandard(m_settings.videoStandard);
    m_api->VT_SetBrightness(m_settings.brightness);
    m_api->VT_SetContrast(m_settings.contrast);
    m_api->VT_SetHue(m_settings.hue);
    m_api->VT_SetSaturation(m_settings.saturation);
}

Result<quint64> Vt220Backend::doGrabStill(const QString &bitmapPath)
{
    if (!m_api)
        return Result<quint64>::failure(QStringLiteral("VT-220 采集卡不可用"));
    // A zero return from the library counts as failure; any other value as success.
    if (m_api->VT_SaveFileToBMP(bitmapPath) == 0)
        return Result<quint64>::failure(QStringLiteral("VT_SaveFileToBMP 失败"));
    // A successful grab carries 0 as its value.
    return quint64(0);
}

void Vt220Backend::doCloseDevice()
{
    if (m_api && m_initialised)
        m_api->VT_ExitBoard();
    // Cleared even without a library, so the next opening starts from an uninitialised board.
    m_initialised = false;
}

} // namespace usws::vt220

namespace usws {

// The kind's entry in the program's registry; the build calls it when the
// kind is built.
void registerVt220Backend(CaptureBackendRegistry &registry)
{
    registry.add(CaptureKind::Vt220, vendorBackendMaker<vt220::Vt220Backend, vt220::SimVtImage>());
}

} // namespace usws
