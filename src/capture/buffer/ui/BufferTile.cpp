/*
 * A widget that reads one image file, scaled down to fit the square tile, and paints it centred
 * with its shape kept. While the tile is chosen, a three-pixel frame is drawn in the side colour,
 * and a one-pixel black outline is always drawn. A left click flips the chosen state and emits
 * `clicked`, and the context menu emits `magnifyRequested`; acting on either is left to whoever
 * connects them.
 */
#include "BufferTile.h"

#include "capture/buffer/PictureBuffer.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace usws {

BufferTile::BufferTile(QString imagepath, int index, QWidget *parent)
    : QWidget(parent)
    , m_path(std::move(imagepath))
{
    setFixedSize(PictureBuffer::tileSize, PictureBuffer::tileSize);
    setToolTip(QStringLiteral("第 %1 幅").arg(index + 1));
    setAccessibleName(QStringLiteral("第 %1 幅").arg(index + 1));
    // A file that cannot be read whole (still being written) stays an empty tile.
    QImageReader reader(m_path);
    reader.setAutoTransform(true);
    // An invalid size (unknown or unreadable header) skips the scaled size, so the reader then
    // decodes at full size.
    const QSize full = reader.size();
    if (full.isValid())
        reader.setScaledSize(full.scaled(PictureBuffer::tileSize, PictureBuffer::tileSize, Qt::KeepAspectRatio));
    m_picture = reader.read();
}

void BufferTile::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

QRect BufferTile::pictureRect(const QSize &size, int side)
{
    // Example: size 400×300, side 100 gives h = lround(100·300/400) = 75 and y = lround(25/2.0) =
    // 13, so QRect(0, 13, 100, 75).
    if (size.isEmpty())
        return {};
    if (size.width() > size.height()) {
        const int h = int(std::lround(double(side) * size.height() / size.width()));
        return QRect(0, int(std::lround((side - h) / 2.0)), side, h);
    }
    if (size.height() > size.width()) {
        const int w = int(std::lround(double(side) * size.width() / size.height()));
        return QRect(int(std::lround((side - w) / 2.0)), 0, w, side);
    }
    return QRect(0, 0, side, side);
}

void BufferTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor background = palette().color(QPalette::Window);
    p.fillRect(rect(), background);
    if (!m_picture.isNull())
        p.drawImage(pictureRect(m_picture.size(), width()), m_picture);
    // When not chosen, the same rings are drawn in the background colour, so the picture's border
    // pixels look alike in both states.
    p.setPen(m_chosen ? m_sideColor : background);
    for (int i = 1; i <= 3; ++i)
        p.drawRect(rect().adjusted(i, i, -i - 1, -i - 1));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void BufferTile::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to QWidget's default handling.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setChosen(!m_chosen);
    Q_EMIT clicked(this);
}

void BufferTile::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("放大查看"), this, [this] { Q_EMIT magnifyRequested(this); });
    menu.exec(event->globalPos());
}

} // namespace usws
