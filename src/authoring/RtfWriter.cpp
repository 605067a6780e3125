#include "RtfWriter.h"

#include "RtfCodePage.h"
#include "RtfDocumentWalk.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace usws {

namespace {

// Charset number written with the Symbol font used for bullets.
constexpr int SymbolCharset = 2;
// Width given to columns without a fixed width: the report editor's text width.
constexpr int DefaultTableTwips = 9000;
// The widest column the reader takes back (the widest page).
constexpr int MaxColumnTwips = 31680;

// Assumes 96 pixels per inch: 1440 twips per inch divided by 96 gives 15, so 12 px becomes 180
// twips, rounded to the nearest integer.
int pixelsToTwips(qreal pixels)
{
    return int(std::lround(pixels * 15.0));
}

// Prefers the first entry of the font families list, and falls back to the single family property
// when that list is absent or starts with an empty name.
QString familyOf(const QTextCharFormat &format)
{
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return format.stringProperty(QTextFormat::FontFamily);
}

// Only these three styles count as bullets; every other list style is written as numbering.
bool isBulletStyle(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

} // namespace

// Every member is reset first, so one writer can serve several documents. m_document is cleared at
// the end and is only valid during the call.
QByteArray RtfWriter::write(const QTextDocument &document)
{
    m_document = &document;
    m_fonts.clear();
    m_colours.clear();
    m_body.clear();
    m_needDelimiter = false;
    m_state = CharState();
    // The size is written with the first text even when it is 12 points:
    // readers do not agree on the size of text without \fs.
    m_state.halfPoints = 0;
    m_defaultFont = document.defaultFont();
    m_defaultFamily = document.defaultFont().family();
    m_defaultPointSize = document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 12.0;
    // Registering the default family before the body gives it index 0, the font the \deff0 in the
    // header names.
    fontIndex(m_defaultFamily); // \f0, the \deff font

    // The body must be produced before the header, because writing it is what fills m_fonts and
    // m_colours.
    writeFrame(document.rootFrame(), false);

    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052";
    out += fontTable();
    out += "\r\n";
    out += colourTable();
    out += "\r\n\\viewkind4\\uc2 ";
    out += m_body;
    out += "}\r\n";
    m_document = nullptr;
    return out;
}

// Sets m_needDelimiter because a following letter, digit or blank would otherwise be read as part
// of this control word.
void RtfWriter::word(const char *name)
{
    m_body += '\\';
    m_body += name;
    m_needDelimiter = true;
}

void RtfWriter::word(const char *name, int value)
{
    m_body += '\\';
    m_body += name;
    m_body += QByteArray::number(value);
    m_needDelimiter = true;
}

// Clears m_needDelimiter. Each caller in this file passes bytes starting with a backslash, brace
// or question mark, and any that end in a control word are followed by another control word.
void RtfWriter::raw(const QByteArray &bytes)
{
    m_body += bytes;
    m_needDelimiter = false;
}

// Writes the pending blank before the character; the reader consumes that blank as the word's
// delimiter, so \b then x becomes "\b x".
void RtfWriter::literal(char c)
{
    if (m_needDelimiter)
        m_body += ' ';
    m_body += c;
    m_needDelimiter = false;
}

// CR LF cannot continue a control word and the tokenizer skips it, so no blank is owed afterwards.
void RtfWriter::newline()
{
    m_body += "\r\n";
    m_needDelimiter = false;
}

// Fonts are matched on both name and charset, so one family can appear twice with different
// charsets. The index is the position in m_fonts and therefore the \f number in the table.
int RtfWriter::fontIndex(const QString &name, int charset)
{
    for (int i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].name == name && m_fonts[i].charset == charset)
            return i;
    }
    m_fonts.append(Font{name, charset});
    return int(m_fonts.size()) - 1;
}

// Index 0 of the colour table is the empty automatic entry written by colourTable(), so the first
// stored colour is returned as 1. Colours are compared through rgb(), which ignores alpha, and
// stored opaque.
int RtfWriter::colourIndex(const QColor &colour)
{
    const QRgb rgb = colour.rgb();
    for (int i = 0; i < m_colours.size(); ++i) {
        if (m_colours[i].rgb() == rgb)
            return i + 1;
    }
    m_colours.append(QColor(rgb));
    return int(m_colours.size());
}

QByteArray RtfWriter::fontTable() const
{
    QByteArray out = "{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(m_fonts[i].charset) + ' ';
        // Names in GBK bytes, as rich-edit controls write them; a name GBK
        // cannot hold goes as \uN.
        for (const QChar c : m_fonts[i].name) {
            const char16_t u = c.unicode();
            // A semicolon would end the table entry early and control characters have no place in
            // a name, so both are dropped.
            if (u == ';' || u < 0x20)
                continue;
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u < 0x80) {
                out += char(u);
            } else if (const QByteArray gbk = RtfCodePage::gbkBytes(c); !gbk.isEmpty()) {
                for (char b : gbk)
                    out += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
            } else {
                out += "\\u" + QByteArray::number(qint16(u)) + "??";
            }
        }
        out += ";}";
    }
    out += '}';
    return out;
}

QByteArray RtfWriter::colourTable() const
{
    // The entry before the first semicolon is empty; it is the automatic colour that index 0
    // refers to.
    QByteArray out = "{\\colortbl ;";
    for (const QColor &colour : m_colours) {
        out += "\\red" + QByteArray::number(colour.red()) + "\\green" + QByteArray::number(colour.green()) + "\\blue" +
               QByteArray::number(colour.blue()) + ';';
    }
    out += '}';
    return out;
}

// Maps a fragment's format to the writer's compact state. As a side effect it registers the font
// and colours, so the tables list everything the body uses.
RtfWriter::CharState RtfWriter::stateFor(const QTextCharFormat &format)
{
    CharState s;
    const QString family = familyOf(format);
    s.font = fontIndex(family.isEmpty() ? m_defaultFamily : family);
    qreal points = format.fontPointSize();
    // Pixel sizes convert at 0.75 points per pixel, so 16 px is 12 pt; with neither size set, the
    // document default applies.
    if (points <= 0 && format.hasProperty(QTextFormat::FontPixelSize))
        points = format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    if (points <= 0)
        points = m_defaultPointSize;
    // RTF sizes are half-points: 10.5 pt becomes 21, clamped to 2..3276.
    s.halfPoints = qBound(2, int(std::lround(points * 2)), 3276);
    // Colour is set only for a real brush. A format without one keeps the value CharState starts
    // with.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        s.colour = colourIndex(format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        s.background = colourIndex(format.background().color());
    // What the format does not say comes from the document's default font,
    // which is what the editor shows for it.
    s.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                         : m_defaultFont.weight() >= QFont::DemiBold;
    s.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : m_defaultFont.italic();
    s.underline = format.hasProperty(QTextFormat::FontUnderline) || format.hasProperty(QTextFormat::TextUnderlineStyle)
                      ? format.fontUnderline()
                      : m_defaultFont.underline();
    s.strike = format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut() : m_defaultFont.strikeOut();
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s.vertical = 1;
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s.vertical = -1;
    return s;
}

// Emits only the properties that differ from m_state, then adopts next. Output is cumulative, so
// every format change must go through here for m_state to match what a reader holds.
void RtfWriter::switchTo(const CharState &next)
{
    if (next == m_state)
        return;
    if (next.font != m_state.font)
        word("f", next.font);
    if (next.halfPoints != m_state.halfPoints)
        word("fs", next.halfPoints);
    if (next.colour != m_state.colour)
        word("cf", next.colour);
    if (next.background != m_state.background)
        word("highlight", next.background);
    if (next.bold != m_state.bold)
        next.bold ? word("b") : word("b", 0);
    if (next.italic != m_state.italic)
        next.italic ? word("i") : word("i", 0);
    if (next.underline != m_state.underline)
        next.underline ? word("ul") : word("ulnone");
    if (next.strike != m_state.strike)
        next.strike ? word("strike") : word("strike", 0);
    if (next.vertical != m_state.vertical) {
        // A 3-point raise or drop, the offset the editor's buttons set.
        if (next.vertical > 0)
            word("up", 6);
        else if (next.vertical < 0)
            word("dn", 6);
        else
            word("up", 0);
    }
    m_state = next;
}

// Walks UTF-16 code units one at a time. A character outside the BMP arrives as two surrogate
// halves, each taking the non-ASCII branch on its own.
void RtfWriter::writeText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Backslash and braces are escaped with a backslash, after any pending blank, as for a
        // literal.
        if (u == '\\' || u == '{' || u == '}') {
            if (m_needDelimiter)
                m_body += ' ';
            m_body += '\\';
            m_body += char(u);
            m_needDelimiter = false;
        } else if (u == '\t') {
            word("tab");
        } else if (u == QChar::LineSeparator) {
            word("line");
        } else if (u == 0x00A0) {
            raw("\\~");
        } else if (u == 0x2011) {
            raw("\\_");
        } else if (u == QChar::ObjectReplacementCharacter || u < 0x20 || u == 0x7F) {
            continue; // images and control characters are not carried
        } else if (u < 0x80) {
            literal(char(u));
        } else {
            word("u", qint16(u));
            const QByteArray gbk = RtfCodePage::gbkBytes(c);
            if (gbk.size() == 2) {
                for (char b : gbk)
                    raw("\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0'));
            } else {
                raw("??"); // as many fallback characters as \uc2 skips
            }
        }
    }
}

// Nested frames recurse with the same inTable flag. A table met while already inside a table is
// flattened to tab-separated lines instead of a real RTF table.
void RtfWriter::writeFrame(const QTextFrame *frame, bool inTable)
{
    for (const FrameItem &item : frameItems(frame)) {
        if (const auto *table = qobject_cast<const QTextTable *>(item.frame)) {
            if (inTable)
                writeFlattenedTable(table, true);
            else
                writeTable(table);
        } else if (item.frame) {
            writeFrame(item.frame, inTable);
        } else {
            writeBlock(item.block, inTable, false);
        }
    }
}

// Each block starts with \pard so no paragraph property leaks from the previous one; after that,
// only values that differ from the \pard defaults are written.
void RtfWriter::writeBlock(const QTextBlock &block, bool inTable, bool lastInCell)
{
    const QTextBlockFormat format = block.blockFormat();
    word("pard");
    if (inTable)
        word("intbl");
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    // Left alignment is the \pard default and writes nothing.
    if (align & Qt::AlignHCenter)
        word("qc");
    else if (align & Qt::AlignRight)
        word("qr");
    else if (align & Qt::AlignJustify)
        word("qj");
    if (format.rightMargin() != 0)
        word("ri", pixelsToTwips(format.rightMargin()));
    if (format.topMargin() != 0)
        word("sb", pixelsToTwips(format.topMargin()));
    if (format.bottomMargin() != 0)
        word("sa", pixelsToTwips(format.bottomMargin()));
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // Proportional height in percent maps to \sl in 240ths of a line with \slmult1, so 150
        // percent gives \sl360.
        if (format.lineHeight() != 100 && format.lineHeight() > 0) {
            word("sl", int(std::lround(format.lineHeight() * 2.4)));
            word("slmult", 1);
        }
        break;
    case QTextBlockFormat::MinimumHeight:
        word("sl", qMax(1, pixelsToTwips(format.lineHeight())));
        word("slmult", 0);
        break;
    case QTextBlockFormat::FixedHeight:
        // A negative \sl asks for an exact height, where the positive value above means at least
        // that height.
        word("sl", -qMax(1, pixelsToTwips(format.lineHeight())));
        word("slmult", 0);
        break;
    default:
        break;
    }

    // Lists write their own \fi and \li in writeListPrefix(), so the block's margins are only used
    // outside lists.
    if (const QTextList *list = block.textList()) {
        writeListPrefix(block, list);
    } else {
        if (format.leftMargin() != 0)
            word("li", pixelsToTwips(format.leftMargin()));
        if (format.textIndent() != 0)
            word("fi", pixelsToTwips(format.textIndent()));
    }

    bool wroteText = false;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || fragment.text().isEmpty())
            continue;
        // Each object replacement character in an image fragment is one image, so a fragment of
        // three such characters writes the picture three times.
        if (fragment.charFormat().isImageFormat()) {
            for (qsizetype i = 0; i < fragment.text().size(); ++i)
                writePicture(fragment.charFormat().toImageFormat());
            wroteText = true;
            continue;
        }
        switchTo(stateFor(fragment.charFormat()));
        writeText(fragment.text());
        wroteText = true;
    }
    // An empty line keeps the size of its paragraph mark.
    if (!wroteText) {
        // Keeps colour and other attributes of the running state but takes font and size from the
        // block's own format, so the empty line has the height the editor shows.
        CharState mark = m_state;
        const CharState blockMark = stateFor(block.charFormat());
        mark.font = blockMark.font;
        mark.halfPoints = blockMark.halfPoints;
        switchTo(mark);
    }
    // Inside a table, the last block of a cell ends with \cell, which also ends the paragraph;
    // every other block ends with \par.
    word(lastInCell ? "cell" : "par");
    newline();
}

// Returns the right edge of each column in twips, the values \cellx needs. Fixed and percentage
// widths are at least 20, so a zero left in widths marks a variable column. Take three columns:
// 100 px fixed, 50 percent, and variable. They get 1500, 4500 and a share of 9000 - 6000 = 3000,
// giving rights 1500, 6000, 9000.
QList<int> RtfWriter::columnRights(const QTextTableFormat &format, int columns)
{
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    QList<int> widths(columns, 0);
    int fixedTotal = 0;
    int variable = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = constraints.value(c);
        if (length.type() == QTextLength::FixedLength) {
            widths[c] = qBound(20, pixelsToTwips(length.rawValue()), MaxColumnTwips);
            fixedTotal += widths[c];
        } else if (length.type() == QTextLength::PercentageLength) {
            widths[c] =
                qBound(20, int(DefaultTableTwips * qBound(0.0, length.rawValue(), 100.0) / 100.0), MaxColumnTwips);
            fixedTotal += widths[c];
        } else {
            ++variable;
        }
    }
    if (variable > 0) {
        // Variable columns split what is left of the default width, but never get less than 360
        // twips, even when the fixed columns already exceed it.
        const int share = qMax(360, (DefaultTableTwips - fixedTotal) / variable);
        for (int c = 0; c < columns; ++c) {
            if (widths[c] == 0)
                widths[c] = share;
        }
    }
    QList<int> rights(columns, 0);
    int position = 0;
    for (int c = 0; c < columns; ++c) {
        position += widths[c];
        rights[c] = position;
    }
    return rights;
}

void RtfWriter::writeListPrefix(const QTextBlock &block, const QTextList *list)
{
    // Rich-edit paragraph numbering (\pn), which word processors read too;
    // the level goes as \ilvl and as the indentation it shows.
    const QTextListFormat format = list->format();
    // List indent starts at 1 and RTF levels at 0, so indent 3 becomes level 2; the result is
    // clamped to 0..8.
    const int level = qBound(0, format.indent() - 1, 8);
    if (isBulletStyle(format.style())) {
        // The same bullet byte in the Symbol font is written twice: in \pntext as the text shown,
        // and in the \pn definition that describes the numbering.
        const int symbol = fontIndex(QStringLiteral("Symbol"), SymbolCharset);
        raw("{\\pntext\\f" + QByteArray::number(symbol) + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" +
            QByteArray::number(symbol) + "\\pnindent0{\\pntxtb\\'B7}}");
    } else {
        raw("{\\pntext ");
        // The shown number is the list's own item text for this block, followed by a tab before
        // the paragraph text.
        writeText(list->itemText(block) + u'\t');
        raw("}{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1");
        switch (format.style()) {
        case QTextListFormat::ListLowerAlpha:
            word("pnlcltr");
            break;
        case QTextListFormat::ListUpperAlpha:
            word("pnucltr");
            break;
        case QTextListFormat::ListLowerRoman:
            word("pnlcrm");
            break;
        case QTextListFormat::ListUpperRoman:
            word("pnucrm");
            break;
        default:
            word("pndec");
            break;
        }
        const QString prefix = format.hasProperty(QTextFormat::ListNumberPrefix) ? format.numberPrefix() : QString();
        // Without a suffix property a period is assumed; an explicitly empty suffix writes none.
        const QString suffix =
            format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : QStringLiteral(".");
        if (!prefix.isEmpty()) {
            raw("{\\pntxtb ");
            writeText(prefix);
            raw("}");
        }
        if (!suffix.isEmpty()) {
            raw("{\\pntxta ");
            writeText(suffix);
            raw("}");
        }
        raw("}");
    }
    if (level > 0)
        word("ilvl", level);
    // A hanging indent of 360 twips, with the text edge one step further in per level: level 0
    // gives \li360, level 2 gives \li1080.
    word("fi", -360);
    word("li", 360 * (level + 1));
}

// Looks the image up by name among the document's resources and re-encodes it as PNG whatever its
// source, so only \pngblip is ever written. A missing resource or failed encoding writes nothing.
void RtfWriter::writePicture(const QTextImageFormat &format)
{
    const QVariant resource = m_document->resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image = resource.value<QImage>();
    if (image.isNull() && resource.canConvert<QPixmap>())
        image = resource.value<QPixmap>().toImage();
    if (image.isNull())
        return; // a picture the document does not hold cannot be carried
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return;
    // Display size comes from the format when set, otherwise from the image's pixels. \picw and
    // \pich hold pixels, while the goal sizes are twips clamped to 1..31680.
    const qreal width = format.width() > 0 ? format.width() : image.width();
    const qreal height = format.height() > 0 ? format.height() : image.height();
    raw("{\\pict\\pngblip");
    word("picw", image.width());
    word("pich", image.height());
    word("picwgoal", qBound(1, pixelsToTwips(width), 31680));
    word("pichgoal", qBound(1, pixelsToTwips(height), 31680));
    newline();
    const QByteArray hex = png.toHex();
    // Hex is split into lines of 128 characters, or 64 bytes; the tokenizer drops the line breaks
    // inside the data.
    for (qsizetype at = 0; at < hex.size(); at += 128) {
        m_body += hex.mid(at, 128);
        newline();
    }
    raw("}");
}

// Empty tables write nothing. Column edges are computed once and shared by all rows, so every row
// has the same grid.
void RtfWriter::writeTable(const QTextTable *table)
{
    const int rows = table->rows();
    const int columns = table->columns();
    if (rows <= 0 || columns <= 0)
        return;
    const QList<int> rights = columnRights(table->format(), columns);
    for (int r = 0; r < rows; ++r) {
        const QList<QTextTableCell> cells = writeRowDefinition(table, r, rights);
        newline();
        // Cells are written in the order and number writeRowDefinition() returned, so there is one
        // \cell for each \cellx, which readers pair by position.
        for (const QTextTableCell &cell : cells)
            writeCell(cell, r);
        word("row");
        newline();
    }
}

// cellAt() reports a spanned cell at every grid position it covers, so the loop jumps past the
// span and writes a single \cellx at its right edge. With rights 1500, 6000, 9000 and a cell at
// column 0 spanning two, it writes \cellx6000 and continues at column 2.
QList<QTextTableCell> RtfWriter::writeRowDefinition(const QTextTable *table, int row, const QList<int> &rights)
{
    const QTextTableFormat format = table->format();
    const int columns = table->columns();
    word("trowd");
    // The gap is the cell padding the table shows, so that other programs
    // give the text the same room.
    word("trgaph", qBound(0, pixelsToTwips(format.cellPadding()), 1440));
    word("trleft", 0);
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        word("trqc");
    else if (align & Qt::AlignRight)
        word("trqr");
    const bool tableBorder = format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
    QList<QTextTableCell> cells;
    for (int c = 0; c < columns;) {
        const QTextTableCell cell = table->cellAt(row, c);
        if (!cell.isValid()) {
            ++c;
            continue;
        }
        const int span = qMax(1, cell.columnSpan());
        const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        // A cell whose top row lies above this row is the lower part of a vertical merge and is
        // marked \clvmrg; the first row of a multi-row cell gets \clvmgf.
        if (cell.row() != row)
            word("clvmrg");
        else if (cell.rowSpan() > 1)
            word("clvmgf");
        if (cellFormat.verticalAlignment() == QTextCharFormat::AlignMiddle)
            word("clvertalc");
        else if (cellFormat.verticalAlignment() == QTextCharFormat::AlignBottom)
            word("clvertalb");
        writeCellBorders(cellFormat, tableBorder);
        if (cellFormat.hasProperty(QTextFormat::BackgroundBrush) && cellFormat.background().style() != Qt::NoBrush)
            word("clcbpat", colourIndex(cellFormat.background().color()));
        // Bounded to the grid and to at least the current column, so a span reaching past the last
        // column still indexes within rights.
        const int lastColumn = qBound(c, cell.column() + span - 1, columns - 1);
        word("cellx", rights[lastColumn]);
        cells.append(cell);
        // qMax advances at least one column even if the cell's reported column lies before c.
        c = qMax(c + 1, cell.column() + span);
    }
    return cells;
}

// Writes all four sides for every cell, in the order top, left, bottom, right. A side without a
// width of its own follows the table border at 10 twips. A side with a width is shown only when
// that width is positive and its style is not none, and the width is clamped to 1..255 twips.
void RtfWriter::writeCellBorders(const QTextTableCellFormat &cellFormat, bool tableBorder)
{
    static const QTextFormat::Property borderWidths[4] = {
        QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder, QTextFormat::TableCellBottomBorder,
        QTextFormat::TableCellRightBorder};
    static const QTextFormat::Property borderStyles[4] = {
        QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
        QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorderStyle};
    static const char *const borderWords[4] = {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"};
    for (int side = 0; side < 4; ++side) {
        bool present = tableBorder;
        int twips = 10;
        if (cellFormat.hasProperty(borderWidths[side])) {
            const qreal width = cellFormat.doubleProperty(borderWidths[side]);
            const int style = cellFormat.hasProperty(borderStyles[side]) ? cellFormat.intProperty(borderStyles[side])
                                                                         : int(QTextFrameFormat::BorderStyle_Solid);
            present = width > 0 && style != QTextFrameFormat::BorderStyle_None;
            twips = qBound(1, pixelsToTwips(width), 255);
        }
        word(borderWords[side]);
        if (present) {
            word("brdrs");
            word("brdrw", twips);
        } else {
            word("brdrnone");
        }
    }
}

// A paragraph holding only \cell, used where no block of the cell's own can close it.
void RtfWriter::writeEmptyCell()
{
    word("pard");
    word("intbl");
    word("cell");
    newline();
}

void RtfWriter::writeCell(const QTextTableCell &cell, int row)
{
    // The part of a vertically merged cell in a later row is empty.
    const QList<FrameItem> items = cell.row() == row ? cellItems(cell) : QList<FrameItem>();
    if (items.isEmpty()) {
        writeEmptyCell();
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        // Flattened tables and other frames end their lines with \par, not \cell. When one of them
        // comes last, an empty cell paragraph must close the cell.
        if (const auto *nested = qobject_cast<const QTextTable *>(items[i].frame)) {
            writeFlattenedTable(nested, true);
            if (last)
                writeEmptyCell();
        } else if (items[i].frame) {
            // Other frames inside a cell are read as their text.
            writeFrame(items[i].frame, true);
            if (last)
                writeEmptyCell();
        } else {
            writeBlock(items[i].block, true, last);
        }
    }
}

// Only the text of each block is carried: paragraph formats, frames inside cells and images are
// dropped. The lower parts of vertical merges leave nothing between their tabs, and blocks within
// one cell are joined by \line.
void RtfWriter::writeFlattenedTable(const QTextTable *table, bool inTable)
{
    // A table inside a cell: each row becomes one line, cells split by tabs.
    for (int r = 0; r < table->rows(); ++r) {
        word("pard");
        if (inTable)
            word("intbl");
        for (int c = 0; c < table->columns();) {
            const QTextTableCell cell = table->cellAt(r, c);
            // An invalid position ends this row's line early.
            if (!cell.isValid())
                break;
            if (c > 0)
                word("tab");
            if (cell.row() == r) {
                bool firstBlock = true;
                for (const FrameItem &item : cellItems(cell)) {
                    if (item.frame)
                        continue;
                    if (!firstBlock)
                        word("line");
                    firstBlock = false;
                    for (QTextBlock::iterator it = item.block.begin(); !it.atEnd(); ++it) {
                        switchTo(stateFor(it.fragment().charFormat()));
                        writeText(it.fragment().text());
                    }
                }
            }
            // Skips the columns a horizontally spanned cell covers, advancing at least one column.
            c = qMax(c + 1, cell.column() + cell.columnSpan());
        }
        word("par");
        newline();
    }
}

} // namespace usws
