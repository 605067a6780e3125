#pragma once

#include "core/Result.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTime>

namespace usws {

class CaptureBackend;

// One still stored by the controller.
struct StoredStill
{
    QString path;
    QImage thumbnail;     // 120 x 90, for the strip
    quint64 sequence = 0; // frame number in the back-end's store; 0 for the demonstration frame
    qint64 grabMs = 0;    // trigger until the frame was in memory
    qint64 encodeMs = 0;  // crop, encoding and the write (worker thread)
    qint64 totalMs = 0;   // trigger until the file existed, without the settle delay
};

// Takes one still at a time: grab into the working bitmap, wait the settle
// delay, then crop, encode and write on a worker thread. Every step after the
// grab is asynchronous, so the window keeps running, and a trigger that
// arrives meanwhile is refused rather than queued: a held foot switch or
// joystick never builds a backlog of captures.
class StillCaptureController final : public QObject
{
    Q_OBJECT
public:
    // `workDir` holds "temp.bmp" (read by the crop windows too) and the
    // demonstration frame "demptemp.bmp".
    StillCaptureController(CaptureBackend &backend, QString workDir, QObject *parent = nullptr);
    // Waits for a still being encoded, so that it reaches the disk whole and
    // nothing runs on after its owner (the strip, the case) is gone.
    ~StillCaptureController() override;

    void setCropRect(const QRect &rect) { m_crop = rect; }
    QRect cropRect() const { return m_crop; }
    // -1 (default): the back-end's settle delay.
    void setSettleDelayOverride(int ms) { m_settleOverride = ms; }
    int settleDelayMs() const;

    bool isBusy() const { return m_busy; }
    QString temporaryBitmapPath() const;
    QString demoFramePath() const;

    // Starts a capture into `folder` (created when missing). Fails at once,
    // with the reason, when busy or when the folder is empty; every later
    // failure arrives as captureFailed().
    Status trigger(const QString &folder);

Q_SIGNALS:
    void stillStored(const usws::StoredStill &still);
    void captureFailed(const QString &message);
    void busyChanged(bool busy);

private:
    void afterSettle(quint64 generation);
    void fail(const QString &reason);
    void setBusy(bool busy);

    CaptureBackend &m_backend;
    QString m_workDir;
    QRect m_crop;
    int m_settleOverride = -1;
    bool m_busy = false;
    quint64 m_generation = 0;

    // The capture under way.
    QString m_folder;
    QImage m_frame;
    quint64 m_sequence = 0;
    QTime m_triggerTime;
    QElapsedTimer m_clock;
    qint64 m_grabMs = 0;
    qint64 m_settleStartMs = 0;
    QFuture<void> m_encoding; // the worker's task, waited for on destruction
};

// The text shown when a capture fails.
QString captureFailedText(const QString &reason);

} // namespace usws
Q_DECLARE_METATYPE(usws::StoredStill)
