/*
 * Tests RtfCodec, which reads RTF bytes into a QTextDocument and writes a document back to RTF.
 * Fixture files from the source tree are read and checked for plain text, character and block
 * formats, and table shapes. Documents are also written and read again and compared through
 * test::documentDigest. The anonymous namespace turns formats into short strings (findText with
 * property), walks tables (tablesOf, cellText), and builds seeded random documents
 * (RandomDocument) for round trips. Further tests pin exact writer bytes, the size and complexity
 * limits, malformed input, and a fixed-seed mutation run over the fixtures through test::fuzzOne.
 */
#include "RtfDocumentDigest.h"
#include "RtfFuzzOne.h"

#include "authoring/RtfCodec.h"
#include "authoring/RtfReader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

using namespace usws;

namespace {

// Reads a fixture by name from the source tree; a missing file stops the whole test run through
// qFatal rather than failing one row.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(USWS_SOURCE_DIR "/tests/authoring/rtf-fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QStringList fixtureNames()
{
    // These fixtures are shared by the round-trip and mutation tests, and every name must exist
    // under rtf-fixtures.
    return {QStringLiteral("richedit-gbk.rtf"),    QStringLiteral("richedit-lists.rtf"),
            QStringLiteral("richedit-table.rtf"),  QStringLiteral("word-unicode.rtf"),
            QStringLiteral("libreoffice.rtf"),     QStringLiteral("escapes.rtf"),
            QStringLiteral("libreoffice-cjk.rtf"), QStringLiteral("richedit-latin.rtf")};
}

// Character format at the first occurrence of `needle`, and the block's format.
struct Found
{
    // ok is false when the needle was not found, and the other fields then keep their defaults.
    bool ok = false;
    QTextCharFormat chars;
    QTextBlockFormat block;
    bool bullet = false;
    QString numbered = QStringLiteral("no"); // the item's number as shown, or "no"
    // Stays -1 when the text is not in a list.
    int listLevel = -1;
};

Found findText(QTextDocument &document, const QString &needle)
{
    Found found;
    const QTextCursor hit = document.find(needle);
    // When nothing is found, the default Found is returned so that the caller's QVERIFY2 on ok
    // names the needle.
    if (hit.isNull())
        return found;
    QTextCursor at(&document);
    // charFormat reads the character before the cursor, so one past the match start gives the
    // needle's first character.
    at.setPosition(hit.selectionStart() + 1);
    found.ok = true;
    found.chars = at.charFormat();
    found.block = at.blockFormat();
    if (const QTextList *list = at.currentList()) {
        const QTextListFormat::Style style = list->format().style();
        // Disc, circle and square are the bullet styles; any other list style counts as numbered.
        found.bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                       style == QTextListFormat::ListSquare;
        if (!found.bullet)
            found.numbered = list->itemText(at.block());
        // Qt list indents start at 1, so indent 1 is level 0 and indent 2 is level 1.
        found.listLevel = list->format().indent() - 1;
    }
    return found;
}

// Maps a property name to a comparable string; an unknown name gives "?", so a misspelt name in a
// data row fails its comparison.
QString property(const Found &f, const QString &name)
{
    if (name == QLatin1String("family")) {
        const QStringList families = f.chars.property(QTextFormat::FontFamilies).toStringList();
        return families.value(0);
    }
    if (name == QLatin1String("size"))
        return QString::number(f.chars.fontPointSize());
    if (name == QLatin1String("bold"))
        return f.chars.fontWeight() >= QFont::DemiBold ? QStringLiteral("yes") : QStringLiteral("no");
    if (name == QLatin1String("italic"))
        return f.chars.fontItalic() ? QStringLiteral("yes") : QStringLiteral("no");
    if (name == QLatin1String("underline"))
        return f.chars.fontUnderline() ? QStringLiteral("yes") : QStringLiteral("no");
    if (name == QLatin1String("strike"))
        return f.chars.fontStrikeOut() ? QStringLiteral("yes") : QStringLiteral("no");
    if (name == QLatin1String("color"))
        return f.chars.hasProperty(QTextFormat::ForegroundBrush) ? f.chars.foreground().color().name()
                                                                 : QStringLiteral("auto");
    if (name == QLatin1String("background"))
        return f.chars.hasProperty(QTextFormat::BackgroundBrush) ? f.chars.background().color().name()
                                                                 : QStringLiteral("none");
    if (name == QLatin1String("vertical")) {
        switch (f.chars.verticalAlignment()) {
        case QTextCharFormat::AlignSuperScript:
            return QStringLiteral("super");
        case QTextCharFormat::AlignSubScript:
            return QStringLiteral("sub");
        default:
            return QStringLiteral("normal");
        }
    }
    if (name == QLatin1String("align")) {
        const Qt::Alignment a = f.block.alignment() & Qt::AlignHorizontal_Mask;
        // Only the horizontal bits are kept; centre is tested first, and an unset alignment reads
        // as left.
        if (a & Qt::AlignHCenter)
            return QStringLiteral("center");
        if (a & Qt::AlignRight)
            return QStringLiteral("right");
        if (a & Qt::AlignJustify)
            return QStringLiteral("justify");
        return QStringLiteral("left");
    }
    if (name == QLatin1String("bullet"))
        return f.bullet ? QStringLiteral("yes") : QStringLiteral("no");
    if (name == QLatin1String("numbered"))
        return f.numbered;
    if (name == QLatin1String("level"))
        return QString::number(f.listLevel);
    if (name == QLatin1String("lineheight")) {
        if (f.block.lineHeightType() == QTextBlockFormat::ProportionalHeight)
            return QStringLiteral("%1%").arg(f.block.lineHeight());
        // Minimum heights are reported in twips at 15 per pixel: a height of 1/15 px times 15
        // rounds to 1, giving min1tw.
        if (f.block.lineHeightType() == QTextBlockFormat::MinimumHeight)
            return QStringLiteral("min%1tw").arg(qRound(f.block.lineHeight() * 15));
        return QStringLiteral("single");
    }
    if (name == QLatin1String("indent")) {
        // Margins and first-line indent are reported in twips at 15 per pixel, so a left margin of
        // 48 px prints as li720.
        return QStringLiteral("li%1 ri%2 fi%3 sb%4 sa%5")
            .arg(qRound(f.block.leftMargin() * 15))
            .arg(qRound(f.block.rightMargin() * 15))
            .arg(qRound(f.block.textIndent() * 15))
            .arg(qRound(f.block.topMargin() * 15))
            .arg(qRound(f.block.bottomMargin() * 15));
    }
    return QStringLiteral("?");
}

QList<QTextTable *> tablesOf(QTextDocument &document)
{
    QList<QTextTable *> tables;
    // Only the root frame's direct children are examined, so a table inside another table's cell
    // is not listed.
    for (QTextFrame::iterator it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
            tables.append(table);
    }
    return tables;
}

// Returns one cell's text from its first to its last cursor position, with paragraph breaks shown
// as "|" so that a cell with several paragraphs compares on one line.
QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'|');
}

// A random document from the features the codec carries.
class RandomDocument
{
public:
    // The same seed always yields the same document, so a failing seed can be run again.
    explicit RandomDocument(quint32 seed)
        : m_random(seed)
    {}

    void fill(QTextDocument &document)
    {
        // A fixed default font gives unset families and sizes a known value; generatedRoundTrips
        // gives the reading document the same default.
        document.setDefaultFont(QFont(QStringLiteral("宋体"), 12));
        QTextCursor cursor(&document);
        // One to six items, each a table with chance 1 in 5 and otherwise a paragraph.
        const int items = 1 + pick(6);
        bool first = true;
        for (int i = 0; i < items; ++i) {
            if (pick(5) == 0) {
                insertTable(cursor);
                first = false;
                continue;
            }
            // The first paragraph reuses the document's existing empty block instead of inserting
            // another one before it; after that, including after a table, paragraphs are inserted
            // as new blocks.
            insertParagraph(cursor, first, false);
            first = false;
        }
    }

private:
    // Returns a uniform integer from 0 to n-1; every random choice goes through it.
    int pick(int n) { return int(m_random.bounded(quint32(n))); }

    QString randomText()
    {
        // The pieces cover RTF special characters (braces, backslash, tab), a no-break space and a
        // line separator, a character beyond the BMP, and CJK, accented Latin and symbol text.
        static const QStringList pieces = {QStringLiteral("肝脏"),
                                           QStringLiteral("胆囊壁毛糙"),
                                           QStringLiteral("abc"),
                                           QStringLiteral(" "),
                                           QStringLiteral("12.5"),
                                           QStringLiteral("cm²"),
                                           QStringLiteral("μm"),
                                           QStringLiteral("×"),
                                           QStringLiteral("{x}"),
                                           QStringLiteral("a\\b"),
                                           QStringLiteral("\t"),
                                           QString(QChar(0x00A0)),
                                           QString(QChar(QChar::LineSeparator)),
                                           QStringLiteral("😀"),
                                           QStringLiteral("é"),
                                           QStringLiteral("；"),
                                           QStringLiteral("①"),
                                           QStringLiteral("ü"),
                                           QStringLiteral("—")};
        QString text;
        // One to four pieces are joined into one run.
        const int n = 1 + pick(4);
        for (int i = 0; i < n; ++i)
            text += pieces.at(pick(int(pieces.size())));
        return text;
    }

    QTextCharFormat randomChars()
    {
        static const QStringList families = {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("Arial")};
        static const QList<qreal> sizes = {9, 10.5, 12, 14, 18, 26};
        static const QList<QColor> colours = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 0), QColor(0, 0, 255),
                                              QColor(255, 255, 147)};
        // Each property is set independently: family and size with chance 2 in 3; bold and colour
        // 1 in 3; italic, underline and background 1 in 4; strike-out and a vertical offset 1 in
        // 6.
        QTextCharFormat f;
        if (pick(3) > 0)
            f.setFontFamilies({families.at(pick(int(families.size())))});
        if (pick(3) > 0)
            f.setFontPointSize(sizes.at(pick(int(sizes.size()))));
        if (pick(3) == 0)
            f.setFontWeight(QFont::Bold);
        if (pick(4) == 0)
            f.setFontItalic(true);
        if (pick(4) == 0)
            f.setFontUnderline(true);
        if (pick(6) == 0)
            f.setFontStrikeOut(true);
        if (pick(3) == 0)
            f.setForeground(colours.at(pick(int(colours.size()))));
        if (pick(4) == 0)
            f.setBackground(colours.at(pick(int(colours.size()))));
        if (pick(6) == 0)
            f.setVerticalAlignment(pick(2) ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
        return f;
    }

    QTextBlockFormat randomBlock(bool bullet)
    {
        static const QList<Qt::Alignment> aligns = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        QTextBlockFormat f;
        f.setAlignment(aligns.at(pick(int(aligns.size()))));
        // Line height is 150% or 200% proportional, or a one-twip minimum, each with chance 1 in
        // 5; the remaining 2 in 5 leave single spacing.
        switch (pick(5)) {
        case 0:
            f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
            break;
        case 1:
            f.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
            break;
        case 2:
            f.setLineHeight(1.0 / 15.0, QTextBlockFormat::MinimumHeight);
            break;
        default:
            break;
        }
        // A left margin of 0 to 36 px and a first-line indent of 0 to -8 px are given only to
        // non-bullet blocks.
        if (!bullet && pick(4) == 0) {
            f.setLeftMargin(4 * pick(10));
            f.setTextIndent(-2 * pick(5));
        }
        // Right, top and bottom margins are set together, with chance 1 in 5.
        if (pick(5) == 0) {
            f.setRightMargin(4 * pick(5));
            f.setTopMargin(2 * pick(5));
            f.setBottomMargin(2 * pick(5));
        }
        return f;
    }

    void insertParagraph(QTextCursor &cursor, bool useCurrent, bool inCell)
    {
        // A quarter of the paragraphs become bullet items.
        const bool bullet = pick(4) == 0;
        const QTextBlockFormat blockFormat = randomBlock(bullet);
        QTextCharFormat mark;
        // The block character format gives the paragraph mark a size of 12 or 16 pt, so differing
        // mark sizes are round-tripped too.
        mark.setFontPointSize(pick(2) ? 12 : 16);
        // useCurrent formats the block the cursor already sits in instead of inserting a new one.
        if (useCurrent) {
            cursor.setBlockFormat(blockFormat);
            // In a cell the first block's mark is the cell boundary: merge only.
            if (inCell)
                cursor.mergeBlockCharFormat(mark);
            else
                cursor.setBlockCharFormat(mark);
        } else {
            cursor.insertBlock(blockFormat, mark);
        }
        // Zero to three runs, so empty paragraphs occur too.
        const int runs = pick(4);
        for (int i = 0; i < runs; ++i)
            cursor.insertText(randomText(), randomChars());
        // The list is created after the text so the whole block becomes one disc item.
        if (bullet) {
            QTextListFormat list;
            list.setStyle(QTextListFormat::ListDisc);
            cursor.createList(list);
        }
    }

    void insertTable(QTextCursor &cursor)
    {
        // Tables have 1 to 4 rows and columns, and each column has a fixed width of 40 to 192 px.
        const int rows = 1 + pick(4);
        const int columns = 1 + pick(4);
        QTextTableFormat format;
        QList<QTextLength> widths;
        for (int c = 0; c < columns; ++c)
            widths << QTextLength(QTextLength::FixedLength, 40 + 8 * pick(20));
        format.setColumnWidthConstraints(widths);
        if (pick(3) == 0)
            format.setAlignment(Qt::AlignHCenter);
        QTextTable *table = cursor.insertTable(rows, columns, format);
        // Cell formats before merges: setting a cell's format drops its spans.
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // About one cell in four gets the background, and half of those also get middle
                // vertical alignment.
                if (pick(4) != 0)
                    continue;
                QTextTableCell cell = table->cellAt(r, c);
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBackground(QColor(255, 255, 147));
                if (pick(2))
                    cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                cell.setFormat(cf);
            }
        }
        // Merges leave the first row whole, so that every column boundary is
        // written at least once.
        if (rows > 2 && columns > 1 && pick(2) == 0)
            table->mergeCells(1, 0, 2, 2);
        else if (rows > 1 && columns > 2 && pick(2) == 0)
            table->mergeCells(rows - 1, 1, 1, 2);
        // The vertical merge of rows 1 and 2 in the last column is tried only when that cell is
        // still single and anchored at its own position; with two columns, the earlier 2x2 merge
        // already covers it.
        if (rows > 2 && pick(2) == 0) {
            const QTextTableCell cell = table->cellAt(1, columns - 1);
            if (cell.row() == 1 && cell.column() == columns - 1 && cell.rowSpan() == 1 && cell.columnSpan() == 1)
                table->mergeCells(1, columns - 1, 2, 1);
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                // A cell covered by a merge reports its anchor's row and column, so only each
                // merged region's anchor is filled.
                if (cell.row() != r || cell.column() != c)
                    continue;
                QTextCursor cellCursor = cell.firstCursorPosition();
                // Zero to two paragraphs per cell; the first reuses the cell's existing block,
                // with inCell set so its mark is merged rather than replaced.
                const int paragraphs = pick(3);
                for (int p = 0; p < paragraphs; ++p)
                    insertParagraph(cellCursor, p == 0, true);
            }
        }
        // lastPosition() + 1 is the first position after the table, where the next item goes.
        cursor.setPosition(table->lastPosition() + 1);
    }

    // The seeded generator behind pick.
    QRandomGenerator m_random;
};

} // namespace

class tst_RtfCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixtureText_data();
    void fixtureText();
    void fixtureFormats_data();
    void fixtureFormats();
    void fixtureTables_data();
    void fixtureTables();
    void fixturesSurviveOurRoundTrip_data();
    void fixturesSurviveOurRoundTrip();
    void writerOutput();
    void writerSizeAndCellGap();
    void pictures();
    void oversizeRefused();
    void generatedRoundTrips();
    void plainText_data();
    void plainText();
    void notRtfLeavesDocument();
    void bytesFromText_data();
    void bytesFromText();
    void hostileInput_data();
    void hostileInput();
    void mutationFuzz();
};

// Each row pairs a fixture file with its full plain text as RtfCodec::plainText gives it:
// paragraphs joined by CRLF and cells by tabs.
void tst_RtfCodec::fixtureText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    // Superscript and subscript digits read as ordinary characters, and struck-out text is kept.
    QTest::newRow("rich-edit GBK bytes")
        << "richedit-gbk.rtf"
        << QStringLiteral("肝脏大小形态正常，包膜光滑。\r\n胆囊壁毛糙，可见强回声。\r\n超声提示\r\n"
                          "Size 3.5 cm2 and CO2 italic gone\r\n血流");
    // Numbered items carry their number and a tab as text, and a trailing empty paragraph leaves a
    // final CRLF.
    QTest::newRow("rich-edit lists and spacing")
        << "richedit-lists.rtf"
        << QStringLiteral("所见：\r\n肝脏\r\n胆囊\r\n1.\t编号\r\n一行\r\n二行\t制表\r\n双倍\r\n规则三\r\n缩进\r\n");
    // The first row has three cells and the second row two, so the second row has one tab fewer.
    QTest::newRow("rich-edit table") << "richedit-table.rtf"
                                     << QStringLiteral("部位\t长径\t宽径\r\n左肾\t10.5\r\n表后");
    // The row under a vertical merge starts with an empty cell, hence the leading tab before 30,
    // and the last row is a single full-width cell.
    QTest::newRow("word unicode, lists, merged table")
        << "word-unicode.rtf"
        << QStringLiteral(
               "检查所见：蓝色文字底纹链接\r\n第一项\r\n第二项\r\n1.\t编号项\r\n项目\t数值\t备注\r\n左室\t45\t偏大\r\n"
               "\t30\t\r\n合计说明\r\n结论");
    QTest::newRow("libreoffice") << "libreoffice.rtf"
                                 << QStringLiteral("心脏超声表现\r\nEF 65%偏低 m2 H2O 注意μ± 5\r\n标题\r\nA\tB\r\nEnd");
    // Escaped braces and backslash come through literally, and typographic escapes become their
    // Unicode punctuation.
    QTest::newRow("escapes and odd groups")
        << "escapes.rtf"
        << QStringLiteral("a{b}c\\d ef\u2011g •‘q’ “dq” x—y–z\r\nμ单位😁\r\nbinafter\r\n新文\r\n中文 好ok\r\nvisible");
    // A metafile picture becomes a paragraph reading [图片], and an item numbered 5. after 2. stays
    // plain text.
    QTest::newRow("libreoffice chinese, page break, lists, pictures")
        << "libreoffice-cjk.rtf"
        << QStringLiteral(
               "Liver 实质回声均匀 normal\r\n胆囊大小正常\r\n结论\r\n完\r\n第一级\r\n第二级\r\n1.\t甲状腺\r\n"
               "a)\t左叶\r\n2.\t乳腺\r\n5.\t续号\r\n\r\n[图片]\r\nEnd");
    // Latin-1 bytes in a Latin font of a GBK document are no GBK.
    QTest::newRow("latin font in a GBK document") << "richedit-latin.rtf" << QStringLiteral("大小\r\n2.3×1.5cm² 36.5°");
}

void tst_RtfCodec::fixtureText()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QTextDocument document;
    // read must succeed on every fixture before its text is compared.
    QVERIFY(RtfCodec::read(fixture(file), &document).ok());
    QCOMPARE(RtfCodec::plainText(document), expected);
}

void tst_RtfCodec::fixtureFormats_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("property");
    // Each row names a fixture, a piece of text in it, one property() name, and the value that
    // property must read at the text's first character.
    QTest::addColumn<QString>("expected");

    const QString re = QStringLiteral("richedit-gbk.rtf");
    QTest::newRow("GBK font name") << re << "肝脏"
                                   << "family"
                                   << "宋体";
    // \fs counts half points, so fs28 is 14 pt, fs36 is 18 pt and fs21 is 10.5 pt.
    QTest::newRow("fs28 is 14 pt") << re << "肝脏"
                                   << "size"
                                   << "14";
    QTest::newRow("red bold colour") << re << "胆囊"
                                     << "color"
                                     << "#ff0000";
    QTest::newRow("red bold weight") << re << "胆囊"
                                     << "bold"
                                     << "yes";
    // \cf0 selects the automatic colour, so no foreground brush is set.
    QTest::newRow("cf0 is automatic") << re << "壁毛糙"
                                      << "color"
                                      << "auto";
    QTest::newRow("phrase green") << re << "可见强回声"
                                  << "color"
                                  << "#008000";
    QTest::newRow("phrase underline") << re << "可见强回声"
                                      << "underline"
                                      << "yes";
    QTest::newRow("phrase highlight") << re << "可见强回声"
                                      << "background"
                                      << "#ffff93";
    // \highlight0 removes the background from the text after the phrase.
    QTest::newRow("highlight0 ends background") << re << "。"
                                                << "background"
                                                << "none";
    QTest::newRow("second font") << re << "超声提示"
                                 << "family"
                                 << "黑体";
    QTest::newRow("centred") << re << "超声提示"
                             << "align"
                             << "center";
    QTest::newRow("fs36") << re << "超声提示"
                          << "size"
                          << "18";
    QTest::newRow("up6 superscript") << re << "2 and"
                                     << "vertical"
                                     << "super";
    QTest::newRow("dn6 subscript") << re << "2 italic"
                                   << "vertical"
                                   << "sub";
    QTest::newRow("up0 ends superscript") << re << " and"
                                          << "vertical"
                                          << "normal";
    QTest::newRow("italic") << re << "italic"
                            << "italic"
                            << "yes";
    QTest::newRow("strike") << re << "gone"
                            << "strike"
                            << "yes";
    QTest::newRow("Latin font") << re << "Size"
                                << "family"
                                << "Arial";
    QTest::newRow("last paragraph blue 10pt") << re << "血流"
                                              << "color"
                                              << "#0000ff";

    const QString li = QStringLiteral("richedit-lists.rtf");
    // Old-style \pn bullets carry on into the following paragraph until \pard.
    QTest::newRow("pn bullet") << li << "肝脏"
                               << "bullet"
                               << "yes";
    QTest::newRow("bullet carries on") << li << "胆囊"
                                       << "bullet"
                                       << "yes";
    QTest::newRow("numbered is no bullet") << li << "编号"
                                           << "bullet"
                                           << "no";
    QTest::newRow("pn numbered is a list") << li << "编号"
                                           << "numbered"
                                           << "1.";
    QTest::newRow("pard ends bullets") << li << "一行"
                                       << "bullet"
                                       << "no";
    QTest::newRow("one and a half lines") << li << "一行"
                                          << "lineheight"
                                          << "150%";
    QTest::newRow("double") << li << "双倍"
                            << "lineheight"
                            << "200%";
    // An exact line height of one twip is read as a minimum height of one twip.
    QTest::newRow("exact 1 twip shows at least") << li << "规则三"
                                                 << "lineheight"
                                                 << "min1tw";
    // Margins in twips as property() formats them: left 720, right 360, first line -180, space
    // before 120, space after 240.
    QTest::newRow("indents") << li << "缩进"
                             << "indent"
                             << "li720 ri360 fi-180 sb120 sa240";
    QTest::newRow("right aligned") << li << "缩进"
                                   << "align"
                                   << "right";

    const QString wd = QStringLiteral("word-unicode.rtf");
    QTest::newRow("word font from unicode table") << wd << "检查所见"
                                                  << "family"
                                                  << "宋体";
    QTest::newRow("word colour") << wd << "蓝色文字"
                                 << "color"
                                 << "#0000ff";
    QTest::newRow("word shading") << wd << "底纹"
                                  << "background"
                                  << "#ffff00";
    QTest::newRow("field result keeps format") << wd << "链接"
                                               << "family"
                                               << "宋体";
    QTest::newRow("word justified") << wd << "检查所见"
                                    << "align"
                                    << "justify";
    // Bullets given through list text are read as bullet lists too.
    QTest::newRow("listtext bullet") << wd << "第一项"
                                     << "bullet"
                                     << "yes";
    QTest::newRow("listtext bullet carries") << wd << "第二项"
                                             << "bullet"
                                             << "yes";
    QTest::newRow("numbered word list no bullet") << wd << "编号项"
                                                  << "bullet"
                                                  << "no";
    QTest::newRow("numbered word list is a list") << wd << "编号项"
                                                  << "numbered"
                                                  << "1.";
    QTest::newRow("cell colour") << wd << "偏大"
                                 << "color"
                                 << "#ff0000";
    QTest::newRow("fs21") << wd << "左室"
                          << "size"
                          << "10.5";

    const QString lo = QStringLiteral("libreoffice.rtf");
    QTest::newRow("lo bold title") << lo << "心脏"
                                   << "bold"
                                   << "yes";
    QTest::newRow("lo size") << lo << "心脏"
                             << "size"
                             << "16";
    QTest::newRow("lo centred") << lo << "心脏"
                                << "align"
                                << "center";
    QTest::newRow("lo font") << lo << "心脏"
                             << "family"
                             << "Noto Sans CJK SC";
    QTest::newRow("lo colour") << lo << "偏低"
                               << "color"
                               << "#c9211e";
    QTest::newRow("lo super") << lo << "2 H"
                              << "vertical"
                              << "super";
    QTest::newRow("lo sub") << lo << "2O"
                            << "vertical"
                            << "sub";
    QTest::newRow("lo highlight") << lo << "注意"
                                  << "background"
                                  << "#ffff00";
    QTest::newRow("lo spacing") << lo << "EF"
                                << "lineheight"
                                << "150%";
    // Text with no font of its own takes the document's default font.
    QTest::newRow("lo default font") << lo << "End"
                                     << "family"
                                     << "Liberation Serif";

    // LibreOffice gives the format of Chinese text as associated properties
    // after \dbch; those after \rtlch govern no Chinese or Latin text.
    const QString lc = QStringLiteral("libreoffice-cjk.rtf");
    QTest::newRow("dbch ab bold") << lc << "实质回声"
                                  << "bold"
                                  << "yes";
    QTest::newRow("dbch afs28 14 pt") << lc << "实质回声"
                                      << "size"
                                      << "14";
    QTest::newRow("dbch af font") << lc << "实质回声"
                                  << "family"
                                  << "Noto Serif CJK SC";
    QTest::newRow("dbch afs28 without ab") << lc << "胆囊"
                                           << "size"
                                           << "14";
    QTest::newRow("dbch without ab regular") << lc << "胆囊"
                                             << "bold"
                                             << "no";
    // Latin runs keep the regular bold and size, not the associated values.
    QTest::newRow("latin run keeps regular bold") << lc << "Liver"
                                                  << "bold"
                                                  << "yes";
    QTest::newRow("latin run keeps regular size") << lc << "Liver"
                                                  << "size"
                                                  << "12";
    QTest::newRow("rtlch ab not on latin") << lc << "normal"
                                           << "bold"
                                           << "no";
    QTest::newRow("rtlch afs not on latin") << lc << "normal"
                                            << "size"
                                            << "12";
    QTest::newRow("latin run latin font") << lc << "End"
                                          << "family"
                                          << "Liberation Serif";
    // Nested list levels are read from the list indent, through findText's level.
    QTest::newRow("first level bullet") << lc << "第一级"
                                        << "level"
                                        << "0";
    QTest::newRow("second level bullet") << lc << "第二级"
                                         << "level"
                                         << "1";
    QTest::newRow("second level is a bullet") << lc << "第二级"
                                              << "bullet"
                                              << "yes";
    QTest::newRow("numbered list") << lc << "甲状腺"
                                   << "numbered"
                                   << "1.";
    QTest::newRow("numbered second level") << lc << "左叶"
                                           << "numbered"
                                           << "a)";
    QTest::newRow("numbered second level depth") << lc << "左叶"
                                                 << "level"
                                                 << "1";
    // A numbered item after a nested sublist continues the outer count with 2.
    QTest::newRow("numbered continues over a sublist") << lc << "乳腺"
                                                       << "numbered"
                                                       << "2.";
    // An item whose number does not follow the previous one stays plain text instead of joining
    // the list.
    QTest::newRow("number that does not follow stays text") << lc << "续号"
                                                            << "numbered"
                                                            << "no";
    QTest::newRow("latin font in GBK document") << QStringLiteral("richedit-latin.rtf") << "36.5"
                                                << "family"
                                                << "Arial";
}

void tst_RtfCodec::fixtureFormats()
{
    QFETCH(QString, file);
    QFETCH(QString, needle);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    QTextDocument document;
    QVERIFY(RtfCodec::read(fixture(file), &document).ok());
    const Found found = findText(document, needle);
    QVERIFY2(found.ok, qPrintable(needle));
    // The QFETCH above declares a local named property, so the helper is reached through the
    // global scope.
    QCOMPARE(::property(found, property), expected);
}

void tst_RtfCodec::fixtureTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rowSpan");
    // Each row names a fixture, the table's size, one cell, and that cell's text and spans.
    QTest::addColumn<int>("columnSpan");

    // Rich-edit: the second row has two cells, the second reaching to the third boundary.
    QTest::newRow("richedit header") << "richedit-table.rtf" << 2 << 3 << 0 << 2 << "宽径" << 1 << 1;
    // cellAt(1, 1) returns the second cell of row two, which spans the second and third columns.
    QTest::newRow("richedit wide cell") << "richedit-table.rtf" << 2 << 3 << 1 << 1 << "10.5" << 1 << 2;
    // Word: a vertical merge over two rows and a last row of one cell.
    QTest::newRow("word vertical merge") << "word-unicode.rtf" << 4 << 3 << 1 << 0 << "左室" << 2 << 1;
    QTest::newRow("word cell beside merge") << "word-unicode.rtf" << 4 << 3 << 2 << 1 << "30" << 1 << 1;
    QTest::newRow("word full-width row") << "word-unicode.rtf" << 4 << 3 << 3 << 0 << "合计说明" << 1 << 3;
    // LibreOffice: the old horizontal merge of \clmgf and \clmrg.
    QTest::newRow("lo clmgf") << "libreoffice.rtf" << 2 << 2 << 0 << 0 << "标题" << 1 << 2;
    QTest::newRow("lo second row") << "libreoffice.rtf" << 2 << 2 << 1 << 1 << "B" << 1 << 1;
}

void tst_RtfCodec::fixtureTables()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);
    QTextDocument document;
    QVERIFY(RtfCodec::read(fixture(file), &document).ok());
    const QList<QTextTable *> tables = tablesOf(document);
    // Each of these fixtures holds exactly one top-level table.
    QCOMPARE(tables.size(), 1);
    QTextTable *table = tables.first();
    QCOMPARE(table->rows(), rows);
    QCOMPARE(table->columns(), columns);
    const QTextTableCell cell = table->cellAt(row, column);
    // The cell at the given coordinates must be anchored there, not be part of a neighbouring
    // merge.
    QCOMPARE(cell.row(), row);
    QCOMPARE(cell.column(), column);
    QCOMPARE(cellText(table, row, column), text);
    QCOMPARE(cell.rowSpan(), rowSpan);
    QCOMPARE(cell.columnSpan(), columnSpan);
}

void tst_RtfCodec::fixturesSurviveOurRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    // One row per fixture, named after the file.
    for (const QString &name : fixtureNames())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_RtfCodec::fixturesSurviveOurRoundTrip()
{
    // What we read from other programs we write back without loss.
    QFETCH(QString, file);
    QTextDocument first;
    QVERIFY(RtfCodec::read(fixture(file), &first).ok());
    const QByteArray written = RtfCodec::write(first);
    QTextDocument second;
    QVERIFY(RtfCodec::read(written, &second).ok());
    // The first and second reads are compared with each other, not with the file, so what the
    // reader leaves out is not counted against the writer here.
    QCOMPARE(test::documentDigest(second), test::documentDigest(first));
    QCOMPARE(RtfCodec::plainText(second), RtfCodec::plainText(first));
}

void tst_RtfCodec::writerOutput()
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("宋体"), 12));
    QTextCursor cursor(&document);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontPointSize(14);
    // The runs are a red 14 pt CJK character; plain text with braces, an accented letter, a Hangul
    // syllable and a character beyond the BMP; and a superscript digit.
    cursor.insertText(QStringLiteral("肝"), red);
    QTextCharFormat plain;
    cursor.insertText(QStringLiteral("{é}한😀"), plain);
    QTextCharFormat superscript;
    superscript.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText(QStringLiteral("2"), superscript);

    const QByteArray rtf = RtfCodec::write(document);
    // Every byte must be below 0x80; anything above is written as an escape.
    for (const char c : rtf)
        QVERIFY2(uchar(c) < 0x80, "writer output must be 7-bit");
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl"));
    // Font name in GBK bytes, as rich-edit controls write it.
    QVERIFY(rtf.contains("{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"));
    QVERIFY(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;}"));
    QVERIFY(rtf.contains("\\viewkind4\\uc2 "));
    // CJK as \uN with a GBK fallback; other characters with "??".
    QVERIFY(rtf.contains("\\u-32611\\'b8\\'ce"));
    QVERIFY(rtf.contains("\\{\\u233\\'a8\\'a6\\}\\u-10916??"));
    // A character beyond the BMP as two surrogates.
    QVERIFY(rtf.contains("\\u-10179??\\u-8704??"));
    QVERIFY(rtf.contains("\\up6 2"));
    // The last paragraph also ends with \par, followed by CRLF and the closing brace.
    QVERIFY(rtf.trimmed().endsWith("\\par\r\n}"));
}

void tst_RtfCodec::writerSizeAndCellGap()
{
    // Other readers have their own default size: 12 points is written too.
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("宋体"), 12));
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("肝"));
    QTextTableFormat format;
    format.setCellPadding(4);
    QTextTable *table = cursor.insertTable(1, 2, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    const QByteArray rtf = RtfCodec::write(document);
    // The 12-point default size still appears as \fs24 before the first character.
    QVERIFY2(rtf.contains("\\fs24\\u-32611"), rtf.constData());
    // The cell gap is the padding the table shows (4 px = 60 twips).
    QVERIFY2(rtf.contains("\\trgaph60"), rtf.constData());
    // A fixed \trgaph108 must not be written in place of the table's own padding.
    QVERIFY(!rtf.contains("\\trgaph108"));

    QTextDocument back;
    QVERIFY(RtfCodec::read(rtf, &back).ok());
    // Read back, 60 twips is 4 px again.
    QCOMPARE(tablesOf(back).value(0)->format().cellPadding(), 4.0);
    QTextDocument word;
    QVERIFY(RtfCodec::read("{\\rtf1\\trowd\\trgaph108\\cellx1000\\intbl a\\cell\\row}", &word).ok());
    // \trgaph108 is read as 108 / 15 = 7.2 px of cell padding.
    QCOMPARE(tablesOf(word).value(0)->format().cellPadding(), 7.2);
}

void tst_RtfCodec::pictures()
{
    QTextDocument document;
    QVERIFY(RtfCodec::read(fixture(QStringLiteral("libreoffice-cjk.rtf")), &document).ok());
    // The PNG of the shape is held; its old-reader copy is not read twice.
    QList<QTextImageFormat> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                images.append(it.fragment().charFormat().toImageFormat());
        }
    }
    QCOMPARE(images.size(), 1);
    // The display size of 60 by 40 px differs from the 3 by 2 pixel image, so both sizes are
    // checked.
    QCOMPARE(qRound(images.first().width()), 60);
    QCOMPARE(qRound(images.first().height()), 40);
    // The pixels are held as a document resource under the image format's name, not in the format
    // itself.
    const QImage held = document.resource(QTextDocument::ImageResource, QUrl(images.first().name())).value<QImage>();
    QCOMPARE(held.size(), QSize(3, 2));
    QCOMPARE(held.pixelColor(1, 1), QColor(255, 0, 0));
    // A metafile cannot be shown: one placeholder paragraph stands for it.
    QCOMPARE(RtfCodec::plainText(document).count(QStringLiteral("[图片]")), 1);

    // The picture goes out with the document and comes back.
    const QByteArray rtf = RtfCodec::write(document);
    // picw and pich give the 3 by 2 pixel size, while picwgoal and pichgoal give the display size
    // in twips: 60 × 15 = 900 and 40 × 15 = 600.
    QVERIFY(rtf.contains("\\pict\\pngblip\\picw3\\pich2\\picwgoal900\\pichgoal600"));
    QTextDocument back;
    QVERIFY(RtfCodec::read(rtf, &back).ok());
    // Equal digests show the picture was read back along with the rest.
    QCOMPARE(test::documentDigest(back), test::documentDigest(document));
}

void tst_RtfCodec::oversizeRefused()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("keep"));
    QByteArray big = "{\\rtf1 ";
    big += QByteArray(RtfCodec::MaxInputBytes, 'a');
    big += '}';
    // The input exceeds MaxInputBytes by its header and closing brace.
    const RtfCodec::ReadStatus st = RtfCodec::read(big, &document);
    QVERIFY(!st.ok());
    QCOMPARE(st.errorKind(), RtfCodec::ReadError::TooLarge);
    QCOMPARE(st.error(), QStringLiteral("报告内容超过16MB，不能载入。"));
    // A refused read leaves the target document untouched.
    QCOMPARE(document.toPlainText(), QStringLiteral("keep"));

    // Under the size limit, more paragraphs than any report has stop the
    // reading early instead of taking gigabytes.
    const QByteArray many = "{\\rtf1 " + QByteArray("x\\par ").repeated(RtfReader::MaxParagraphs + 1) + '}';
    // One paragraph more than RtfReader::MaxParagraphs gives TooComplex while the input stays
    // small in bytes.
    const RtfCodec::ReadStatus complex = RtfCodec::read(many, &document);
    QVERIFY(!complex.ok());
    QCOMPARE(complex.errorKind(), RtfCodec::ReadError::TooComplex);
    QCOMPARE(complex.error(), QStringLiteral("报告内容的段落或格式过多，不能载入。"));
    QCOMPARE(document.toPlainText(), QStringLiteral("keep"));
    // Each repetition adds a bold run and a plain run, so MaxRuns/2 + 1 repetitions give one or
    // two runs more than RtfReader::MaxRuns, depending on its parity.
    const QByteArray runs = "{\\rtf1 " + QByteArray("{\\b x}y").repeated(RtfReader::MaxRuns / 2 + 1) + '}';
    QCOMPARE(RtfCodec::read(runs, &document).error(), QStringLiteral("报告内容的段落或格式过多，不能载入。"));
    // Input without an RTF header is reported as NotRtf.
    QCOMPARE(RtfCodec::read("plain words", &document).errorKind(), RtfCodec::ReadError::NotRtf);
}

void tst_RtfCodec::generatedRoundTrips()
{
    // Round-trips 300 seeded random documents; for each one, the digest and plain text read back
    // must equal the original's.
    for (quint32 seed = 1; seed <= 300; ++seed) {
        QTextDocument original;
        RandomDocument(seed).fill(original);
        const QByteArray rtf = RtfCodec::write(original);
        QTextDocument back;
        // back gets the original's default font so that text with no explicit font or size
        // compares equal.
        back.setDefaultFont(original.defaultFont());
        QVERIFY(RtfCodec::read(rtf, &back).ok());
        const QString expected = test::documentDigest(original);
        const QString actual = test::documentDigest(back);
        // On a mismatch, the seed, the RTF and both digests are printed before QCOMPARE fails, so
        // the case can be run again from that seed.
        if (actual != expected) {
            qWarning().noquote() << "seed" << seed << "\nRTF:\n"
                                 << rtf << "\nexpected:\n"
                                 << expected << "\nactual:\n"
                                 << actual;
        }
        QCOMPARE(actual, expected);
        QCOMPARE(RtfCodec::plainText(back), RtfCodec::plainText(original));
    }
}

void tst_RtfCodec::plainText_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("expected");

    // These rows pin how plainText joins paragraphs, line breaks, cells and rows.
    QTest::newRow("empty document") << "{\\rtf1\\ansi }"
                                    << "";
    // A final \par ends the last paragraph without adding an empty one.
    QTest::newRow("one paragraph with final par") << "{\\rtf1 a\\par}"
                                                  << "a";
    // A second \par makes an empty last paragraph, hence the trailing CRLF.
    QTest::newRow("trailing empty line kept") << "{\\rtf1 a\\par\\par}"
                                              << "a\r\n";
    QTest::newRow("no final par") << "{\\rtf1 a\\par b}"
                                  << "a\r\nb";
    // \line becomes a line break, written as CRLF in the plain text.
    QTest::newRow("line break and nbsp") << "{\\rtf1 a\\line b\\~c\\par}"
                                         << "a\r\nb c";
    QTest::newRow("table first") << "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard c\\par}"
                                 << "a\tb\r\nc";
    QTest::newRow("cell with two paragraphs")
        << "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\par a2\\cell b\\cell\\row}"
        << "a\r\na2\tb";
    // \intbl and \cell without a \trowd definition still form a row.
    QTest::newRow("row without defs") << "{\\rtf1\\intbl a\\cell b\\cell\\row}"
                                      << "a\tb";
    // Cells left without \row still come out, followed by the next paragraph.
    QTest::newRow("cells without row end") << "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\pard after\\par}"
                                           << "a\r\nafter";
    QTest::newRow("page break is a paragraph break") << "{\\rtf1 a\\page b\\par}"
                                                     << "a\r\nb";
    // \page right after \par adds no extra empty paragraph.
    QTest::newRow("page break after a paragraph adds none") << "{\\rtf1 a\\par\\page b\\par}"
                                                            << "a\r\nb";
    // The nested table's cells join the outer cell's text, separated by a tab, and its row ends in
    // CRLF.
    QTest::newRow("nested table flattened")
        << "{\\rtf1\\trowd\\cellx4000\\pard\\intbl x\\par\\itap2 n1\\nestcell n2\\nestcell{\\*\\nesttableprops\\trowd"
           "\\cellx1000\\cellx2000\\nestrow}\\itap1 \\cell\\row}"
        << "x\r\nn1\tn2\r\n";
}

void tst_RtfCodec::plainText()
{
    QFETCH(QString, rtf);
    QFETCH(QString, expected);
    QTextDocument document;
    // toLatin1 turns these ASCII rows into bytes unchanged.
    QVERIFY(RtfCodec::read(rtf.toLatin1(), &document).ok());
    QCOMPARE(RtfCodec::plainText(document), expected);
}

void tst_RtfCodec::notRtfLeavesDocument()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("keep"));
    // A failed read leaves the document's existing text in place.
    QVERIFY(!RtfCodec::read(QByteArray("plain text"), &document).ok());
    QCOMPARE(document.toPlainText(), QStringLiteral("keep"));
    // looksLikeRtf skips leading whitespace but needs the complete {\rtf header.
    QVERIFY(RtfCodec::looksLikeRtf(QStringLiteral("  \r\n{\\rtf1 x}")));
    QVERIFY(!RtfCodec::looksLikeRtf(QStringLiteral("{\\rt")));
}

void tst_RtfCodec::bytesFromText_data()
{
    QTest::addColumn<QString>("text");
    // Each row pairs stored report text with the bytes bytesFromText must give back.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QStringLiteral("{\\rtf1 a}") << QByteArray("{\\rtf1 a}");
    // Characters within Latin-1 are taken as the raw bytes they stand for.
    QTest::newRow("bytes kept as Latin-1")
        << QString::fromLatin1("{\\rtf1 \xb8\xce}") << QByteArray("{\\rtf1 \xb8\xce}");
    // A character outside Latin-1 is encoded back to code page 936, here giving the same two bytes
    // as the Latin-1 row.
    QTest::newRow("GBK decoded by the database") << QStringLiteral("{\\rtf1 肝}") << QByteArray("{\\rtf1 \xb8\xce}");
}

void tst_RtfCodec::bytesFromText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(RtfCodec::bytesFromText(text), bytes);
    // Raw GBK bytes in the text decode like \'hh escapes.
    QTextDocument document;
    // mid(7) drops the seven-byte "{\rtf1 " prefix, so the body, closing brace included, follows a
    // header that names code page 936.
    QVERIFY(RtfCodec::read(QByteArray("{\\rtf1\\ansi\\ansicpg936 ") + bytes.mid(7), &document).ok());
}

void tst_RtfCodec::hostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    // Each row is a malformed input that must still read successfully, paired with the plain text
    // expected from it.
    QTest::addColumn<QString>("expected");

    // 200000 nested groups, and the text after them is still read.
    QTest::newRow("deep nesting keeps later text")
        << QByteArray("{\\rtf1 a") + QByteArray(200000, '{') + "deep" + QByteArray(200000, '}') + "b\\par}"
        << "adeepb";
    // Groups left open at the end of the input still give their text.
    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 a{\\b b{\\i c") << "abc";
    // Text after the brace that closes the document is ignored.
    QTest::newRow("extra closing brace ends the document") << QByteArray("{\\rtf1 a}}}} b") << "a";
    // A \bin count larger than the input consumes the rest, so only the text before it remains.
    QTest::newRow("bin longer than the input") << QByteArray("{\\rtf1 a\\bin999999999 xyz}") << "a";
    // A negative \bin count skips no data.
    QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
    QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs99999999999999 a\\cf99999 b\\f-7 c\\uc999999\\u99999999 d}")
                                  << "abc";
    // An unpaired surrogate, and on the next row a cut-off hex escape, each become one character
    // followed by the remaining text.
    QTest::newRow("lone surrogate") << QByteArray("{\\rtf1 \\u-10179?x}") << QString::fromUtf8("\xef\xbf\xbdx");
    QTest::newRow("truncated hex") << QByteArray("{\\rtf1\\ansicpg936 \\'b8\\'c")
                                   << QString::fromUtf8("\xef\xbf\xbd"
                                                        "c");
    QTest::newRow("control characters dropped") << QByteArray("{\\rtf1\\uc0 a\\u8233 b\\u0 c\\u65532 d}") << "abcd";
    // 5000 column boundaries come out as 64 cells: one x and 63 tab separators.
    QTest::newRow("many columns") << QByteArray("{\\rtf1\\trowd") + QByteArray("\\cellx100").repeated(5000) +
                                         "\\intbl x\\cell\\row}"
                                  << QString(QStringLiteral("x") + QString(QStringLiteral("\t")).repeated(63));
    // A lone backslash at the end of the input is ignored.
    QTest::newRow("backslash at end") << QByteArray("{\\rtf1 a\\") << "a";
}

void tst_RtfCodec::hostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QTextDocument document;
    QVERIFY(RtfCodec::read(rtf, &document).ok());
    QCOMPARE(RtfCodec::plainText(document), expected);
    // Each malformed input is also written and read again, and it must keep the same plain text.
    const QByteArray again = RtfCodec::write(document);
    QTextDocument back;
    QVERIFY(RtfCodec::read(again, &back).ok());
    QCOMPARE(RtfCodec::plainText(back), expected);
}

void tst_RtfCodec::mutationFuzz()
{
    // Byte flips, truncations, brace and control-word insertions of the
    // fixtures; a fixed seed keeps every run the same.
    QList<QByteArray> corpus;
    for (const QString &name : fixtureNames())
        corpus << fixture(name);
    // The snippets are RTF tokens around groups, escapes, binary data, tables, lists and fonts,
    // where the reader's state changes.
    static const QList<QByteArray> snippets = {
        "{",         "}",        "\\",      "\\'",      "\\'b8",     "\\u-",           "\\bin", "\\cell",
        "\\row",     "\\trowd",  "\\cellx", "\\clvmrg", "\\clmrg",   "{\\*",           "\\par", "\\uc9",
        "\\fonttbl", "\\pntext", "\\upr",   "\\intbl",  "\\nestrow", "\\pn\\pnlvlblt", "\\f",   "\\'"};
    // The fixed seed makes every run apply the same 3000 mutations.
    QRandomGenerator random(20240521);
    for (int i = 0; i < 3000; ++i) {
        QByteArray data = corpus.at(random.bounded(int(corpus.size())));
        const int edits = 1 + random.bounded(8);
        // Edits stop early once a truncation or removal has emptied the data.
        for (int e = 0; e < edits && !data.isEmpty(); ++e) {
            const int at = random.bounded(int(data.size()));
            // Five kinds of edit, chosen with equal chance: replace a byte, truncate, insert a
            // snippet, remove 1 to 20 bytes, or insert a decimal number from -100000 to 99999.
            switch (random.bounded(5)) {
            case 0:
                data[at] = char(random.bounded(256));
                break;
            case 1:
                data.truncate(at);
                break;
            case 2:
                data.insert(at, snippets.at(random.bounded(int(snippets.size()))));
                break;
            case 3:
                data.remove(at, 1 + random.bounded(20));
                break;
            default:
                data.insert(at, QByteArray::number(random.bounded(-100000, 100000)));
                break;
            }
        }
        QString why;
        // On failure, the message carries fuzzOne's reason and the mutated input in Base64, so the
        // case can be replayed.
        QVERIFY2(test::fuzzOne(data, &why),
                 qPrintable(why + QStringLiteral(": ") + QString::fromLatin1(data.toBase64())));
    }
}

QTEST_MAIN(tst_RtfCodec)
#include "tst_rtfcodec.moc"
