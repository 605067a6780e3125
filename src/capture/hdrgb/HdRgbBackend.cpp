/*
 * Drives the HD capture card library through RgbEasyApi. A preview input draws into the frame
 * store, and a capture input is bound to an off-screen FrameStore for stills. doStartPreview loads
 * the library and opens both inputs once, guarded by m_eventCreated; doCloseDevice detaches and
 * closes the preview input, clears the frame store and frees the library. A still comes either
 * from a frame callback that writes temp1.bmp and releases a semaphore the grab waits on, or from
 * an executable cap.bat in the station directory that writes RGBCAPT0.BMP. Either file is then
 * copied to the requested path.
 */
#include "HdRgbBackend.h"

#include "SimRgbEasy.h"
#include "capture/CaptureBackendRegistry.h"

#include "capture/BitmapFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace usws::hdrgb {

namespace {
// The format code that RGBSetPixelFormat is given before each callback grab.
constexpr int PixelFormat = 3;
} // namespace

HdRgbBackend::HdRgbBackend(const CaptureSettings &settings, std::unique_ptr<RgbEasyApi> api, bool simulated,
                           const QString &stationDir, QObject *parent)
    : CaptureBackend(CaptureKind::HdRgb, settings, parent)
    , m_api(std::move(api))
    , m_simulated(simulated)
    , m_stationDir(stationDir)
{}

HdRgbBackend::~HdRgbBackend()
{
    closeDevice();
}

// These three files have fixed names inside the station directory.
QString HdRgbBackend::callbackFile() const
{
    return QDir(m_stationDir).filePath(QStringLiteral("temp1.bmp"));
}

QString HdRgbBackend::scriptFile() const
{
    return QDir(m_stationDir).filePath(QStringLiteral("cap.bat"));
}

QString HdRgbBackend::scriptResultFile() const
{
    return QDir(m_stationDir).filePath(QStringLiteral("RGBCAPT0.BMP"));
}

// The input index comes from the settings, with negative values clamped to 0. The handle is
// written by RGBOpenInput even when a later step fails, and the callers ignore the result.
bool HdRgbBackend::openInput(RgbInput *handle, RgbWindow window)
{
    // A nonzero result at any step ends the sequence without a message.
    const unsigned long input = unsigned(qMax(0, m_settings.dgcInput));
    if (m_api->RGBOpenInput(input, handle) != 0)
        return false;
    if (m_api->RGBSetWindow(*handle, window) != 0)
        return false;
    if (m_api->RGBSetFrameDropping(*handle, 0) != 0)
        return false;
    return m_api->RGBSetDMADirect(*handle, false) == 0;
}

void HdRgbBackend::doStartPreview()
{
    if (!m_api) {
        log(QStringLiteral("HD 采集卡库不可用，无视频"));
        return;
    }
    // The flag is set before the library calls, so a failed load is not tried again on the next
    // start.
    if (m_eventCreated)
        return;
    m_eventCreated = true;
    if (m_api->RGBLoad(&m_library) == 0)
        openInput(&m_preview, frameStore());
    openInput(&m_capture, &m_offscreen);
}

Result<quint64> HdRgbBackend::doGrabStill(const QString &bitmapPath)
{
    if (!m_api)
        return Result<quint64>::failure(QStringLiteral("HD 采集卡不可用"));
    // The dgcUseCallback setting picks the route for every grab.
    return m_settings.dgcUseCallback ? grabThroughCallback(bitmapPath) : grabThroughScript(bitmapPath);
}

Result<quint64> HdRgbBackend::grabThroughCallback(const QString &bitmapPath)
{
    const QString intermediate = callbackFile();
    // An old intermediate file would otherwise be handed on as this grab's picture.
    QFile::remove(intermediate);
    if (m_api->RGBSetPixelFormat(m_capture, PixelFormat) != 0)
        return Result<quint64>::failure(QStringLiteral("RGBSetPixelFormat 失败"));

    // Captures this and the file path by value, and runs on the library's thread.
    const RgbFrameCapturedFn callback = [this, intermediate](RgbInput input, const RgbBitmapInfo *info,
                                                             const void *bits, quintptr) {
        // Library thread: write the frame, then wake the waiting grab.
        m_api->RGBSaveBitmapA(input, info, bits, intermediate);
        m_frameEvent.release();
    };
    if (m_api->RGBSetFrameCapturedFn(m_capture, callback, 1) != 0)
        return Result<quint64>::failure(QStringLiteral("RGBSetFrameCapturedFn 失败"));

    // Releases left over from an earlier grab are drained first, so that an old frame cannot
    // satisfy this wait.
    m_frameEvent.tryAcquire(m_frameEvent.available()); // the event resets itself
    bool frameArrived = false;
    if (m_api->RGBStartCapture(m_capture) == 0) {
        // Waits at most m_frameWaitMs (5000 by default), then stops capture whether or not a frame
        // came.
        frameArrived = m_frameEvent.tryAcquire(1, m_frameWaitMs);
        m_api->RGBStopCapture(m_capture);
    }
    // Clearing the callback detaches the lambda that captured this; in the simulated library this
    // call returns only after any callback still running has finished.
    m_api->RGBSetFrameCapturedFn(m_capture, RgbFrameCapturedFn(), 0);
    // A timeout is only logged; the grab fails only when temp1.bmp is missing.
    if (!frameArrived)
        log(QStringLiteral("等待 HD 采集卡帧超时 (%1 ms)").arg(m_frameWaitMs));

    if (!QFile::exists(intermediate))
        return Result<quint64>::failure(QStringLiteral("HD 采集卡未写出 temp1.bmp"));
    const Status copied = copyAsBitmap(intermediate, bitmapPath);
    if (!copied)
        return Result<quint64>::failure(copied.error());
    return quint64(0);
}

Result<quint64> HdRgbBackend::grabThroughScript(const QString &bitmapPath)
{
    const QString result = scriptResultFile();
    // A stale result from an earlier run would otherwise pass for this grab's picture.
    QFile::remove(result);
    const QString program = scriptFile();
    if (!QFileInfo(program).isExecutable())
        return Result<quint64>::failure(QStringLiteral("没有可执行的采集程序 %1").arg(program));

    // The installation's capture program: started directly, never through a shell.
    QProcess process;
    process.setWorkingDirectory(m_stationDir);
    process.setProgram(program);
    process.start();
    // Starting and finishing each get m_scriptTimeoutMs, so a grab can wait up to twice that.
    // After a kill, one more second is allowed for the process to end.
    if (!process.waitForStarted(m_scriptTimeoutMs))
        return Result<quint64>::failure(QStringLiteral("无法启动采集程序: %1").arg(process.errorString()));
    if (!process.waitForFinished(m_scriptTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return Result<quint64>::failure(QStringLiteral("采集程序超时"));
    }
    // The program's exit code is not checked; only the presence of the file decides.
    if (!QFile::exists(result))
        return Result<quint64>::failure(QStringLiteral("采集程序未写出 RGBCAPT0.BMP"));
    const Status copied = copyAsBitmap(result, bitmapPath);
    if (!copied)
        return Result<quint64>::failure(copied.error());
    return quint64(0);
}

void HdRgbBackend::doCloseDevice()
{
    // Does nothing unless doStartPreview ran. The window is cleared before the input closes, and
    // the store is then emptied so that no stale preview stays.
    if (!m_api || !m_eventCreated)
        return;
    m_api->RGBSetWindow(m_preview, nullptr);
    m_api->RGBCloseInput(m_preview);
    frameStore()->clear();
    m_api->RGBFree(m_library);
    m_eventCreated = false;
}

} // namespace usws::hdrgb

namespace usws {

// The kind's entry in the program's registry; the build calls it when the
// kind is built.
void registerHdRgbBackend(CaptureBackendRegistry &registry)
{
    // With simulation the backend gets a SimRgbEasy; otherwise it gets no library, so preview only
    // logs and every grab fails.
    registry.add(CaptureKind::HdRgb,
                 [](const CaptureSettings &settings, bool simulate, const QString &stationDir,
                    QObject *parent) -> std::unique_ptr<CaptureBackend> {
                     return std::make_unique<hdrgb::HdRgbBackend>(
                         settings, simulate ? std::make_unique<hdrgb::SimRgbEasy>() : nullptr, simulate, stationDir,
                         parent);
                 });
}

} // namespace usws
