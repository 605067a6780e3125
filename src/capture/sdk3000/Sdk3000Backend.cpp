/*
 * Drives one SDK3000 card through the base capture backend's open, full-screen, still-grab and
 * close steps. The open step runs a fixed sequence: list audio devices, request the video area
 * size, initialise the library, connect with preview into the frame store, optionally set the
 * video standard, then set both overlays. The m_initialised and m_connected flags record how far
 * that sequence got, and the later steps check them so they only act on an opened card.
 */
#include "Sdk3000Backend.h"

#include "SimSdk3000.h"
#include "capture/CaptureBackendRegistry.h"

namespace usws::sdk3000 {

namespace {

// Copies the overlay's font fields one for one into the library's font block.
VcaFont fontOf(const Sdk3000Overlay &overlay)
{
    VcaFont font;
    font.height = overlay.charHeight;
    font.width = overlay.charWidth;
    font.weight = overlay.weight;
    font.spacing = overlay.spacing;
    font.italic = overlay.italic;
    font.underline = overlay.underline;
    font.strikeOut = overlay.strikeOut;
    font.backgroundColor = overlay.backgroundColor;
    font.textColor = overlay.textColor;
    font.faceName = overlay.faceName;
    return font;
}

} // namespace

Sdk3000Backend::Sdk3000Backend(const CaptureSettings &settings, std::unique_ptr<Sdk3000Api> api, bool simulated,
                               QObject *parent)
    : CaptureBackend(CaptureKind::Sdk3000, settings, parent)
    , m_api(std::move(api))
    , m_simulated(simulated)
{}

Sdk3000Backend::~Sdk3000Backend()
{
    // Closes while m_api still exists, because the member is destroyed only after this body.
    closeDevice();
}

void Sdk3000Backend::doOpenDevice()
{
    // Without a library, nothing is initialised, so doCloseDevice does nothing and doGrabStill
    // fails.
    if (!m_api) {
        log(QStringLiteral("SDK3000 采集卡库不可用，无视频"));
        return;
    }
    const int card = m_settings.sdkCard;
    QStringList audioDevices;
    int audioCount = 0;
    // The audio list and count are collected but not used any further.
    m_api->VCAEnumAudioCaptureDev(card, &audioDevices, &audioCount);

    Q_EMIT videoAreaSizeRequested(videoAreaSize(m_settings));
    m_api->VCAInitSdk();
    // Set whatever VCAInitSdk returns, so doCloseDevice always disconnects and uninitialises after
    // an open.
    m_initialised = true;

    // The connect sequence's results are not tested: a card that is missing
    // simply shows no picture.
    QSize size = m_settings.sdkVideoSize;
    m_api->VCAConnectDevice(card, true, frameStore(), &size, m_settings.sdkInputPort, m_settings.sdkFrameRate, 2);
    if (!m_settings.sdkAutoStandard) {
        // An unknown standard name keeps the previous code, which starts at 0, and that code is
        // still sent. Auto standard skips the call altogether.
        if (const std::optional<int> code = sdk3000StandardCode(m_settings.sdkStandardName))
            m_standardCode = *code;
        m_api->VCASetVideoStandard(card, m_standardCode);
    }
    const Sdk3000Overlay &text = m_settings.sdkTextOverlay;
    m_api->VCASetTextOSD(card, text.show, text.text, text.x, text.y, text.transparent, fontOf(text), frameStore());
    const Sdk3000Overlay &date = m_settings.sdkDateOverlay;
    m_api->VCASetDateTimeOSD(card, date.show, date.x, date.y, date.transparent, fontOf(date), frameStore());
    // Set even when the connect call failed, so doGrabStill goes on to try the capture and reports
    // that call's failure instead.
    m_connected = true;
}

void Sdk3000Backend::doToggleFullScreen()
{
    if (!m_api)
        return;
    // Starts at -1, so if the query leaves the mode unset, or reports anything other than 0 or 1,
    // nothing changes. A report of 0 switches full screen on, and 1 switches it off.
    int mode = -1;
    m_api->VCAIsFullSrcMode(m_settings.sdkCard, &mode);
    if (mode == 0) {
        m_api->VCASetFullScreen(m_settings.sdkCard, 1);
        setFullScreen(true);
    } else if (mode == 1) {
        m_api->VCASetFullScreen(m_settings.sdkCard, 0);
        setFullScreen(false);
    }
}

Result<quint64> Sdk3000Backend::doGrabStill(const QString &bitmapPath)
{
    if (!m_api || !m_connected)
        return Result<quint64>::failure(QStringLiteral("SDK3000 采集卡未连接"));
    if (!m_api->VCACapturePicture(m_settings.sdkCard, bitmapPath, 1, 0, 100, 1, 0))
        return Result<quint64>::failure(QStringLiteral("VCACapturePicture 失败"));
    // On success the still reports 0 as its value.
    return quint64(0);
}

void Sdk3000Backend::doCloseDevice()
{
    // Guarded by m_initialised, so a second close, such as the destructor's after an explicit
    // close, makes no library calls.
    if (!m_api || !m_initialised)
        return;
    m_api->VCADisConnectDevice(m_settings.sdkCard);
    m_api->VCAUnInitSdk();
    m_connected = false;
    m_initialised = false;
}

} // namespace usws::sdk3000

namespace usws {

// The kind's entry in the program's registry; the build calls it when the
// kind is built.
void registerSdk3000Backend(CaptureBackendRegistry &registry)
{
    // Registers a maker that builds the backend with either the real library or SimSdk3000.
    registry.add(CaptureKind::Sdk3000, vendorBackendMaker<sdk3000::Sdk3000Backend, sdk3000::SimSdk3000>());
}

} // namespace usws
