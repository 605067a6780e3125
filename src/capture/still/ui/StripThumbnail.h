#pragma once

#include "core/Result.h"

#include <QLabel>

namespace usws {

// One thumbnail of the captured-image strip. It keeps only the small picture
// and the file's path: the full picture is read from the file when someone
// needs it, so a long examination at high resolution costs little memory.
class StripThumbnail final : public QLabel
{
    Q_OBJECT
public:
    static constexpr int ThumbWidth = 120;
    static constexpr int ThumbHeight = 90;

    StripThumbnail(int slot, const QString &path, const QImage &thumbnail, QWidget *parent = nullptr);

    int slot() const { return m_slot; }
    // The full path of the still's JPEG.
    QString Caption() const { return m_path; }
    QString NumCaption() const { return m_num; }
    QString PrintCaption() const { return m_print; }
    void setPrintCaption(const QString &caption);
    bool isMarkedDeleted() const { return m_deleted; }

    // "删除图片": marked for deletion when the case is saved; shows `marker`.
    void markDeleted(const QPixmap &marker);
    // "还原图片": mark cleared, picture read again from the file.
    Status restore();

    // The full picture, read from the file.
    QImage loadFullImage() const;

    // The MIME type a dragged thumbnail carries: "<slot>\n<path>" in UTF-8.
    static QString mimeType();
    static QString numCaptionFor(int slot);
    static QString notPrintedCaption();

Q_SIGNALS:
    void pointed(int slot);
    void enlargeRequested(int slot);
    void contextMenuRequestedAt(int slot, const QPoint &globalPos);

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void updateHint();
    void showThumbnail(const QImage &thumbnail);

    int m_slot;
    QString m_path;
    QString m_num;
    QString m_print;
    bool m_deleted = false;
    QPoint m_pressPos;
};

} // namespace usws
