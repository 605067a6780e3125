#include "CaptureSettings.h"

#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QtGlobal>

#include <cmath>

namespace usws {

namespace {

const QString Video = QStringLiteral("/config/video");
const QString Sdk = QStringLiteral("/config/sdk3000");

Sdk3000Overlay readOverlay(ConfigStore &p, bool textOverlay)
{
    Sdk3000Overlay o;
    // The two overlays use slightly different key spellings; both are kept as stored.
    const QString fontPrefix = textOverlay ? QStringLiteral("OsdText_") : QStringLiteral("OsdD_");
    const QString prefix = textOverlay ? QStringLiteral("OsdT_") : QStringLiteral("OsdD_");
    o.show = p.readBool(Sdk, prefix + QStringLiteral("show"), false);
    o.x = p.readIntegerOr(Sdk, prefix + QStringLiteral("point_x"), 0);
    o.y = p.readIntegerOr(Sdk, prefix + QStringLiteral("point_y"), 0);
    o.transparent =
        p.readBool(Sdk, textOverlay ? QStringLiteral("OsDT_Transparent") : QStringLiteral("OsDD_Transparent"), false);
    if (textOverlay)
        o.text = p.readString(Sdk, QStringLiteral("Osd_str"), QString());
    o.charHeight = p.readIntegerOr(Sdk, fontPrefix + QStringLiteral("height"), o.charHeight);
    o.charWidth = p.readIntegerOr(Sdk, fontPrefix + QStringLiteral("width"), o.charWidth);
    o.weight = p.readIntegerOr(Sdk, fontPrefix + QStringLiteral("weight"), o.weight);
    o.spacing = p.readIntegerOr(Sdk, fontPrefix + QStringLiteral("Spacing"), o.spacing);
    o.italic = p.readBool(Sdk, fontPrefix + QStringLiteral("Italic"), false);
    o.underline = p.readBool(Sdk, fontPrefix + QStringLiteral("Underline"), false);
    o.strikeOut = p.readBool(Sdk, fontPrefix + QStringLiteral("StrikeOut"), false);
    o.backgroundColor = p.readString(Sdk, fontPrefix + QStringLiteral("BkColor"), QStringLiteral("clWhite"));
    if (textOverlay)
        o.textColor = p.readString(Sdk, fontPrefix + QStringLiteral("TextColor"), QStringLiteral("clBlack"));
    o.faceName = p.readString(Sdk, fontPrefix + QStringLiteral("FaceName"), o.faceName);
    return o;
}

} // namespace

CaptureKind CaptureSettings::kind() const
{
    return isValidCaptureKind(kindValue) ? static_cast<CaptureKind>(kindValue) : CaptureKind::Vt220;
}

bool CaptureSettings::simulationEnabled() const
{
    return simulateSetting || qEnvironmentVariable(CaptureKeys::SimulateEnvironment) == QLatin1String("1");
}

Result<QSize> parseSdk3000VideoSize(const QString &text)
{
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
    for (const auto &entry : table) {
        if (entry.first == wanted)
            return entry.second;
    }
    return std::nullopt;
}

CaptureSettings readCaptureSettings(ConfigStore &p)
{
    CaptureSettings s;
    s.kindValue = p.readIntegerOr(QString::fromLatin1(CaptureKeys::VideoCardSection),
                                  QString::fromLatin1(CaptureKeys::TypeKey), 0);
    if (!isValidCaptureKind(s.kindValue))
        appLog(QStringLiteral("视频采集"), QStringLiteral("采集卡类型 %1 无效，按 0 处理").arg(s.kindValue));
    s.simulateSetting = p.readBool(QString::fromLatin1(CaptureKeys::VideoCardSection),
                                   QString::fromLatin1(CaptureKeys::SimulateKey), false);
    s.demo = p.readBool(QStringLiteral("/config/Application"), QStringLiteral("Demo"), false);

    s.videoWindowWidth = p.readIntegerOr(QStringLiteral("/config/MainForm"), QStringLiteral("VideoWindow_width"), 640);
    s.videoWindowHeight =
        p.readIntegerOr(QStringLiteral("/config/MainForm"), QStringLiteral("VideoWindow_height"), 480);
    s.panelAspect = p.readIntegerOr(QStringLiteral("/config/Display"), QStringLiteral("Videopanel_W_h"), 0);
    if (s.panelAspect < 0 || s.panelAspect > 2) {
        appLog(QStringLiteral("视频采集"), QStringLiteral("Videopanel_W_h=%1 无效，按 4:3 处理").arg(s.panelAspect));
        s.panelAspect = 0;
    }

    s.imageWidth = p.readIntegerOr(Video, QStringLiteral("ImageWidth"), 768);
    s.imageHeight = p.readIntegerOr(Video, QStringLiteral("ImageHeight"), 576);
    s.defaultInput = p.readIntegerOr(Video, QStringLiteral("DefaultVideoinputPort"), 0);
    s.videoStandard = p.readIntegerOr(Video, QStringLiteral("VideoStandard"), 4);
    s.brightness = p.readIntegerOr(Video, QStringLiteral("VideoBrightNess"), 128);
    s.contrast = p.readIntegerOr(Video, QStringLiteral("VideoContrast"), 128);
    s.hue = p.readIntegerOr(Video, QStringLiteral("VideoHue"), 0);
    s.saturation = p.readIntegerOr(Video, QStringLiteral("VideoSaturation"), 128);
    s.sharpness = p.readIntegerOr(Video, QStringLiteral("VT_I_SharpValue"), 0);
    s.scaleToScreen = p.readBool(Video, QStringLiteral("ScaleToScreen"), true);
    s.interlacedDisplay = p.readBool(Video, QStringLiteral("B_vt_videoGeHang"), false);

    s.dsSourceIndex = p.readIntegerOr(Video, QStringLiteral("ds_VideoSourceIndex"), 0);
    s.dsInputIndex = p.readIntegerOr(Video, QStringLiteral("ds_VideoInputIndex"), 0);
    s.dsSizeIndex = p.readIntegerOr(Video, QStringLiteral("ds_VideoSizeIndex"), 0);
    s.dsStandardIndex = p.readIntegerOr(Video, QStringLiteral("ds_videoStandardIndex"), 0);
    s.dsCompressIndex = p.readIntegerOr(Video, QStringLiteral("ds_videocompressIndex"), 0);
    s.deinterlacing = p.readIntegerOr(Video, QStringLiteral("dvsg_video_deinterlacing"), 0);
    s.capDelayMs = p.readIntegerOr(Video, QStringLiteral("ds_iCapDelay"), 800);
    s.gstSource = p.readString(Video, QString::fromLatin1(CaptureKeys::GstSourceKey), QString()).trimmed();

    s.sdkCard = p.readIntegerOr(Sdk, QStringLiteral("DefaultCard"), 0);
    const QString sizeText = p.readString(Sdk, QStringLiteral("VideoSize"), QString());
    const Result<QSize> size = parseSdk3000VideoSize(sizeText);
    if (size.ok()) {
        s.sdkVideoSize = size.value();
    } else if (s.kind() == CaptureKind::Sdk3000) {
        appLog(QStringLiteral("视频采集"), size.error() + QStringLiteral("，使用 720x576"));
    }
    s.sdkInputPort = p.readIntegerOr(Sdk, QStringLiteral("VIDEO_IN_port"), 0);
    s.sdkFrameRate = p.readIntegerOr(Sdk, QStringLiteral("FramrRate"), 0);
    s.sdkCompressor = p.readString(Sdk, QStringLiteral("VideoCompress"), QStringLiteral("XviD MPEG-4 Codec"));
    s.sdkAutoStandard = p.readBool(Sdk, QStringLiteral("AutoSelectVideoStandard"), false);
    s.sdkUseOverlay = p.readBool(Sdk, QStringLiteral("UseOverlay"), false);
    s.sdkCapDelayMs = p.readIntegerOr(Sdk, QStringLiteral("CapDelay"), 0);
    s.sdkStandardName = p.readString(Sdk, QStringLiteral("VideoStandard"), QString());
    s.sdkTextOverlay = readOverlay(p, true);
    s.sdkDateOverlay = readOverlay(p, false);

    s.dgcInput = p.readIntegerOr(QStringLiteral("/config/dgc133"), QStringLiteral("dgc133inputNumber"), 0);
    s.dgcUseCallback = p.readBool(QStringLiteral("/config/dgc133"), QStringLiteral("dgc133cap_useNeiFunc"), true);
    return s;
}

QSize videoAreaSize(const CaptureSettings &s)
{
    switch (s.kind()) {
    case CaptureKind::Vt220:
        return QSize(s.imageWidth + 1, s.imageHeight + 1);
    case CaptureKind::OkSeries:
    case CaptureKind::Sdk3000:
        return QSize(s.videoWindowWidth, s.videoWindowHeight);
    case CaptureKind::DirectShowGrabber:
    case CaptureKind::HdRgb:
    case CaptureKind::Vt133:
        break;
    }
    static constexpr double aspects[] = {4.0 / 3.0, 16.0 / 9.0, 16.0 / 10.0};
    const int choice = (s.panelAspect >= 0 && s.panelAspect <= 2) ? s.panelAspect : 0;
    return QSize(s.videoWindowWidth, int(std::lround(s.videoWindowWidth / aspects[choice])));
}

Status writeCaptureKindForNextStart(ConfigStore &params, CaptureKind kind)
{
    const Status written = params.writeInteger(QString::fromLatin1(CaptureKeys::VideoCardSection),
                                               QString::fromLatin1(CaptureKeys::TypeKey), int(kind));
    if (!written)
        return written;
    return params.save();
}

} // namespace usws
