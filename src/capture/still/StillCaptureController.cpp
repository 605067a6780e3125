#include "StillCaptureController.h"

#include "StillFiles.h"
#include "capture/BitmapFile.h"
#include "capture/CaptureBackend.h"
#include "core/AppLog.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace usws {

bool settleDelayApplies(CaptureKind kind, StillStorePath path)
{
    switch (path) {
    case StillStorePath::Strip:
        // The ok series library has written the whole bitmap when its save call returns.
        return kind != CaptureKind::OkSeries;
    case StillStorePath::OtherCase:
        return kind != CaptureKind::HdRgb && kind != CaptureKind::Vt133;
    case StillStorePath::Background:
    case StillStorePath::Buffer:
        return kind == CaptureKind::Sdk3000 || kind == CaptureKind::DirectShowGrabber;
    }
    return true;
}

struct StillCaptureController::Shared
{
    // Set when the controller goes away: a worker waiting for a frame gives up.
    std::atomic_bool cancelled{false};
    // "temp.bmp" is written by workers after the JPEG; one writer at a time,
    // and an older capture never overwrites a newer one's frame.
    std::mutex bitmapMutex;
    quint64 bitmapCapture = 0;
};

struct StillCaptureController::Job
{
    quint64 generation = 0;
    quint64 capture = 0; // counts the captures of this controller
    QString folder;
    QRect crop;
    QTime time;
    QElapsedTimer clock; // started at the trigger
    int settleMs = 0;
    bool settled = false;

    // Where the frame comes from: already in `frame`, or the first frame of
    // `store` numbered above `after`.
    FrameStore *store = nullptr;
    quint64 after = 0;
    int timeoutMs = 0;
    QString bitmapPath; // written from `frame` after the JPEG when the frame came from the store

    QImage frame;
    quint64 sequence = 0;
    qint64 grabMs = 0;
    qint64 settledMs = 0;

    QString error;
    Result<QString> path = Result<QString>::failure(QString());
    QImage thumbnail;
    qint64 encodeMs = 0;
    qint64 onDiskMs = 0;
    qint64 committedNs = 0;
};

namespace {

using Job = StillCaptureController::Job;
using Shared = StillCaptureController::Shared;

// Waits for the first frame after the trigger, in short slices so that the
// controller's destruction is not held up by a silent source.
bool takeFrame(Job &job, Shared &shared)
{
    if (!job.frame.isNull() || !job.store)
        return true;
    {
        // The working bitmap of an earlier capture must not pass for this one.
        std::lock_guard lock(shared.bitmapMutex);
        if (QFile::exists(job.bitmapPath) && !QFile::remove(job.bitmapPath))
            appLog(QStringLiteral("采集"), QStringLiteral("无法删除 %1").arg(job.bitmapPath));
    }
    for (;;) {
        const qint64 left = job.timeoutMs - job.clock.elapsed();
        const std::optional<CapturedFrame> frame =
            job.store->waitForNewer(job.after, int(std::clamp<qint64>(left, 0, 50)));
        if (frame) {
            job.frame = frame->image;
            job.sequence = frame->sequence;
            job.grabMs = job.clock.elapsed();
            return true;
        }
        if (shared.cancelled) {
            job.error = QStringLiteral("采集已取消");
            return false;
        }
        if (left <= 0) {
            job.error = QStringLiteral("%1 毫秒内没有新的视频帧").arg(job.timeoutMs);
            return false;
        }
    }
}

void encodeAndCommit(Job &job)
{
    QElapsedTimer t;
    t.start();
    const QImage still = cropFrame(job.frame, job.crop);
    const Result<QByteArray> jpeg = encodeJpeg(still, 90);
    if (!jpeg) {
        job.path = Result<QString>::failure(jpeg.error());
        return;
    }
    job.path = storeStill(jpeg.value(), job.folder, job.time, *QRandomGenerator::global());
    job.committedNs = captureClockNs();
    job.encodeMs = t.elapsed();
    job.onDiskMs = job.clock.elapsed();
    if (job.path)
        job.thumbnail = thumbnailOf(still);
}

// The working bitmap comes after the JPEG: the crop windows read it, nobody
// waits for it.
void writeWorkingBitmap(const Job &job, Shared &shared)
{
    std::lock_guard lock(shared.bitmapMutex);
    if (job.capture < shared.bitmapCapture)
        return;
    shared.bitmapCapture = job.capture;
    const Status written = writeBitmapFile(job.frame, job.bitmapPath);
    if (!written)
        appLog(QStringLiteral("采集"), written.error());
}

} // namespace

QString captureFailedText(const QString &reason)
{
    return QStringLiteral("采集图像失败：") + reason;
}

StillCaptureController::StillCaptureController(CaptureBackend &backend, QString workDir, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_workDir(std::move(workDir))
    , m_shared(std::make_shared<Shared>())
{}

StillCaptureController::~StillCaptureController()
{
    // A pending settle step or a worker's result must not call back into a
    // dead object; a frame not yet taken is given up, but a still being
    // encoded is the user's and is finished, not dropped.
    ++m_generation;
    m_shared->cancelled = true;
    for (QFuture<void> &task : m_tasks)
        task.waitForFinished();
}

int StillCaptureController::settleDelayMs(StillStorePath path) const
{
    if (m_settleOverride >= 0)
        return m_settleOverride;
    return settleDelayApplies(m_backend.kind(), path) ? m_backend.settleDelayMs() : 0;
}

QString StillCaptureController::temporaryBitmapPath() const
{
    return QDir(m_workDir).filePath(QStringLiteral("temp.bmp"));
}

QString StillCaptureController::demoFramePath() const
{
    return QDir(m_workDir).filePath(QStringLiteral("demptemp.bmp"));
}

Status StillCaptureController::trigger(const QString &folder, StillStorePath path)
{
    if (m_busy) {
        appLog(QStringLiteral("采集"), QStringLiteral("上一幅图像尚未采集完成，忽略本次采集"));
        return Status::failure(QStringLiteral("busy"));
    }
    if (folder.isEmpty())
        return Status::failure(QStringLiteral("没有有效的图像目录"));
    auto job = std::make_shared<Job>();
    job->clock.start();
    job->time = QTime::currentTime();
    job->generation = m_generation;
    job->capture = ++m_captures;
    job->folder = folder;
    job->crop = m_crop;
    job->settleMs = settleDelayMs(path);
    job->bitmapPath = temporaryBitmapPath();
    setBusy(true);

    const bool demo = m_backend.demoMode() || m_backend.panelState() == VideoPanelState::NoLiveVideo;
    if (!demo && m_backend.stillsFromFrameStore()) {
        const Status ready = m_backend.frameGrabReady();
        if (!ready) {
            fail(ready.error());
            return Status();
        }
        job->store = m_backend.frameStore();
        job->after = job->store->latestSequence();
        job->timeoutMs = m_backend.frameGrabTimeoutMs();
        run(job);
        return Status();
    }

    {
        std::lock_guard lock(m_shared->bitmapMutex);
        m_shared->bitmapCapture = job->capture;
        const QString temp = job->bitmapPath;
        if (QFile::exists(temp) && !QFile::remove(temp)) {
            fail(QStringLiteral("无法删除 %1").arg(temp));
            return Status();
        }
        if (demo) {
            // The demonstration frame always replaces the working bitmap, so a real
            // frame left by an earlier grab is never filed by mistake.
            if (!QFile::copy(demoFramePath(), temp)) {
                fail(QStringLiteral("没有演示图像 %1").arg(demoFramePath()));
                return Status();
            }
            job->frame = QImage(temp, "BMP");
        } else {
            // A vendor library writes the bitmap itself, on this thread.
            const quint64 before = m_backend.frameStore()->latestSequence();
            const Result<quint64> grabbed = m_backend.grabStill(temp);
            if (!grabbed) {
                fail(grabbed.error());
                return Status();
            }
            job->sequence = grabbed.value();
            if (job->sequence != 0 && job->sequence <= before) {
                fail(QStringLiteral("没有收到新的视频帧"));
                return Status();
            }
            // The frame in memory is the same picture as the bitmap just written;
            // reading the file back is needed only when the store moved on or the
            // back-end does not number its frames.
            const CapturedFrame latest = m_backend.frameStore()->latest();
            if (job->sequence != 0 && latest.sequence == job->sequence)
                job->frame = latest.image;
            else
                job->frame = QImage(temp, "BMP");
        }
        if (job->frame.isNull()) {
            fail(QStringLiteral("无法读取 %1").arg(temp));
            return Status();
        }
    }
    job->grabMs = job->clock.elapsed();
    if (job->settleMs > 0)
        grabbed(job);
    else
        run(job);
    return Status();
}

void StillCaptureController::run(const std::shared_ptr<Job> &job)
{
    const std::shared_ptr<Shared> shared = m_shared;
    keep(QtConcurrent::run([this, job, shared] {
        if (!takeFrame(*job, *shared)) {
            QMetaObject::invokeMethod(
                this, [this, job] { finished(job); }, Qt::QueuedConnection);
            return;
        }
        if (job->settleMs > 0 && !job->settled) {
            QMetaObject::invokeMethod(
                this, [this, job] { grabbed(job); }, Qt::QueuedConnection);
            return;
        }
        encodeAndCommit(*job);
        const bool fromStore = job->store != nullptr;
        // The window learns of the still now; the worker goes on with the bitmap.
        QMetaObject::invokeMethod(
            this, [this, job] { finished(job); }, Qt::QueuedConnection);
        if (fromStore && job->path)
            writeWorkingBitmap(*job, *shared);
    }));
}

void StillCaptureController::grabbed(const std::shared_ptr<Job> &job)
{
    if (job->generation != m_generation)
        return;
    job->settled = true;
    const qint64 settleStart = job->clock.elapsed();
    QTimer::singleShot(job->settleMs, this, [this, job, settleStart] {
        if (job->generation != m_generation)
            return;
        job->settledMs = job->clock.elapsed() - settleStart;
        run(job);
    });
}

void StillCaptureController::finished(const std::shared_ptr<Job> &job)
{
    if (job->generation != m_generation)
        return;
    if (!job->error.isEmpty()) {
        fail(job->error);
        return;
    }
    if (!job->path) {
        fail(job->path.error());
        return;
    }
    StoredStill still;
    still.path = job->path.value();
    still.thumbnail = job->thumbnail;
    still.sequence = job->sequence;
    still.grabMs = job->grabMs;
    still.encodeMs = job->encodeMs;
    still.totalMs = job->onDiskMs - job->settledMs;
    still.committedNs = job->committedNs;
    appLog(QStringLiteral("采集"), QStringLiteral("%1 帧:%2 采集:%3ms 编码写入:%4ms 合计(不含延时):%5ms")
                                       .arg(still.path)
                                       .arg(still.sequence)
                                       .arg(still.grabMs)
                                       .arg(still.encodeMs)
                                       .arg(still.totalMs));
    setBusy(false);
    Q_EMIT stillStored(still);
}

void StillCaptureController::keep(const QFuture<void> &task)
{
    m_tasks.removeIf([](const QFuture<void> &f) { return f.isFinished(); });
    m_tasks.append(task);
}

void StillCaptureController::fail(const QString &reason)
{
    appLog(QStringLiteral("采集"), captureFailedText(reason));
    setBusy(false);
    Q_EMIT captureFailed(captureFailedText(reason));
}

void StillCaptureController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

} // namespace usws
