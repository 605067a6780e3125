#pragma once

#include "core/Result.h"

#include <QImage>
#include <QScrollArea>
#include <QVector>

#include <functional>

class QAction;
class QFrame;
class QMenu;

namespace usws {

class StripThumbnail;

// The captured-image strip "已采图像": the thumbnails of the current case in
// a grid of 120 x 90 pictures on a 122 x 92 pitch, scrolling vertically.
class CapturedStrip final : public QScrollArea
{
    Q_OBJECT
public:
    explicit CapturedStrip(QWidget *parent = nullptr);

    // How many thumbnails the strip holds ("capcont"); marked thumbnails count.
    int capacity() const { return m_capacity; }
    void setCapacity(int capacity);
    int count() const { return int(m_thumbs.size()); }
    bool isFull() const { return count() >= m_capacity; }
    StripThumbnail *thumbnail(int slot) const;
    // The slot the context-menu commands act on (the one last pointed at).
    int pointedSlot() const { return m_pointed; }

    // Appends the thumbnail of a stored still; refused when the strip is full.
    Result<StripThumbnail *> addStill(const QString &path, const QImage &thumbnail);
    // Empties the strip (a new case).
    void clearStrip();
    // Rebuilds from a case folder, in name order. A folder with more stills
    // than the capacity raises the capacity. Returns the number of stills.
    int reloadStrip(const QString &folder);
    // Files of the thumbnails marked for deletion (acted on when the case is saved).
    QStringList markedForDeletion() const;

    // Context-menu commands.
    void markDeleted(int slot);
    Status restore(int slot);
    // "另存到缓冲区".
    Result<QString> saveToBuffer(int slot);

    // Sends a still to print box 1..6 (the print boxes' own subsystem);
    // false when the box did not take it. Without a sender the entries are disabled.
    using PrintBoxSender = std::function<bool(int box, const QString &path)>;
    void setPrintBoxSender(PrintBoxSender sender);
    // "发送到打印图片盒": at most one thumbnail names a box.
    bool sendToPrintBox(int slot, int box);
    static QString printCaptionFor(int box);
    // "图像处理" opens the image-processing window on the still.
    void setImageProcessor(std::function<void(const QString &path)> processor);

    // Where "另存到缓冲区" writes and the picture of a marked thumbnail.
    void setBufferFolder(const QString &folder) { m_bufferFolder = folder; }
    void setDeletedMarker(const QPixmap &marker) { m_deletedMarker = marker; }
    QMenu *contextMenu() const { return m_menu; }

    // Columns for a container width: width / 120, halves to the even neighbour.
    static int columnsFor(int width);
    void relayout();
    // Scrolls to the newest thumbnail 100 ms later, after the layout settled.
    // A hidden strip has no scroll range yet: it scrolls when it is shown.
    void scrollToEndSoon();

    static QString fullText();
    static QString bufferSavedText();

Q_SIGNALS:
    void countChanged(int count);
    void enlargeRequested(const QString &path);
    // A message for a box: caption and text.
    void message(const QString &caption, const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Its tab came to the front: laid out for the current width, from the
    // top, then scrolled to the newest thumbnail.
    void showEvent(QShowEvent *event) override;

private:
    StripThumbnail *createThumb(int slot, const QString &path, const QImage &thumbnail);
    void place(StripThumbnail *thumb, int columns);
    void pointAt(int slot);
    void buildMenu();

    QWidget *m_content;
    QFrame *m_frame;
    QMenu *m_menu = nullptr;
    QVector<StripThumbnail *> m_thumbs;
    int m_capacity = 40;
    int m_pointed = -1;
    int m_columns = 1;
    QString m_bufferFolder;
    PrintBoxSender m_printSender;
    std::function<void(const QString &)> m_processor;
    QAction *m_processAction = nullptr;
    QMenu *m_printMenu = nullptr;
    QPixmap m_deletedMarker;
};

} // namespace usws
