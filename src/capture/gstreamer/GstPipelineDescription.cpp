/*
 * These functions build the gst-launch text of the capture pipeline. A V4L2 source with optional
 * caps and decoding comes first, then an optional deinterlace element, then conversion to BGRx and
 * an appsink named FrameSinkName, which `GstCaptureBackend` looks up.
 */
#include "GstPipelineDescription.h"

#include <linux/videodev2.h>

namespace usws {

QString deinterlaceMethod(int setting)
{
    switch (setting) {
    case 1:
        return QStringLiteral("scalerbob");
    case 2:
        return QStringLiteral("linear");
    case 3:
        return QStringLiteral("greedyh");
    case 4:
        return QStringLiteral("tomsmocomp");
    case 5:
        return QStringLiteral("yadif");
    // Settings outside 1–5 give an empty method, so no deinterlace element is added.
    default:
        return {};
    }
}

QString v4l2SourceFragment(const QString &devicePath, const std::optional<V4l2FrameSize> &size)
{
    QString quoted = devicePath;
    // Quotes and backslashes are stripped so that the path cannot end the quoted property early.
    quoted.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    QString out = QStringLiteral("v4l2src device=\"%1\"").arg(quoted);
    if (!size)
        return out;
    QString rate;
    // A frame rate numerator of 0 leaves the framerate out. For example, YUYV at 720×576 and 25/1
    // gives "v4l2src device=\"/dev/video0\" !
    // video/x-raw,format=YUY2,width=720,height=576,framerate=25/1".
    if (size->fpsNumerator > 0)
        rate = QStringLiteral(",framerate=%1/%2").arg(size->fpsNumerator).arg(size->fpsDenominator);
    const QString dims = QStringLiteral("width=%1,height=%2%3").arg(size->width).arg(size->height).arg(rate);
    switch (size->pixelFormat) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return out + QStringLiteral(" ! image/jpeg,%1 ! jpegdec").arg(dims);
    case V4L2_PIX_FMT_YUYV:
        return out + QStringLiteral(" ! video/x-raw,format=YUY2,%1").arg(dims);
    case V4L2_PIX_FMT_UYVY:
        return out + QStringLiteral(" ! video/x-raw,format=UYVY,%1").arg(dims);
    case V4L2_PIX_FMT_NV12:
        return out + QStringLiteral(" ! video/x-raw,format=NV12,%1").arg(dims);
    default:
        return out + QStringLiteral(" ! video/x-raw,%1").arg(dims);
    }
}

QString capturePipelineDescription(const QString &sourceFragment, int deinterlacing)
{
    QString description = sourceFragment;
    const QString method = deinterlaceMethod(deinterlacing);
    if (!method.isEmpty())
        description += QStringLiteral(" ! deinterlace method=%1").arg(method);
    // `max-buffers=1 drop=true` keeps only the newest frame, and `sync=false` hands frames over
    // without waiting on the clock.
    description += QStringLiteral(" ! videoconvert ! video/x-raw,format=BGRx ! appsink name=%1 max-buffers=1 "
                                  "drop=true sync=false")
                       .arg(QString::fromLatin1(FrameSinkName));
    return description;
}

} // namespace usws
