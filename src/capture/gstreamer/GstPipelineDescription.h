#pragma once

#include "V4l2Device.h"

#include <QString>

#include <optional>

namespace usws {

// Name of the appsink every capture pipeline ends in.
inline constexpr char FrameSinkName[] = "usws_frames";

// The GStreamer deinterlace method for a "dvsg_video_deinterlacing" value; empty for 0 (none) and unknown values.
QString deinterlaceMethod(int setting);

// The source part for a V4L2 device: device, and caps for a chosen size (MJPEG is decoded).
QString v4l2SourceFragment(const QString &devicePath, const std::optional<V4l2FrameSize> &size);

// A whole capture pipeline: source fragment, optional deinterlacing, conversion
// to 32-bit pixels and the sink that keeps only the newest frame.
QString capturePipelineDescription(const QString &sourceFragment, int deinterlacing);

} // namespace usws
