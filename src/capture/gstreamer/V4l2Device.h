#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

namespace usws {

// One entry of a device's frame-size list: pixel format, size and frame rate.
struct V4l2FrameSize
{
    quint32 pixelFormat = 0; // V4L2 fourcc
    int width = 0;
    int height = 0;
    int fpsNumerator = 0;
    int fpsDenominator = 1;

    QString text() const;
};

struct V4l2DeviceInfo
{
    QString path;
    QString card;
};

// Video capture devices of the system, through the V4L2 ioctls. Device,
// input, size and standard are chosen by index, as the settings store them.
namespace V4l2Device {

// /dev/video* nodes that capture video, in node-number order. Metadata
// nodes (the second node UVC devices create) are left out.
QList<V4l2DeviceInfo> captureDevices();
QStringList inputs(const QString &path);
QStringList standards(const QString &path);
// Every (format, size, rate) the device offers, in the order the driver lists them.
QList<V4l2FrameSize> frameSizes(const QString &path);

Status selectInput(const QString &path, int index);
Status selectStandard(const QString &path, int index);

} // namespace V4l2Device

} // namespace usws
