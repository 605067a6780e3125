#pragma once

#include <QString>

namespace usws {

// The capture back-end families. The numbers are the values stored in
// "/config/VideoCard" "type" and must not change.
enum class CaptureKind { Vt220 = 0, OkSeries = 1, Sdk3000 = 2, DirectShowGrabber = 3, HdRgb = 4, Vt133 = 5 };

constexpr int CaptureKindCount = 6;

bool isValidCaptureKind(int value);
// The caption of the kind's entry in the video panel's menu.
QString captureKindCaption(CaptureKind kind);
// Short name used in logs and on simulated frames.
QString captureKindName(CaptureKind kind);

// How the "全屏" entry is treated when the video panel menu opens.
enum class FullScreenMenuRule { Enable, Disable, Unchanged };
FullScreenMenuRule fullScreenMenuRule(CaptureKind kind);

} // namespace usws
