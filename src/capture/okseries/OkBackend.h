#pragma once

#include "OkApi.h"
#include "capture/CaptureBackend.h"

#include <QMutex>

#include <atomic>
#include <memory>

namespace usws::okseries {

// Kind 1: the OK-series boards. The library converts each captured frame into
// our display block on its own thread (frame callback); the block is handed to
// the panel's frame store from there.
class OkBackend final : public CaptureBackend
{
    Q_OBJECT
public:
    OkBackend(const CaptureSettings &settings, std::unique_ptr<OkApi> api, bool simulated, QObject *parent = nullptr);
    ~OkBackend() override;

    bool isSimulated() const override { return m_simulated; }
    bool hasLibrarySettingsDialog() const override { return true; }
    void showLibrarySettingsDialog() override;

    OkBoard board() const { return m_board; }
    bool hasDisplayBuffer() const;
    // Copy of the display block's header part (for checking the layout).
    QByteArray displayHeader() const;
    QSize frameSize() const { return m_frameSize; }

    static constexpr int DisplayBufferBytes = 0xA00000;

    static QString noServiceDriverMessage();
    static QString noVxdDriverMessage();
    static QString noBufferMessage();
    static QString allocationFailedMessage();
    static QString boardNotFoundMessage();
    static QString noVxdForBoardMessage();
    static QString openFailedMessage();

protected:
    void doOpenDevice() override;
    void doRescale() override;
    void doFreeze() override;
    void doUnfreeze() override;
    Result<quint64> doGrabStill(const QString &bitmapPath) override;
    void doCloseDevice() override;
    void doHostWindowChanged() override;
    void doHostWindowMinimised() override;
    void doHostWindowRestored() override;

private:
    void checkDriver();
    void prepareDisplay();
    void bindWindow();
    void startSequence();
    bool onBegin(OkBoard board, long frameNumber);
    bool onFrame(OkBoard board, long frameNumber);
    bool onEnd(OkBoard board, long frameNumber);

    std::unique_ptr<OkApi> m_api;
    bool m_simulated;
    OkBoard m_board = 0;
    mutable QMutex m_displayMutex;
    std::unique_ptr<uchar[]> m_displayBuffer;
    QSize m_frameSize;
    std::atomic_bool m_displayEnabled{true};
    std::atomic<long> m_framesSeen{0};
    std::atomic<qint64> m_sequenceStartNs{0};
};

} // namespace usws::okseries
