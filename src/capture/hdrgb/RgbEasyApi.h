#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace usws {

class FrameStore;

namespace hdrgb {

using RgbLibrary = quintptr;
using RgbInput = quintptr;
using RgbWindow = FrameStore *;
using RgbError = unsigned long; // 0 is success

// A captured frame as handed to the frame callback: 32-bit pixels, top row first.
struct RgbBitmapInfo
{
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};

// Runs on the library's own thread for each captured frame.
using RgbFrameCapturedFn =
    std::function<void(RgbInput input, const RgbBitmapInfo *info, const void *bits, quintptr userData)>;

// The calls of the HD capture card library that the workstation makes.
class RgbEasyApi
{
public:
    virtual ~RgbEasyApi() = default;

    virtual RgbError RGBLoad(RgbLibrary *library) = 0;
    virtual RgbError RGBOpenInput(unsigned long input, RgbInput *handle) = 0;
    virtual RgbError RGBSetWindow(RgbInput handle, RgbWindow window) = 0;
    virtual RgbError RGBSetFrameDropping(RgbInput handle, unsigned long dropping) = 0;
    virtual RgbError RGBSetDMADirect(RgbInput handle, bool direct) = 0;
    virtual RgbError RGBSetPixelFormat(RgbInput handle, int format) = 0;
    virtual RgbError RGBSetFrameCapturedFn(RgbInput handle, RgbFrameCapturedFn callback, quintptr userData) = 0;
    virtual RgbError RGBStartCapture(RgbInput handle) = 0;
    virtual RgbError RGBStopCapture(RgbInput handle) = 0;
    virtual RgbError RGBSaveBitmapA(RgbInput handle, const RgbBitmapInfo *info, const void *bits,
                                    const QString &path) = 0;
    virtual RgbError RGBCloseInput(RgbInput handle) = 0;
    virtual RgbError RGBFree(RgbLibrary library) = 0;
};

} // namespace hdrgb
} // namespace usws
