/*
 * Drives an OK-series frame grabber through OkApi. doOpenDevice reports driver and buffer
 * findings, allocates a zeroed display block shared with the library, and opens the board.
 * prepareDisplay then writes a bitmap header into the block's first OkDisplayPixelOffset bytes,
 * from the board's target rectangle and capture format, and binds the panel window. Live display
 * runs as a library sequence: startSequence registers begin, frame and end callbacks and starts
 * capture into the frame buffer. onFrame runs on the capture thread, converts each frame into the
 * block and publishes it. m_displayMutex guards the block between the UI and capture threads.
 */
#include "OkBackend.h"

#include "SimOkApi.h"
#include "capture/CaptureBackendRegistry.h"

#include "capture/BitmapFile.h"

#include <cstring>
#include <new>

namespace usws::okseries {

OkBackend::OkBackend(const CaptureSettings &settings, std::unique_ptr<OkApi> api, bool simulated, QObject *parent)
    : CaptureBackend(CaptureKind::OkSeries, settings, parent)
    , m_api(std::move(api))
    , m_simulated(simulated)
{}

OkBackend::~OkBackend()
{
    closeDevice();
}

QString OkBackend::noServiceDriverMessage()
{
    return QStringLiteral("There are not yet registered device service driver!");
}

QString OkBackend::noVxdDriverMessage()
{
    return QStringLiteral("There are not yet registered vxd device driver!");
}

QString OkBackend::noBufferMessage()
{
    return QStringLiteral("There are no buffer pre-allocated !");
}

QString OkBackend::allocationFailedMessage()
{
    return QStringLiteral("Allocate memory failed !");
}

QString OkBackend::boardNotFoundMessage()
{
    return QStringLiteral("Not found Ok series Image Board !");
}

QString OkBackend::noVxdForBoardMessage()
{
    return QStringLiteral("Not found VxD driver for Ok series Image Board !");
}

QString OkBackend::openFailedMessage()
{
    return QStringLiteral("Open selected board failed!");
}

// Locked, because doCloseDevice resets the block while onFrame reads it from the capture thread.
bool OkBackend::hasDisplayBuffer() const
{
    QMutexLocker lock(&m_displayMutex);
    return bool(m_displayBuffer);
}

QByteArray OkBackend::displayHeader() const
{
    QMutexLocker lock(&m_displayMutex);
    if (!m_displayBuffer)
        return {};
    // Copies just the header part of the block, exactly OkDisplayPixelOffset bytes.
    return QByteArray(reinterpret_cast<const char *>(m_displayBuffer.get()), OkDisplayPixelOffset);
}

void OkBackend::doOpenDevice()
{
    if (!m_api) {
        // No library on this station: the board cannot be found.
        showMessage(boardNotFoundMessage(), QString(), CaptureMessageIcon::Warning);
        return;
    }
    // checkDriver only shows messages; opening goes on whatever it finds.
    checkDriver();
    {
        QMutexLocker lock(&m_displayMutex);
        if (!m_displayBuffer) {
            // Value-initialised through (), so the block starts zeroed. It is allocated once and
            // kept until doCloseDevice. If allocation fails the opening still goes on, but onFrame
            // then publishes nothing.
            m_displayBuffer.reset(new (std::nothrow) uchar[DisplayBufferBytes]());
            if (!m_displayBuffer) {
                lock.unlock();
                showMessage(allocationFailedMessage(), QString(), CaptureMessageIcon::Warning);
            }
        }
    }
    long index = -1;
    m_board = m_api->okOpenBoard(&index);
    // A zero board means the open failed: error 1 gives the not-found text, 2 the VxD text, and
    // any other value the generic one.
    if (m_board == 0) {
        const long error = m_api->okGetLastError();
        const QString text = error == 1   ? boardNotFoundMessage()
                             : error == 2 ? noVxdForBoardMessage()
                                          : openFailedMessage();
        showMessage(text, QString(), CaptureMessageIcon::Warning);
        return;
    }
    prepareDisplay();
    m_api->okSetConvertParam(m_board, 6, 0);
    m_api->okSetConvertParam(m_board, 5, 0);
    m_api->okGetTypeCode(m_board, 0);
    m_api->okSetVideoParam(m_board, 15, -1);
}

void OkBackend::checkDriver()
{
    short slots[32] = {};
    // The slot count is kept only to decide which message to show below.
    const short boards = m_api->okGetSlotBoard(slots);
    quint32 available = 0;
    m_api->okGetAvailBuffer(&available);
    // These findings are told to the user but do not stop the opening.
    if (m_api->okSetNTDriver(0) == 0) {
        showMessage(noServiceDriverMessage(), QString(), CaptureMessageIcon::Information);
        return;
    }
    // The second result decides: for example -1 with no boards found tries okSetStaticVxD, whose
    // zero result shows the VxD text. Otherwise an empty available buffer shows the buffer text.
    const long again = m_api->okSetNTDriver(0);
    if (again == -1 && boards == 0) {
        if (m_api->okSetStaticVxD(0, 0) == 0)
            showMessage(noVxdDriverMessage(), QString(), CaptureMessageIcon::Information);
    } else if (available == 0) {
        showMessage(noBufferMessage(), QString(), CaptureMessageIcon::Information);
    }
}

void OkBackend::prepareDisplay()
{
    // Right and bottom start at -1, which asks the library to report the current rectangle into
    // rect.
    OkRect rect;
    m_api->okSetTargetRect(m_board, OkTargetBuffer, &rect);
    const long format = m_api->okSetCaptureParam(m_board, 3, -1);
    DibLayout layout;
    // qMax turns an unreported rectangle (right or bottom still -1) into a size of 0 rather than a
    // negative one.
    layout.width = qMax(0, rect.right - rect.left);
    layout.height = qMax(0, rect.bottom - rect.top);
    // The result is taken as bits per pixel, and 15 becomes a 16-bit RGB555 layout.
    layout.bitCount = format == 15 ? 16 : int(format);
    layout.rgb555 = format == 15;
    m_frameSize = QSize(layout.width, layout.height);
    {
        QMutexLocker lock(&m_displayMutex);
        if (m_displayBuffer) {
            const QByteArray header = buildDibHeader(layout);
            // For example a stride of 2304 bytes over 576 rows needs 1,327,104 bytes after the
            // offset.
            const qsizetype pixelBytes = qsizetype(dibStride(layout.width, layout.bitCount)) * layout.height;
            // A grey palette of 2^12 entries would run into the pixel rows; the
            // header keeps to its part of the block.
            if (header.size() > OkDisplayPixelOffset || OkDisplayPixelOffset + pixelBytes > DisplayBufferBytes) {
                log(QStringLiteral("不支持的目标格式 %1 位 %2x%3").arg(format).arg(layout.width).arg(layout.height));
                std::memset(m_displayBuffer.get(), 0, OkDisplayPixelOffset);
            } else {
                // The header area is zeroed first, so bytes past a shorter header do not keep
                // parts of the previous one.
                std::memset(m_displayBuffer.get(), 0, OkDisplayPixelOffset);
                std::memcpy(m_displayBuffer.get(), header.constData(), size_t(header.size()));
            }
        }
    }
    // Rebinding after each preparation carries a changed frame size over to the window rectangle.
    bindWindow();
}

void OkBackend::bindWindow()
{
    // The frame sits centred in the panel when it is smaller than the panel.
    const QSize panel = panelSize().isValid() ? panelSize() : m_frameSize;
    OkRect rect;
    rect.left = qMax(0, (panel.width() - m_frameSize.width()) / 2);
    rect.top = qMax(0, (panel.height() - m_frameSize.height()) / 2);
    rect.right = rect.left + qMin(panel.width(), m_frameSize.width());
    rect.bottom = rect.top + qMin(panel.height(), m_frameSize.height());
    m_api->okSetToWndRect(m_board, frameStore(), &rect);
}

void OkBackend::startSequence()
{
    // The lambdas capture this and run on the library's capture thread.
    m_api->okSetSeqCallback(
        m_board, [this](OkBoard b, long n) { return onBegin(b, n); },
        [this](OkBoard b, long n) { return onFrame(b, n); }, [this](OkBoard b, long n) { return onEnd(b, n); });
    m_api->okCaptureByBuffer(m_board, OkTargetBuffer, 0, 0);
}

bool OkBackend::onBegin(OkBoard board, long)
{
    OkRect rect;
    m_api->okSetTargetRect(board, OkTargetBuffer, &rect);
    // Each sequence re-reads the target rectangle and records its start time.
    m_sequenceStartNs = captureClockNs();
    return true;
}

bool OkBackend::onFrame(OkBoard board, long frameNumber)
{
    // Every frame is counted, even while display is switched off.
    ++m_framesSeen;
    if (!m_displayEnabled)
        return true;
    QMutexLocker lock(&m_displayMutex);
    if (!m_displayBuffer)
        return true;
    // Conversion runs under the lock, so doCloseDevice cannot free the block during it; the frame
    // number selects the source frame.
    m_api->okConvertRect(board, m_displayBuffer.get(), 0, OkTargetBuffer, frameNumber, 1);
    const DibLayout layout = parseDibHeader(m_displayBuffer.get());
    // A zero width in the header leaves the frame unpublished.
    if (layout.width == 0)
        return true;
    const QImage image = dibToImage(layout, m_displayBuffer.get() + OkDisplayPixelOffset);
    lock.unlock();
    frameStore()->publish(image);
    return true;
}

bool OkBackend::onEnd(OkBoard board, long)
{
    // Clearing the callbacks drops the lambdas that hold this.
    m_api->okSetSeqCallback(board, {}, {}, {});
    return true;
}

void OkBackend::doHostWindowChanged()
{
    // A restart needs the display block as well; minimising stops the sequence, and a restore
    // rebinds the window and starts it again.
    if (!m_api || m_board == 0 || !hasDisplayBuffer())
        return;
    bindWindow();
    startSequence();
}

void OkBackend::doHostWindowMinimised()
{
    if (!m_api || m_board == 0)
        return;
    m_api->okStopCapture(m_board);
}

void OkBackend::doHostWindowRestored()
{
    doHostWindowChanged();
}

void OkBackend::doRescale()
{
    if (m_api && m_board != 0)
        bindWindow();
}

void OkBackend::doFreeze()
{
    if (m_api && m_board != 0)
        m_api->okStopCapture(m_board);
}

void OkBackend::doUnfreeze()
{
    if (!m_api || m_board == 0)
        return;
    m_api->okSetConvertParam(m_board, 2, 0);
    // Unfreezing registers the callbacks again and starts a new sequence.
    startSequence();
}

void OkBackend::showLibrarySettingsDialog()
{
    if (!m_api || m_board == 0)
        return;
    m_api->okOpenSetParamDlg(m_board, frameStore());
    // The dialog may change format or rectangle, so the header and the binding are rebuilt.
    prepareDisplay();
}

Result<quint64> OkBackend::doGrabStill(const QString &bitmapPath)
{
    if (!m_api || m_board == 0)
        return Result<quint64>::failure(boardNotFoundMessage());
    quint32 size = 0;
    long saved;
    // A positive board buffer size saves from the board's frame buffer; otherwise the image is
    // saved from the display block, under its lock. A zero result from okSaveImageFile is the
    // failure.
    if (m_api->okGetBufferSize(m_board, nullptr, &size) > 0) {
        saved = m_api->okSaveImageFile(m_board, bitmapPath, 0, nullptr, 1);
    } else {
        QMutexLocker lock(&m_displayMutex);
        if (!m_displayBuffer)
            return Result<quint64>::failure(QStringLiteral("没有显示缓冲区"));
        saved = m_api->okSaveImageFile(m_board, bitmapPath, 0, m_displayBuffer.get(), 1);
    }
    if (saved == 0)
        return Result<quint64>::failure(QStringLiteral("okSaveImageFile 失败"));
    return quint64(0);
}

void OkBackend::doCloseDevice()
{
    if (m_api && m_board != 0) {
        m_api->okSetConvertParam(m_board, 6, 0);
        m_api->okSetConvertParam(m_board, 5, 0);
        m_api->okSetCaptureParam(m_board, 16, 0);
        m_api->okCloseBoard(m_board);
        // Zeroing the board makes later closes and event handlers skip the board calls; the
        // display block is released in every case.
        m_board = 0;
    }
    QMutexLocker lock(&m_displayMutex);
    m_displayBuffer.reset();
}

} // namespace usws::okseries

namespace usws {

// The kind's entry in the program's registry; the build calls it when the
// kind is built.
void registerOkBackend(CaptureBackendRegistry &registry)
{
    registry.add(CaptureKind::OkSeries, vendorBackendMaker<okseries::OkBackend, okseries::SimOkApi>());
}

} // namespace usws
