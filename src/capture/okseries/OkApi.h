#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace usws {

class FrameStore;

namespace okseries {

using OkBoard = quintptr; // 0: no board
using OkWindow = FrameStore *;

struct OkRect
{
    int left = 0;
    int top = 0;
    int right = -1; // -1 in a request: report the current rectangle
    int bottom = -1;
};

// A sequence callback; runs on the library's capture thread.
using OkSeqCallback = std::function<bool(OkBoard board, long frameNumber)>;

// The display block the program hands to the library: a bitmap header block at
// its start and the pixel rows from this offset on.
constexpr int OkDisplayPixelOffset = 5120;
// Target of okSetTargetRect / okCaptureByBuffer / okConvertRect: the board's frame buffer.
constexpr int OkTargetBuffer = 1;

// The calls of the OK-series board library that the workstation makes.
class OkApi
{
public:
    virtual ~OkApi() = default;

    virtual short okGetSlotBoard(short *list) = 0;
    virtual long okGetAvailBuffer(quint32 *size) = 0;
    virtual long okSetNTDriver(long mode) = 0;
    virtual long okSetStaticVxD(long a, long b) = 0;
    virtual OkBoard okOpenBoard(long *index) = 0;
    virtual long okGetLastError() = 0;
    virtual long okSetTargetRect(OkBoard board, int target, OkRect *rect) = 0;
    virtual long okSetCaptureParam(OkBoard board, int param, long value) = 0;
    virtual long okSetToWndRect(OkBoard board, OkWindow window, const OkRect *rect) = 0;
    virtual long okSetConvertParam(OkBoard board, int param, long value) = 0;
    virtual long okGetTypeCode(OkBoard board, int which) = 0;
    virtual long okSetVideoParam(OkBoard board, int param, long value) = 0;
    virtual long okSetSeqCallback(OkBoard board, OkSeqCallback begin, OkSeqCallback frame, OkSeqCallback end) = 0;
    virtual long okCaptureByBuffer(OkBoard board, int target, long start, long count) = 0;
    virtual long okStopCapture(OkBoard board) = 0;
    virtual long okConvertRect(OkBoard board, uchar *displayBlock, long displayStart, int source, long sourceStart,
                               long count) = 0;
    // `displayBlock` null: from the board's frame buffer; else from that display block.
    virtual long okSaveImageFile(OkBoard board, const QString &path, long first, const uchar *displayBlock,
                                 long count) = 0;
    virtual long okGetBufferSize(OkBoard board, void **base, quint32 *size) = 0;
    virtual bool okCloseBoard(OkBoard board) = 0;
    virtual long okOpenSetParamDlg(OkBoard board, OkWindow window) = 0;
};

} // namespace okseries
} // namespace usws
