/*
 * Maps each capture kind to its menu caption, its log name and the treatment of the full-screen
 * menu entry, and checks stored integers against the enum's range.
 */
#include "CaptureKind.h"

namespace usws {

bool isValidCaptureKind(int value)
{
    // With CaptureKindCount 6, the valid values are 0 to 5.
    return value >= 0 && value < CaptureKindCount;
}

QString captureKindCaption(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Vt220:
        return QStringLiteral("使用VT-220/230/330采集卡");
    case CaptureKind::OkSeries:
        return QStringLiteral("使用ok系列采集卡");
    case CaptureKind::Sdk3000:
        return QStringLiteral("使用天敏SDK3000采集卡");
    case CaptureKind::DirectShowGrabber:
        return QStringLiteral("使用Dshow(支持所有采集卡)");
    case CaptureKind::HdRgb:
        return QStringLiteral("使用高清HD图像采集卡(HDMI/VGA/DVI/RGB)");
    case CaptureKind::Vt133:
        return QStringLiteral("使用VT-133高清采集卡(HDMI/VGA/DVI/RGB)");
    }
    // Reached only when an out-of-range integer was cast to CaptureKind; such a value gets an
    // empty caption.
    return {};
}

QString captureKindName(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Vt220:
        return QStringLiteral("Vt220");
    case CaptureKind::OkSeries:
        return QStringLiteral("OkSeries");
    case CaptureKind::Sdk3000:
        return QStringLiteral("Sdk3000");
    case CaptureKind::DirectShowGrabber:
        // The DirectShowGrabber kind is logged under the name GStreamer.
        return QStringLiteral("GStreamer");
    case CaptureKind::HdRgb:
        return QStringLiteral("HdRgb");
    case CaptureKind::Vt133:
        return QStringLiteral("Vt133");
    }
    return {};
}

FullScreenMenuRule fullScreenMenuRule(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Vt220:
    case CaptureKind::Sdk3000:
    case CaptureKind::DirectShowGrabber:
        return FullScreenMenuRule::Enable;
    case CaptureKind::OkSeries:
        return FullScreenMenuRule::Disable;
    case CaptureKind::HdRgb:
    case CaptureKind::Vt133:
        return FullScreenMenuRule::Unchanged;
    }
    return FullScreenMenuRule::Unchanged;
}

} // namespace usws
