/*
 * Paints the newest frame of the back-end's store on each frameAvailable. It reports its size and
 * its top-level window's moves, resizes and minimise or restore changes to the back-end, and it
 * creates or destroys a full-screen window as the back-end's full-screen state changes. The window
 * watch is an event filter installed at show time and removed in the destructor.
 */
#include "VideoPanel.h"

#include "FullScreenVideoWindow.h"
#include "capture/CaptureBackend.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QWindowStateChangeEvent>

namespace usws {

quint64 paintNewestFrame(QPainter &painter, const QRect &target, FrameStore &store, qint64 *ageNs)
{
    // The frame is copied out once, so the image, time and sequence painted and returned all
    // belong to the same frame.
    const CapturedFrame frame = store.latest();
    if (frame.image.isNull()) {
        painter.fillRect(target, Qt::black);
        return 0;
    }
    // Stretched like the card libraries draw: fast scaling, no smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, frame.image);
    if (ageNs)
        *ageNs = captureClockNs() - frame.timeNs;
    return frame.sequence;
}

VideoPanel::VideoPanel(CaptureBackend *backend, QWidget *parent)
    : QWidget(parent)
    , m_backend(backend)
    , m_store(backend->frameStore())
{
    setObjectName(QStringLiteral("VT"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    connect(m_store, &FrameStore::frameAvailable, this, qOverload<>(&QWidget::update));
    connect(m_backend, &CaptureBackend::fullScreenChanged, this, &VideoPanel::followFullScreen);
}

VideoPanel::~VideoPanel()
{
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

void VideoPanel::setContextMenu(QMenu *menu)
{
    m_menu = menu;
}

FullScreenVideoWindow *VideoPanel::fullScreenWindow() const
{
    return m_fullScreen.get();
}

void VideoPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    qint64 age = 0;
    const quint64 sequence = paintNewestFrame(painter, rect(), *m_store, &age);
    // When the store is empty the panel shows black but keeps its last sequence and count, and
    // framePainted is not emitted.
    if (sequence == 0)
        return;
    m_paintedSequence = sequence;
    ++m_paintCount;
    Q_EMIT framePainted(sequence, age);
}

void VideoPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each resize hands the new size to the back-end so it can rescale its output.
    m_backend->rescale(size());
}

void VideoPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *top = window();
    // A panel that is its own window watches nothing. When the panel ends up in a different
    // window, the old filter is dropped first, so at most one window is watched.
    if (top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
}

void VideoPanel::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a menu set, a right click does nothing.
    if (m_menu)
        m_menu->popup(event->globalPos());
}

bool VideoPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            m_backend->hostWindowChanged();
            break;
        case QEvent::WindowStateChange: {
            const auto *change = static_cast<QWindowStateChangeEvent *>(event);
            // Only changes into or out of the minimised state are reported. Other changes, such as
            // maximising, reach no back-end call.
            const bool wasMinimised = change->oldState() & Qt::WindowMinimized;
            const bool isMinimised = m_watchedWindow->windowState() & Qt::WindowMinimized;
            if (isMinimised && !wasMinimised)
                m_backend->hostWindowMinimised();
            else if (wasMinimised && !isMinimised)
                m_backend->hostWindowRestored();
            break;
        }
        default:
            break;
        }
    }
    // The base class does not consume the event, so the watched window still handles every event
    // it filters.
    return QWidget::eventFilter(watched, event);
}

void VideoPanel::followFullScreen(bool on)
{
    if (on) {
        // The window is built on the first turn-on, with no parent, so it is its own top-level
        // window. Its leave request toggles the back-end's state instead of hiding the window
        // directly.
        if (!m_fullScreen) {
            m_fullScreen = std::make_unique<FullScreenVideoWindow>(m_store);
            connect(m_fullScreen.get(), &FullScreenVideoWindow::leaveRequested, m_backend,
                    &CaptureBackend::toggleFullScreen);
        }
        m_fullScreen->showFullScreen();
    } else if (m_fullScreen) {
        m_fullScreen->hide();
        // Turning off destroys the window, and the next turn-on builds a fresh one.
        m_fullScreen.reset();
    }
}

} // namespace usws
