/*
 * Declares the simulated OK-series library. Tests set the Faults fields before driving the
 * backend, read the call log to check the order of calls, and check capturing() and hasCallbacks()
 * to see the state of a sequence. Only one handle value, BoardHandle, is ever accepted.
 */
#pragma once

#include "OkApi.h"
#include "sim/SimulatedBoard.h"

#include <QMutex>

namespace usws::okseries {

// One simulated OK-series board. Sequence capture runs the begin, frame and end
// callbacks on the board's own thread, as the vendor library does.
class SimOkApi final : public OkApi
{
public:
    // Values that the simulated calls return or act on. Changing them before a call changes what
    // the backend sees.
    struct Faults
    {
        // Count reported by okGetSlotBoard. Zero or less also makes okOpenBoard fail.
        short boards = 1;
        quint32 availBuffer = 16 * 1024 * 1024;
        // okSetNTDriver returns ntDriverFirst on its first call and ntDriverSecond on every later
        // call.
        long ntDriverFirst = 1;
        long ntDriverSecond = 1;
        long staticVxd = 1;
        bool openFails = false;
        long lastError = 1;
        int targetBits = 32;          // 8, 15, 16, 24 or 32
        quint32 frameBufferBytes = 1; // 0: okGetBufferSize reports no frame buffer
    };

    SimOkApi();
    ~SimOkApi() override;

    Faults &faults() { return m_faults; }
    CallLog &callLog() { return m_log; }
    SimulatedBoard &board() { return m_board; }
    bool capturing() const { return m_board.isRunning(); }
    bool hasCallbacks() const;

    short okGetSlotBoard(short *list) override;
    long okGetAvailBuffer(quint32 *size) override;
    long okSetNTDriver(long mode) override;
    long okSetStaticVxD(long a, long b) override;
    OkBoard okOpenBoard(long *index) override;
    long okGetLastError() override;
    long okSetTargetRect(OkBoard board, int target, OkRect *rect) override;
    long okSetCaptureParam(OkBoard board, int param, long value) override;
    long okSetToWndRect(OkBoard board, OkWindow window, const OkRect *rect) override;
    long okSetConvertParam(OkBoard board, int param, long value) override;
    long okGetTypeCode(OkBoard board, int which) override;
    long okSetVideoParam(OkBoard board, int param, long value) override;
    long okSetSeqCallback(OkBoard board, OkSeqCallback begin, OkSeqCallback frame, OkSeqCallback end) override;
    long okCaptureByBuffer(OkBoard board, int target, long start, long count) override;
    long okStopCapture(OkBoard board) override;
    long okConvertRect(OkBoard board, uchar *displayBlock, long displayStart, int source, long sourceStart,
                       long count) override;
    long okSaveImageFile(OkBoard board, const QString &path, long first, const uchar *displayBlock,
                         long count) override;
    long okGetBufferSize(OkBoard board, void **base, quint32 *size) override;
    bool okCloseBoard(OkBoard board) override;
    long okOpenSetParamDlg(OkBoard board, OkWindow window) override;

    static constexpr OkBoard BoardHandle = 0x0B0A;

private:
    // A call is valid only with the one fixed handle, and only between a successful okOpenBoard
    // and okCloseBoard.
    bool valid(OkBoard board) const { return board == BoardHandle && m_open; }
    void runCallback(int which, quint64 frameNumber);

    CallLog m_log;
    SimulatedBoard m_board;
    Faults m_faults;
    // Counts okSetNTDriver calls to choose between the first and second results.
    int m_ntDriverCalls = 0;
    bool m_open = false;
    // Guards only the three callbacks, which are written on the caller's thread and read on the
    // board thread.
    mutable QMutex m_mutex;
    OkSeqCallback m_begin;
    OkSeqCallback m_frame;
    OkSeqCallback m_end;
};

} // namespace usws::okseries
