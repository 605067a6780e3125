/*
 * Reads RTF into RtfContent. Tokens from RtfTokenizer drive a stack of GroupState, which holds the
 * destination, character state and paragraph state; '{' pushes a copy of the top and '}' pops it.
 * Text bytes gather in m_pendingBytes and are decoded in one piece when the code page changes or a
 * non-text token arrives. The decoded text goes to the current destination: body runs, list text
 * or a font name. Paragraph marks turn runs into RtfParagraphs, which go into the content or,
 * inside a table, into the current cell. \cell and \row build RtfRows from the cell definitions
 * that \trowd and \cellx collect. Limits on group depth, paragraphs and runs bound the work; read
 * resets the per-document counters and returns the content.
 */
#include "RtfReader.h"

#include "core/AppLog.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextImageFormat>

#include <utility>

namespace usws {

namespace {

using Kind = RtfTokenizer::Kind;

// Bounded to ±MaxTwips, so later twips-to-pixel sums stay in range.
int clampTwips(int value)
{
    return qBound(-RtfReader::MaxTwips, value, RtfReader::MaxTwips);
}

qreal twipsToPixels(int twips)
{
    // The document lays out in 96 dpi pixels: 1440 twips an inch.
    return twips / 15.0;
}

// Destinations whose content is never text of the report.
const QSet<QByteArray> &skippedDestinations()
{
    // Skip is a per-group destination: once set, everything up to the group's '}' is ignored,
    // including nested groups, which copy it.
    static const QSet<QByteArray> words = {"stylesheet",
                                           "info",
                                           "header",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footer",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "footnote",
                                           "annotation",
                                           "fldinst",
                                           "xe",
                                           "tc",
                                           "tcn",
                                           "filetbl",
                                           "revtbl",
                                           "listtable",
                                           "listoverridetable",
                                           "rsidtbl",
                                           "template",
                                           "txe",
                                           "bkmkstart",
                                           "bkmkend",
                                           "themedata",
                                           "colorschememapping",
                                           "latentstyles",
                                           "datastore",
                                           "xmlnstbl",
                                           "generator",
                                           "pgdsctbl",
                                           "mmathPr",
                                           "userprops",
                                           "docvar",
                                           "nonshppict",
                                           "shp",
                                           "shpinst",
                                           "sp",
                                           "sn",
                                           "sv",
                                           "do",
                                           "pntxta",
                                           "pntxtb",
                                           "ftnsep",
                                           "ftnsepc",
                                           "aftnsep",
                                           "aftnsepc",
                                           "ftncn",
                                           "aftncn",
                                           "objdata",
                                           "objclass",
                                           "objname",
                                           "blipuid",
                                           "private",
                                           "title",
                                           "subject",
                                           "author",
                                           "operator",
                                           "keywords",
                                           "comment",
                                           "doccomm",
                                           "company",
                                           "category",
                                           "hlinkbase",
                                           "atnid",
                                           "atnauthor",
                                           "atrfstart",
                                           "atrfend",
                                           "atndate",
                                           "wgrffmtfilter",
                                           "fchars",
                                           "lchars",
                                           "panose",
                                           "falt",
                                           "fname",
                                           "nesttableprops",
                                           "mhtmltag",
                                           "htmltag",
                                           "protusertbl",
                                           "listpicture",
                                           "nonesttables",
                                           "pgptbl",
                                           "formfield",
                                           "datafield",
                                           "ffname",
                                           "ffdeftext",
                                           "ffformat",
                                           "ffhelptext",
                                           "ffstattext",
                                           "ffentrymcr",
                                           "ffexitmcr",
                                           "ffl",
                                           "gridtbl",
                                           "xform",
                                           "oldcprops",
                                           "oldpprops",
                                           "oldtprops",
                                           "oldsprops",
                                           "factoidname",
                                           "ebcstart",
                                           "ebcend",
                                           "pxe",
                                           "rxe",
                                           "bkmkcolf",
                                           "bkmkcoll",
                                           "pnseclvl",
                                           "pnsecvl",
                                           "svb",
                                           "macpict",
                                           "wmetafile",
                                           "dibitmap",
                                           "wbitmap",
                                           "emfblip",
                                           "pngblip",
                                           "jpegblip",
                                           "shprslt",
                                           "shptxt"};
    return words;
}

// A word that is no symbol gives a null QChar, which the caller tests with isNull.
QChar namedSymbol(const QByteArray &word)
{
    static const QHash<QByteArray, QChar> symbols = {{"bullet", QChar(0x2022)},
                                                     {"lquote", QChar(0x2018)},
                                                     {"rquote", QChar(0x2019)},
                                                     {"ldblquote", QChar(0x201C)},
                                                     {"rdblquote", QChar(0x201D)},
                                                     {"emdash", QChar(0x2014)},
                                                     {"endash", QChar(0x2013)},
                                                     {"emspace", QChar(0x2003)},
                                                     {"enspace", QChar(0x2002)},
                                                     {"qmspace", QChar(0x2005)},
                                                     {"zwj", QChar(0x200D)},
                                                     {"zwnj", QChar(0x200C)},
                                                     {"zwbo", QChar(0x200B)},
                                                     {"tab", QChar(u'\t')},
                                                     {"line", QChar(QChar::LineSeparator)},
                                                     {"lbr", QChar(QChar::LineSeparator)}};
    return symbols.value(word, QChar());
}

// "\b" and "\b1" turn a toggle on, and "\b0" turns it off.
bool toggleValue(bool has, int value)
{
    return !has || value != 0;
}

// Characters QTextDocument gives a structural meaning (block and frame
// separators, object placeholders) or that have no place in a report text.
bool isDroppedChar(char16_t c)
{
    // Control characters are dropped, except tab. U+2028, the line separator that \line gives, is
    // kept.
    if (c < 0x20)
        return c != u'\t';
    return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFEFF || c == 0x7F;
}

// Drops the characters above and replaces each lone surrogate with U+FFFD, so the text never holds
// half a pair. A correct high and low surrogate pair is copied whole.
QString cleanText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDroppedChar(c.unicode()))
            continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out.append(c);
                out.append(text.at(++i));
            } else {
                out.append(QChar(QChar::ReplacementCharacter));
            }
            continue;
        }
        if (c.isLowSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
            continue;
        }
        out.append(c);
    }
    return out;
}

// The text a word processor shows before a list item: a bullet is one sign
// (or nothing we could decode, when its symbol font is missing).
bool isBulletText(const QString &text)
{
    // An item with no shown text counts as a bullet, as does any single sign that is no letter or
    // digit.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    if (t.size() != 1)
        return false;
    return !t.at(0).isLetterOrNumber();
}

// Characters a word processor writes in its double-byte (East Asian) font:
// CJK ideographs and symbols, kana, hangul, full-width forms.
bool isDoubleByteChar(char16_t c)
{
    // The surrogate range is included, so characters beyond the BMP count as double-byte too.
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0xD800 && c <= 0xDFFF);
}

// Reads from the right and subtracts a digit smaller than the largest one seen so far. For "xiv":
// v adds 5, i is smaller and takes 1 away (4), x adds 10 (14). A non-roman letter such as "b"
// gives 0, and so does any total outside 1..3999.
int romanValue(const QString &text)
{
    static const QString digits = QStringLiteral("ivxlcdm");
    static const int values[] = {1, 5, 10, 50, 100, 500, 1000};
    int total = 0;
    int previous = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const qsizetype at = digits.indexOf(text.at(i).toLower());
        if (at < 0)
            return 0;
        const int v = values[at];
        total += v < previous ? -v : v;
        previous = qMax(previous, v);
    }
    return total > 0 && total < 4000 ? total : 0;
}

// "1." "(2)" "b)" "iv." "3": the number a word processor showed before a
// numbered list item.
bool parseListNumber(const QString &shown, RtfListNumber &number)
{
    // An optional "(", then 1–4 digits or 1–6 letters, then an optional "." or ")". "(2)" gives
    // prefix "(" and suffix ")"; "b)" gives suffix ")" only; "2.)" does not match.
    static const QRegularExpression pattern(QStringLiteral("^(\\(?)([0-9]{1,4}|[A-Za-z]{1,6})([.)]?)$"));
    const QRegularExpressionMatch match = pattern.match(shown.trimmed());
    if (!match.hasMatch())
        return false;
    number = RtfListNumber();
    number.prefix = match.captured(1);
    number.suffix = match.captured(3);
    const QString body = match.captured(2);
    if (body.at(0).isDigit()) {
        // "0" gives decimal 0, so the final test rejects it.
        number.decimal = body.toInt();
    } else {
        // Case comes from the first letter alone.
        number.upper = body.at(0).isUpper();
        if (body.size() == 1)
            number.letters = body.at(0).toLower().unicode() - u'a' + 1;
        number.roman = romanValue(body);
    }
    return number.decimal > 0 || number.letters > 0 || number.roman > 0;
}

} // namespace

RtfContent RtfReader::read(const QByteArray &data)
{
    RtfTokenizer tokenizer(data);
    // The tokenizer lives only during read; the \bin handling reaches it through this pointer.
    m_tokenizer = &tokenizer;
    m_stack.clear();
    // The bottom state, which holds the outer group.
    m_stack.append(GroupState());
    m_paragraphCount = 0;
    m_runCount = 0;
    m_exceeded = false;
    bool seenRoot = false;

    while (true) {
        const RtfTokenizer::Token token = tokenizer.next();
        if (token.kind == Kind::End)
            break;
        // Every token other than bytes flushes what is pending. So text before a control word such
        // as \f decodes in the code page in effect before the word.
        if (token.kind != Kind::HexByte && token.kind != Kind::Text)
            flushBytes();
        bool stop = false;
        switch (token.kind) {
        case Kind::GroupOpen:
            // Unicode fallback skipping and a pending \* both end at a brace.
            m_skip = 0;
            m_star = false;
            // The document's first '{' pushes nothing. Its matching '}' finds a stack of one, so
            // onGroupClose returns false and reading stops.
            if (!seenRoot) {
                seenRoot = true; // the outer group lives in the bottom state
                break;
            }
            onGroupOpen();
            break;
        case Kind::GroupClose:
            m_skip = 0;
            m_star = false;
            stop = !onGroupClose();
            break;
        case Kind::ControlWord:
            // While fallback characters are being skipped, a control word counts as one character.
            // The data of a skipped \binN is skipped as well, so it is never read as tokens.
            if (m_skip > 0) {
                --m_skip;
                if (token.word == "bin" && token.hasParameter)
                    tokenizer.skipBytes(token.parameter);
                break;
            }
            onControlWord(token);
            break;
        case Kind::ControlSymbol:
            if (m_skip > 0) {
                --m_skip;
                break;
            }
            onControlSymbol(token.symbol);
            break;
        case Kind::HexByte:
            m_star = false;
            if (m_skip > 0) {
                --m_skip;
                break;
            }
            onBytes(QByteArray(1, static_cast<char>(token.byte)));
            break;
        case Kind::Text: {
            m_star = false;
            qsizetype from = 0;
            if (m_skip > 0) {
                from = qMin<qsizetype>(m_skip, token.text.size());
                m_skip -= static_cast<int>(from);
            }
            if (from < token.text.size())
                onBytes(from == 0 ? token.text : token.text.mid(from));
            break;
        }
        case Kind::End:
            break;
        }
        if (stop)
            break;
        // Past a limit, reading stops with m_exceeded set, and what was read so far is still
        // finished and returned.
        if (m_paragraphCount > MaxParagraphs || m_runCount > MaxRuns) {
            m_exceeded = true;
            break;
        }
    }
    // Closes whatever the data left open: pending bytes, a font entry, the last paragraph, cell
    // and row.
    flushBytes();
    if (m_fontEntryOpen)
        finishFontEntry();
    // Text after the last paragraph mark is a paragraph of its own; an empty
    // one is the document's end, not a line.
    if (!m_runs.isEmpty() || !m_listText.isEmpty())
        endParagraph();
    // Text collected for a cell that got no \cell still becomes a cell of the row.
    if (!m_cellParagraphs.isEmpty())
        endCell();
    flushPendingRow();
    m_tokenizer = nullptr;
    return std::move(m_content);
}

// Past MaxGroupDepth, braces are only counted. Deeper groups share the top state, and their
// closing braces use up m_overflowDepth before any state is popped.
void RtfReader::onGroupOpen()
{
    if (m_stack.size() >= MaxGroupDepth) {
        ++m_overflowDepth;
        return;
    }
    m_stack.append(m_stack.last());
}

bool RtfReader::onGroupClose()
{
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return true;
    }
    // A stack of one means the outer group has closed.
    if (m_stack.size() <= 1)
        return false; // the outer group closed: the document ends here
    const Destination closing = state().destination;
    // The picture ends only with the group that held \pict, whose stack size was recorded as
    // m_picture.depth. Groups nested inside the picture close at a greater depth. This is computed
    // before the pop.
    const bool pictureEnds = closing == Destination::Picture && m_stack.size() == m_picture.depth;
    m_stack.removeLast();
    // A font entry ends with its group even when the ";" is missing.
    if (closing == Destination::FontTable && m_fontEntryOpen)
        finishFontEntry();
    // The pop comes first, so the picture's run, or its placeholder, takes the character state of
    // the group around it.
    if (pictureEnds)
        finishPicture();
    return true;
}

void RtfReader::onControlSymbol(char symbol)
{
    switch (symbol) {
    case '*':
        // Applies to the next control word only; onControlWord clears it.
        m_star = true;
        return;
    case '\\':
    case '{':
    case '}':
        m_star = false;
        // Escaped braces and backslashes join the pending bytes, so they decode with the text
        // around them.
        onBytes(QByteArray(1, symbol));
        return;
    case '~':
        // \~ is a no-break space and \_ a non-breaking hyphen.
        appendText(QString(QChar(0x00A0)));
        break;
    case '_':
        appendText(QString(QChar(0x2011)));
        break;
    case '\t':
        appendText(QStringLiteral("\t"));
        break;
    case '\r':
    case '\n':
        // A backslash before a raw line break is a paragraph mark, but only in body text.
        if (state().destination == Destination::Text)
            endParagraph();
        break;
    default:
        break; // \- optional hyphen, \| \: index marks, broken \'
    }
    m_star = false;
}

void RtfReader::onControlWord(const RtfTokenizer::Token &token)
{
    const QByteArray &word = token.word;
    const bool has = token.hasParameter;
    const int value = token.parameter;
    // Read and cleared at once, so \* applies to exactly one word.
    const bool star = m_star;
    m_star = false;

    // \bin is handled in every destination. In a picture its bytes become the picture data;
    // elsewhere they are stepped over. Without a count nothing is skipped.
    if (word == "bin") {
        if (!has)
            return;
        if (state().destination == Destination::Picture)
            m_picture.binary = m_tokenizer->takeBytes(value);
        else
            m_tokenizer->skipBytes(value);
        return;
    }
    if (star) {
        onStarredWord(word);
        return;
    }
    // The words of a picture name its format (some of them destinations
    // elsewhere).
    if (state().destination == Destination::Picture) {
        applyPictureWord(word, has, value);
        return;
    }
    if (applyDestinationWord(word))
        return;

    const Destination dest = state().destination;
    switch (dest) {
    case Destination::Skip:
        return;
    // Inside \*\nesttableprops only \nestrow acts.
    case Destination::NestedTableProperties:
        if (word == "nestrow")
            endNestedRow();
        return;
    case Destination::FontTable:
        applyFontTableWord(word, has, value);
        return;
    case Destination::ColorTable:
        applyColourTableWord(word, value);
        return;
    // \pn sits in a group of its own inside the paragraph, so the list kind is set on the nearest
    // enclosing body-text group.
    case Destination::ListDefinition:
        if (word == "pnlvlblt")
            setListOnParent(ListKind::Bullet);
        else if (word == "pnlvlbody" || word == "pnlvl" || word == "pnlvlcont")
            setListOnParent(ListKind::Numbered);
        return;
    case Destination::Picture: // handled above
        return;
    case Destination::Text:
    case Destination::ListText:
        break;
    }

    if (applyDocumentWord(word, has, value))
        return;
    const QChar symbol = namedSymbol(word);
    if (!symbol.isNull()) {
        appendText(QString(symbol));
        return;
    }
    // A \par inside list text is ignored.
    if (word == "par") {
        if (dest == Destination::Text)
            endParagraph();
        return;
    }
    if (word == "page" || word == "column") {
        // A page break in a report is a paragraph break: the text on both
        // sides stays apart. Right after a paragraph mark it adds nothing.
        flushBytes();
        if (dest == Destination::Text && (!m_runs.isEmpty() || !m_listText.isEmpty()))
            endParagraph();
        return;
    }
    // Character words act in list text too; their effect ends when that group closes.
    if (applyCharWord(word, has, value) || applyAssociatedWord(word, has, value))
        return;
    // Paragraph and table words act only in body text.
    if (dest != Destination::Text)
        return;
    if (applyParaWord(word, has, value))
        return;
    applyTableWord(word, has, value);
}

void RtfReader::onStarredWord(const QByteArray &word)
{
    Destination &dest = state().destination;
    if (word == "nesttableprops") {
        // Holds the end of a nested row; its row definitions are not ours.
        dest = dest == Destination::Text ? Destination::NestedTableProperties : Destination::Skip;
    } else if (word == "pn") {
        // \*\pn in a skipped group stays skipped.
        dest = dest == Destination::Skip ? Destination::Skip : Destination::ListDefinition;
    } else if (word == "ud") {
        dest = state().beforeAlternate;
    } else if (word == "shppict") {
        // The picture of a word processor's shape: its \pict is read as
        // ours, the \nonshppict beside it (the same picture for old
        // readers) is skipped.
        if (dest != Destination::Text)
            dest = Destination::Skip;
    } else {
        // An unknown starred destination is ignored with all its content.
        dest = Destination::Skip;
    }
}

void RtfReader::applyFontTableWord(const QByteArray &word, bool has, int value)
{
    // \fN starts an entry and closes an open one whose ';' was missing. A repeated number replaces
    // the earlier entry.
    if (word == "f") {
        if (m_fontEntryOpen)
            finishFontEntry();
        m_fontEntry = has ? value : 0;
        m_fontEntryOpen = true;
        m_fonts.insert(m_fontEntry, FontEntry());
    } else if (word == "fcharset" && m_fontEntryOpen) {
        m_fonts[m_fontEntry].charset = value;
    } else if (word == "cpg" && m_fontEntryOpen) {
        m_fonts[m_fontEntry].codePage = value;
    } else if (word == "u" && has) {
        appendUnicode(value);
    } else if (word == "uc" && has) {
        state().unicodeSkip = qBound(0, value, 100);
    }
}

void RtfReader::applyColourTableWord(const QByteArray &word, int value)
{
    // Components are kept until the ';' that closes the entry in onBytes.
    if (word == "red")
        m_red = qBound(0, value, 255);
    else if (word == "green")
        m_green = qBound(0, value, 255);
    else if (word == "blue")
        m_blue = qBound(0, value, 255);
}

bool RtfReader::applyDocumentWord(const QByteArray &word, bool has, int value)
{
    // A missing, zero or negative \ansicpg leaves the code page as it is.
    if (word == "ansicpg") {
        if (has && value > 0)
            m_documentCodePage = value;
    } else if (word == "mac") {
        m_documentCodePage = 10000;
    } else if (word == "pc") {
        m_documentCodePage = 437;
    } else if (word == "pca") {
        m_documentCodePage = 850;
    } else if (word == "deff") {
        // The font used wherever the character state names a negative font.
        m_defaultFont = has ? value : 0;
    } else if (word == "uc") {
        if (has)
            state().unicodeSkip = qBound(0, value, 100);
    } else if (word == "u") {
        if (has)
            appendUnicode(value);
    } else {
        return false;
    }
    return true;
}

bool RtfReader::applyAssociatedWord(const QByteArray &word, bool has, int value)
{
    CharState &c = state().chars;
    // These words only choose which text the associated properties that follow describe.
    if (word == "dbch") {
        c.associated = Associated::DoubleByte;
        return true;
    }
    if (word == "rtlch") {
        c.associated = Associated::RightToLeft;
        return true;
    }
    if (word == "loch" || word == "hich" || word == "ltrch") {
        c.associated = Associated::Other;
        return true;
    }
    if (word != "af" && word != "afs" && word != "ab" && word != "ai")
        return false;
    // Only the properties of double-byte text are shown: right-to-left and
    // high-ANSI properties do not govern any text of a Chinese report.
    if (c.associated != Associated::DoubleByte)
        return true;
    if (word == "af")
        c.eastFont = has ? qMax(0, value) : 0;
    else if (word == "afs")
        c.eastHalfPoints = (has && value > 0) ? qBound(2, value, 3276) : 0;
    else if (word == "ab")
        c.eastBold = toggleValue(has, value) ? 1 : 0;
    else
        c.eastItalic = toggleValue(has, value) ? 1 : 0;
    return true;
}

void RtfReader::applyPictureWord(const QByteArray &word, bool has, int value)
{
    using Kind = PictureState::Kind;
    // The other picture formats are recognised too, so finishPicture can tell them apart from
    // broken data.
    if (word == "pngblip") {
        m_picture.kind = Kind::Png;
    } else if (word == "jpegblip") {
        m_picture.kind = Kind::Jpeg;
    } else if (word == "emfblip" || word == "wmetafile" || word == "macpict" || word == "dibitmap" ||
               word == "wbitmap" || word == "pmmetafile") {
        m_picture.kind = Kind::Other;
    } else if (word == "picwgoal") {
        // Goal sizes are in twips; the scales are percentages in 1..1000, and a bare word means
        // 100.
        m_picture.goalWidth = has ? qBound(0, value, MaxTwips) : 0;
    } else if (word == "pichgoal") {
        m_picture.goalHeight = has ? qBound(0, value, MaxTwips) : 0;
    } else if (word == "picscalex") {
        m_picture.scaleX = has ? qBound(1, value, 1000) : 100;
    } else if (word == "picscaley") {
        m_picture.scaleY = has ? qBound(1, value, 1000) : 100;
    }
}

bool RtfReader::applyDestinationWord(const QByteArray &word)
{
    GroupState &s = state();
    if (word == "fonttbl") {
        s.destination = Destination::FontTable;
        return true;
    }
    if (word == "colortbl") {
        s.destination = Destination::ColorTable;
        // A new colour table starts empty, with the components unset (-1) until a value or a ';'
        // arrives.
        m_colours.clear();
        m_red = m_green = m_blue = -1;
        return true;
    }
    if (word == "pntext" || word == "listtext") {
        // The number or bullet a word processor showed is gathered in m_listText; outside body
        // text it is skipped.
        s.destination = s.destination == Destination::Text ? Destination::ListText : Destination::Skip;
        return true;
    }
    if (word == "upr") {
        s.beforeAlternate = s.destination;
        s.destination = Destination::Skip;
        return true;
    }
    if (word == "pn") {
        s.destination = s.destination == Destination::Text ? Destination::ListDefinition : Destination::Skip;
        return true;
    }
    if (word == "pict") {
        // Only pictures in body text are read.
        if (s.destination != Destination::Text) {
            s.destination = Destination::Skip;
            return true;
        }
        s.destination = Destination::Picture;
        m_picture = PictureState();
        // The stack size of the group holding \pict, which onGroupClose compares against.
        m_picture.depth = m_stack.size();
        return true;
    }
    if (skippedDestinations().contains(word)) {
        s.destination = Destination::Skip;
        return true;
    }
    return false;
}

bool RtfReader::applyCharWord(const QByteArray &word, bool has, int value)
{
    CharState &c = state().chars;
    if (word == "plain") {
        c = CharState();
    } else if (word == "f") {
        c.font = has ? value : 0;
    } else if (word == "fs") {
        // A bare \fs or \fs0 resets the size to 24 half-points. \fs21 gives 10.5 points.
        c.halfPoints = (has && value > 0) ? qBound(2, value, 3276) : 24;
    } else if (word == "cf") {
        c.colour = has ? value : 0;
    } else if (word == "highlight" || word == "cb" || word == "chcbpat") {
        // Index 0 is "no background" for every writer we know.
        c.background = (has && value > 0) ? value : -1;
    } else if (word == "b") {
        c.bold = toggleValue(has, value);
    } else if (word == "i") {
        c.italic = toggleValue(has, value);
    } else if (word == "ul" || word == "uld" || word == "uldash" || word == "uldashd" || word == "uldashdd" ||
               word == "uldb" || word == "ulth" || word == "ulw" || word == "ulwave" || word == "ulhwave" ||
               word == "ululdbwave" || word == "ulthd" || word == "ulthdash" || word == "ulldash" ||
               word == "ulthldash" || word == "ulthdashd" || word == "ulthdashdd") {
        c.underline = toggleValue(has, value);
    } else if (word == "ulnone") {
        c.underline = false;
    } else if (word == "strike" || word == "striked") {
        c.strike = toggleValue(has, value);
    } else if (word == "up") {
        c.vertical = (has && value == 0) ? 0 : 1;
    } else if (word == "dn") {
        c.vertical = (has && value == 0) ? 0 : -1;
    } else if (word == "super") {
        c.vertical = 1;
    } else if (word == "sub") {
        c.vertical = -1;
    } else if (word == "nosupersub") {
        c.vertical = 0;
    } else {
        return false;
    }
    return true;
}

bool RtfReader::applyParaWord(const QByteArray &word, bool has, int value)
{
    ParaState &p = state().para;
    if (word == "pard") {
        // \pard also clears inTable, so a paragraph is in a table only after a new \intbl. The
        // border side is forgotten, so a later \brdrw leaves cell borders alone.
        p = ParaState();
        m_borderSide = -1;
    } else if (word == "ql") {
        p.alignment = Qt::AlignLeft;
    } else if (word == "qc") {
        p.alignment = Qt::AlignHCenter;
    } else if (word == "qr") {
        p.alignment = Qt::AlignRight;
    } else if (word == "qj" || word == "qd") {
        p.alignment = Qt::AlignJustify;
    } else if (word == "li" || word == "lin") {
        // Indents may be negative, as in a hanging first line.
        p.left = clampTwips(value);
    } else if (word == "ri" || word == "rin") {
        p.right = clampTwips(value);
    } else if (word == "fi") {
        p.firstLine = clampTwips(value);
    } else if (word == "sb") {
        p.spaceBefore = qBound(0, value, MaxTwips);
    } else if (word == "sa") {
        p.spaceAfter = qBound(0, value, MaxTwips);
    } else if (word == "sl") {
        // A negative \sl is exact spacing, and blockFormat uses its absolute value.
        p.lineSpacing = has ? clampTwips(value) : 0;
    } else if (word == "slmult") {
        p.lineMultiple = has && value != 0;
    } else if (word == "ls") {
        // A \ls above 0 marks a word processor's list item; its shown text then decides bullet or
        // number.
        p.wordList = has ? value : 0;
    } else if (word == "ilvl") {
        p.level = has ? qBound(0, value, 8) : 0;
    } else if (word == "intbl") {
        p.inTable = true;
    } else {
        return false;
    }
    return true;
}

bool RtfReader::applyTableWord(const QByteArray &word, bool has, int value)
{
    if (word == "cell") {
        endCell();
    } else if (word == "row") {
        endRow();
    } else if (word == "nestcell") {
        // The cells of a nested table become tab-separated text on one line, which \nestrow ends.
        appendText(QStringLiteral("\t"));
    } else if (word == "nestrow") {
        endNestedRow();
    } else if (word == "trowd") {
        // Starts a new row definition; the text already collected for cells is untouched.
        m_cellDefinitions.clear();
        m_cellDefinition = RtfCell();
        m_rowLeft = 0;
        m_rowGap = -1;
        m_rowAlignment = Qt::AlignLeft;
        m_borderSide = -1;
    } else if (word == "trgaph") {
        m_rowGap = has ? qBound(0, value, MaxTwips / 4) : -1;
    } else if (word == "trleft") {
        m_rowLeft = qBound(-MaxTableTwips, value, MaxTableTwips);
    } else if (word == "trqc") {
        m_rowAlignment = Qt::AlignHCenter;
    } else if (word == "trqr") {
        m_rowAlignment = Qt::AlignRight;
    } else if (word == "trql") {
        m_rowAlignment = Qt::AlignLeft;
    } else if (word == "cellx") {
        // Closes one cell definition: the merge flags, alignment, background and borders gathered
        // since the last \cellx go with this right edge. Definitions past MaxCellsPerRow are
        // dropped.
        m_cellDefinition.rightTwips = qBound(-MaxTableTwips, value, MaxTableTwips);
        if (m_cellDefinitions.size() < MaxCellsPerRow)
            m_cellDefinitions.append(m_cellDefinition);
        m_cellDefinition = RtfCell();
        m_borderSide = -1;
    } else if (word == "clmgf") {
        m_cellDefinition.mergeFirst = true;
    } else if (word == "clmrg") {
        m_cellDefinition.mergeNext = true;
    } else if (word == "clvmgf") {
        m_cellDefinition.vmergeFirst = true;
    } else if (word == "clvmrg") {
        m_cellDefinition.vmergeNext = true;
    } else if (word == "clvertalt") {
        m_cellDefinition.verticalAlignment = Qt::AlignTop;
    } else if (word == "clvertalc") {
        m_cellDefinition.verticalAlignment = Qt::AlignVCenter;
    } else if (word == "clvertalb") {
        m_cellDefinition.verticalAlignment = Qt::AlignBottom;
    } else if (word == "clcbpat") {
        // Index 0 and indices outside the colour table are ignored, so the table must come before
        // the row.
        if (has && value > 0 && value < m_colours.size())
            m_cellDefinition.background = m_colours.at(value);
    } else if (word == "clbrdrt" || word == "clbrdrl" || word == "clbrdrb" || word == "clbrdrr") {
        // The side letter follows "clbrdr": "clbrdrl" gives 'l' and side 1. The \brdrw and
        // \brdrnone words that follow act on that side.
        const char side = word.at(6);
        m_borderSide = side == 't' ? 0 : side == 'l' ? 1 : side == 'b' ? 2 : 3;
        m_cellDefinition.borders[m_borderSide].present = true;
    } else if (word == "brdrt" || word == "brdrl" || word == "brdrb" || word == "brdrr" || word == "box" ||
               word.startsWith("trbrdr")) {
        m_borderSide = -1; // paragraph and row borders are not kept
    } else if (word == "brdrnone" || word == "brdrnil" || word == "brdrtbl") {
        if (m_borderSide >= 0)
            m_cellDefinition.borders[m_borderSide].present = false;
    } else if (word == "brdrw") {
        if (m_borderSide >= 0)
            m_cellDefinition.borders[m_borderSide].widthTwips = qBound(0, value, 255);
    } else {
        return false;
    }
    return true;
}

void RtfReader::appendUnicode(int value)
{
    // \uN is a signed 16-bit number; anything else is no character.
    if (value >= -32768 && value <= 65535)
        appendText(QString(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value))));
    // The next unicodeSkip characters are the fallback for readers without Unicode; read drops
    // them.
    m_skip = state().unicodeSkip;
}

void RtfReader::endNestedRow()
{
    // A nested table is flattened: its rows become lines of the outer cell.
    flushBytes();
    // The tab of the last \nestcell goes, so "a\tb\t" ends as "a\tb"; a run left empty is removed.
    if (!m_runs.isEmpty() && m_runs.last().text.endsWith(u'\t'))
        m_runs.last().text.chop(1);
    if (!m_runs.isEmpty() && m_runs.last().text.isEmpty())
        m_runs.removeLast();
    // The line becomes a paragraph of the current cell. inTable stays set on this group's state,
    // while the Text destination lasts only for this call.
    const Destination dest = state().destination;
    state().destination = Destination::Text;
    state().para.inTable = true;
    endParagraph();
    state().destination = dest;
}

void RtfReader::setListOnParent(ListKind kind)
{
    // Searches from the top of the stack for the nearest body-text group. The kind lasts until
    // that group closes or a \pard.
    for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
        if (m_stack[i].destination == Destination::Text) {
            m_stack[i].para.list = kind;
            return;
        }
    }
}

void RtfReader::onBytes(const QByteArray &bytes)
{
    const Destination dest = state().destination;
    // Text of skipped groups and of \pn groups is dropped.
    if (dest == Destination::Skip || dest == Destination::ListDefinition)
        return;
    if (dest == Destination::Picture) {
        // Picture data comes as hex digits, which are kept raw for finishPicture to decode.
        m_picture.hex.append(bytes);
        return;
    }
    if (dest == Destination::ColorTable) {
        // Each ';' closes one colour. An entry without components gives an invalid QColor, so
        // later indices keep their places. A missing component counts as 0.
        for (char b : bytes) {
            if (b != ';')
                continue;
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colours.append(QColor());
            else
                m_colours.append(QColor(qMax(0, m_red), qMax(0, m_green), qMax(0, m_blue)));
            m_red = m_green = m_blue = -1;
        }
        return;
    }
    if (dest == Destination::FontTable) {
        // The bytes up to ';' end the name and close the entry; bytes after the ';' in the same
        // chunk are dropped.
        if (!m_fontEntryOpen)
            return;
        const qsizetype semicolon = bytes.indexOf(';');
        if (semicolon < 0) {
            m_pendingBytes.append(bytes);
            m_pendingCodePage = bytesCodePage();
            return;
        }
        m_pendingBytes.append(bytes.left(semicolon));
        m_pendingCodePage = bytesCodePage();
        finishFontEntry();
        return;
    }
    const int codePage = bytesCodePage();
    // Bytes are decoded together, so a double-byte character written as two \'hh tokens decodes as
    // one. A change of code page first flushes the bytes decoded under the old one.
    if (!m_pendingBytes.isEmpty() && codePage != m_pendingCodePage)
        flushBytes();
    m_pendingCodePage = codePage;
    m_pendingBytes.append(bytes);
}

void RtfReader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const QByteArray bytes = m_pendingBytes;
    m_pendingBytes.clear();
    appendText(m_codePages.decode(bytes, m_pendingCodePage));
}

void RtfReader::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    switch (state().destination) {
    case Destination::Text: {
        // Double-byte characters may carry a format of their own (\dbch with
        // associated properties): the text is cut where the kind changes.
        const CharState &c = state().chars;
        // Without associated East Asian properties, the text needs no split.
        if (c.eastFont < 0 && c.eastHalfPoints == 0 && c.eastBold < 0 && c.eastItalic < 0) {
            appendSegment(text, false);
            break;
        }
        qsizetype start = 0;
        bool east = isDoubleByteChar(text.at(0).unicode());
        // Splits wherever the text changes between double-byte and other characters. At i == size,
        // next is set to the opposite of east, which forces out the last segment. "ab", two
        // ideographs, then "c" give three segments.
        for (qsizetype i = 1; i <= text.size(); ++i) {
            const bool next = i < text.size() ? isDoubleByteChar(text.at(i).unicode()) : !east;
            if (next == east)
                continue;
            appendSegment(text.mid(start, i - start), east);
            start = i;
            east = next;
        }
        break;
    }
    case Destination::ListText:
        // The shown list number or bullet is kept apart from the runs until endParagraph.
        m_listText.append(text);
        break;
    case Destination::FontTable:
        if (m_fontEntryOpen)
            m_fonts[m_fontEntry].name.append(text);
        break;
    default:
        break;
    }
}

void RtfReader::appendSegment(const QString &text, bool eastAsian)
{
    const QTextCharFormat format = charFormat(state().chars, eastAsian);
    // Text joins the last run when that run is no picture and has the same format; each new run
    // counts toward MaxRuns.
    if (!m_runs.isEmpty() && m_runs.last().image.isNull() && m_runs.last().format == format) {
        m_runs.last().text.append(text);
    } else {
        m_runs.append(RtfRun{text, format, {}});
        ++m_runCount;
    }
}

void RtfReader::finishPicture()
{
    using Kind = PictureState::Kind;
    flushBytes();
    // Resets the picture state so a later group close cannot finish this picture again.
    const PictureState picture = std::exchange(m_picture, PictureState());
    QImage image;
    if (picture.kind == Kind::Png || picture.kind == Kind::Jpeg) {
        // \bin data is used when present; otherwise the hex digits are decoded.
        const QByteArray data = picture.binary.isEmpty() ? QByteArray::fromHex(picture.hex) : picture.binary;
        image.loadFromData(data, picture.kind == Kind::Png ? "PNG" : "JPG");
    }
    if (image.isNull()) {
        // Metafiles and device bitmaps have no place in a QTextDocument: a
        // placeholder keeps the spot visible to the doctor.
        appLog(QStringLiteral("RTF"),
               QStringLiteral("不能显示的图片（%1）以占位段落代替")
                   .arg(picture.kind == Kind::Other ? QStringLiteral("图元文件或位图") : QStringLiteral("数据无效")));
        appendPlaceholder(QString::fromUtf8(PicturePlaceholder));
        return;
    }
    QTextImageFormat format;
    // A goal size in twips is scaled by percent and turned into pixels: picwgoal 2880 at scale 50
    // gives 2880 × 50 / 100 / 15 = 96. Without a goal, the image's own pixels are scaled: 200 at
    // 150 gives 300.
    const qreal width = picture.goalWidth > 0 ? picture.goalWidth * picture.scaleX / 100.0 / 15.0
                                              : image.width() * picture.scaleX / 100.0;
    const qreal height = picture.goalHeight > 0 ? picture.goalHeight * picture.scaleY / 100.0 / 15.0
                                                : image.height() * picture.scaleY / 100.0;
    // Never less than one pixel.
    format.setWidth(qMax<qreal>(1, width));
    format.setHeight(qMax<qreal>(1, height));
    // A picture run is never merged with text.
    m_runs.append(RtfRun{QString(), format, image});
}

void RtfReader::appendPlaceholder(const QString &text)
{
    // The placeholder starts a paragraph of its own; the paragraph mark
    // after the picture ends it.
    if (!m_runs.isEmpty() || !m_listText.isEmpty())
        endParagraph();
    appendSegment(text, false);
}

void RtfReader::finishFontEntry()
{
    // Name bytes still pending decode in the entry's code page before the name is cleaned.
    if (!m_pendingBytes.isEmpty()) {
        const QByteArray bytes = m_pendingBytes;
        m_pendingBytes.clear();
        if (m_fontEntryOpen)
            m_fonts[m_fontEntry].name.append(m_codePages.decode(bytes, m_pendingCodePage));
    }
    if (m_fontEntryOpen)
        m_fonts[m_fontEntry].name = cleanText(m_fonts[m_fontEntry].name).trimmed();
    m_fontEntryOpen = false;
}

int RtfReader::fontCodePage(int font) const
{
    // An unknown font uses the document's code page. Otherwise \cpg comes first, then \fcharset
    // through RtfCodePage::fromCharset; a negative charset counts as not given.
    const auto it = m_fonts.constFind(font < 0 ? m_defaultFont : font);
    if (it == m_fonts.constEnd())
        return m_documentCodePage;
    if (it->codePage > 0)
        return it->codePage;
    if (it->charset < 0)
        return m_documentCodePage;
    return RtfCodePage::fromCharset(it->charset, m_documentCodePage);
}

int RtfReader::bytesCodePage() const
{
    // Inside the font table, a name decodes in its own entry's code page.
    if (state().destination == Destination::FontTable) {
        if (!m_fontEntryOpen)
            return m_documentCodePage;
        const FontEntry &entry = m_fonts[m_fontEntry];
        if (entry.codePage > 0)
            return entry.codePage;
        return entry.charset < 0 ? m_documentCodePage : RtfCodePage::fromCharset(entry.charset, m_documentCodePage);
    }
    const CharState &c = state().chars;
    // Bytes after \dbch are double-byte text in the font given for it.
    if (c.associated == Associated::DoubleByte && c.eastFont >= 0)
        return fontCodePage(c.eastFont);
    return fontCodePage(c.font);
}

QTextCharFormat RtfReader::charFormat(const CharState &regular, bool eastAsian) const
{
    CharState c = regular;
    // For double-byte text, each associated property that was set replaces the regular one.
    if (eastAsian) {
        if (c.eastFont >= 0)
            c.font = c.eastFont;
        if (c.eastHalfPoints > 0)
            c.halfPoints = c.eastHalfPoints;
        if (c.eastBold >= 0)
            c.bold = c.eastBold > 0;
        if (c.eastItalic >= 0)
            c.italic = c.eastItalic > 0;
    }
    QTextCharFormat format;
    // A family is set only for a known font with a name; otherwise the document's default font
    // shows.
    const auto font = m_fonts.constFind(c.font < 0 ? m_defaultFont : c.font);
    if (font != m_fonts.constEnd() && !font->name.isEmpty())
        format.setFontFamilies({font->name});
    // The size is always set: 24 half-points give 12 points.
    format.setFontPointSize(c.halfPoints / 2.0);
    // A colour index pointing at an invalid (empty) entry sets no colour.
    if (c.colour >= 0 && c.colour < m_colours.size() && m_colours.at(c.colour).isValid())
        format.setForeground(m_colours.at(c.colour));
    if (c.background > 0 && c.background < m_colours.size() && m_colours.at(c.background).isValid())
        format.setBackground(m_colours.at(c.background));
    if (c.bold)
        format.setFontWeight(QFont::Bold);
    if (c.italic)
        format.setFontItalic(true);
    if (c.underline)
        format.setFontUnderline(true);
    if (c.strike)
        format.setFontStrikeOut(true);
    if (c.vertical > 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vertical < 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return format;
}

QTextBlockFormat RtfReader::blockFormat(const ParaState &p) const
{
    QTextBlockFormat format;
    // Only values that differ from the defaults are set, so a plain paragraph has an empty block
    // format.
    if (p.alignment != Qt::AlignLeft)
        format.setAlignment(p.alignment);
    if (p.left != 0)
        format.setLeftMargin(twipsToPixels(p.left));
    if (p.firstLine != 0)
        format.setTextIndent(twipsToPixels(p.firstLine));
    if (p.right != 0)
        format.setRightMargin(twipsToPixels(p.right));
    if (p.spaceBefore != 0)
        format.setTopMargin(twipsToPixels(p.spaceBefore));
    if (p.spaceAfter != 0)
        format.setBottomMargin(twipsToPixels(p.spaceAfter));
    if (p.lineSpacing != 0) {
        if (p.lineMultiple && p.lineSpacing > 0) {
            // \sl is in 240ths of a line here: \sl360\slmult1 gives 150 percent.
            format.setLineHeight(p.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        } else {
            // Exact spacing is shown as "at least": a line never clips its text.
            format.setLineHeight(twipsToPixels(qAbs(p.lineSpacing)), QTextBlockFormat::MinimumHeight);
        }
    }
    return format;
}

void RtfReader::endParagraph()
{
    flushBytes();
    // Counts toward MaxParagraphs.
    ++m_paragraphCount;
    RtfParagraph paragraph;
    paragraph.format = blockFormat(state().para);
    // The mark takes the character state at the paragraph mark.
    paragraph.markFormat = charFormat(state().chars);
    paragraph.runs = std::move(m_runs);
    // m_runs is cleared so it is empty for the next paragraph.
    m_runs.clear();
    for (RtfRun &run : paragraph.runs)
        run.text = cleanText(run.text);
    paragraph.runs.removeIf([](const RtfRun &run) { return run.text.isEmpty() && run.image.isNull(); });
    setParagraphList(paragraph);
    m_listText.clear();

    // A table paragraph waits in the current cell. Any other paragraph first finishes a pending
    // row, so the row comes before it in the content.
    if (state().para.inTable) {
        m_cellParagraphs.append(std::move(paragraph));
        return;
    }
    flushPendingRow();
    m_content.items.append(std::move(paragraph));
}

void RtfReader::setParagraphList(RtfParagraph &paragraph)
{
    const ParaState &p = state().para;
    const QString shown = cleanText(m_listText);
    RtfListKind kind = RtfListKind::None;
    // A bullet comes from \pnlvlblt, or from a \ls item whose shown text is empty or a single
    // sign. A number comes from a \pn numbered item or a \ls item whose shown text parses, such as
    // "1." or "(b)".
    if (p.list == ListKind::Bullet || (p.wordList > 0 && isBulletText(m_listText)))
        kind = RtfListKind::Bullet;
    else if ((p.list == ListKind::Numbered || p.wordList > 0) && parseListNumber(shown, paragraph.number))
        kind = RtfListKind::Numbered;

    if (kind != RtfListKind::None) {
        // A list item: the list's own indentation replaces the one the
        // word processor gave it.
        paragraph.format.clearProperty(QTextFormat::BlockLeftMargin);
        paragraph.format.clearProperty(QTextFormat::TextIndent);
        paragraph.list = kind;
        paragraph.listLevel = p.level;
        if (kind == RtfListKind::Numbered)
            paragraph.numberText = shown;
    } else if (!shown.isEmpty()) {
        // A number no list can show stays as the literal text it showed.
        const QTextCharFormat format = paragraph.runs.isEmpty() ? paragraph.markFormat : paragraph.runs.first().format;
        paragraph.runs.prepend(RtfRun{shown, format, {}});
    }
}

void RtfReader::endCell()
{
    // The text before \cell is the cell's last paragraph, even when empty.
    const bool wasInTable = state().para.inTable;
    state().para.inTable = true;
    endParagraph();
    state().para.inTable = wasInTable;

    RtfCell cell;
    cell.paragraphs = std::move(m_cellParagraphs);
    m_cellParagraphs.clear();
    // Past MaxCellsPerRow, a cell's paragraphs join the last cell.
    if (m_rowCells.size() >= MaxCellsPerRow) {
        m_rowCells.last().paragraphs.append(cell.paragraphs);
        return;
    }
    m_rowCells.append(std::move(cell));
}

void RtfReader::endRow()
{
    // Text after the last \cell becomes one more cell.
    if (!m_runs.isEmpty() || !m_cellParagraphs.isEmpty())
        endCell();
    // A \row with no cells adds nothing.
    if (m_rowCells.isEmpty())
        return;
    RtfRow row;
    row.leftTwips = m_rowLeft;
    row.gapTwips = m_rowGap;
    row.alignment = m_rowAlignment;
    int previousRight = m_rowLeft;
    // Defined cells that got no \cell are empty cells of the row.
    const qsizetype cellCount = qMax(m_rowCells.size(), m_cellDefinitions.size());
    for (qsizetype i = 0; i < cellCount; ++i) {
        RtfCell cell = i < m_cellDefinitions.size() ? m_cellDefinitions.at(i) : RtfCell();
        // Cells beyond the definitions are 1440 twips wide each.
        int right = i < m_cellDefinitions.size() ? cell.rightTwips : previousRight + 1440;
        // Boundaries must grow from left to right; broken ones are pushed right.
        right = qMax(right, previousRight + 20);
        cell.rightTwips = right;
        previousRight = right;
        if (i < m_rowCells.size())
            cell.paragraphs = std::move(m_rowCells[i].paragraphs);
        row.cells.append(std::move(cell));
    }
    m_rowCells.clear();
    m_content.items.append(std::move(row));
}

void RtfReader::flushPendingRow()
{
    // A row whose cells got no \row is finished when a paragraph outside the table arrives or the
    // data ends.
    if (!m_rowCells.isEmpty())
        endRow();
}

} // namespace usws
