/*
 * Implements the report editor's text operations on a QTextDocument. They recognise and clear the
 * green, underlined, yellow-backed phrase markup, trim trailing blank blocks, turn a font and
 * colour into an explicit character format and push it into runs and paragraph marks, and load or
 * hand over stored text through RtfCodec. The editing functions first collect positions and
 * formats of fragments, then change them with one cursor inside a single edit block, so each call
 * is one undo step. handOver runs clearPhraseMarkup and then applyDefaultFormat on a clone, so the
 * caller's document keeps its markup.
 */
#include "ReportText.h"

#include "RtfCodec.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace usws::ReportText {

QTextCharFormat phraseMarkupFormat()
{
    QTextCharFormat format;
    format.setForeground(PhraseTextColour);
    format.setFontUnderline(true);
    format.setBackground(PhraseBackground);
    return format;
}

bool isPhraseColour(const QTextCharFormat &format)
{
    // Only the RGB value is compared, so alpha is ignored. A format with no foreground property,
    // or with a NoBrush foreground, never matches.
    return format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush &&
           format.foreground().color().rgb() == PhraseTextColour.rgb();
}

bool isPhraseMarkup(const QTextCharFormat &format)
{
    // All three parts are needed: green text, underline and a yellow background brush.
    return isPhraseColour(format) && format.fontUnderline() && format.hasProperty(QTextFormat::BackgroundBrush) &&
           format.background().style() != Qt::NoBrush && format.background().color().rgb() == PhraseBackground.rgb();
}

bool clearPhraseMarkup(QTextDocument *document)
{
    // Collect first: changing formats while walking fragments invalidates them.
    struct Run
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Run> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && isPhraseMarkup(fragment.charFormat()))
                runs.append({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    }
    if (runs.isEmpty())
        return false;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const Run &run : runs) {
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        // Starting from the run's own format keeps its family, size and other properties. Only the
        // colours and the four style flags are reset, so a phrase that was also bold comes out
        // regular.
        QTextCharFormat format = run.format;
        format.clearForeground();
        format.clearBackground();
        format.setFontWeight(QFont::Normal);
        format.setFontItalic(false);
        format.setFontUnderline(false);
        format.setFontStrikeOut(false);
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
    return true;
}

bool trimTrailingBlankLines(QTextDocument *document)
{
    // A document always has at least one block, so with a single block there is nothing to trim.
    if (document->blockCount() <= 1)
        return false;
    bool changed = false;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Always the last block: block handles do not survive a deletion.
    while (document->blockCount() > 1) {
        const QTextBlock block = document->lastBlock();
        QString text = block.text();
        text.remove(u'\r');
        text.remove(u'\n');
        if (!text.trimmed().isEmpty())
            break;
        const QTextBlock previous = block.previous();
        // A block right after a table cannot go: the document keeps it.
        if (!previous.isValid() || document->frameAt(previous.position()) != document->frameAt(block.position()))
            break;
        // The selection runs from the end of the previous block's text to the end of this block's
        // text, so removing it deletes the separator and the blank line together. Example:
        // previous at 0 with length 4 and a blank block at 4 with length 1 give the selection
        // 3..4, and one character goes.
        cursor.setPosition(previous.position() + previous.length() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        changed = true;
    }
    cursor.endEditBlock();
    return changed;
}

QTextCharFormat defaultFormat(const QFont &font, const QColor &colour)
{
    QTextCharFormat format;
    // When the font has no families list, its single family is used instead.
    format.setFontFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
    // A font sized in pixels reports a point size of -1, and then no size is stated.
    if (font.pointSizeF() > 0)
        format.setFontPointSize(font.pointSizeF());
    format.setFontWeight(font.weight());
    format.setFontItalic(font.italic());
    format.setFontUnderline(font.underline());
    format.setFontStrikeOut(font.strikeOut());
    // An invalid colour leaves the foreground unstated, so the palette colour shows.
    if (colour.isValid())
        format.setForeground(colour);
    return format;
}

bool applyDefaultFormat(QTextDocument *document, const QTextCharFormat &defaults)
{
    // Empty defaults, which are handOver's default argument, would change nothing.
    if (defaults.properties().isEmpty())
        return false;
    struct Run
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Run> runs;
    QList<QTextBlock> marks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The defaults go in first and the mark's own properties win. The mark is queued only when
        // a default adds something it lacks.
        QTextCharFormat mark = defaults;
        mark.merge(block.charFormat());
        if (mark.properties() != block.charFormat().properties())
            marks.append(block);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Image fragments are skipped, so their image format stays as it is.
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            QTextCharFormat merged = defaults;
            // The fragment's own properties win: a red run keeps red and gains only the properties
            // it lacks, such as family or size.
            merged.merge(fragment.charFormat());
            if (merged.properties() != fragment.charFormat().properties())
                runs.append({fragment.position(), fragment.length(), merged});
        }
    }
    if (runs.isEmpty() && marks.isEmpty())
        return false;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // setCharFormat moves no text, so the positions recorded before the loop stay valid.
    for (const Run &run : runs) {
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
    for (const QTextBlock &block : marks) {
        // Merging into the mark keeps what a table cell's first mark holds.
        QTextCursor at(block);
        // Only the properties the mark lacks are collected, so none that it states are
        // overwritten.
        QTextCharFormat missing;
        const QMap<int, QVariant> properties = defaults.properties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            if (!block.charFormat().hasProperty(it.key()))
                missing.setProperty(it.key(), it.value());
        }
        at.mergeBlockCharFormat(missing);
    }
    cursor.endEditBlock();
    return true;
}

HandOver handOver(const QTextDocument &document, const QTextCharFormat &defaults)
{
    // Clearing and applying the defaults happen on this owned copy, which is deleted on return.
    std::unique_ptr<QTextDocument> copy(document.clone());
    clearPhraseMarkup(copy.get());
    applyDefaultFormat(copy.get(), defaults);
    HandOver result;
    result.plainText = RtfCodec::plainText(*copy);
    // An empty text writes a fresh document that carries only the source's default font, instead
    // of the copy.
    if (result.plainText.isEmpty()) {
        QTextDocument empty;
        empty.setDefaultFont(document.defaultFont());
        result.rtf = RtfCodec::writeText(empty);
    } else {
        result.rtf = RtfCodec::writeText(*copy);
    }
    return result;
}

Status load(QTextDocument *document, const QString &stored)
{
    // RTF is recognised after trimming, and the text is trimmed again before it becomes bytes.
    if (RtfCodec::looksLikeRtf(stored)) {
        const QByteArray bytes = RtfCodec::bytesFromText(stored.trimmed());
        const RtfCodec::ReadStatus read = RtfCodec::read(bytes, document);
        if (read.ok())
            return read;
        // Refused for its size: showing it as text would hold the window
        // just the same.
        if (read.errorKind() != RtfCodec::ReadError::NotRtf) {
            // The document is emptied and the refusal is returned instead of showing raw RTF as
            // text.
            document->clear();
            return read;
        }
    } else if (RtfCodec::isTooLarge(stored.size())) {
        document->clear();
        return Status::failure(RtfCodec::tooLargeText());
    }
    // This is reached for non-RTF text and for RTF the codec rejects as NotRtf. The whole stored
    // string, untrimmed, becomes the text.
    document->setPlainText(stored);
    return {};
}

} // namespace usws::ReportText
