/*
 * Reads every capture setting from the configuration store into one CaptureSettings value and logs
 * values it cannot use. From that value it derives the capture kind, the simulation switch, the
 * SDK3000 video size and standard code, and the size of the video area. It also stores a new kind
 * for the next start, writing first and then saving.
 */
#include "CaptureSettings.h"

#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QtGlobal>

#include <cmath>

namespace usws {

namespace {

// Fills the fields shared by both SDK3000 overlays; the caller reads text and text colour for the
// text overlay only.
Sdk3000Overlay readOverlay(ConfigStore &p, const keys::SdkOverlayKeys &k)
{
    Sdk3000Overlay o;
    o.show = storedBool(p, k.show);
    o.x = storedInt(p, k.x);
    o.y = storedInt(p, k.y);
    o.transparent = storedBool(p, k.transparent);
    o.charHeight = storedInt(p, k.charHeight);
    o.charWidth = storedInt(p, k.charWidth);
    o.weight = storedInt(p, k.weight);
    o.spacing = storedInt(p, k.spacing);
    o.italic = storedBool(p, k.italic);
    o.underline = storedBool(p, k.underline);
    o.strikeOut = storedBool(p, k.strikeOut);
    o.backgroundColor = storedString(p, k.backgroundColor);
    o.faceName = storedString(p, k.faceName);
    return o;
}

} // namespace

CaptureKind CaptureSettings::kind() const
{
    // An out-of-range stored value behaves as Vt220, matching the log line readCaptureSettings
    // writes.
    return isValidCaptureKind(kindValue) ? static_cast<CaptureKind>(kindValue) : CaptureKind::Vt220;
}

bool CaptureSettings::simulationEnabled() const
{
    // Either the stored switch or the environment variable set to exactly "1" turns simulation on;
    // any other value of the variable has no effect.
    return simulateSetting || qEnvironmentVariable(CaptureKeys::SimulateEnvironment) == QLatin1String("1");
}

Result<QSize> parseSdk3000VideoSize(const QString &text)
{
    // The first three and last three characters are the width and height, so "720x576" gives 720
    // by 576 and the middle is not looked at. Shorter text, non-numbers and non-positive numbers
    // fail.
    if (text.size() < 6)
        return Result<QSize>::failure(QStringLiteral("视频尺寸格式错误: \"%1\"").arg(text));
    bool okW = false;
    bool okH = false;
    const int w = text.left(3).toInt(&okW);
    const int h = text.right(3).toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return Result<QSize>::failure(QStringLiteral("视频尺寸格式错误: \"%1\"").arg(text));
    return QSize(w, h);
}

std::optional<int> sdk3000StandardCode(const QString &name)
{
    static const QList<QPair<QString, int>> table = {
        {QStringLiteral("None"), 0},          {QStringLiteral("NTSC_M"), 1},       {QStringLiteral("NTSC_M_J"), 2},
        {QStringLiteral("NTSC_433"), 4},      {QStringLiteral("PAL_B"), 16},       {QStringLiteral("PAL_H"), 128},
        {QStringLiteral("PAL_I"), 256},       {QStringLiteral("PAL_M"), 512},      {QStringLiteral("PAL_N"), 1024},
        {QStringLiteral("PAL_60"), 2048},     {QStringLiteral("SECAM_B"), 4096},   {QStringLiteral("SECAM_D"), 8192},
        {QStringLiteral("SECAM_G"), 16384},   {QStringLiteral("SECAM_H"), 32768},  {QStringLiteral("SECAM_K"), 65536},
        {QStringLiteral("SECAM_K1"), 131072}, {QStringLiteral("SECAM_L"), 262144}, {QStringLiteral("SECAM_L1"), 524288},
    };
    // The settings dialog's list carries "None " and "PAL_I " with a trailing
    // blank; without trimming those two would never match.
    const QString wanted = name.trimmed();
    // Linear search by exact name; an unknown name gives nullopt.
    for (const auto &entry : table) {
        if (entry.first == wanted)
            return entry.second;
    }
    return std::nullopt;
}

CaptureSettings readCaptureSettings(ConfigStore &p)
{
    CaptureSettings s;
    s.kindValue = storedInt(p, keys::VideoCardType);
    if (!isValidCaptureKind(s.kindValue))
        appLog(QStringLiteral("视频采集"), QStringLiteral("采集卡类型 %1 无效，按 0 处理").arg(s.kindValue));
    s.simulateSetting = storedBool(p, keys::VideoCardSimulate);
    s.demo = storedBool(p, keys::Demo);

    s.videoWindowWidth = storedInt(p, keys::VideoWindowWidth);
    s.videoWindowHeight = storedInt(p, keys::VideoWindowHeight);
    s.panelAspect = storedInt(p, keys::VideopanelWH);
    // Only 0, 1 and 2 are aspect choices; any other value is logged and replaced by 0.
    if (s.panelAspect < 0 || s.panelAspect > 2) {
        appLog(QStringLiteral("视频采集"), QStringLiteral("Videopanel_W_h=%1 无效，按 4:3 处理").arg(s.panelAspect));
        s.panelAspect = 0;
    }

    s.imageWidth = storedInt(p, keys::VideoImageWidth);
    s.imageHeight = storedInt(p, keys::VideoImageHeight);
    s.defaultInput = storedInt(p, keys::VideoDefaultInput);
    s.videoStandard = storedInt(p, keys::VideoStandard);
    s.brightness = storedInt(p, keys::VideoBrightness);
    s.contrast = storedInt(p, keys::VideoContrast);
    s.hue = storedInt(p, keys::VideoHue);
    s.saturation = storedInt(p, keys::VideoSaturation);
    s.sharpness = storedInt(p, keys::VideoSharpness);
    s.scaleToScreen = storedBool(p, keys::VideoScaleToScreen);
    s.interlacedDisplay = storedBool(p, keys::VideoInterlaced);

    s.dsSourceIndex = storedInt(p, keys::DsSourceIndex);
    s.dsInputIndex = storedInt(p, keys::DsInputIndex);
    s.dsSizeIndex = storedInt(p, keys::DsSizeIndex);
    s.dsStandardIndex = storedInt(p, keys::DsStandardIndex);
    s.dsCompressIndex = storedInt(p, keys::DsCompressIndex);
    s.deinterlacing = storedInt(p, keys::DsDeinterlacing);
    s.capDelayMs = storedInt(p, keys::CapDelay);
    s.gstSource = storedString(p, keys::GstSource).trimmed();

    s.sdkCard = storedInt(p, keys::SdkCard);
    const QString sizeText = storedString(p, keys::SdkVideoSize);
    const Result<QSize> size = parseSdk3000VideoSize(sizeText);
    // On a bad size text the field keeps its default, and the complaint is logged only when
    // SDK3000 is the chosen kind.
    if (size.ok()) {
        s.sdkVideoSize = size.value();
    } else if (s.kind() == CaptureKind::Sdk3000) {
        appLog(QStringLiteral("视频采集"), size.error() + QStringLiteral("，使用 720x576"));
    }
    s.sdkInputPort = storedInt(p, keys::SdkInputPort);
    s.sdkFrameRate = storedInt(p, keys::SdkFrameRate);
    s.sdkCompressor = storedString(p, keys::SdkCompressor);
    s.sdkAutoStandard = storedBool(p, keys::SdkAutoStandard);
    s.sdkUseOverlay = storedBool(p, keys::SdkUseOverlay);
    s.sdkCapDelayMs = storedInt(p, keys::SdkCapDelay);
    s.sdkStandardName = storedString(p, keys::SdkVideoStandard);
    s.sdkTextOverlay = readOverlay(p, keys::SdkTextOverlay);
    // The date overlay gets no text or text colour; only the text overlay's come from these keys.
    s.sdkTextOverlay.text = storedString(p, keys::SdkOsdText);
    s.sdkTextOverlay.textColor = storedString(p, keys::SdkOsdTextColor);
    s.sdkDateOverlay = readOverlay(p, keys::SdkDateOverlay);

    s.dgcInput = storedInt(p, keys::DgcInput);
    s.dgcUseCallback = storedBool(p, keys::DgcUseCallback);
    return s;
}

QSize videoAreaSize(const CaptureSettings &s)
{
    switch (s.kind()) {
    case CaptureKind::Vt220:
        // Vt220 uses the image size plus one pixel in each direction.
        return QSize(s.imageWidth + 1, s.imageHeight + 1);
    case CaptureKind::OkSeries:
    case CaptureKind::Sdk3000:
        return QSize(s.videoWindowWidth, s.videoWindowHeight);
    case CaptureKind::DirectShowGrabber:
    case CaptureKind::HdRgb:
    case CaptureKind::Vt133:
        break;
    }
    // The other kinds keep the window width and derive the height from the aspect: width 640 gives
    // 480 at 4:3, 360 at 16:9 and 400 at 16:10.
    static constexpr double aspects[] = {4.0 / 3.0, 16.0 / 9.0, 16.0 / 10.0};
    // Repeats readCaptureSettings' clamp for settings that did not come from it.
    const int choice = (s.panelAspect >= 0 && s.panelAspect <= 2) ? s.panelAspect : 0;
    return QSize(s.videoWindowWidth, int(std::lround(s.videoWindowWidth / aspects[choice])));
}

Status writeCaptureKindForNextStart(ConfigStore &params, CaptureKind kind)
{
    const Status written =
        params.writeInteger(keys::VideoCardType.sectionName(), keys::VideoCardType.keyName(), int(kind));
    // A failed write is returned without saving; no existing back-end is changed here.
    if (!written)
        return written;
    return params.save();
}

} // namespace usws
