/*
 * Shows the shared frame store's newest frame in a frameless top-level window. Each frameAvailable
 * repaints it, and Esc or a double click emits leaveRequested instead of closing the window
 * itself.
 */
#include "FullScreenVideoWindow.h"

#include "VideoPanel.h"
#include "capture/FrameStore.h"

#include <QKeyEvent>
#include <QPainter>

namespace usws {

FullScreenVideoWindow::FullScreenVideoWindow(FrameStore *store, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_store(store)
{
    setObjectName(QStringLiteral("FullScreenVideo"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // qOverload selects the argument-free update(), so each store notification schedules one
    // repaint of the whole window.
    connect(m_store, &FrameStore::frameAvailable, this, qOverload<>(&QWidget::update));
}

void FullScreenVideoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only paints that drew a real frame are counted. An empty store is filled black, returns 0
    // and is not counted.
    if (paintNewestFrame(painter, rect(), *m_store) != 0)
        ++m_paintCount;
}

void FullScreenVideoWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT leaveRequested();
        return;
    }
    // Other keys go to the base class, so default key handling still applies.
    QWidget::keyPressEvent(event);
}

void FullScreenVideoWindow::mouseDoubleClickEvent(QMouseEvent *)
{
    Q_EMIT leaveRequested();
}

} // namespace usws
