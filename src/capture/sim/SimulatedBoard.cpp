/*
 * Produces test-card frames on a thread of its own at a set rate, for the simulated capture
 * libraries. Settings such as size, input, text, rate and surface are guarded by m_mutex, because
 * callers change them while the thread reads them. The thread paces itself against absolute
 * deadlines, publishes each frame to the surface and calls the frame hook, and waits on m_wake so
 * that stop() can end a wait at once. Delayed bitmap writes run on extra threads, which the
 * destructor joins.
 */
#include "SimulatedBoard.h"

#include "capture/BitmapFile.h"
#include "capture/FrameStore.h"

#include <QFont>
#include <QPainter>

#include <chrono>

namespace usws {

// The mark that renderFrame draws across the middle of every rendered frame.
QString simulatedMarkText()
{
    return QStringLiteral("模拟采集卡 SIMULATED");
}

SimulatedBoard::SimulatedBoard(QString label)
    : m_label(std::move(label))
{}

SimulatedBoard::~SimulatedBoard()
{
    stop();
    // The writer threads are joined only here, so each delayed write finishes before the board
    // goes away.
    std::lock_guard lock(m_writersMutex);
    for (std::thread &t : m_writers)
        t.join();
}

void SimulatedBoard::setSize(const QSize &size)
{
    QMutexLocker lock(&m_mutex);
    // Empty or invalid sizes are ignored, so a 0x0 request keeps the previous size.
    if (size.isValid() && !size.isEmpty())
        m_size = size;
}

QSize SimulatedBoard::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_size;
}

void SimulatedBoard::setInput(int input)
{
    QMutexLocker lock(&m_mutex);
    m_input = input;
}

int SimulatedBoard::input() const
{
    QMutexLocker lock(&m_mutex);
    return m_input;
}

void SimulatedBoard::setStandardText(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_standard = text;
}

void SimulatedBoard::setExtraText(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_extra = text;
}

void SimulatedBoard::setFramesPerSecond(int fps)
{
    QMutexLocker lock(&m_mutex);
    // Clamped so that the period division in run never divides by zero: 0 becomes 1 and 200
    // becomes 120.
    m_fps = qBound(1, fps, 120);
}

void SimulatedBoard::setSurface(FrameStore *surface)
{
    QMutexLocker lock(&m_mutex);
    m_surface = surface;
}

void SimulatedBoard::setFrozen(bool frozen)
{
    m_frozen = frozen;
}

void SimulatedBoard::start(Hook begin, Hook frame, Hook end)
{
    if (m_running)
        return;
    // Reaps a thread that has already left run, which is still joinable even after m_running was
    // cleared.
    joinThread();
    {
        std::lock_guard lock(m_wakeMutex);
        // Cleared before the new thread starts, or it would see the last stop request and exit at
        // once.
        m_stopRequested = false;
    }
    m_running = true;
    m_thread = std::thread(&SimulatedBoard::run, this, std::move(begin), std::move(frame), std::move(end));
}

void SimulatedBoard::stop()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    // When a hook on the board thread calls stop, the thread cannot join itself. It only raises
    // the request, and the loop ends after the hook returns.
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        return;
    joinThread();
}

void SimulatedBoard::joinThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SimulatedBoard::run(Hook begin, Hook frame, Hook end)
{
    // begin and end receive the counter as it stands. The counter continues from earlier runs
    // rather than restarting.
    if (begin)
        begin(m_counter);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        int fps;
        {
            QMutexLocker lock(&m_mutex);
            fps = m_fps;
        }
        // Deadlines are added to the previous one, not to now, so small delays do not pile up. At
        // 25 fps each step is 40000 µs, and a late frame leaves the next deadline already past, so
        // the wait returns at once.
        next += std::chrono::microseconds(1000000 / fps);
        {
            std::unique_lock lock(m_wakeMutex);
            // The predicate returns true only for a stop request, which ends the loop. Spurious
            // wakeups go back to waiting.
            if (m_wake.wait_until(lock, next, [this] { return m_stopRequested; }))
                break;
        }
        // Without a signal, or while frozen, ticks pass with no frame, and the counter does not
        // advance.
        if (!m_signal || m_frozen)
            continue;
        const quint64 number = ++m_counter;
        const QImage image = renderCurrent(number);
        FrameStore *surface;
        {
            QMutexLocker lock(&m_mutex);
            surface = m_surface;
        }
        // Publishing happens before the frame hook, so a hook that converts the current frame sees
        // the frame it was told about.
        if (surface)
            surface->publish(image);
        if (frame)
            frame(number);
    }
    if (end)
        end(m_counter);
    // Cleared only after the end hook, so start() called during the end hook still returns early.
    m_running = false;
}

QImage SimulatedBoard::renderCurrent(quint64 counter)
{
    QSize size;
    int input;
    QString standard;
    QString extra;
    {
        QMutexLocker lock(&m_mutex);
        size = m_size;
        input = m_input;
        standard = m_standard;
        extra = m_extra;
    }
    // Painting runs outside the lock, on a snapshot of the settings, so setters are not held up
    // while a frame is drawn.
    QImage image = renderFrame(size, m_label, input, standard, extra, counter);
    QMutexLocker lock(&m_mutex);
    m_current = image;
    return image;
}

QImage SimulatedBoard::currentFrame()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_current.isNull())
            return m_current;
    }
    // Before the first frame, one is rendered from the current counter, which is 0 on a new board.
    return renderCurrent(m_counter);
}

bool SimulatedBoard::writeBitmap(const QString &path, int latencyMs)
{
    const QImage image = currentFrame();
    if (latencyMs <= 0)
        return writeBitmapFile(image, path).ok();
    std::lock_guard lock(m_writersMutex);
    // The image and path are copied into the thread, and true is returned before the file exists.
    // A failed delayed write is not reported.
    m_writers.emplace_back([image, path, latencyMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs));
        writeBitmapFile(image, path);
    });
    return true;
}

QImage SimulatedBoard::renderFrame(const QSize &size, const QString &label, int input, const QString &standard,
                                   const QString &extra, quint64 counter)
{
    static const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                                  Qt::magenta, Qt::red,    Qt::blue, Qt::black};
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    // Rounded up so the eight bars cover the whole width: 640 gives 80, and 645 gives 81, with the
    // last bar clipped.
    const int barWidth = (size.width() + 7) / 8;
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * barWidth, 0, barWidth, size.height(), bars[i]);
    // A block that moves with the counter shows at a glance that the picture is live.
    const int block = qMax(8, size.height() / 12);
    // The block moves 7 pixels per frame and wraps within width minus block. For 640x480, the
    // block is 40, and frame 100 puts it at 700 mod 600 = 100.
    p.fillRect(int(counter * 7 % quint64(qMax(1, size.width() - block))), size.height() - 2 * block, block, block,
               Qt::darkGray);

    QFont font;
    font.setPixelSize(qMax(10, size.height() / 24));
    p.setFont(font);
    // Tall enough for four lines of the label font. At a height of 480 the font is 20 pixels, so
    // the band is 80.
    const QRect band(0, 0, size.width(), font.pixelSize() * 4);
    p.fillRect(band, QColor(0, 0, 0, 160));
    p.setPen(Qt::white);
    p.drawText(
        band.adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("%1  input %2  %3\nframe %4  %5").arg(label).arg(input).arg(standard).arg(counter).arg(extra));

    QFont markFont;
    markFont.setPixelSize(qMax(14, size.height() / 9));
    markFont.setBold(true);
    p.setFont(markFont);
    // Centred vertically, two font heights tall. At a height of 480 the font is 53, which gives a
    // band from y 187 that is 106 pixels high.
    const QRect markBand(0, size.height() / 2 - markFont.pixelSize(), size.width(), markFont.pixelSize() * 2);
    p.fillRect(markBand, QColor(0, 0, 0, 140));
    p.setPen(QColor(255, 40, 40));
    p.drawText(markBand, Qt::AlignCenter, simulatedMarkText());
    p.end();
    return image;
}

} // namespace usws
