#pragma once

#include <QLabel>
#include <QPoint>

namespace usws {

// One print picture box "img_rptN": shows the box's picture stretched, takes
// thumbnails dropped from the strip (a copy) and pictures dragged from another
// box (a move), and reports clicks for selection.
class PrintBoxWidget final : public QLabel
{
    Q_OBJECT
public:
    PrintBoxWidget(int box, QWidget *parent = nullptr);

    int box() const { return m_box; }
    void setPicture(const QImage &picture);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    static QString hintText();
    static QString boxMimeType();

Q_SIGNALS:
    void clicked(int box);
    void doubleClicked(int box);
    void rightPressed(int box);
    // A still of the strip was dropped: its file.
    void stillDropped(int box, const QString &path);
    // Another box was dropped onto this one.
    void boxDropped(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showScaled();

    int m_box;
    bool m_selected = false;
    QImage m_picture;
    QPoint m_pressPos;
};

} // namespace usws
