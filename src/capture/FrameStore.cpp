/*
 * Holds the newest frame of a source behind one mutex. publish() replaces the frame, numbers it
 * and stamps it with captureClockNs(). It then wakes threads blocked in waitForNewer() and posts
 * at most one queued frameAvailable() to the store's own thread. Readers copy the frame out under
 * the lock.
 */
#include "FrameStore.h"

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
        std::lock_guard lock(m_mutex);
        m_frame.image = image;
        m_frame.sequence = sequence = m_nextSequence++;
        m_frame.timeNs = captureClockNs();
    }
    m_published.notify_all();
    if (!m_notifyPending.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so a frame published while slots run queues a fresh
                // notification instead of being missed.
                m_notifyPending = false;
                Q_EMIT frameAvailable();
            },
            Qt::QueuedConnection);
    }
    return sequence;
}

CapturedFrame FrameStore::latest() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

quint64 FrameStore::latestSequence() const
{
    std::lock_guard lock(m_mutex);
    // Gives 0 before the first publish, since numbering starts at 1.
    return m_nextSequence - 1;
}

std::optional<CapturedFrame> FrameStore::waitForNewer(quint64 afterSequence, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    m_published.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
                         [&] { return m_frame.sequence > afterSequence && !m_frame.image.isNull(); });
    if (m_frame.sequence > afterSequence && !m_frame.image.isNull())
        return m_frame;
    return std::nullopt;
}

void FrameStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_frame.image = QImage();
}

} // namespace usws
