/*
 * Simulates the HD card library. Each opened input gets a SimulatedBoard with 1920x1080 frames on
 * its own thread, and boards call onFrame for each frame. Every call is logged with named handles,
 * and calls listed in Faults::failingCalls return ErrorFailed. m_mutex guards the input map.
 * m_callbackMutex is held across each frame callback, and RGBSetFrameCapturedFn and RGBStopCapture
 * take it briefly, so they return only after a running callback has finished. RGBLoad must come
 * before RGBOpenInput. RGBFree and the destructor stop all boards.
 */
#include "SimRgbEasy.h"

#include "capture/BitmapFile.h"

namespace usws::hdrgb {

SimRgbEasy::SimRgbEasy() = default;

SimRgbEasy::~SimRgbEasy()
{
    // The map is emptied under the lock and the boards are stopped outside it; an onFrame still
    // running then finds no entry and returns.
    std::map<RgbInput, Input> inputs;
    {
        QMutexLocker lock(&m_mutex);
        inputs.swap(m_inputs);
    }
    for (auto &entry : inputs)
        entry.second.board->stop();
}

int SimRgbEasy::openInputs() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_inputs.size());
}

// Any handle other than the first opened, unknown ones included, is named "capture".
QString SimRgbEasy::name(RgbInput handle) const
{
    // The first input opened is the preview, the next the capture input; the
    // log names them so tests read like the sequences they check.
    return handle == m_previewHandle ? QStringLiteral("preview") : QStringLiteral("capture");
}

RgbError SimRgbEasy::RGBLoad(RgbLibrary *library)
{
    m_log.add(QStringLiteral("RGBLoad()"));
    // Each call is logged before its fault check, so failing calls still appear in the log.
    if (failing(QStringLiteral("RGBLoad")))
        return ErrorFailed;
    m_loaded = true;
    if (library)
        *library = 1;
    return 0;
}

RgbError SimRgbEasy::RGBOpenInput(unsigned long input, RgbInput *handle)
{
    m_log.add(QStringLiteral("RGBOpenInput(%1)").arg(input));
    if (!m_loaded || failing(QStringLiteral("RGBOpenInput")))
        return ErrorFailed;
    QMutexLocker lock(&m_mutex);
    // Handles start at 1 and only grow, so 0 never names an input and a closed handle is never
    // reused.
    const RgbInput h = m_nextHandle++;
    // The first input ever opened stays the "preview" name, even after it is closed.
    if (m_previewHandle == 0)
        m_previewHandle = h;
    Input &in = m_inputs[h];
    in.board = std::make_unique<SimulatedBoard>(QStringLiteral("HD-RGB"));
    in.board->setSize(QSize(1920, 1080));
    in.board->setInput(int(input));
    if (handle)
        *handle = h;
    return 0;
}

RgbError SimRgbEasy::RGBSetWindow(RgbInput handle, RgbWindow window)
{
    m_log.add(QStringLiteral("RGBSetWindow(%1,%2)")
                  .arg(name(handle), window ? QStringLiteral("wnd") : QStringLiteral("none")));
    if (failing(QStringLiteral("RGBSetWindow")))
        return ErrorFailed;
    QMutexLocker lock(&m_mutex);
    auto it = m_inputs.find(handle);
    if (it == m_inputs.end())
        return ErrorFailed;
    SimulatedBoard *board = it->second.board.get();
    // Setting any window, null included, starts the board; frames reach the callback only once
    // RGBStartCapture sets capturing.
    board->setSurface(window);
    lock.unlock();
    // The board is started after unlocking, because its frames run onFrame, which takes m_mutex.
    board->start({}, [this, handle](quint64) { onFrame(handle); });
    return 0;
}

RgbError SimRgbEasy::RGBSetFrameDropping(RgbInput handle, unsigned long dropping)
{
    m_log.add(QStringLiteral("RGBSetFrameDropping(%1,%2)").arg(name(handle)).arg(dropping));
    return failing(QStringLiteral("RGBSetFrameDropping")) ? ErrorFailed : 0;
}

RgbError SimRgbEasy::RGBSetDMADirect(RgbInput handle, bool direct)
{
    m_log.add(QStringLiteral("RGBSetDMADirect(%1,%2)").arg(name(handle)).arg(direct ? 1 : 0));
    return failing(QStringLiteral("RGBSetDMADirect")) ? ErrorFailed : 0;
}

RgbError SimRgbEasy::RGBSetPixelFormat(RgbInput handle, int format)
{
    m_log.add(QStringLiteral("RGBSetPixelFormat(%1,%2)").arg(name(handle)).arg(format));
    return failing(QStringLiteral("RGBSetPixelFormat")) ? ErrorFailed : 0;
}

RgbError SimRgbEasy::RGBSetFrameCapturedFn(RgbInput handle, RgbFrameCapturedFn callback, quintptr userData)
{
    m_log.add(QStringLiteral("RGBSetFrameCapturedFn(%1,%2,%3)")
                  .arg(name(handle), callback ? QStringLiteral("fn") : QStringLiteral("none"))
                  .arg(userData));
    if (failing(QStringLiteral("RGBSetFrameCapturedFn")))
        return ErrorFailed;
    QMutexLocker lock(&m_mutex);
    auto it = m_inputs.find(handle);
    if (it == m_inputs.end())
        return ErrorFailed;
    it->second.callback = std::move(callback);
    it->second.userData = userData;
    lock.unlock();
    // Taking and releasing the lock waits for a callback already inside onFrame, which runs a copy
    // of the old function, so the old function has stopped once this returns.
    std::lock_guard wait(m_callbackMutex);
    return 0;
}

RgbError SimRgbEasy::RGBStartCapture(RgbInput handle)
{
    m_log.add(QStringLiteral("RGBStartCapture(%1)").arg(name(handle)));
    if (failing(QStringLiteral("RGBStartCapture")))
        return ErrorFailed;
    QMutexLocker lock(&m_mutex);
    auto it = m_inputs.find(handle);
    if (it == m_inputs.end())
        return ErrorFailed;
    // This flag is what lets onFrame pass frames on.
    it->second.capturing = true;
    SimulatedBoard *board = it->second.board.get();
    lock.unlock();
    board->start({}, [this, handle](quint64) { onFrame(handle); });
    return 0;
}

RgbError SimRgbEasy::RGBStopCapture(RgbInput handle)
{
    m_log.add(QStringLiteral("RGBStopCapture(%1)").arg(name(handle)));
    QMutexLocker lock(&m_mutex);
    auto it = m_inputs.find(handle);
    if (it == m_inputs.end())
        return ErrorFailed;
    it->second.capturing = false;
    lock.unlock();
    // The wait comes before the fault check, so even a failing stop has already ended delivery.
    std::lock_guard wait(m_callbackMutex);
    return failing(QStringLiteral("RGBStopCapture")) ? ErrorFailed : 0;
}

void SimRgbEasy::onFrame(RgbInput handle)
{
    // Held for the whole call, user callback included; a callback that called
    // RGBSetFrameCapturedFn or RGBStopCapture would block forever, since std::mutex is not
    // recursive.
    std::lock_guard running(m_callbackMutex);
    RgbFrameCapturedFn callback;
    quintptr userData = 0;
    SimulatedBoard *board = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_inputs.find(handle);
        // callbackNeverFires lets capture run while no frame is ever handed on, which makes the
        // grab's wait time out.
        if (it == m_inputs.end() || !it->second.capturing || !it->second.callback || m_faults.callbackNeverFires)
            return;
        callback = it->second.callback;
        userData = it->second.userData;
        board = it->second.board.get();
    }
    // Conversion gives the 32-bit pixels the API promises; at 1920 wide, bytesPerLine is 7680. The
    // bits stay valid only until the callback returns.
    const QImage frame = board->currentFrame().convertToFormat(QImage::Format_RGB32);
    RgbBitmapInfo info;
    info.width = frame.width();
    info.height = frame.height();
    info.bytesPerLine = int(frame.bytesPerLine());
    // Counted before the callback runs, so a callback that throws is still counted.
    ++m_callbackRuns;
    callback(handle, &info, frame.constBits(), userData);
}

RgbError SimRgbEasy::RGBSaveBitmapA(RgbInput handle, const RgbBitmapInfo *info, const void *bits, const QString &path)
{
    m_log.add(QStringLiteral("RGBSaveBitmapA(%1,%2)").arg(name(handle), path));
    if (failing(QStringLiteral("RGBSaveBitmapA")) || !info || !bits)
        return ErrorFailed;
    // The QImage wraps the caller's bits without copying them, so it is used only within this
    // call.
    const QImage view(static_cast<const uchar *>(bits), info->width, info->height, info->bytesPerLine,
                      QImage::Format_RGB32);
    return writeBitmapFile(view, path).ok() ? 0 : ErrorFailed;
}

RgbError SimRgbEasy::RGBCloseInput(RgbInput handle)
{
    m_log.add(QStringLiteral("RGBCloseInput(%1)").arg(name(handle)));
    // This call and RGBFree never consult failingCalls; an unknown handle is the only failure.
    std::unique_ptr<SimulatedBoard> board;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_inputs.find(handle);
        if (it == m_inputs.end())
            return ErrorFailed;
        board = std::move(it->second.board);
        m_inputs.erase(it);
    }
    board->stop();
    return 0;
}

RgbError SimRgbEasy::RGBFree(RgbLibrary)
{
    m_log.add(QStringLiteral("RGBFree()"));
    std::map<RgbInput, Input> inputs;
    {
        QMutexLocker lock(&m_mutex);
        inputs.swap(m_inputs);
    }
    for (auto &entry : inputs)
        entry.second.board->stop();
    // After this, RGBOpenInput fails until RGBLoad runs again.
    m_loaded = false;
    return 0;
}

} // namespace usws::hdrgb
