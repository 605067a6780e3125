#pragma once

#include "capture/CaptureKind.h"
#include "core/Result.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QTime>

#include <memory>

namespace usws {

class CaptureBackend;

// Where a still goes. The paths differ in the folder they write to and in
// whether the back-end's settle delay is waited after the grab.
enum class StillStorePath {
    Strip,      // the open case, with a thumbnail in the strip
    OtherCase,  // another case's folder (today's list, the room's capture case)
    Background, // the background case's temporary folder
    Buffer,     // the picture buffer "houtaiCap"
};

// Whether a grab by a back-end of `kind` on `path` waits the settle delay.
// Some libraries write their bitmap after the call returns and need the
// wait; others hand the frame over whole and must not be slowed down.
bool settleDelayApplies(CaptureKind kind, StillStorePath path);

// One still stored by the controller.
struct StoredStill
{
    QString path;
    QImage thumbnail;       // 120 x 90, for the strip
    quint64 sequence = 0;   // frame number in the back-end's store; 0 for the demonstration frame
    qint64 grabMs = 0;      // trigger until the frame was in memory
    qint64 encodeMs = 0;    // crop, encoding and the write (worker thread)
    qint64 totalMs = 0;     // trigger until the file existed, without the settle delay
    qint64 committedNs = 0; // captureClockNs() when the JPEG had its final name
};

// Takes one still at a time. Where the back-end passes every frame through
// its frame store, the first frame after the trigger is taken from the store
// on a worker thread, so the window never waits for the camera; vendor
// libraries that write their own bitmap are called on the window's thread
// as they require. The settle delay (where it applies) runs on a timer, then
// the crop, encoding and write run on a worker; the JPEG is committed first
// and the working bitmap "temp.bmp" written after it. A trigger that arrives
// while a still is under way is refused rather than queued: a held foot
// switch or joystick never builds a backlog of captures.
class StillCaptureController final : public QObject
{
    Q_OBJECT
public:
    // `workDir` holds "temp.bmp" (read by the crop windows too) and the
    // demonstration frame "demptemp.bmp".
    StillCaptureController(CaptureBackend &backend, QString workDir, QObject *parent = nullptr);
    // Stops waiting for a frame and waits for a still being encoded, so that
    // it reaches the disk whole and nothing runs on after its owner (the
    // strip, the case) is gone.
    ~StillCaptureController() override;

    void setCropRect(const QRect &rect) { m_crop = rect; }
    QRect cropRect() const { return m_crop; }
    // -1 (default): the back-end's settle delay where the store path waits it.
    void setSettleDelayOverride(int ms) { m_settleOverride = ms; }
    int settleDelayMs(StillStorePath path = StillStorePath::Strip) const;

    bool isBusy() const { return m_busy; }
    QString temporaryBitmapPath() const;
    QString demoFramePath() const;

    // Starts a capture into `folder` (created when missing). Fails at once,
    // with the reason, when busy or when the folder is empty; every later
    // failure arrives as captureFailed().
    Status trigger(const QString &folder, StillStorePath path = StillStorePath::Strip);

Q_SIGNALS:
    void stillStored(const usws::StoredStill &still);
    void captureFailed(const QString &message);
    void busyChanged(bool busy);

public:
    struct Shared; // state the workers share with the controller
    struct Job;    // one capture, handed between the window's thread and workers

private:
    void run(const std::shared_ptr<Job> &job);
    void grabbed(const std::shared_ptr<Job> &job);
    void finished(const std::shared_ptr<Job> &job);
    void fail(const QString &reason);
    void setBusy(bool busy);
    void keep(const QFuture<void> &task);

    CaptureBackend &m_backend;
    QString m_workDir;
    QRect m_crop;
    int m_settleOverride = -1;
    bool m_busy = false;
    quint64 m_generation = 0;
    quint64 m_captures = 0;
    std::shared_ptr<Shared> m_shared;
    QList<QFuture<void>> m_tasks; // the workers' tasks, waited for on destruction
};

// The text shown when a capture fails.
QString captureFailedText(const QString &reason);

} // namespace usws
Q_DECLARE_METATYPE(usws::StoredStill)
