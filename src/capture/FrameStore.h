#pragma once

#include <QImage>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace usws {

// One frame as kept by the store: the picture, its number in this store
// (1, 2, ...) and the monotonic time it was published.
struct CapturedFrame
{
    QImage image;
    quint64 sequence = 0;
    qint64 timeNs = 0;

    bool isNull() const { return sequence == 0; }
};

// Monotonic clock shared by the store and the panels that measure frame age.
qint64 captureClockNs();

// Keeps only the newest frame of a source. Written from streaming or vendor
// threads, read by the user-interface thread (painting) and by still grabs.
// frameAvailable() is coalesced: at most one notification is queued at any
// time, so a slow reader never builds up a backlog and always paints the newest
// frame.
class FrameStore final : public QObject
{
    Q_OBJECT
public:
    explicit FrameStore(QObject *parent = nullptr);

    // Any thread. Returns the sequence number given to the frame.
    quint64 publish(const QImage &image);

    CapturedFrame latest() const;
    quint64 latestSequence() const;
    quint64 publishedCount() const { return latestSequence(); }

    // Blocks the calling thread until a frame numbered above `afterSequence`
    // is published or `timeoutMs` passes.
    std::optional<CapturedFrame> waitForNewer(quint64 afterSequence, int timeoutMs) const;

    // Forgets the picture (sequence numbers keep counting).
    void clear();

Q_SIGNALS:
    void frameAvailable();

private:
    // Standard primitives rather than QMutex/QWaitCondition so that the thread
    // checker sees every hand-over between streaming and reading threads.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_published;
    CapturedFrame m_frame;
    quint64 m_nextSequence = 1;
    std::atomic_bool m_notifyPending{false};
};

} // namespace usws
