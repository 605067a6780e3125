/*
 * Moves template text between QTextDocuments with cursor edits. append and insert paste a whole
 * document as one fragment inside an edit block. removeParagraphBreaks joins paragraphs that lie
 * outside tables, then removes line separators. withoutLineBreaks applies this to stored text: RTF
 * is read through RtfCodec and written back, and plain text has its newline characters stripped.
 */
#include "TemplateDocuments.h"

#include "authoring/ReportText.h"
#include "authoring/RtfCodec.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>

namespace usws::TemplateDocuments {

namespace {

bool inTable(const QTextBlock &block)
{
    return QTextCursor(block).currentTable() != nullptr;
}

bool isEmptyDocument(const QTextDocument &document)
{
    // A fresh document still counts one character, its final paragraph separator, so a count of 1
    // or less means no text.
    return document.isEmpty() || document.characterCount() <= 1;
}

} // namespace

void load(QTextDocument *document, const QString &stored)
{
    ReportText::load(document, stored);
}

void append(QTextDocument *target, const QTextDocument &part)
{
    QTextCursor cursor(target);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // No break is inserted into an empty target, so the first appended part does not start after a
    // blank paragraph.
    if (!isEmptyDocument(*target))
        cursor.insertBlock();
    cursor.insertFragment(QTextDocumentFragment(&part));
    cursor.endEditBlock();
}

void insert(QTextDocument *report, const QTextDocument &sent, Placement placement, bool keepPhraseMarkup)
{
    // Markup is cleared on the clone, leaving the caller's sent document untouched; unique_ptr
    // frees the clone on return.
    std::unique_ptr<QTextDocument> copy(sent.clone());
    if (!keepPhraseMarkup)
        ReportText::clearPhraseMarkup(copy.get());
    QTextCursor cursor(report);
    cursor.beginEditBlock();
    // An empty report is handled like Replace, so no blank first paragraph stays in front of the
    // sent text.
    if (placement == Placement::Replace || isEmptyDocument(*report)) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        // The first paragraph takes the sent text's paragraph format too.
        cursor.setBlockFormat(copy->begin().blockFormat());
    } else {
        cursor.movePosition(QTextCursor::End);
        // The new paragraph break takes the first paragraph format of the sent text.
        cursor.insertBlock(copy->begin().blockFormat());
    }
    cursor.insertFragment(QTextDocumentFragment(copy.get()));
    cursor.endEditBlock();
}

QStringList splitExamParts(const QString &text)
{
    // Example: "liver|gall, spleen" gives three parts; SkipEmptyParts drops the empty pieces that
    // leading or repeated separators would give.
    static const QRegularExpression separators(QStringLiteral("[|,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool removeParagraphBreaks(QTextDocument *document)
{
    QTextCursor cursor(document);
    bool changed = false;
    cursor.beginEditBlock();
    // Last to first: joining a block leaves the earlier ones where they were.
    for (QTextBlock block = document->lastBlock(); block.isValid() && block.previous().isValid();) {
        const QTextBlock previous = block.previous();
        // A table cell or the block after a table stays apart.
        if (document->frameAt(previous.position()) == document->frameAt(block.position()) && !inTable(previous) &&
            !inTable(block)) {
            // The selection covers only the separator in front of block, so removing it merges
            // block into previous.
            cursor.setPosition(block.position() - 1);
            cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            changed = true;
        }
        block = previous;
    }
    // Line breaks inside a paragraph (U+2028) go too.
    const QString raw = document->toRawText();
    // raw is read after the joining, so its offsets match the document; walking backward keeps
    // smaller offsets valid after each removal.
    for (qsizetype i = raw.size() - 1; i >= 0; --i) {
        if (raw.at(i) != QChar::LineSeparator)
            continue;
        cursor.setPosition(int(i));
        cursor.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        changed = true;
    }
    cursor.endEditBlock();
    return changed;
}

QString withoutLineBreaks(const QString &stored)
{
    if (stored.isEmpty())
        return stored;
    if (RtfCodec::looksLikeRtf(stored)) {
        QTextDocument document;
        if (!RtfCodec::read(RtfCodec::bytesFromText(stored.trimmed()), &document))
            return stored; // not readable: leave it as it is rather than damage it
        // When nothing was joined, the stored string comes back as it was instead of freshly
        // written RTF, so TemplateStore::removeLineBreaks sees no change for that text.
        if (!removeParagraphBreaks(&document))
            return stored;
        return RtfCodec::writeText(document);
    }
    QString text = stored;
    // "\r\n" goes first, then any lone "\n"; a lone "\r" stays.
    text.remove(QStringLiteral("\r\n"));
    text.remove(u'\n');
    return text;
}

} // namespace usws::TemplateDocuments
