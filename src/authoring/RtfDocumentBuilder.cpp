/*
 * Turns the reader's RtfContent into the blocks, lists and tables of a QTextDocument. build walks
 * the items in order. Each paragraph goes through insertParagraphs with one ListTracker, so a list
 * keeps going from paragraph to paragraph. Each maximal run of consecutive RtfRow items goes to a
 * TableBuilder. The TableBuilder lays all those rows on one grid of sorted, distinct cell
 * boundaries and places cells with their horizontal and vertical merges. It then inserts the
 * table, formats the cells, merges the spans and fills every cell. Pictures are stored as document
 * resources named by a hash of their pixel bytes.
 */
#include "RtfDocumentBuilder.h"

#include <QCryptographicHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace usws {

namespace {

// 15 twips make one pixel, so 720 twips give 48 pixels.
qreal twipsToPixels(int twips)
{
    return twips / 15.0;
}

// No column is wider than the widest page, so a written table stays within
// the bounds the reader accepts.
constexpr int MaxColumnTwips = 31680;

// The lists running at each level while paragraphs are written. A list
// item joins the list of its level when that list can go on with it; an
// item of another kind or a number that does not follow starts a new list,
// and a number no list can show (a list starting at 3) stays literal text.
class ListTracker
{
public:
    // The list `paragraph` joins (created when needed), or nullptr when the
    // paragraph is no list item the editor can show.
    QTextList *listFor(QTextCursor &cursor, const RtfParagraph &paragraph)
    {
        // A paragraph that is no list item ends every running list, so the next list item starts a
        // new list.
        if (paragraph.list == RtfListKind::None) {
            m_levels.clear();
            return nullptr;
        }
        // Levels are held to 0..8. Resizing to level + 1 forgets every deeper list, so a later
        // deeper item starts a new list. It also adds empty slots when this level is deeper than
        // any seen. With lists at levels 0, 1 and 2, an item at level 0 keeps only the level 0
        // list.
        const int level = qBound(0, paragraph.listLevel, 8);
        m_levels.resize(level + 1);
        QTextList *running = m_levels[level];
        // Joining needs the same kind, and for numbers the same prefix and suffix and the value
        // one past the list's count.
        if (running && continues(running, paragraph)) {
            running->add(cursor.block());
            return running;
        }
        QTextListFormat format;
        // Level 0 gets indent 1, so even a top-level list is indented one step.
        format.setIndent(level + 1);
        if (paragraph.list == RtfListKind::Bullet) {
            format.setStyle(level == 0   ? QTextListFormat::ListDisc
                            : level == 1 ? QTextListFormat::ListCircle
                                         : QTextListFormat::ListSquare);
        } else if (!startStyle(paragraph.number, format)) {
            // A numbered item whose number is 1 in no style starts no list. Its level (and any
            // deeper one) is dropped, so the next item cannot join a list from before it.
            // insertParagraphs then writes the number as literal text.
            m_levels.resize(level);
            return nullptr;
        }
        // createList makes the cursor's current block the list's first item.
        QTextList *list = cursor.createList(format);
        m_levels[level] = list;
        return list;
    }

    void reset() { m_levels.clear(); }

private:
    // The number's value read in the list's style, or 0 when the case does not match, so "B."
    // never continues a lower-case list. "v" is 22 as a letter and 5 as a roman numeral, and the
    // style picks which one counts.
    static int valueIn(QTextListFormat::Style style, const RtfListNumber &n)
    {
        switch (style) {
        case QTextListFormat::ListDecimal:
            return n.decimal;
        case QTextListFormat::ListLowerAlpha:
            return n.upper ? 0 : n.letters;
        case QTextListFormat::ListUpperAlpha:
            return n.upper ? n.letters : 0;
        case QTextListFormat::ListLowerRoman:
            return n.upper ? 0 : n.roman;
        case QTextListFormat::ListUpperRoman:
            return n.upper ? n.roman : 0;
        default:
            return 0;
        }
    }

    // Any bullet item continues any bullet list, whatever its disc, circle or square style. For a
    // roman list with two items, "iii." has roman value 3 = 2 + 1 and continues it.
    static bool continues(QTextList *list, const RtfParagraph &paragraph)
    {
        const QTextListFormat format = list->format();
        const bool bullet = format.style() == QTextListFormat::ListDisc ||
                            format.style() == QTextListFormat::ListCircle ||
                            format.style() == QTextListFormat::ListSquare;
        if (paragraph.list == RtfListKind::Bullet)
            return bullet;
        return !bullet && format.numberPrefix() == paragraph.number.prefix &&
               format.numberSuffix() == paragraph.number.suffix &&
               valueIn(format.style(), paragraph.number) == list->count() + 1;
    }

    // A digit 1 is tried first, then a roman 1, then letter 1. So "i." starts a roman list, while
    // "a." (letter 1, no roman value) starts an alphabetic one. Anything else ("3.", "b)") starts
    // no list.
    static bool startStyle(const RtfListNumber &n, QTextListFormat &format)
    {
        QTextListFormat::Style style;
        if (n.decimal == 1)
            style = QTextListFormat::ListDecimal;
        else if (n.roman == 1)
            style = n.upper ? QTextListFormat::ListUpperRoman : QTextListFormat::ListLowerRoman;
        else if (n.letters == 1)
            style = n.upper ? QTextListFormat::ListUpperAlpha : QTextListFormat::ListLowerAlpha;
        else
            return false;
        format.setStyle(style);
        format.setNumberPrefix(n.prefix);
        format.setNumberSuffix(n.suffix);
        return true;
    }

    QList<QTextList *> m_levels;
};

// Text runs keep their own format. A picture run gets a content-named resource and keeps the size
// the reader put in its image format.
void insertRuns(QTextCursor &cursor, const QList<RtfRun> &runs)
{
    for (const RtfRun &run : runs) {
        if (run.image.isNull()) {
            cursor.insertText(run.text, run.format);
            continue;
        }
        QTextImageFormat format = run.format.toImageFormat();
        format.setName(RtfDocumentBuilder::addImage(cursor.document(), run.image));
        cursor.insertImage(format);
    }
}

// Writes paragraphs at the cursor. The block under the cursor is used for the
// first paragraph when `useCurrentBlock` is set. List items join the lists
// `lists` runs, so that a list keeps going across calls.
void insertParagraphs(QTextCursor &cursor, const QList<RtfParagraph> &paragraphs, bool useCurrentBlock,
                      ListTracker &lists)
{
    // Each paragraph gets a block first, so that listFor can add cursor.block() to a list and the
    // runs land in that block.
    for (const RtfParagraph &paragraph : paragraphs) {
        if (useCurrentBlock) {
            cursor.setBlockFormat(paragraph.format);
            // The mark of a cell's first block is the cell boundary itself,
            // whose format holds the cell's spans, borders and background:
            // only the font of the mark is added to it.
            QTextCharFormat mark;
            if (paragraph.markFormat.hasProperty(QTextFormat::FontFamilies))
                mark.setProperty(QTextFormat::FontFamilies, paragraph.markFormat.property(QTextFormat::FontFamilies));
            if (paragraph.markFormat.hasProperty(QTextFormat::FontPointSize))
                mark.setFontPointSize(paragraph.markFormat.fontPointSize());
            cursor.mergeBlockCharFormat(mark);
            // Only the first paragraph can reuse the current block; the rest start new ones.
            useCurrentBlock = false;
        } else {
            // The mark's format sets the look of an empty line, which has no runs to give it a
            // size.
            cursor.insertBlock(paragraph.format, paragraph.markFormat);
        }
        const bool listed = lists.listFor(cursor, paragraph) != nullptr;
        // A numbered item no list can show keeps its number as text in front of its runs. It uses
        // the first run's format, or the mark's format when the paragraph is empty. A listed item
        // gets no text number, because the list draws it.
        if (!listed && paragraph.list == RtfListKind::Numbered && !paragraph.numberText.isEmpty()) {
            const QTextCharFormat format =
                paragraph.runs.isEmpty() ? paragraph.markFormat : paragraph.runs.first().format;
            cursor.insertText(paragraph.numberText, format);
        }
        insertRuns(cursor, paragraph.runs);
    }
}

// A cell's place on the grid: its top-left row and column, its spans, and the RtfCell whose
// paragraphs also collect the text of cells merged into it.
struct Placed
{
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    RtfCell cell;
};

// Holds pointers into the caller's RtfContent, which must outlive the builder. insert runs
// computeGrid and place before the table is made.
class TableBuilder
{
public:
    explicit TableBuilder(const QList<const RtfRow *> &rows)
        : m_rows(rows)
    {}

    QTextTable *insert(QTextCursor &cursor)
    {
        computeGrid();
        place();
        QTextTableFormat format;
        format.setCellSpacing(0);
        // The space RTF gives between text and cell edge; 4 pixels when the
        // writer did not say.
        const int gap = m_rows.first()->gapTwips;
        // RTF's gap is half the space between cells, which is the padding on each side of the
        // text; 60 twips give 4 pixels.
        format.setCellPadding(gap >= 0 ? twipsToPixels(gap) : 4);
        format.setBorderCollapse(true);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QBrush(Qt::black));
        // The table border is 1 only when some cell has a border; cellFormat then sets each side
        // of each cell on its own.
        format.setBorder(hasBorders() ? 1 : 0);
        if (m_rows.first()->alignment != Qt::AlignLeft)
            format.setAlignment(m_rows.first()->alignment);
        // One fixed width per grid column, from the distance between neighbouring boundaries. A
        // boundary pair further apart than MaxColumnTwips is cut to that width.
        QList<QTextLength> widths;
        for (int c = 0; c + 1 < m_boundaries.size(); ++c)
            widths.append(QTextLength(QTextLength::FixedLength,
                                      twipsToPixels(qMin(m_boundaries[c + 1] - m_boundaries[c], MaxColumnTwips))));
        format.setColumnWidthConstraints(widths);

        QTextTable *table = cursor.insertTable(int(m_rows.size()), columnCount(), format);
        // Formats before merging: setting a cell's format drops its spans.
        for (const Placed &placed : m_placed)
            table->cellAt(placed.row, placed.column).setFormat(cellFormat(placed.cell));
        for (const Placed &placed : m_placed) {
            if (placed.rowSpan > 1 || placed.columnSpan > 1)
                table->mergeCells(placed.row, placed.column, placed.rowSpan, placed.columnSpan);
        }
        // Every cell gets its own ListTracker, so a list never runs from one cell into another.
        // The cell's first block is reused because a new cell holds one empty block.
        for (const Placed &placed : m_placed) {
            QTextTableCell cell = table->cellAt(placed.row, placed.column);
            QTextCursor cellCursor = cell.firstCursorPosition();
            ListTracker lists;
            insertParagraphs(cellCursor, placed.cell.paragraphs, true, lists);
        }
        return table;
    }

private:
    // At least one column, even when the grid has a single boundary.
    int columnCount() const { return qMax(1, int(m_boundaries.size()) - 1); }

    // Boundaries are every row's left edge and every cell's right edge, sorted with duplicates
    // removed. Rows with left 0 and cells at 2000 and 4000, and a row with left 0 and one cell at
    // 4000, give boundaries 0, 2000 and 4000. That makes 2 columns, and the second row's cell
    // spans both.
    void computeGrid()
    {
        QList<int> all;
        for (const RtfRow *row : m_rows) {
            all.append(row->leftTwips);
            for (const RtfCell &cell : row->cells)
                all.append(cell.rightTwips);
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        m_boundaries = all;
        // With more than MaxColumns columns, the grid becomes one 1440-twip column per cell
        // position, as many as the row with the most cells has.
        m_uniform = m_boundaries.size() - 1 > RtfDocumentBuilder::MaxColumns;
        if (m_uniform) {
            // Too many distinct boundaries: one column per cell, even widths.
            qsizetype most = 1;
            for (const RtfRow *row : m_rows)
                most = qMax(most, row->cells.size());
            m_boundaries.clear();
            for (qsizetype c = 0; c <= most; ++c)
                m_boundaries.append(int(c * 1440));
        }
    }

    // Every edge place() looks up is itself a boundary, so lower_bound finds its exact index. In
    // uniform mode place() does not call it.
    int columnOf(int twips) const
    {
        const auto it = std::lower_bound(m_boundaries.begin(), m_boundaries.end(), twips);
        return int(it - m_boundaries.begin());
    }

    // Places each row's cells left to right, starting at the column of the row's left edge. Each
    // cell reaches to the column of its right edge. owner records which placed cell covers each
    // column, and the next row reads it as previousOwner to find the cell above.
    void place()
    {
        const int columns = columnCount();
        // owner[c] of the previous row: index into m_placed of the cell covering column c.
        QList<int> previousOwner(columns, -1);
        for (int r = 0; r < m_rows.size(); ++r) {
            const RtfRow &row = *m_rows[r];
            QList<int> owner(columns, -1);
            int start = m_uniform ? 0 : columnOf(row.leftTwips);
            int lastPlaced = -1;
            for (int i = 0; i < row.cells.size(); ++i) {
                const RtfCell &cell = row.cells[i];
                int end = m_uniform ? i + 1 : columnOf(cell.rightTwips);
                // A cell whose right edge is not right of where the previous one ended covers no
                // column. Its text goes into the last placed cell of the row, or is lost when the
                // row has none yet.
                end = qBound(start, end, columns);
                if (end <= start) {
                    appendContent(lastPlaced, cell);
                    continue;
                }
                // \clmrg widens the cell on its left, provided that cell was placed in this same
                // row.
                if (cell.mergeNext && lastPlaced >= 0 && m_placed[lastPlaced].row == r) {
                    Placed &left = m_placed[lastPlaced];
                    left.columnSpan = end - left.column;
                    appendContent(lastPlaced, cell);
                    for (int c = start; c < end; ++c)
                        owner[c] = lastPlaced;
                    start = end;
                    continue;
                }
                // \clvmrg extends the cell above only when that cell covers exactly these columns
                // and reaches down to the previous row. Otherwise the cell starts a new one of its
                // own.
                const int above = previousOwner.value(start, -1);
                if (cell.vmergeNext && above >= 0 && m_placed[above].column == start &&
                    m_placed[above].column + m_placed[above].columnSpan == end &&
                    m_placed[above].row + m_placed[above].rowSpan == r) {
                    ++m_placed[above].rowSpan;
                    appendContent(above, cell);
                    for (int c = start; c < end; ++c)
                        owner[c] = above;
                    lastPlaced = above;
                    start = end;
                    continue;
                }
                Placed placed;
                placed.row = r;
                placed.column = start;
                placed.columnSpan = end - start;
                placed.cell = cell;
                m_placed.append(placed);
                lastPlaced = int(m_placed.size()) - 1;
                for (int c = start; c < end; ++c)
                    owner[c] = lastPlaced;
                start = end;
            }
            // Columns no cell of this row reaches stay single empty cells.
            for (int c = 0; c < columns; ++c) {
                if (owner[c] >= 0)
                    continue;
                Placed placed;
                placed.row = r;
                placed.column = c;
                m_placed.append(placed);
                owner[c] = int(m_placed.size()) - 1;
            }
            previousOwner = owner;
        }
    }

    // Only paragraphs with runs move into the cell that absorbs a merged cell. A negative target
    // (no cell to absorb into) drops the text.
    void appendContent(int target, const RtfCell &cell)
    {
        if (target < 0)
            return;
        for (const RtfParagraph &paragraph : cell.paragraphs) {
            if (!paragraph.isEmpty())
                m_placed[target].cell.paragraphs.append(paragraph);
        }
    }

    bool hasBorders() const
    {
        for (const RtfRow *row : m_rows) {
            for (const RtfCell &cell : row->cells) {
                for (const RtfBorder &border : cell.borders) {
                    if (border.present)
                        return true;
                }
            }
        }
        return false;
    }

    // Background and vertical alignment are set only when the RTF gave them. Every side gets a
    // width and a style of its own.
    static QTextTableCellFormat cellFormat(const RtfCell &cell)
    {
        QTextTableCellFormat format;
        if (cell.background.isValid())
            format.setBackground(cell.background);
        if (cell.verticalAlignment == Qt::AlignVCenter)
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (cell.verticalAlignment == Qt::AlignBottom)
            format.setVerticalAlignment(QTextCharFormat::AlignBottom);
        const QTextFormat::Property widths[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
                                                 QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
        const QTextFormat::Property styles[4] = {
            QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
            QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorderStyle};
        for (int side = 0; side < 4; ++side) {
            const RtfBorder &border = cell.borders[side];
            if (border.present) {
                // A border without \brdrw counts as 10 twips. The pixel width is never under 1, so
                // 10 twips (0.67 px) and 15 twips both draw 1 pixel, and 30 twips draw 2.
                const int twips = border.widthTwips > 0 ? border.widthTwips : 10;
                format.setProperty(widths[side], qMax<qreal>(1.0, twipsToPixels(twips)));
                format.setProperty(styles[side], int(QTextFrameFormat::BorderStyle_Solid));
            } else {
                // A side without a border gets zero width and no style, so it stays bare even when
                // the table's own border is 1.
                format.setProperty(widths[side], qreal(0));
                format.setProperty(styles[side], int(QTextFrameFormat::BorderStyle_None));
            }
        }
        return format;
    }

    QList<const RtfRow *> m_rows;
    QList<int> m_boundaries;
    bool m_uniform = false;
    QList<Placed> m_placed;
};

} // namespace

void RtfDocumentBuilder::build(const RtfContent &content, QTextDocument *document)
{
    // The document's default font and other settings stay.
    document->clear();
    QTextCursor cursor(document);
    // The whole build is one edit block, one undo step.
    cursor.beginEditBlock();
    bool fresh = true; // the block under the cursor holds nothing yet
    ListTracker lists;
    for (qsizetype i = 0; i < content.items.size(); ++i) {
        if (const auto *paragraph = std::get_if<RtfParagraph>(&content.items[i])) {
            // The first paragraph fills the empty block the document starts with, or the one after
            // a table.
            insertParagraphs(cursor, {*paragraph}, fresh, lists);
            fresh = false;
            continue;
        }
        // Gathers every consecutive row into one table.
        QList<const RtfRow *> rows;
        while (i < content.items.size()) {
            const auto *row = std::get_if<RtfRow>(&content.items[i]);
            if (!row)
                break;
            rows.append(row);
            ++i;
        }
        // Steps back to the last row, because the for loop's increment moves on to the item after
        // it.
        --i;
        TableBuilder builder(rows);
        QTextTable *table = builder.insert(cursor);
        // One past the table's last position is the block QTextDocument keeps after a table. fresh
        // makes the next paragraph fill that block instead of adding an empty line.
        cursor.setPosition(table->lastPosition() + 1);
        fresh = true;
        // A list never continues across a table.
        lists.reset();
    }
    cursor.endEditBlock();
}

// The name is the SHA-1 of the image's raw pixel bytes in hex, after "rtfimage:". Identical bytes
// give the same name, and the resource with that name is simply set again.
QString RtfDocumentBuilder::addImage(QTextDocument *document, const QImage &image)
{
    // Named by content: the same picture pasted twice is held once.
    const QByteArray key =
        QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()),
                                 QCryptographicHash::Sha1);
    const QString name = QStringLiteral("rtfimage:") + QString::fromLatin1(key.toHex());
    document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    return name;
}

} // namespace usws
