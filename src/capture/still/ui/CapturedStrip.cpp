/*
 * Keeps the case's thumbnails as StripThumbnail children of one content widget inside a vertical
 * scroll area, each placed by its slot index in a grid whose column count follows the viewport
 * width. A slot always equals the thumbnail's index in m_thumbs, because thumbnails are only ever
 * appended and the whole list is dropped on clear or reload. A thumbnail's pointed signal records
 * its slot and moves the red frame behind it; the context-menu commands then act on that recorded
 * slot. relayout() runs on add, reload, show and on resizes that change the column count.
 */
#include "CapturedStrip.h"

#include "StripThumbnail.h"
#include "capture/still/StillFiles.h"

#include <QFrame>
#include <QImageReader>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace usws {

namespace {
// Gap in pixels between neighbouring thumbnails, both across and down; the grid step is ThumbWidth
// + Pitch by ThumbHeight + Pitch.
constexpr int Pitch = 2;
} // namespace

// m_content starts without a parent and is handed to setWidget(), which makes the scroll area its
// owner; m_frame is a child of m_content, so it scrolls with the thumbnails.
CapturedStrip::CapturedStrip(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_frame(new QFrame(m_content))
{
    setObjectName(QStringLiteral("Image_Box"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content size is set by relayout() from the row count, so the scroll range follows the
    // grid rather than the viewport.
    setWidgetResizable(false);
    setWidget(m_content);
    m_frame->setStyleSheet(QStringLiteral("border: 2px solid red; border-radius: 4px;"));
    m_frame->hide();
    buildMenu();
}

void CapturedStrip::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("delimgpop"));
    // Each action reads m_pointed when it fires, not when the menu was built; after a clear
    // m_pointed is -1, thumbnail() returns null and the command does nothing.
    m_menu->addAction(QStringLiteral("放大查看图片"), this, [this] {
        if (StripThumbnail *t = thumbnail(m_pointed))
            Q_EMIT enlargeRequested(t->Caption());
    });
    m_menu->addAction(QStringLiteral("另存到缓冲区"), this, [this] {
        const Result<QString> saved = saveToBuffer(m_pointed);
        if (saved)
            Q_EMIT message(QStringLiteral("提示"), bufferSavedText());
        else
            Q_EMIT message(QStringLiteral("提示"), saved.error());
    });
    // Stays disabled until setImageProcessor() supplies a callback.
    m_processAction = m_menu->addAction(QStringLiteral("图像处理"), this, [this] {
        if (StripThumbnail *t = thumbnail(m_pointed); t && m_processor)
            m_processor(t->Caption());
    });
    m_processAction->setEnabled(false);
    m_menu->addAction(QStringLiteral("删除图片"), this, [this] { markDeleted(m_pointed); });
    m_menu->addAction(QStringLiteral("还原图片"), this, [this] {
        const Status restored = restore(m_pointed);
        if (!restored)
            Q_EMIT message(QStringLiteral("提示"), restored.error());
    });
    m_printMenu = m_menu->addMenu(QStringLiteral("发送到打印图片盒"));
    // Six entries for boxes 1..6; the "&" before the digit makes it the entry's keyboard mnemonic.
    for (int box = 1; box <= 6; ++box)
        m_printMenu->addAction(QStringLiteral("打印图片盒[&%1]").arg(box), this,
                               [this, box] { sendToPrintBox(m_pointed, box); });
    m_printMenu->setEnabled(false);
}

void CapturedStrip::setPrintBoxSender(PrintBoxSender sender)
{
    m_printSender = std::move(sender);
    // An empty std::function disables the submenu again.
    m_printMenu->setEnabled(bool(m_printSender));
}

void CapturedStrip::setImageProcessor(std::function<void(const QString &)> processor)
{
    m_processor = std::move(processor);
    m_processAction->setEnabled(bool(m_processor));
}

QString CapturedStrip::printCaptionFor(int box)
{
    return QStringLiteral("打印[%1]").arg(box);
}

// Returns false and changes no caption when the slot, box or sender is invalid or the sender
// refuses. Otherwise the box's caption moves to the chosen thumbnail: sending slot 3 to box 2
// while slot 0 shows "打印[2]" resets slot 0 to the not-printed caption and gives slot 3 "打印[2]",
// replacing any other box caption slot 3 had.
bool CapturedStrip::sendToPrintBox(int slot, int box)
{
    StripThumbnail *chosen = thumbnail(slot);
    if (!chosen || box < 1 || box > 6 || !m_printSender)
        return false;
    if (!m_printSender(box, chosen->Caption()))
        return false;
    const QString caption = printCaptionFor(box);
    for (StripThumbnail *t : std::as_const(m_thumbs)) {
        if (t->PrintCaption() == caption)
            t->setPrintCaption(StripThumbnail::notPrintedCaption());
    }
    chosen->setPrintCaption(caption);
    return true;
}

QString CapturedStrip::fullText()
{
    return QStringLiteral("采集缓冲区已满!");
}

QString CapturedStrip::bufferSavedText()
{
    return QStringLiteral("保存到后台成功!");
}

void CapturedStrip::setCapacity(int capacity)
{
    // Negative values clamp to 0, which makes isFull() true even for an empty strip.
    m_capacity = std::max(capacity, 0);
}

StripThumbnail *CapturedStrip::thumbnail(int slot) const
{
    // Null for -1 (nothing pointed) and for any slot past the end, so callers can pass m_pointed
    // unchecked.
    return slot >= 0 && slot < m_thumbs.size() ? m_thumbs.at(slot) : nullptr;
}

// With a 120-pixel thumbnail width: 300 gives 2.5, which rounds to 2; 420 gives 3.5, which rounds
// to 4; a width of 0 gives 0, raised to 1 so the slot arithmetic never divides by zero.
int CapturedStrip::columnsFor(int width)
{
    // Round half to even, as the grid has always been laid out.
    return std::max(1, int(std::nearbyint(double(width) / StripThumbnail::ThumbWidth)));
}

StripThumbnail *CapturedStrip::createThumb(int slot, const QString &path, const QImage &picture)
{
    // The thumbnail is a child of m_content, so it scrolls with the grid and is destroyed by the
    // qDeleteAll in clearStrip() and reloadStrip().
    auto *thumb = new StripThumbnail(slot, path, picture, m_content);
    connect(thumb, &StripThumbnail::pointed, this, &CapturedStrip::pointAt);
    connect(thumb, &StripThumbnail::enlargeRequested, this, [this](int s) {
        if (StripThumbnail *t = thumbnail(s))
            Q_EMIT enlargeRequested(t->Caption());
    });
    // The slot argument is unused: the menu's commands act on m_pointed.
    connect(thumb, &StripThumbnail::contextMenuRequestedAt, this,
            [this](int, const QPoint &pos) { m_menu->popup(pos); });
    return thumb;
}

// Row-major order: with 4 columns, slot 5 lands in column 1, row 1, at (ThumbWidth + 2,
// ThumbHeight + 2).
void CapturedStrip::place(StripThumbnail *thumb, int columns)
{
    const int slot = thumb->slot();
    thumb->move((slot % columns) * (StripThumbnail::ThumbWidth + Pitch),
                (slot / columns) * (StripThumbnail::ThumbHeight + Pitch));
}

Result<StripThumbnail *> CapturedStrip::addStill(const QString &path, const QImage &thumbnail)
{
    if (isFull())
        return Result<StripThumbnail *>::failure(fullText());
    // count() before the append is the new slot, keeping slot equal to index.
    StripThumbnail *thumb = createThumb(count(), path, thumbnail);
    m_thumbs.append(thumb);
    // Laid out before show() so the thumbnail first appears at its grid position.
    relayout();
    thumb->show();
    Q_EMIT countChanged(count());
    scrollToEndSoon();
    return thumb;
}

void CapturedStrip::clearStrip()
{
    qDeleteAll(m_thumbs);
    m_thumbs.clear();
    m_pointed = -1;
    m_frame->hide();
    relayout();
    Q_EMIT countChanged(0);
}

// Drops every thumbnail first; m_pointed and the frame are reset because the old slots no longer
// exist.
int CapturedStrip::reloadStrip(const QString &folder)
{
    qDeleteAll(m_thumbs);
    m_thumbs.clear();
    m_pointed = -1;
    m_frame->hide();
    const QStringList files = stillsInFolder(folder);
    // A folder of 45 stills with capacity 40 raises the capacity to 45, so every still gets a
    // thumbnail and the strip reports full straight away; the raised capacity stays after later
    // clears.
    if (files.size() > m_capacity)
        m_capacity = int(files.size());
    for (const QString &path : files) {
        QImageReader reader(path);
        // Decodes straight at thumbnail size rather than loading the full picture; a file that
        // fails to read passes a null image to the thumbnail.
        reader.setScaledSize(QSize(StripThumbnail::ThumbWidth, StripThumbnail::ThumbHeight));
        StripThumbnail *thumb = createThumb(count(), path, reader.read());
        m_thumbs.append(thumb);
        thumb->show();
    }
    relayout();
    // Starts from the top so the delayed scroll goes to the end of the new range.
    verticalScrollBar()->setValue(0);
    Q_EMIT countChanged(count());
    scrollToEndSoon();
    return count();
}

QStringList CapturedStrip::markedForDeletion() const
{
    QStringList paths;
    for (const StripThumbnail *t : m_thumbs) {
        if (t->isMarkedDeleted())
            paths << t->Caption();
    }
    return paths;
}

void CapturedStrip::markDeleted(int slot)
{
    if (StripThumbnail *t = thumbnail(slot))
        t->markDeleted(m_deletedMarker);
}

Status CapturedStrip::restore(int slot)
{
    StripThumbnail *t = thumbnail(slot);
    if (!t)
        return Status();
    return t->restore();
}

Result<QString> CapturedStrip::saveToBuffer(int slot)
{
    StripThumbnail *t = thumbnail(slot);
    if (!t)
        return Result<QString>::failure(QStringLiteral("没有选中的图像"));
    if (m_bufferFolder.isEmpty())
        return Result<QString>::failure(QStringLiteral("没有设置缓冲区目录"));
    // The copy is named from the current time in milliseconds.
    return copyToBuffer(t->Caption(), m_bufferFolder, QDateTime::currentDateTime());
}

void CapturedStrip::relayout()
{
    m_columns = columnsFor(viewport()->width());
    for (StripThumbnail *t : std::as_const(m_thumbs))
        place(t, m_columns);
    // Rows round up: 5 thumbnails in 2 columns need 3 rows. The height of at least 1 keeps an
    // empty strip's content widget non-empty.
    const int rows = (count() + m_columns - 1) / m_columns;
    m_content->resize(m_columns * (StripThumbnail::ThumbWidth + Pitch),
                      std::max(rows * (StripThumbnail::ThumbHeight + Pitch), 1));
    // Positions may have moved with the column count, so the frame follows its thumbnail again.
    if (StripThumbnail *t = thumbnail(m_pointed))
        m_frame->setGeometry(t->geometry().adjusted(-2, -2, 2, 2));
}

void CapturedStrip::scrollToEndSoon()
{
    QTimer::singleShot(100, this, [this] {
        // Hidden (its tab is not in front), the range is stale until the
        // pending resizes arrive with the showing; showEvent() scrolls then.
        if (isVisible())
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
}

void CapturedStrip::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    relayout();
    verticalScrollBar()->setValue(0);
    scrollToEndSoon();
}

void CapturedStrip::pointAt(int slot)
{
    StripThumbnail *t = thumbnail(slot);
    if (!t)
        return;
    m_pointed = slot;
    m_frame->setGeometry(t->geometry().adjusted(-2, -2, 2, 2));
    m_frame->show();
    // The frame is 2 pixels larger on every side and sits under the thumbnail, so only its red
    // border shows around it.
    m_frame->stackUnder(t);
}

void CapturedStrip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Only a change in column count moves thumbnails; other resizes leave the layout alone.
    if (columnsFor(viewport()->width()) != m_columns)
        relayout();
}

} // namespace usws
