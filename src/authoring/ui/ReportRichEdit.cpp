/*
 * One rich-text report editor built on QTextEdit, with stored RTF going in and out through
 * RtfCodec and ReportText. m_defaultFormat, set by applyDefaultFont(), is merged into text that
 * does not state its own attributes: in the document, in copies made for saving, and in clipboard
 * RTF. That keeps stored and copied text looking as it does on screen. Tool-bar commands merge
 * small char or block formats, and formatState() reads them back for the tool bar. Mouse presses
 * emit pressed() before Qt moves the caret, and can then widen the selection to a green phrase.
 * Paste prefers the RTF clipboard formats over Qt's own.
 */
#include "authoring/ui/ReportRichEdit.h"

#include "authoring/RtfCodec.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QUrl>

#include <memory>

namespace usws {

namespace {

// Formats other programs put RTF on the clipboard under.
const QStringList &rtfMimeTypes()
{
    // Tried in this order on paste; the first that parses as RTF wins.
    static const QStringList types = {QStringLiteral("text/rtf"), QStringLiteral("text/richtext"),
                                      QStringLiteral("application/rtf")};
    return types;
}

// Pictures live as resources of their document; a fragment moved to
// another document names them only.
void copyImageResources(const QTextDocument &from, QTextDocument &to)
{
    // Walks the destination's image fragments and copies each named picture from the source
    // document, skipping names the source has no resource for.
    for (QTextBlock block = to.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat())
                continue;
            const QUrl name(it.fragment().charFormat().toImageFormat().name());
            const QVariant image = from.resource(QTextDocument::ImageResource, name);
            if (image.isValid())
                to.addResource(QTextDocument::ImageResource, name, image);
        }
    }
}

} // namespace

ReportRichEdit::ReportRichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(true);
    // Signal-to-signal: every content change is re-emitted as markReportModified().
    connect(document(), &QTextDocument::contentsChanged, this, &ReportRichEdit::markReportModified);
}

Status ReportRichEdit::setRtf(const QString &stored)
{
    // The default format is applied even when loading fails, while the load status is what the
    // caller gets back.
    const Status status = ReportText::load(document(), stored);
    applyDefaultsToNewText();
    return status;
}

QString ReportRichEdit::rtf() const
{
    // Defaults are applied to a clone, so writing RTF never changes the editor's own document or
    // undo history.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    ReportText::applyDefaultFormat(copy.get(), m_defaultFormat);
    return RtfCodec::writeText(*copy);
}

ReportText::HandOver ReportRichEdit::handOver() const
{
    return ReportText::handOver(*document(), m_defaultFormat);
}

void ReportRichEdit::applyDefaultsToNewText()
{
    ReportText::applyDefaultFormat(document(), m_defaultFormat);
    // Attributes already set at the caret win over the defaults. For example, a bold caret stays
    // bold while a family it does not state takes the default family.
    QTextCharFormat current = m_defaultFormat;
    current.merge(currentCharFormat());
    setCurrentCharFormat(current);
}

QString ReportRichEdit::reportPlainText() const
{
    return RtfCodec::plainText(*document());
}

void ReportRichEdit::clearPhraseMarkup()
{
    ReportText::clearPhraseMarkup(document());
    // The caret returns to the start of the text after the markup is cleared.
    QTextCursor cursor(document());
    cursor.setPosition(0);
    setTextCursor(cursor);
}

void ReportRichEdit::trimTrailingBlankLines()
{
    ReportText::trimTrailingBlankLines(document());
}

void ReportRichEdit::mergeFormat(const QTextCharFormat &format)
{
    mergeCurrentCharFormat(format);
}

void ReportRichEdit::applyFontFamily(const QString &family)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    mergeFormat(format);
}

void ReportRichEdit::applyFontPointSize(qreal points)
{
    // Zero or negative sizes are ignored and the format is left as it is.
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormat(format);
}

void ReportRichEdit::applyTextColour(const QColor &colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    mergeFormat(format);
}

void ReportRichEdit::applyBold(bool on)
{
    QTextCharFormat format;
    // Off is set as Normal weight explicitly, so the merge overrides a bold default instead of
    // leaving it.
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(format);
}

void ReportRichEdit::applyItalic(bool on)
{
    QTextCharFormat format;
    format.setFontItalic(on);
    mergeFormat(format);
}

void ReportRichEdit::applyUnderline(bool on)
{
    QTextCharFormat format;
    format.setFontUnderline(on);
    mergeFormat(format);
}

void ReportRichEdit::applyVerticalOffset(VerticalOffset offset)
{
    QTextCharFormat format;
    switch (offset) {
    case VerticalOffset::Superscript:
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        break;
    case VerticalOffset::Subscript:
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        break;
    case VerticalOffset::Normal:
        format.setVerticalAlignment(QTextCharFormat::AlignNormal);
        break;
    }
    mergeFormat(format);
}

void ReportRichEdit::applyParagraphAlignment(int value)
{
    switch (value) {
    case AlignRightValue:
        setAlignment(Qt::AlignRight);
        break;
    case AlignCenterValue:
        setAlignment(Qt::AlignHCenter);
        break;
    // Unknown values fall back to left, as formatState() reports anything not right or centre.
    default:
        setAlignment(Qt::AlignLeft);
        break;
    }
}

void ReportRichEdit::applyBullets(bool on)
{
    QTextCursor cursor = textCursor();
    // Covers every paragraph touched by the selection, from the block holding its start to the
    // block holding its end, both included; with no selection that is the caret's paragraph only.
    QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    // One edit block, so a single undo reverts the whole change.
    cursor.beginEditBlock();
    QTextList *list = nullptr;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (on) {
            // Paragraphs not yet in a list join the current list, which is created (disc, indent
            // 1) at the first one. A paragraph already in a list becomes the current list. For
            // example, with plain A, B in list L and plain C, A gets a new list while C joins L.
            if (!block.textList()) {
                if (!list) {
                    QTextCursor at(block);
                    QTextListFormat format;
                    format.setStyle(QTextListFormat::ListDisc);
                    format.setIndent(1);
                    list = at.createList(format);
                } else {
                    list->add(block);
                }
            } else {
                list = block.textList();
            }
        } else if (QTextList *own = block.textList()) {
            // Removing a block from its list leaves its list indent, so the block indent is reset
            // to 0 as well.
            own->remove(block);
            QTextCursor at(block);
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            at.setBlockFormat(format);
        }
        if (block == last)
            break;
    }
    cursor.endEditBlock();
}

int ReportRichEdit::applyLineSpacing(int value)
{
    // Clamps the request. For example, -4 becomes 0, 2 stays 2, and 7 becomes 3.
    const int rule = value > 2 ? 3 : qMax(0, value);
    QTextBlockFormat format;
    switch (rule) {
    case 1:
        format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        break;
    case 2:
        format.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
        break;
    case 3:
        // "At least 1 twip": single spacing that never clips a line.
        format.setLineHeight(1.0 / 15.0, QTextBlockFormat::MinimumHeight);
        break;
    default:
        format.setLineHeight(0, QTextBlockFormat::SingleHeight);
        break;
    }
    QTextCursor cursor(document());
    // Spacing is a property of the whole text, so it is merged into every paragraph.
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
    // Collapsing the cursor at position 0 leaves no selection after the change.
    cursor.setPosition(0);
    setTextCursor(cursor);
    return rule;
}

ReportRichEdit::FormatState ReportRichEdit::formatState() const
{
    const QTextCharFormat chars = currentCharFormat();
    FormatState state;
    // What the format does not state is shown in the default font.
    const QFont base = document()->defaultFont();
    state.bold = chars.hasProperty(QTextFormat::FontWeight) ? chars.fontWeight() >= QFont::DemiBold
                                                            : base.weight() >= QFont::DemiBold;
    state.italic = chars.hasProperty(QTextFormat::FontItalic) ? chars.fontItalic() : base.italic();
    state.underline =
        chars.hasProperty(QTextFormat::FontUnderline) || chars.hasProperty(QTextFormat::TextUnderlineStyle)
            ? chars.fontUnderline()
            : base.underline();
    state.bullets = textCursor().currentList() != nullptr;
    // A point size of 0 means the format does not state one, so the default font's size is shown.
    state.pointSize = chars.fontPointSize() > 0 ? chars.fontPointSize() : document()->defaultFont().pointSizeF();
    const QStringList families = chars.property(QTextFormat::FontFamilies).toStringList();
    state.family = families.isEmpty() ? document()->defaultFont().family() : families.first();
    state.colour =
        chars.hasProperty(QTextFormat::ForegroundBrush) ? chars.foreground().color() : palette().color(QPalette::Text);
    // Only the horizontal bits are compared, so justified text reports as left.
    const Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignRight)
        state.alignment = AlignRightValue;
    else if (align & Qt::AlignHCenter)
        state.alignment = AlignCenterValue;
    else
        state.alignment = AlignLeftValue;
    return state;
}

void ReportRichEdit::deleteSelection()
{
    textCursor().removeSelectedText();
}

void ReportRichEdit::applyDefaultFont(const QFont &font, const QColor &colour)
{
    // The widget font, document default and palette are all set so unformatted text is drawn in
    // the default. m_defaultFormat then makes the same attributes explicit for storage.
    setFont(font);
    document()->setDefaultFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
    m_defaultFormat = ReportText::defaultFormat(font, colour);
    applyDefaultsToNewText();
}

void ReportRichEdit::keyPressEvent(QKeyEvent *event)
{
    // The format shortcuts every editor has; the tool bar follows them.
    const FormatState state = formatState();
    // The state is read before toggling, so Bold on a bold selection clears it. Handled shortcuts
    // return without reaching QTextEdit.
    if (event->matches(QKeySequence::Bold)) {
        applyBold(!state.bold);
        return;
    }
    if (event->matches(QKeySequence::Italic)) {
        applyItalic(!state.italic);
        return;
    }
    if (event->matches(QKeySequence::Underline)) {
        applyUnderline(!state.underline);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ReportRichEdit::setEditorBackground(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

QColor ReportRichEdit::editorBackground() const
{
    return palette().color(QPalette::Base);
}

void ReportRichEdit::mousePressEvent(QMouseEvent *event)
{
    // Emitted before QTextEdit moves the caret, so the page can retarget the tool bar before
    // cursorPositionChanged triggers a sync.
    Q_EMIT pressed(this, event->button());
    QTextEdit::mousePressEvent(event);
    // Runs after the base handler has placed the caret at the click.
    if (m_phraseSelection && event->button() == Qt::LeftButton)
        selectPhraseAtCaret();
}

bool ReportRichEdit::isGreenAt(int position) const
{
    // characterCount() includes the final paragraph separator, so only positions up to count - 2
    // are real characters.
    if (position < 0 || position >= document()->characterCount() - 1)
        return false;
    const QChar c = document()->characterAt(position);
    // Paragraph separators and these two characters end a phrase even if their format is green.
    if (c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
        return false;
    QTextCursor probe(document());
    probe.setPosition(position);
    // The cursor spans exactly one character; its charFormat() is that of the character before its
    // position, which is the character at `position`.
    probe.setPosition(position + 1, QTextCursor::KeepAnchor);
    return ReportText::isPhraseColour(probe.charFormat());
}

void ReportRichEdit::selectPhraseAtCaret()
{
    // Steps over green characters on both sides of the caret; a run of them
    // is a phrase a template left to be replaced.
    const int caret = textCursor().position();
    int left = caret;
    // For example, with green characters at 3 to 5 and the caret at 4, left stops at 3 and right
    // at 6, selecting 3 to 6.
    while (isGreenAt(left - 1))
        --left;
    int right = caret;
    while (isGreenAt(right))
        ++right;
    // With no green character on either side, the caret and any selection are left untouched.
    if (left == right)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(left);
    cursor.setPosition(right, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QMimeData *ReportRichEdit::createMimeDataFromSelection() const
{
    // Qt's own mime data lists a fixed set of formats; copy them into plain
    // mime data that can carry RTF as well.
    std::unique_ptr<QMimeData> base(QTextEdit::createMimeDataFromSelection());
    // The new object goes to the caller; the base data is freed when `base` leaves scope.
    auto *data = new QMimeData;
    for (const QString &format : base->formats())
        data->setData(format, base->data(format));
    QTextDocument selection;
    selection.setDefaultFont(document()->defaultFont());
    // The selection is rebuilt in a standalone document with the editor's default font, so it can
    // be written as RTF on its own.
    QTextCursor(&selection).insertFragment(textCursor().selection());
    // Inserting a fragment carries only image names, so the pictures are copied in explicitly.
    copyImageResources(*document(), selection);
    ReportText::applyDefaultFormat(&selection, m_defaultFormat);
    data->setData(QStringLiteral("text/rtf"), RtfCodec::write(selection));
    return data;
}

bool ReportRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Accepts a source offering any RTF format, even one QTextEdit would not take itself.
    for (const QString &type : rtfMimeTypes()) {
        if (source->hasFormat(type))
            return true;
    }
    return QTextEdit::canInsertFromMimeData(source);
}

void ReportRichEdit::insertFromMimeData(const QMimeData *source)
{
    // RTF first: it keeps tables and colours of word processors best.
    for (const QString &type : rtfMimeTypes()) {
        if (!source->hasFormat(type))
            continue;
        QTextDocument pasted;
        pasted.setDefaultFont(document()->defaultFont());
        const RtfCodec::ReadStatus read = RtfCodec::read(source->data(type), &pasted);
        // The pasted pictures are copied after the fragment is inserted, since the copy looks for
        // image names already in the destination document.
        if (read.ok()) {
            textCursor().insertFragment(QTextDocumentFragment(&pasted));
            copyImageResources(pasted, *document());
            ensureCursorVisible();
            return;
        }
        // Only a NotRtf result moves on to the next format; any other read error refuses the whole
        // paste, without falling back to plain text.
        if (read.errorKind() != RtfCodec::ReadError::NotRtf) {
            Q_EMIT inputRefused(read.error());
            return;
        }
    }
    // Plain text over the codec's size limit is refused as well, before QTextEdit inserts it.
    if (source->hasText() && RtfCodec::isTooLarge(source->text().size())) {
        Q_EMIT inputRefused(RtfCodec::tooLargeText());
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

} // namespace usws
