#pragma once

#include "capture/CallLog.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace usws {

class FrameStore;

// The common part of every vendor simulator: one board that produces frames on
// its own thread, as the vendor libraries do. Each frame shows colour bars, the
// board's kind, input and standard, a frame counter and the "SIMULATED" mark,
// so a simulated picture can never pass for a real one.
class SimulatedBoard
{
public:
    explicit SimulatedBoard(QString label);
    ~SimulatedBoard();

    SimulatedBoard(const SimulatedBoard &) = delete;
    SimulatedBoard &operator=(const SimulatedBoard &) = delete;

    void setSize(const QSize &size);
    QSize size() const;
    void setInput(int input);
    int input() const;
    void setStandardText(const QString &text);
    void setExtraText(const QString &text);
    void setFramesPerSecond(int fps);
    // Where the library would draw: frames are published there while running.
    void setSurface(FrameStore *surface);
    // Frames stop changing while frozen; no frames at all without signal.
    void setFrozen(bool frozen);
    bool isFrozen() const { return m_frozen; }
    void setSignalPresent(bool present) { m_signal = present; }

    using Hook = std::function<void(quint64 frameNumber)>;
    // Runs the board thread: `begin` once, `frame` per frame, `end` once when stopped.
    void start(Hook begin = {}, Hook frame = {}, Hook end = {});
    // Stops and joins the thread (from the thread itself: only asks it to stop).
    void stop();
    bool isRunning() const { return m_running; }

    // The newest frame the board produced (one is rendered when none exists yet).
    QImage currentFrame();
    quint64 frameCounter() const { return m_counter; }

    // Writes the current frame as a bitmap, after `latencyMs` on a thread of
    // its own when latencyMs > 0 (the way some boards finish writing later).
    bool writeBitmap(const QString &path, int latencyMs);

    static QImage renderFrame(const QSize &size, const QString &label, int input, const QString &standard,
                              const QString &extra, quint64 counter);

private:
    void run(Hook begin, Hook frame, Hook end);
    QImage renderCurrent(quint64 counter);
    void joinThread();

    const QString m_label;
    mutable QMutex m_mutex;
    QSize m_size{768, 576};
    int m_input = 0;
    QString m_standard;
    QString m_extra;
    int m_fps = 25;
    FrameStore *m_surface = nullptr;
    QImage m_current;

    std::atomic_bool m_frozen{false};
    std::atomic_bool m_signal{true};
    std::atomic_bool m_running{false};
    std::atomic<quint64> m_counter{0};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    std::thread m_thread;
    std::vector<std::thread> m_writers;
    std::mutex m_writersMutex;
};

// Simulation is refused unless switched on; the vendor kinds then show no picture.
QString simulatedMarkText();

} // namespace usws
