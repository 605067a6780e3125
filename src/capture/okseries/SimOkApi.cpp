/*
 * Imitates the OK-series card library for one board so the OK backend can run without hardware.
 * Every call except okConvertRect is written to the call log, and most return values come from the
 * Faults settings, so a test can steer each step of the open sequence. okOpenBoard must succeed
 * before other board calls work, because valid() needs the handle and the open flag.
 * okSetSeqCallback stores the three callbacks under m_mutex, and okCaptureByBuffer starts the
 * simulated board's thread, which runs them through runCallback. okConvertRect and okSaveImageFile
 * read the DIB header that the caller placed at the start of the display block.
 */
#include "SimOkApi.h"

#include "capture/BitmapFile.h"

#include <QtEndian>

namespace usws::okseries {

namespace {

// Works out how many header bytes to write before the pixels: a 40-byte base, 12 more when the
// compression field is 3, and 4 bytes per palette entry when the bit count is 12 or less. For
// example, 8 bits with 256 entries gives 40 + 1024 = 1064, and 32 bits with compression 3 gives
// 52.
int headerBlockBytes(const uchar *block)
{
    // The fields are read little-endian at fixed offsets 14, 16 and 32 of the block, so the block
    // must hold at least 36 header bytes.
    const int bits = qFromLittleEndian<quint16>(block + 14);
    const quint32 compression = qFromLittleEndian<quint32>(block + 16);
    const int palette = int(qFromLittleEndian<quint32>(block + 32));
    return 40 + (compression == 3 ? 12 : 0) + (bits <= 12 ? palette * 4 : 0);
}

} // namespace

SimOkApi::SimOkApi()
    : m_board(QStringLiteral("OK-series"))
{}

SimOkApi::~SimOkApi()
{
    m_board.stop();
}

bool SimOkApi::hasCallbacks() const
{
    QMutexLocker lock(&m_mutex);
    return bool(m_frame);
}

// Reports Faults::boards as the board count. The first slot is filled only when at least one board
// is set, so with zero boards the caller's list is left as it was.
short SimOkApi::okGetSlotBoard(short *list)
{
    m_log.add(QStringLiteral("okGetSlotBoard()"));
    if (list && m_faults.boards > 0)
        list[0] = 1;
    return m_faults.boards;
}

long SimOkApi::okGetAvailBuffer(quint32 *size)
{
    m_log.add(QStringLiteral("okGetAvailBuffer()"));
    if (size)
        *size = m_faults.availBuffer;
    return long(m_faults.availBuffer);
}

long SimOkApi::okSetNTDriver(long mode)
{
    m_log.add(QStringLiteral("okSetNTDriver(%1)").arg(mode));
    // The counter goes up on every call, so only the first call returns ntDriverFirst and every
    // later call returns ntDriverSecond.
    return m_ntDriverCalls++ == 0 ? m_faults.ntDriverFirst : m_faults.ntDriverSecond;
}

long SimOkApi::okSetStaticVxD(long a, long b)
{
    m_log.add(QStringLiteral("okSetStaticVxD(%1,%2)").arg(a).arg(b));
    return m_faults.staticVxd;
}

// Fails with handle 0 when openFails is set or no boards are configured. Otherwise it marks the
// board open, and only from then on does valid() accept BoardHandle.
OkBoard SimOkApi::okOpenBoard(long *index)
{
    m_log.add(QStringLiteral("okOpenBoard(%1)").arg(index ? *index : 0));
    if (m_faults.openFails || m_faults.boards <= 0)
        return 0;
    m_open = true;
    return BoardHandle;
}

long SimOkApi::okGetLastError()
{
    m_log.add(QStringLiteral("okGetLastError()"));
    return m_faults.lastError;
}

// A negative right edge makes this a query: the rectangle is filled with the board's current size.
// Any other rectangle resizes the board to its width and height, so {10,20,650,500} becomes
// 640x480. SimulatedBoard::setSize ignores empty or invalid sizes.
long SimOkApi::okSetTargetRect(OkBoard board, int target, OkRect *rect)
{
    m_log.add(QStringLiteral("okSetTargetRect(%1,%2)").arg(target).arg(rect ? rect->right : 0));
    if (!valid(board) || !rect)
        return 0;
    const QSize size = m_board.size();
    if (rect->right < 0) {
        *rect = OkRect{0, 0, size.width(), size.height()};
    } else {
        m_board.setSize(QSize(rect->right - rect->left, rect->bottom - rect->top));
    }
    return 1;
}

long SimOkApi::okSetCaptureParam(OkBoard board, int param, long value)
{
    m_log.add(QStringLiteral("okSetCaptureParam(%1,%2)").arg(param).arg(value));
    if (!valid(board))
        return -1;
    // Only the pair (3, -1) gives a non-zero answer, namely Faults::targetBits. Other valid calls
    // return 0, and an invalid board returns -1.
    if (param == 3 && value == -1)
        return m_faults.targetBits;
    return 0;
}

long SimOkApi::okSetToWndRect(OkBoard board, OkWindow window, const OkRect *rect)
{
    m_log.add(QStringLiteral("okSetToWndRect(wnd,%1,%2,%3,%4)")
                  .arg(rect ? rect->left : 0)
                  .arg(rect ? rect->top : 0)
                  .arg(rect ? rect->right : 0)
                  .arg(rect ? rect->bottom : 0));
    Q_UNUSED(window)
    return valid(board) ? 1 : 0;
}

long SimOkApi::okSetConvertParam(OkBoard board, int param, long value)
{
    m_log.add(QStringLiteral("okSetConvertParam(%1,%2)").arg(param).arg(value));
    return valid(board) ? 1 : 0;
}

long SimOkApi::okGetTypeCode(OkBoard board, int which)
{
    m_log.add(QStringLiteral("okGetTypeCode(%1)").arg(which));
    return valid(board) ? 0x2030 : 0;
}

long SimOkApi::okSetVideoParam(OkBoard board, int param, long value)
{
    m_log.add(QStringLiteral("okSetVideoParam(%1,%2)").arg(param).arg(value));
    return valid(board) ? 1 : 0;
}

long SimOkApi::okSetSeqCallback(OkBoard board, OkSeqCallback begin, OkSeqCallback frame, OkSeqCallback end)
{
    m_log.add(QStringLiteral("okSetSeqCallback(%1)").arg(frame ? QStringLiteral("set") : QStringLiteral("none")));
    if (!valid(board))
        return 0;
    // Locked because runCallback reads these members on the board thread while capture is running.
    QMutexLocker lock(&m_mutex);
    m_begin = std::move(begin);
    m_frame = std::move(frame);
    m_end = std::move(end);
    return 1;
}

// which selects the callback: 0 is begin, 1 is frame and anything else is end. The copy is taken
// under the lock and called after the lock is released, so a callback that calls hasCallbacks or
// okSetSeqCallback does not block on m_mutex.
void SimOkApi::runCallback(int which, quint64 frameNumber)
{
    OkSeqCallback callback;
    {
        QMutexLocker lock(&m_mutex);
        callback = which == 0 ? m_begin : which == 1 ? m_frame : m_end;
    }
    if (callback)
        callback(BoardHandle, long(frameNumber));
}

long SimOkApi::okCaptureByBuffer(OkBoard board, int target, long start, long count)
{
    m_log.add(QStringLiteral("okCaptureByBuffer(%1,%2,%3)").arg(target).arg(start).arg(count));
    if (!valid(board))
        return 0;
    // The hooks capture this, so the board thread must stop before the object goes away, which the
    // destructor does. A call while capture is already running does nothing, because
    // SimulatedBoard::start returns early.
    m_board.start([this](quint64 n) { runCallback(0, n); }, [this](quint64 n) { runCallback(1, n); },
                  [this](quint64 n) { runCallback(2, n); });
    return 1;
}

// When called from a callback on the board thread, SimulatedBoard::stop only raises the stop
// request and does not join, so this does not wait on itself.
long SimOkApi::okStopCapture(OkBoard board)
{
    m_log.add(QStringLiteral("okStopCapture()"));
    if (!valid(board))
        return 0;
    m_board.stop();
    return 1;
}

long SimOkApi::okConvertRect(OkBoard board, uchar *displayBlock, long displayStart, int source, long sourceStart,
                             long count)
{
    // Runs once per frame on the capture thread; not logged, the log would grow without end.
    Q_UNUSED(displayStart)
    Q_UNUSED(source)
    Q_UNUSED(sourceStart)
    if (!valid(board) || !displayBlock || count < 1)
        return 0;
    // A width of 0 means the caller's header could not be used, and the call fails without
    // touching the block. The pixels are written at the fixed OkDisplayPixelOffset, not straight
    // after the header.
    const DibLayout layout = parseDibHeader(displayBlock);
    if (layout.width == 0)
        return 0;
    imageToDib(m_board.currentFrame(), layout, displayBlock + OkDisplayPixelOffset);
    return 1;
}

long SimOkApi::okSaveImageFile(OkBoard board, const QString &path, long first, const uchar *displayBlock, long count)
{
    m_log.add(QStringLiteral("okSaveImageFile(%1,%2,%3,%4)")
                  .arg(path)
                  .arg(first)
                  .arg(displayBlock ? QStringLiteral("display") : QStringLiteral("buffer"))
                  .arg(count));
    if (!valid(board))
        return 0;
    // With no display block, the board's current frame is saved directly. With a display block,
    // the header bytes sized by headerBlockBytes and stride times height pixel bytes from
    // OkDisplayPixelOffset are written as one file.
    if (!displayBlock)
        return writeBitmapFile(m_board.currentFrame(), path).ok() ? 1 : 0;
    const DibLayout layout = parseDibHeader(displayBlock);
    if (layout.width == 0)
        return 0;
    const int pixelBytes = dibStride(layout.width, layout.bitCount) * layout.height;
    return writeDibFile(path, displayBlock, headerBlockBytes(displayBlock), displayBlock + OkDisplayPixelOffset,
                        pixelBytes)
                   .ok()
               ? 1
               : 0;
}

long SimOkApi::okGetBufferSize(OkBoard board, void **base, quint32 *size)
{
    m_log.add(QStringLiteral("okGetBufferSize()"));
    // The base pointer is cleared before the handle is checked, so the caller never gets a stale
    // pointer, even when the call fails.
    if (base)
        *base = nullptr;
    if (!valid(board))
        return 0;
    if (size)
        *size = m_faults.frameBufferBytes;
    return long(m_faults.frameBufferBytes);
}

// Stops any running capture and clears the open flag, so later calls with the same handle fail
// until okOpenBoard succeeds again.
bool SimOkApi::okCloseBoard(OkBoard board)
{
    m_log.add(QStringLiteral("okCloseBoard()"));
    if (!valid(board))
        return false;
    m_board.stop();
    m_open = false;
    return true;
}

long SimOkApi::okOpenSetParamDlg(OkBoard board, OkWindow)
{
    m_log.add(QStringLiteral("okOpenSetParamDlg(wnd)"));
    return valid(board) ? 1 : 0;
}

} // namespace usws::okseries
