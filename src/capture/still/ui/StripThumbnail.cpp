/*
 * Shows one captured still as a fixed 120×90 label that holds a scaled copy of the picture and the
 * file's path, and rereads the file only on restore or when the full picture is asked for. The
 * tooltip joins the number caption and the print caption and is rebuilt whenever the print caption
 * changes. Mouse and context-menu events are turned into signals that carry the slot, so the strip
 * decides what to do. A left drag carries the slot and the path as custom MIME data.
 */
#include "StripThumbnail.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>

namespace usws {

StripThumbnail::StripThumbnail(int slot, const QString &path, const QImage &thumbnail, QWidget *parent)
    : QLabel(parent)
    , m_slot(slot)
    , m_path(path)
    , m_num(numCaptionFor(slot))
    , m_print(notPrintedCaption())
{
    // The size is fixed before showThumbnail runs, because showThumbnail scales to size().
    setFixedSize(ThumbWidth, ThumbHeight);
    setAlignment(Qt::AlignCenter);
    setScaledContents(true);
    // The slot is zero-based and names are one-based: slot 0 becomes "StripThumbnail1".
    setObjectName(QStringLiteral("StripThumbnail%1").arg(slot + 1));
    showThumbnail(thumbnail);
    updateHint();
}

QString StripThumbnail::mimeType()
{
    return QStringLiteral("application/x-usw-strip-thumb");
}

QString StripThumbnail::numCaptionFor(int slot)
{
    // Slot 0 gives "第 1 幅", so the tooltip of a new thumbnail reads "第 1 幅,未打印".
    return QStringLiteral("第 ") + QString::number(slot + 1) + QStringLiteral(" 幅");
}

QString StripThumbnail::notPrintedCaption()
{
    return QStringLiteral("未打印");
}

void StripThumbnail::setPrintCaption(const QString &caption)
{
    m_print = caption;
    updateHint();
}

void StripThumbnail::updateHint()
{
    setToolTip(m_num + QLatin1Char(',') + m_print);
}

void StripThumbnail::showThumbnail(const QImage &thumbnail)
{
    if (thumbnail.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    // The picture is stretched to the label's exact size, ignoring aspect ratio. An image that
    // already has that size is used as it is.
    setPixmap(QPixmap::fromImage(thumbnail.size() == size()
                                     ? thumbnail
                                     : thumbnail.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void StripThumbnail::markDeleted(const QPixmap &marker)
{
    m_deleted = true;
    if (marker.isNull()) {
        // With no marker, a dark grey tile of the label's size stands for the deleted still.
        QPixmap grey(size());
        grey.fill(Qt::darkGray);
        setPixmap(grey);
    } else {
        setPixmap(marker.scaled(size()));
    }
}

Status StripThumbnail::restore()
{
    // The flag is cleared before the file checks, so a failed restore still leaves the thumbnail
    // unmarked.
    m_deleted = false;
    if (!QFileInfo::exists(m_path))
        return Status::failure(QStringLiteral("文件不存在：") + m_path);
    QImageReader reader(m_path);
    // Decoding at thumbnail size is much cheaper than the full picture.
    reader.setScaledSize(size());
    const QImage thumb = reader.read();
    if (thumb.isNull())
        return Status::failure(QStringLiteral("无法读取图像：") + m_path);
    showThumbnail(thumb);
    return Status();
}

QImage StripThumbnail::loadFullImage() const
{
    // This gives a null image when the file is gone or can't be decoded.
    return QImage(m_path);
}

void StripThumbnail::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    Q_EMIT pointed(m_slot);
}

void StripThumbnail::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT enlargeRequested(m_slot);
    // The event is passed on to the base class in every case, so QLabel still sees left and other
    // double-clicks.
    QLabel::mouseDoubleClickEvent(event);
}

void StripThumbnail::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        Q_EMIT enlargeRequested(m_slot);
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void StripThumbnail::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts only while the left button is held and the pointer has moved at least the
    // platform's drag distance, measured as Manhattan length.
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    // A print box takes a copy of the picture; the thumbnail keeps its own.
    auto *mime = new QMimeData;
    // For slot 2 and "/img/a.jpg" the payload is "2\n/img/a.jpg" in UTF-8.
    mime->setData(mimeType(), (QString::number(m_slot) + QLatin1Char('\n') + m_path).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The drag icon is half the thumbnail size.
    drag->setPixmap(pixmap().scaled(60, 45));
    drag->exec(Qt::CopyAction);
}

void StripThumbnail::contextMenuEvent(QContextMenuEvent *event)
{
    // pointed is emitted first, so the receiver knows the current slot before it builds the menu.
    Q_EMIT pointed(m_slot);
    Q_EMIT contextMenuRequestedAt(m_slot, event->globalPos());
}

} // namespace usws
