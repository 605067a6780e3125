#include "FrameStore.h"

#include <QDeadlineTimer>
#include <QMetaObject>

#include <chrono>

namespace usws {

qint64 captureClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

FrameStore::FrameStore(QObject *parent)
    : QObject(parent)
{}

quint64 FrameStore::publish(const QImage &image)
{
    quint64 sequence = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_frame.image = image;
        m_frame.sequence = sequence = m_nextSequence++;
        m_frame.timeNs = captureClockNs();
    }
    m_published.wakeAll();
    if (!m_notifyPending.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_notifyPending = false;
                Q_EMIT frameAvailable();
            },
            Qt::QueuedConnection);
    }
    return sequence;
}

CapturedFrame FrameStore::latest() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

quint64 FrameStore::latestSequence() const
{
    QMutexLocker lock(&m_mutex);
    return m_nextSequence - 1;
}

std::optional<CapturedFrame> FrameStore::waitForNewer(quint64 afterSequence, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    while (m_frame.sequence <= afterSequence || m_frame.image.isNull()) {
        if (!m_published.wait(&m_mutex, deadline))
            break;
    }
    if (m_frame.sequence > afterSequence && !m_frame.image.isNull())
        return m_frame;
    return std::nullopt;
}

void FrameStore::clear()
{
    QMutexLocker lock(&m_mutex);
    m_frame.image = QImage();
}

} // namespace usws
