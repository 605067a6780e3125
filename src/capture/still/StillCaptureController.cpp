#include "StillCaptureController.h"

#include "StillFiles.h"
#include "capture/CaptureBackend.h"
#include "core/AppLog.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent>

namespace usws {

namespace {

struct EncodeOutcome
{
    Result<QString> path = Result<QString>::failure(QString());
    QImage thumbnail;
    qint64 ms = 0;
    qint64 onDiskMs = 0; // since the trigger
};

EncodeOutcome encodeAndStore(const QImage &frame, const QRect &crop, const QString &folder, const QTime &time,
                             QElapsedTimer sinceTrigger)
{
    QElapsedTimer t;
    t.start();
    EncodeOutcome out;
    const QImage still = cropFrame(frame, crop);
    const Result<QByteArray> jpeg = encodeJpeg(still, 90);
    if (!jpeg) {
        out.path = Result<QString>::failure(jpeg.error());
        return out;
    }
    out.path = storeStill(jpeg.value(), folder, time, *QRandomGenerator::global());
    out.ms = t.elapsed();
    out.onDiskMs = sinceTrigger.elapsed();
    if (out.path)
        out.thumbnail = thumbnailOf(still);
    return out;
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
{}

StillCaptureController::~StillCaptureController()
{
    // A pending settle step or encoding must not call back into a dead object;
    // the still itself is the user's and is finished, not dropped.
    ++m_generation;
    m_encoding.waitForFinished();
}

int StillCaptureController::settleDelayMs() const
{
    return m_settleOverride >= 0 ? m_settleOverride : m_backend.settleDelayMs();
}

QString StillCaptureController::temporaryBitmapPath() const
{
    return QDir(m_workDir).filePath(QStringLiteral("temp.bmp"));
}

QString StillCaptureController::demoFramePath() const
{
    return QDir(m_workDir).filePath(QStringLiteral("demptemp.bmp"));
}

Status StillCaptureController::trigger(const QString &folder)
{
    if (m_busy) {
        appLog(QStringLiteral("采集"), QStringLiteral("上一幅图像尚未采集完成，忽略本次采集"));
        return Status::failure(QStringLiteral("busy"));
    }
    if (folder.isEmpty())
        return Status::failure(QStringLiteral("没有有效的图像目录"));
    m_clock.start();
    m_triggerTime = QTime::currentTime();
    m_folder = folder;
    m_frame = QImage();
    m_sequence = 0;
    setBusy(true);

    const QString temp = temporaryBitmapPath();
    if (QFile::exists(temp) && !QFile::remove(temp)) {
        fail(QStringLiteral("无法删除 %1").arg(temp));
        return Status();
    }

    const bool demo = m_backend.demoMode() || m_backend.panelState() == VideoPanelState::NoLiveVideo;
    if (demo) {
        // The demonstration frame always replaces the working bitmap, so a real
        // frame left by an earlier grab is never filed by mistake.
        if (!QFile::copy(demoFramePath(), temp)) {
            fail(QStringLiteral("没有演示图像 %1").arg(demoFramePath()));
            return Status();
        }
        m_frame = QImage(temp, "BMP");
    } else {
        const quint64 before = m_backend.frameStore()->latestSequence();
        const Result<quint64> grabbed = m_backend.grabStill(temp);
        if (!grabbed) {
            fail(grabbed.error());
            return Status();
        }
        m_sequence = grabbed.value();
        if (m_sequence != 0 && m_sequence <= before) {
            fail(QStringLiteral("没有收到新的视频帧"));
            return Status();
        }
        // The frame in memory is the same picture as the bitmap just written;
        // reading the file back is needed only when the store moved on or the
        // back-end does not number its frames.
        const CapturedFrame latest = m_backend.frameStore()->latest();
        if (m_sequence != 0 && latest.sequence == m_sequence)
            m_frame = latest.image;
        else
            m_frame = QImage(temp, "BMP");
    }
    if (m_frame.isNull()) {
        fail(QStringLiteral("无法读取 %1").arg(temp));
        return Status();
    }
    m_grabMs = m_clock.elapsed();
    m_settleStartMs = m_grabMs;
    const quint64 generation = m_generation;
    QTimer::singleShot(settleDelayMs(), this, [this, generation] { afterSettle(generation); });
    return Status();
}

void StillCaptureController::afterSettle(quint64 generation)
{
    if (generation != m_generation)
        return;
    const qint64 settled = m_clock.elapsed() - m_settleStartMs;
    auto *watcher = new QFutureWatcher<EncodeOutcome>(this);
    connect(watcher, &QFutureWatcher<EncodeOutcome>::finished, this, [this, watcher, generation, settled] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        const EncodeOutcome out = watcher->result();
        if (!out.path) {
            fail(out.path.error());
            return;
        }
        StoredStill still;
        still.path = out.path.value();
        still.thumbnail = out.thumbnail;
        still.sequence = m_sequence;
        still.grabMs = m_grabMs;
        still.encodeMs = out.ms;
        still.totalMs = out.onDiskMs - settled;
        appLog(QStringLiteral("采集"), QStringLiteral("%1 帧:%2 采集:%3ms 编码写入:%4ms 合计(不含延时):%5ms")
                                           .arg(still.path)
                                           .arg(still.sequence)
                                           .arg(still.grabMs)
                                           .arg(still.encodeMs)
                                           .arg(still.totalMs));
        m_frame = QImage();
        setBusy(false);
        Q_EMIT stillStored(still);
    });
    const QFuture<EncodeOutcome> task =
        QtConcurrent::run(encodeAndStore, m_frame, m_crop, m_folder, m_triggerTime, m_clock);
    m_encoding = QFuture<void>(task);
    watcher->setFuture(task);
}

void StillCaptureController::fail(const QString &reason)
{
    appLog(QStringLiteral("采集"), captureFailedText(reason));
    m_frame = QImage();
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
