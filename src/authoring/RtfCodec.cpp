/*
 * Implements RtfCodec. Reading checks the size limit and the {\rtf signature, parses with
 * RtfReader and builds the document with RtfDocumentBuilder. Writing hands the document to
 * RtfWriter. plainText walks the root frame's items recursively: blocks become lines, nested
 * frames are walked in turn, and tables give one line per row with cells joined by tabs, each
 * cell's own items joined by CRLF.
 */
#include "RtfCodec.h"

#include "RtfDocumentBuilder.h"
#include "RtfDocumentWalk.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QStringEncoder>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace usws {

namespace {

bool isNumbered(const QTextList *list)
{
    // Only disc, circle and square are bullets; any other style counts as numbered.
    const QTextListFormat::Style style = list->format().style();
    return style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
           style != QTextListFormat::ListSquare;
}

QString blockText(const QTextBlock &block)
{
    QString text;
    const QString raw = block.text();
    text.reserve(raw.size() + 4);
    // The number of a numbered item is part of what the doctor reads.
    if (const QTextList *list = block.textList(); list && isNumbered(list))
        text += list->itemText(block) + u'\t';
    // Soft line breaks become CRLF, non-breaking spaces a plain blank, and object placeholders are
    // dropped.
    for (const QChar c : raw) {
        switch (c.unicode()) {
        case QChar::LineSeparator:
            text += QStringLiteral("\r\n");
            break;
        case QChar::Nbsp:
            text += u' ';
            break;
        case QChar::ObjectReplacementCharacter:
            break;
        default:
            text += c;
        }
    }
    return text;
}

// cellText and appendItems call each other, for tables nested inside cells.
void appendItems(const QList<FrameItem> &items, QStringList &lines);

QString cellText(const QTextTableCell &cell)
{
    QStringList lines;
    appendItems(cellItems(cell), lines);
    return lines.join(QStringLiteral("\r\n"));
}

void appendTable(const QTextTable *table, QStringList &lines)
{
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        // The column steps by the cell's span, not by one: a cell spanning columns 0 to 2 moves c
        // to 3, so a merged cell adds one entry per row.
        for (int c = 0; c < table->columns();) {
            const QTextTableCell cell = table->cellAt(r, c);
            // An invalid cell ends the row early.
            if (!cell.isValid())
                break;
            // A merged cell gives its text once, in its first row.
            cells.append(cell.row() == r ? cellText(cell) : QString());
            c = qMax(c + 1, cell.column() + cell.columnSpan());
        }
        // A row with no cells still adds an empty line.
        lines.append(cells.join(u'\t'));
    }
}

void appendItems(const QList<FrameItem> &items, QStringList &lines)
{
    for (const FrameItem &item : items) {
        if (const auto *table = qobject_cast<const QTextTable *>(item.frame))
            appendTable(table, lines);
        else if (item.frame)
            appendItems(frameItems(item.frame), lines);
        else
            lines.append(blockText(item.block));
    }
}

} // namespace

bool RtfCodec::looksLikeRtf(const QByteArray &data)
{
    return data.trimmed().startsWith("{\\rtf");
}

bool RtfCodec::looksLikeRtf(const QString &text)
{
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

QString RtfCodec::tooLargeText()
{
    return QStringLiteral("报告内容超过16MB，不能载入。");
}

QString RtfCodec::tooComplexText()
{
    return QStringLiteral("报告内容的段落或格式过多，不能载入。");
}

RtfCodec::ReadStatus RtfCodec::read(const QByteArray &data, QTextDocument *document)
{
    if (!document)
        return ReadStatus::failure(ReadError::NotRtf, QStringLiteral("no document"));
    // Size is checked before the signature, so oversize input is reported as TooLarge even when it
    // is no RTF.
    if (data.size() > MaxInputBytes)
        return ReadStatus::failure(ReadError::TooLarge, tooLargeText());
    if (!looksLikeRtf(data))
        return ReadStatus::failure(ReadError::NotRtf, QStringLiteral("not RTF"));
    RtfReader reader;
    // The reader gets trimmed data, matching the trimmed signature test.
    const RtfContent content = reader.read(data.trimmed());
    // When the reader exceeds its bounds, the builder never runs and the document keeps its
    // content.
    if (reader.exceededBounds())
        return ReadStatus::failure(ReadError::TooComplex, tooComplexText());
    // Building records no undo steps, and switching undo off also discards the earlier history.
    // The previous setting is then restored.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    RtfDocumentBuilder::build(content, document);
    document->setUndoRedoEnabled(undo);
    return {};
}

QByteArray RtfCodec::write(const QTextDocument &document)
{
    RtfWriter writer;
    return writer.write(document);
}

QByteArray RtfCodec::bytesFromText(const QString &text)
{
    // One character above 0xFF marks text decoded from GBK, so the whole text is encoded back as
    // GB18030. Otherwise each character becomes its Latin-1 byte.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            QStringEncoder encoder("GB18030");
            return encoder.encode(text);
        }
    }
    return text.toLatin1();
}

QString RtfCodec::plainText(const QTextDocument &document)
{
    QStringList lines;
    appendItems(frameItems(document.rootFrame()), lines);
    // Joining adds no trailing CRLF, and an empty document gives an empty string, which handOver
    // tests.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace usws
