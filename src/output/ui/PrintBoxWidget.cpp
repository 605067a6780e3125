/*
 * Shows one numbered print box as a framed label, with its picture stretched to fill it or its
 * number when it has none. It emits signals for clicks, right presses and double clicks on a
 * picture. A left drag with a picture carries the box number under its own MIME type. A drop from
 * another box emits boxDropped(from, to), and a drop of a strip thumbnail emits stillDropped with
 * the file path; what follows is up to the receiver.
 */
#include "PrintBoxWidget.h"

#include "capture/still/ui/StripThumbnail.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace usws {

PrintBoxWidget::PrintBoxWidget(int box, QWidget *parent)
    : QLabel(parent)
    , m_box(box)
{
    // Box 3, for example, is named "img_rpt3".
    setObjectName(QStringLiteral("img_rpt%1").arg(box));
    setAccessibleName(objectName());
    setToolTip(hintText());
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setMinimumSize(16, 12);
    // The Ignored size policy keeps the pixmap from driving the layout; showScaled follows
    // whatever size the layout gives.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    // Sets the initial navy frame.
    setSelected(false);
}

QString PrintBoxWidget::hintText()
{
    return QStringLiteral("  请拖放图片到图片盒内，图片1-6将被打印到报告中！");
}

QString PrintBoxWidget::boxMimeType()
{
    return QStringLiteral("application/x-usw-print-box");
}

void PrintBoxWidget::setPicture(const QImage &picture)
{
    m_picture = picture;
    showScaled();
}

void PrintBoxWidget::setSelected(bool selected)
{
    m_selected = selected;
    // The selected box's frame is red, the others navy.
    setStyleSheet(selected ? QStringLiteral("QLabel { border: 2px solid red; }")
                           : QStringLiteral("QLabel { border: 2px solid navy; }"));
}

void PrintBoxWidget::showScaled()
{
    if (m_picture.isNull()) {
        setPixmap(QPixmap());
        setText(QString::number(m_box));
        return;
    }
    // The target size is kept between 1×1 and 4096×4096, so a zero-sized or very large label still
    // gives a usable scale.
    const QSize room = contentsRect().size().boundedTo(QSize(4096, 4096)).expandedTo(QSize(1, 1));
    // The aspect ratio is ignored, so the picture fills the whole box.
    setPixmap(QPixmap::fromImage(m_picture.scaled(room, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void PrintBoxWidget::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

void PrintBoxWidget::mousePressEvent(QMouseEvent *event)
{
    // The press point is kept to measure the drag distance in mouseMoveEvent.
    m_pressPos = event->position().toPoint();
    if (event->button() == Qt::RightButton)
        Q_EMIT rightPressed(m_box);
    else if (event->button() == Qt::LeftButton)
        Q_EMIT clicked(m_box);
    QLabel::mousePressEvent(event);
}

void PrintBoxWidget::mouseMoveEvent(QMouseEvent *event)
{
    // A drag needs the left button held, a picture, and a Manhattan move of at least the
    // platform's start distance.
    if (!(event->buttons() & Qt::LeftButton) || m_picture.isNull() ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    auto *mime = new QMimeData;
    // The payload is the box number as decimal text, read back with toInt in dropEvent.
    mime->setData(boxMimeType(), QByteArray::number(m_box));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap::fromImage(m_picture.scaled(60, 45)));
    // The drag offers only a move.
    drag->exec(Qt::MoveAction);
}

void PrintBoxWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_picture.isNull())
        Q_EMIT doubleClicked(m_box);
}

void PrintBoxWidget::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Only a box or a strip thumbnail is accepted; other data is refused.
    if (mime->hasFormat(StripThumbnail::mimeType()) || mime->hasFormat(boxMimeType()))
        event->acceptProposedAction();
}

void PrintBoxWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // The box format is checked first, and a box dropped on itself still emits boxDropped with the
    // same number twice.
    if (mime->hasFormat(boxMimeType())) {
        const int from = mime->data(boxMimeType()).toInt();
        event->acceptProposedAction();
        Q_EMIT boxDropped(from, m_box);
        return;
    }
    if (mime->hasFormat(StripThumbnail::mimeType())) {
        // "<slot>\n<path>"
        const QString data = QString::fromUtf8(mime->data(StripThumbnail::mimeType()));
        // Everything after the first newline is the path; an empty path accepts the drop but emits
        // nothing.
        const QString path = data.section(QLatin1Char('\n'), 1);
        event->acceptProposedAction();
        if (!path.isEmpty())
            Q_EMIT stillDropped(m_box, path);
    }
}

} // namespace usws
