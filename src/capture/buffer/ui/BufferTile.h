#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace usws {

// One still of the picture buffer: the picture scaled into the tile keeping
// its shape, a blue frame while it is chosen ("print" of the design), a
// black outline. A click chooses it or lets it go.
class BufferTile final : public QWidget
{
    Q_OBJECT
public:
    BufferTile(QString imagepath, int index, QWidget *parent = nullptr);

    QString imagepath() const { return m_path; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }

    // Where a picture of `size` is drawn inside a square tile of `side`.
    static QRect pictureRect(const QSize &size, int side);

Q_SIGNALS:
    void clicked(BufferTile *tile);
    void magnifyRequested(BufferTile *tile);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_path;
    QImage m_picture;
    bool m_chosen = false;
    QColor m_sideColor = Qt::blue;
};

} // namespace usws
