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
    return format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush &&
           format.foreground().color().rgb() == PhraseTextColour.rgb();
}

bool isPhraseMarkup(const QTextCharFormat &format)
{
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
        cursor.setPosition(previous.position() + previous.length() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        changed = true;
    }
    cursor.endEditBlock();
    return changed;
}

HandOver handOver(const QTextDocument &document)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    clearPhraseMarkup(copy.get());
    HandOver result;
    result.plainText = RtfCodec::plainText(*copy);
    if (result.plainText.isEmpty()) {
        QTextDocument empty;
        empty.setDefaultFont(document.defaultFont());
        result.rtf = RtfCodec::writeText(empty);
    } else {
        result.rtf = RtfCodec::writeText(*copy);
    }
    return result;
}

void load(QTextDocument *document, const QString &stored)
{
    if (RtfCodec::looksLikeRtf(stored) && RtfCodec::read(RtfCodec::bytesFromText(stored.trimmed()), document).ok())
        return;
    document->setPlainText(stored);
}

} // namespace usws::ReportText
