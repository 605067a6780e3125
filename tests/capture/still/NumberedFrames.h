#pragma once

// Numbered frames pushed through an appsrc into the GStreamer back-end, for
// the still-capture tests and the benchmark.

#include "gstreamer/GstCaptureBackend.h"

#include <QImage>

#include <gst/app/gstappsrc.h>

namespace usws::testing {

// Frame n: the left half's blue encodes n (steps of 8, robust against JPEG),
// the right half is white, so both the number and the crop can be read back.
inline void pushNumberedFrame(GstElement *appsrc, int width, int height, int n)
{
    const gsize size = gsize(width) * height * 4;
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int y = 0; y < height; ++y) {
        quint8 *row = map.data + gsize(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            row[x * 4 + 0] = left ? quint8((n * 8) & 0xFF) : 0xFF;
            row[x * 4 + 1] = left ? 0x20 : 0xFF;
            row[x * 4 + 2] = left ? 0x20 : 0xFF;
            row[x * 4 + 3] = 0xFF;
        }
    }
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = GstClockTime(n) * GST_SECOND / 25;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 25;
    gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer);
}

// The number of a frame read from a pixel of its left half.
inline int frameNumberAt(const QImage &image, int x, int y)
{
    return (qBlue(image.pixel(x, y)) + 4) / 8;
}

inline CaptureSettings appsrcSettings(int width, int height)
{
    CaptureSettings s;
    s.kindValue = 3;
    s.capDelayMs = 0;
    s.gstSource = QStringLiteral("appsrc name=inject is-live=true format=time "
                                 "caps=video/x-raw,format=BGRx,width=%1,height=%2,framerate=25/1")
                      .arg(width)
                      .arg(height);
    return s;
}

} // namespace usws::testing
