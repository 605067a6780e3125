/*
 * Finds choice groups in raw template text with one left-to-right scan. It turns a document's
 * groups into marked phrases, and later lets a clicked phrase be located and swapped. mark and
 * replaceRun both take the format of the first character of the range they replace and merge the
 * phrase markup over it, and markedRunAt recognises marked text through
 * ReportText::isPhraseColour. mark passes offsets from find, taken from toRawText, straight to a
 * cursor as document positions. candidates re-parses the stored group texts that mark returned.
 */
#include "ChoiceGroups.h"

#include "authoring/ReportText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace usws::ChoiceGroups {

namespace {

// Characters that end a line in a document's raw text: a group never spans
// them, so a stray "[" cannot swallow the following paragraphs.
bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
           c == QChar(0xfdd0) || c == QChar(0xfdd1) || c == QChar::ObjectReplacementCharacter;
}

QTextCharFormat formatOfCharacter(const QTextDocument &document, int position)
{
    // A cursor reports the format of the character before it.
    QTextCursor c(const_cast<QTextDocument *>(&document));
    // The cursor is placed one past position so that charFormat describes the character at
    // position itself.
    c.setPosition(position + 1);
    return c.charFormat();
}

} // namespace

QList<Group> find(const QString &text)
{
    QList<Group> groups;
    const qsizetype n = text.size();
    qsizetype from = 0;
    while (from < n) {
        const qsizetype open = text.indexOf(u'[', from);
        if (open < 0)
            break;
        // The scan starts just after "[" and stops at the first "]", at another "[" or at a line
        // end; a "|" met on the way makes the range a group.
        qsizetype j = open + 1;
        bool hasBar = false;
        qsizetype close = -1;
        for (; j < n; ++j) {
            const QChar c = text.at(j);
            if (c == u'[' || endsLine(c))
                break;
            if (c == u']') {
                close = j;
                break;
            }
            if (c == u'|')
                hasBar = true;
        }
        if (close < 0) {
            // An inner "[" starts the next try; a line end or the end of the
            // text leaves this "[" literal.
            from = j < n && text.at(j) == u'[' ? j : j + 1;
            continue;
        }
        // Brackets without "|" are not recorded, but from still moves past their "]", so their
        // contents are never scanned again.
        if (hasBar) {
            Group g;
            g.position = int(open);
            g.length = int(close - open + 1);
            g.text = text.mid(open, g.length);
            // split keeps empty pieces, so "[a||b]" gives the alternatives a, an empty string, and
            // b.
            g.alternatives = text.mid(open + 1, close - open - 1).split(u'|');
            groups.append(g);
        }
        from = close + 1;
    }
    return groups;
}

QStringList mark(QTextDocument *document)
{
    const QList<Group> groups = find(document->toRawText());
    QStringList list;
    // Duplicates are dropped with a linear contains, so the first occurrence fixes each text's
    // place in the list.
    for (const Group &g : groups)
        if (!list.contains(g.text))
            list.append(g.text);
    if (groups.isEmpty())
        return list;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Right to left, so that the positions of the groups still to come hold.
    for (auto it = groups.crbegin(); it != groups.crend(); ++it) {
        // The format is read before the text is replaced, from the group's "[", so the inserted
        // alternative keeps that character's font and size under the markup.
        QTextCharFormat format = formatOfCharacter(*document, it->position);
        format.merge(ReportText::phraseMarkupFormat());
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.insertText(it->alternatives.value(0), format);
    }
    cursor.endEditBlock();
    return list;
}

QStringList candidates(const QStringList &groups, const QString &phrase)
{
    QStringList result;
    // With wholeAlternative the phrase must equal one alternative; otherwise it may occur anywhere
    // in the group's text, brackets included. Only the first group parsed from each entry is used.
    auto collect = [&](bool wholeAlternative) {
        for (const QString &text : groups) {
            const QList<Group> parsed = find(text);
            if (parsed.isEmpty())
                continue;
            const QStringList &alternatives = parsed.first().alternatives;
            const bool matches = wholeAlternative ? alternatives.contains(phrase) : text.contains(phrase);
            if (!matches)
                continue;
            for (const QString &a : alternatives)
                if (!a.isEmpty() && !result.contains(a))
                    result.append(a);
        }
    };
    // An empty phrase returns nothing at once; the substring pass would otherwise match every
    // group, since every string contains the empty string.
    if (phrase.isEmpty())
        return result;
    collect(true);
    // The substring pass runs only when the exact pass collected nothing.
    if (result.isEmpty())
        collect(false);
    return result;
}

Run markedRunAt(const QTextDocument &document, int position)
{
    Run run;
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid())
        return run;
    const int blockStart = block.position();
    // blockEnd excludes the paragraph separator, and marked rejects anything outside [blockStart,
    // blockEnd), so the run stays inside one paragraph.
    const int blockEnd = block.position() + block.length() - 1; // before the separator
    auto marked = [&](int p) {
        return p >= blockStart && p < blockEnd && ReportText::isPhraseColour(formatOfCharacter(document, p));
    };
    // A click lands between two characters: the marked one on either side counts.
    int at = position;
    // Example: with characters 5 to 7 marked and a click at 8, marked(8) fails and marked(7)
    // holds, so at becomes 7.
    if (!marked(at)) {
        if (!marked(at - 1))
            return run;
        at = at - 1;
    }
    int start = at;
    // Grows left while the previous character is marked, then right; end ends one past the last
    // marked character, so the example above yields [5, 8).
    while (marked(start - 1))
        --start;
    int end = at + 1;
    while (marked(end))
        ++end;
    run.start = start;
    run.end = end;
    return run;
}

void replaceRun(QTextDocument *document, Run run, const QString &text)
{
    if (run.isEmpty())
        return;
    // As in mark, the format comes from the run's first character before it is overwritten.
    QTextCharFormat format = formatOfCharacter(*document, run.start);
    format.merge(ReportText::phraseMarkupFormat());
    QTextCursor cursor(document);
    cursor.setPosition(run.start);
    cursor.setPosition(run.end, QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
}

} // namespace usws::ChoiceGroups
