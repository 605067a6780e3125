/*
 * Tests the report editor widget through its public commands and signals. Each test builds a fresh
 * editor and fills its document through setRtf or setPlainText, or directly with QTextCursor
 * inserts that carry chosen formats. It then runs one command (an apply call, handOver, paste,
 * clearPhraseMarkup, or key and mouse clicks) and reads character and block formats back with the
 * helpers in the anonymous namespace. The clipboard tests replace the system clipboard's contents,
 * and the tests that show the editor need a window to be exposed. RtfCodec is called directly
 * where clipboard bytes or writer output are checked.
 */
#include "authoring/RtfCodec.h"
#include "authoring/ui/ReportRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

using namespace usws;

namespace {

// Selects the first occurrence of `needle`.
void selectText(ReportRichEdit &editor, const QString &needle)
{
    // find returns a null cursor when the needle is absent, and the QVERIFY2 message then names
    // the missing text.
    QTextCursor found = editor.document()->find(needle);
    QVERIFY2(!found.isNull(), qPrintable(needle));
    editor.setTextCursor(found);
}

// Returns the format of the first character of the first match of needle.
QTextCharFormat formatAt(ReportRichEdit &editor, const QString &needle)
{
    const QTextCursor found = editor.document()->find(needle);
    QTextCursor probe(editor.document());
    // QTextCursor::charFormat reports the character before the caret, so the probe sits one past
    // the match start to read needle's first character rather than whatever precedes it.
    probe.setPosition(found.selectionStart() + 1);
    return probe.charFormat();
}

// Gives the phrase markup format the editor recognises; tests insert text with it to build a
// marked phrase.
QTextCharFormat marked()
{
    return ReportText::phraseMarkupFormat();
}

} // namespace

// Each slot checks one behaviour; a _data slot feeds rows to the slot of the same name through
// QFETCH.
class tst_ReportRichEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadStoredText_data();
    void loadStoredText();
    void handOverClearsMarkupOnACopy();
    void handOverOfEmptyEditor();
    void characterCommands_data();
    void characterCommands();
    void commandWithoutSelectionAppliesToNewText();
    void alignment_data();
    void alignment();
    void bullets();
    void lineSpacing_data();
    void lineSpacing();
    void contentChangesMarkModified();
    void clearPhraseMarkupKeepsOwnColours();
    void trimTrailingBlankLines_data();
    void trimTrailingBlankLines();
    void phraseClick_data();
    void phraseClick();
    void clipboardCarriesRtf();
    void pasteTakesRtfFirst();
    void pasteKeepsPictures();
    void oversizePasteRefused();
    void defaultFontIsStored();
    void formatShortcuts_data();
    void formatShortcuts();
};

// Each row pairs a stored report text with the plain text and the bold state expected after
// loading it.
void tst_ReportRichEdit::loadStoredText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("bold");

    // The escaped bytes are read through code page 936 and must yield the single character in the
    // plain column, in bold from the \b group.
    QTest::newRow("rtf") << QStringLiteral("{\\rtf1\\ansi\\ansicpg936 {\\b \\'b8\\'ce}\\par}") << QStringLiteral("肝")
                         << true;
    // Blank lines and spaces before the RTF header do not stop the text from being taken as RTF.
    QTest::newRow("rtf after blanks") << QStringLiteral("\r\n  {\\rtf1 {\\b x}}") << QStringLiteral("x") << true;
    // Here the same document arrives with its bytes already turned into Unicode characters, and it
    // must load to the same bold character.
    QTest::newRow("rtf decoded from GBK by the database")
        << QStringLiteral("{\\rtf1\\ansi\\ansicpg936 {\\b 肝}\\par}") << QStringLiteral("肝") << true;
    // Text that does not start with an RTF header is shown literally, braces and control word
    // included, without bold.
    QTest::newRow("plain text") << QStringLiteral("肝脏{\\b x}") << QStringLiteral("肝脏{\\b x}") << false;
}

void tst_ReportRichEdit::loadStoredText()
{
    QFETCH(QString, stored);
    QFETCH(QString, plain);
    QFETCH(bool, bold);
    ReportRichEdit editor;
    editor.setRtf(stored);
    // reportPlainText joins blocks with CRLF, as handOverClearsMarkupOnACopy shows, so single-line
    // rows need no separator.
    QCOMPARE(editor.reportPlainText(), plain);
    // Bold is judged on the first character only, and a weight of 700 or more counts.
    QCOMPARE(formatAt(editor, plain.left(1)).fontWeight() >= QFont::Bold, bold);
}

void tst_ReportRichEdit::handOverClearsMarkupOnACopy()
{
    ReportRichEdit editor;
    QTextCursor cursor(editor.document());
    // Two blocks: unmarked text followed by a marked phrase, then a second unmarked line.
    cursor.insertText(QStringLiteral("肝脏"));
    cursor.insertText(QStringLiteral("大小正常"), marked());
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("胆囊"));

    // handOver produces the text to store without touching the editor's own document, which the
    // later isPhraseMarkup check confirms.
    const ReportText::HandOver out = editor.handOver();
    // Blocks are joined with CRLF, and the marked phrase reads as ordinary text.
    QCOMPARE(out.plainText, QStringLiteral("肝脏大小正常\r\n胆囊"));
    QVERIFY(out.rtf.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg936")));
    // Neither the highlight nor the underline of the phrase markup reaches the stored RTF.
    QVERIFY(!out.rtf.contains(QStringLiteral("\\highlight")));
    QVERIFY(!out.rtf.contains(QStringLiteral("\\ul")));
    // The editor keeps its markup.
    QVERIFY(ReportText::isPhraseMarkup(formatAt(editor, QStringLiteral("大小"))));
    // What was stored opens with the same text.
    ReportRichEdit reopened;
    // Reopening the stored RTF gives back the same plain text, so the copy with its markup removed
    // still carries every character.
    reopened.setRtf(out.rtf);
    QCOMPARE(reopened.reportPlainText(), out.plainText);
}

void tst_ReportRichEdit::handOverOfEmptyEditor()
{
    ReportRichEdit editor;
    // The only paragraph is empty and sized \fs40, which is 20 points since RTF counts half
    // points; the hand-over writes empty text and leaves that size out.
    editor.setRtf(QStringLiteral("{\\rtf1 {\\fs40 \\par}}"));
    const ReportText::HandOver out = editor.handOver();
    QCOMPARE(out.plainText, QString());
    QVERIFY(!out.rtf.contains(QStringLiteral("\\fs40")));
}

// Row names are the tool-bar captions, and each row pairs a command with the string describe()
// must report for the selected text afterwards.
void tst_ReportRichEdit::characterCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    QTest::newRow("粗体") << "bold"
                          << "weight700";
    QTest::newRow("斜体") << "italic"
                          << "italic";
    QTest::newRow("下划线") << "underline"
                            << "underline";
    QTest::newRow("颜色") << "colour"
                          << "#ff0000";
    QTest::newRow("字体") << "family"
                          << "黑体";
    // QString::number(18.0) prints "18", the form describe produces for the size command.
    QTest::newRow("字号") << "size"
                          << "18";
    QTest::newRow("上标") << "superscript"
                          << "super";
    QTest::newRow("下标") << "subscript"
                          << "sub";
    QTest::newRow("正常") << "normal"
                          << "normal";
    // Turning bold off must bring the weight back to 400, the numeric value of QFont::Normal.
    QTest::newRow("粗体 up") << "bold off"
                             << "weight400";
}

void tst_ReportRichEdit::characterCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    ReportRichEdit editor;
    QTextCursor cursor(editor.document());
    // The selected word starts bold and superscript so that "bold off" and "normal" have something
    // to remove, while its neighbours carry the default format.
    QTextCharFormat start;
    start.setFontWeight(QFont::Bold);
    start.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText(QStringLiteral("前"));
    cursor.insertText(QStringLiteral("肝脏"), start);
    cursor.insertText(QStringLiteral("后"));
    selectText(editor, QStringLiteral("肝脏"));

    // Dispatches the row's command onto a selection that covers exactly the two middle characters.
    if (command == QLatin1String("bold"))
        editor.applyBold(true);
    else if (command == QLatin1String("bold off"))
        editor.applyBold(false);
    else if (command == QLatin1String("italic"))
        editor.applyItalic(true);
    else if (command == QLatin1String("underline"))
        editor.applyUnderline(true);
    else if (command == QLatin1String("colour"))
        editor.applyTextColour(QColor(255, 0, 0));
    else if (command == QLatin1String("family"))
        editor.applyFontFamily(QStringLiteral("黑体"));
    else if (command == QLatin1String("size"))
        editor.applyFontPointSize(18);
    else if (command == QLatin1String("superscript"))
        editor.applyVerticalOffset(ReportRichEdit::VerticalOffset::Superscript);
    else if (command == QLatin1String("subscript"))
        editor.applyVerticalOffset(ReportRichEdit::VerticalOffset::Subscript);
    else if (command == QLatin1String("normal"))
        editor.applyVerticalOffset(ReportRichEdit::VerticalOffset::Normal);

    // Renders only the property the current command touches, so one expected string per row covers
    // every command; the vertical-offset commands fall through to the switch at the end.
    auto describe = [&](const QTextCharFormat &f) -> QString {
        if (command.startsWith(QLatin1String("bold")))
            return QStringLiteral("weight%1").arg(f.fontWeight());
        if (command == QLatin1String("italic"))
            return f.fontItalic() ? QStringLiteral("italic") : QStringLiteral("upright");
        if (command == QLatin1String("underline"))
            return f.fontUnderline() ? QStringLiteral("underline") : QStringLiteral("none");
        if (command == QLatin1String("colour"))
            return f.foreground().color().name();
        // The family is read as the first entry of FontFamilies, the property the family command
        // is expected to set.
        if (command == QLatin1String("family"))
            return f.property(QTextFormat::FontFamilies).toStringList().value(0);
        if (command == QLatin1String("size"))
            return QString::number(f.fontPointSize());
        switch (f.verticalAlignment()) {
        case QTextCharFormat::AlignSuperScript:
            return QStringLiteral("super");
        case QTextCharFormat::AlignSubScript:
            return QStringLiteral("sub");
        default:
            return QStringLiteral("normal");
        }
    };
    // Both characters of the selection are checked, so a command that reaches only part of it
    // fails.
    QCOMPARE(describe(formatAt(editor, QStringLiteral("肝"))), expected);
    QCOMPARE(describe(formatAt(editor, QStringLiteral("脏"))), expected);
    // Text outside the selection is untouched.
    QVERIFY(describe(formatAt(editor, QStringLiteral("前"))) != expected || command == QLatin1String("bold off") ||
            command == QLatin1String("normal"));
    // The tool bar reads the new state back.
    const ReportRichEdit::FormatState state = editor.formatState();
    // formatState is what the tool bar shows; only the bold, family and size rows check it here.
    if (command == QLatin1String("bold"))
        QVERIFY(state.bold);
    if (command == QLatin1String("family"))
        QCOMPARE(state.family, QStringLiteral("黑体"));
    if (command == QLatin1String("size"))
        QCOMPARE(state.pointSize, 18.0);
}

void tst_ReportRichEdit::commandWithoutSelectionAppliesToNewText()
{
    ReportRichEdit editor;
    editor.setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = editor.textCursor();
    // The caret sits after the b with no selection.
    cursor.movePosition(QTextCursor::End);
    editor.setTextCursor(cursor);
    editor.applyBold(true);
    // The typed c takes the bold set at the caret, while the existing b keeps its normal weight.
    QTest::keyClicks(&editor, QStringLiteral("c"));
    QVERIFY(formatAt(editor, QStringLiteral("c")).fontWeight() >= QFont::Bold);
    QVERIFY(formatAt(editor, QStringLiteral("b")).fontWeight() < QFont::Bold);
}

// Each row maps the stored alignment value (0 left, 1 right, 2 centre) to the Qt alignment the
// blocks must take.
void tst_ReportRichEdit::alignment_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("qtAlignment");
    QTest::newRow("左对齐 0") << 0 << int(Qt::AlignLeft);
    QTest::newRow("右对齐 1") << 1 << int(Qt::AlignRight);
    QTest::newRow("居中 2") << 2 << int(Qt::AlignHCenter);
}

void tst_ReportRichEdit::alignment()
{
    QFETCH(int, value);
    QFETCH(int, qtAlignment);
    ReportRichEdit editor;
    editor.setPlainText(QStringLiteral("一\n二\n三"));
    // The anchor is at the start of the first line and the caret is after the second line's
    // character, so the selection reaches into blocks 0 and 1 and leaves block 2 out.
    QTextCursor cursor = editor.document()->find(QStringLiteral("一"));
    cursor.setPosition(editor.document()->find(QStringLiteral("二")).position(), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    // Centre is applied first so that the left row proves left is set on purpose, not carried over
    // from the default.
    editor.applyParagraphAlignment(2);
    editor.applyParagraphAlignment(value);
    const QTextDocument *doc = editor.document();
    // Only the horizontal bits are compared, and block 2, outside the selection, must stay left.
    QCOMPARE(int(doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask), qtAlignment);
    QCOMPARE(int(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask), qtAlignment);
    QCOMPARE(int(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignLeft));
    // formatState maps the block alignment back to the same stored value.
    QCOMPARE(editor.formatState().alignment, value);
}

void tst_ReportRichEdit::bullets()
{
    ReportRichEdit editor;
    editor.setPlainText(QStringLiteral("一\n二\n三"));
    // The selection runs from the second line's character to the end of the third, covering blocks
    // 1 and 2.
    QTextCursor cursor = editor.document()->find(QStringLiteral("二"));
    cursor.setPosition(editor.document()->find(QStringLiteral("三")).position(), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.applyBullets(true);
    const QTextDocument *doc = editor.document();
    QVERIFY(!doc->findBlockByNumber(0).textList());
    QTextList *list = doc->findBlockByNumber(1).textList();
    QVERIFY(list);
    // Both selected blocks belong to one shared list object, not one list each.
    QCOMPARE(doc->findBlockByNumber(2).textList(), list);
    QCOMPARE(list->format().style(), QTextListFormat::ListDisc);
    QVERIFY(editor.formatState().bullets);
    // The bullets survive the hand-over.
    QVERIFY(editor.handOver().rtf.contains(QStringLiteral("\\pnlvlblt")));

    // Turning bullets off with the same selection takes both blocks out of the list.
    editor.applyBullets(false);
    QVERIFY(!doc->findBlockByNumber(1).textList());
    QVERIFY(!doc->findBlockByNumber(2).textList());
    QVERIFY(!editor.formatState().bullets);
}

void tst_ReportRichEdit::lineSpacing_data()
{
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("rtf");

    // Each row gives the value passed in, the value applyLineSpacing returns, and the line height
    // and RTF it must leave; single spacing writes no \sl at all.
    QTest::newRow("0 single") << 0 << 0 << int(QTextBlockFormat::SingleHeight) << 0.0 << "";
    // \sl360 with \slmult1 is 1.5 times a 240-twip line, matching the 150% proportional height.
    QTest::newRow("1 one and a half") << 1 << 1 << int(QTextBlockFormat::ProportionalHeight) << 150.0
                                      << "\\sl360\\slmult1";
    QTest::newRow("2 double") << 2 << 2 << int(QTextBlockFormat::ProportionalHeight) << 200.0 << "\\sl480\\slmult1";
    // Value 3 is a minimum height of 1/15 px, which is one twip in RTF, written with \slmult0.
    QTest::newRow("3 at least one twip") << 3 << 3 << int(QTextBlockFormat::MinimumHeight) << 1.0 / 15.0
                                         << "\\sl1\\slmult0";
    // Values above 3 are applied and reported as 3.
    QTest::newRow("7 shown as 3") << 7 << 3 << int(QTextBlockFormat::MinimumHeight) << 1.0 / 15.0 << "\\sl1\\slmult0";
}

void tst_ReportRichEdit::lineSpacing()
{
    QFETCH(int, typed);
    QFETCH(int, shown);
    QFETCH(int, type);
    QFETCH(double, height);
    QFETCH(QString, rtf);
    ReportRichEdit editor;
    editor.setPlainText(QStringLiteral("一\n二"));
    // Only the second line is selected, and spacing 2 is applied first so the single-spacing row
    // proves the value is reset.
    selectText(editor, QStringLiteral("二"));
    editor.applyLineSpacing(2);
    // The return value is the spacing the tool bar should show.
    QCOMPARE(editor.applyLineSpacing(typed), shown);
    // Every block carries the new spacing, including the unselected first line, so the command
    // acts on the whole document.
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().lineHeightType(), type);
        QCOMPARE(block.blockFormat().lineHeight(), height);
    }
    // After the command the selection is dropped and the caret goes to the start.
    QVERIFY(!editor.textCursor().hasSelection());
    QCOMPARE(editor.textCursor().position(), 0);
    if (!rtf.isEmpty())
        QVERIFY(editor.rtf().contains(rtf));
    else
        QVERIFY(!editor.rtf().contains(QStringLiteral("\\sl")));
}

void tst_ReportRichEdit::contentChangesMarkModified()
{
    ReportRichEdit editor;
    // markReportModified must fire for typing, character formatting and line spacing; counts are
    // checked as at least one because one command may emit it more than once.
    QSignalSpy modified(&editor, &ReportRichEdit::markReportModified);
    QTest::keyClicks(&editor, QStringLiteral("a"));
    QVERIFY(modified.count() >= 1);
    modified.clear();
    editor.selectAll();
    editor.applyBold(true);
    QVERIFY(modified.count() >= 1);
    modified.clear();
    editor.applyLineSpacing(1);
    QVERIFY(modified.count() >= 1);
}

void tst_ReportRichEdit::clearPhraseMarkupKeepsOwnColours()
{
    ReportRichEdit editor;
    QTextCursor cursor(editor.document());
    QTextCharFormat ownGreen;
    // This run has the same green as phrase text but no markup, so it counts as the doctor's own
    // colour and must survive.
    ownGreen.setForeground(ReportText::PhraseTextColour);
    ownGreen.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontUnderline(true);
    // A marked phrase that also carries bold and 16 pt.
    QTextCharFormat phraseBold = marked();
    phraseBold.setFontWeight(QFont::Bold);
    phraseBold.setFontPointSize(16);
    cursor.insertText(QStringLiteral("绿"), ownGreen);
    cursor.insertText(QStringLiteral("词条"), phraseBold);
    cursor.insertText(QStringLiteral("红"), red);
    // A marked phrase alone in a second block, so the clearing must reach past the first block.
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("第二"), marked());
    // The cursor is left at the end of the document; the final checks expect it moved to position
    // 0.
    editor.setTextCursor(cursor);

    editor.clearPhraseMarkup();

    const QTextCharFormat cleared = formatAt(editor, QStringLiteral("词"));
    // The markup's colours, underline and bold are removed, but the phrase's 16-point size stays.
    QVERIFY(!cleared.hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(!cleared.hasProperty(QTextFormat::BackgroundBrush));
    QVERIFY(!cleared.fontUnderline());
    QVERIFY(cleared.fontWeight() < QFont::DemiBold);
    QCOMPARE(cleared.fontPointSize(), 16.0);
    QVERIFY(!ReportText::isPhraseMarkup(formatAt(editor, QStringLiteral("第二"))));
    // The doctor's own colours stay.
    QCOMPARE(formatAt(editor, QStringLiteral("绿")).foreground().color(), ReportText::PhraseTextColour);
    QVERIFY(formatAt(editor, QStringLiteral("绿")).fontWeight() >= QFont::Bold);
    QCOMPARE(formatAt(editor, QStringLiteral("红")).foreground().color(), QColor(255, 0, 0));
    QVERIFY(formatAt(editor, QStringLiteral("红")).fontUnderline());
    QCOMPARE(editor.textCursor().position(), 0);
    QVERIFY(!editor.textCursor().hasSelection());
}

void tst_ReportRichEdit::trimTrailingBlankLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each row gives the editor text and what trimTrailingBlankLines must leave; lines of only
    // spaces or tabs count as blank, and a single block is kept even when it is blank.
    QTest::newRow("one line untouched") << "   "
                                        << "   ";
    QTest::newRow("a, empty, blanks, empty") << "a\n\n  \n"
                                             << "a";
    // Every trailing blank line goes, but the first block remains, now empty.
    QTest::newRow("first line stays") << "\n \n"
                                      << "";
    // Only the blank lines after the last line with text are removed.
    QTest::newRow("inner blank lines stay") << "a\n\nb\n \t\n"
                                            << "a\n\nb";
    QTest::newRow("nothing to trim") << "a\nb"
                                     << "a\nb";
}

void tst_ReportRichEdit::trimTrailingBlankLines()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ReportRichEdit editor;
    editor.setPlainText(text);
    editor.trimTrailingBlankLines();
    QCOMPARE(editor.toPlainText(), expected);
}

void tst_ReportRichEdit::phraseClick_data()
{
    // Each row says whether phrase selection is on, which button clicks, and what text the click
    // must select.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("selected");
    QTest::newRow("enabled, left click selects the phrase") << true << int(Qt::LeftButton) << "大小正常";
    QTest::newRow("disabled, caret only") << false << int(Qt::LeftButton) << "";
    QTest::newRow("right button, caret only") << true << int(Qt::RightButton) << "";
}

void tst_ReportRichEdit::phraseClick()
{
    QFETCH(bool, enabled);
    QFETCH(int, button);
    QFETCH(QString, selected);
    ReportRichEdit editor;
    // The editor is shown and exposed so that cursorRect and the viewport mouse click map to real
    // positions.
    editor.resize(400, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTextCursor cursor(editor.document());
    cursor.insertText(QStringLiteral("肝脏"));
    cursor.insertText(QStringLiteral("大小正常"), marked());
    // An unformatted full stop ends the marked run, so the phrase has a boundary on both sides.
    cursor.insertText(QStringLiteral("。"), QTextCharFormat());
    editor.setPhraseSelectionEnabled(enabled);
    QSignalSpy pressed(&editor, &ReportRichEdit::pressed);

    QTextCursor inside(editor.document());
    // The click lands 3 pixels right of the caret rectangle in front of the phrase's second
    // character, inside the marked run.
    inside.setPosition(editor.document()->find(QStringLiteral("小")).selectionStart());
    const QRect rect = editor.cursorRect(inside);
    QTest::mouseClick(editor.viewport(), Qt::MouseButton(button), {}, QPoint(rect.right() + 3, rect.center().y()));
    // With phrase selection on, a left click inside the phrase selects the whole marked run;
    // otherwise only the caret moves.
    QCOMPARE(editor.textCursor().selectedText(), selected);
    // pressed fires once per click whatever the setting, and argument 1 carries the button.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().at(1).value<Qt::MouseButton>(), Qt::MouseButton(button));
}

void tst_ReportRichEdit::clipboardCarriesRtf()
{
    ReportRichEdit editor;
    QTextCursor cursor(editor.document());
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    cursor.insertText(QStringLiteral("肝脏"), red);
    cursor.insertText(QStringLiteral("正常"), QTextCharFormat());
    selectText(editor, QStringLiteral("肝脏"));
    editor.copy();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    // The selection's red appears in the RTF colour table.
    QVERIFY(rtf.contains("\\red255\\green0\\blue0"));
    QTextDocument back;
    // Reading the clipboard RTF back gives only the selected word, not the unformatted text after
    // it.
    QVERIFY(RtfCodec::read(rtf, &back).ok());
    QCOMPARE(RtfCodec::plainText(back), QStringLiteral("肝脏"));
    QVERIFY(data->hasHtml());
}

void tst_ReportRichEdit::pasteTakesRtfFirst()
{
    auto *data = new QMimeData;
    // The clipboard offers both plain text and an RTF table; paste must prefer the RTF, so the
    // table arrives as a QTextTable.
    data->setText(QStringLiteral("plain"));
    data->setData(QStringLiteral("text/rtf"),
                  "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard c\\par}");
    QApplication::clipboard()->setMimeData(data);
    ReportRichEdit editor;
    editor.paste();
    QCOMPARE(editor.reportPlainText(), QStringLiteral("a\tb\r\nc"));
    bool hasTable = false;
    for (QTextFrame::iterator it = editor.document()->rootFrame()->begin(); !it.atEnd(); ++it)
        hasTable = hasTable || qobject_cast<QTextTable *>(it.currentFrame());
    QVERIFY(hasTable);
}

void tst_ReportRichEdit::pasteKeepsPictures()
{
    // A picture travels as a resource of its document: pasted, it must be
    // held by the editor's document and go out with its RTF.
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QTextDocument source;
    QTextImageFormat image;
    image.setName(QStringLiteral("pasted-picture"));
    // The image is registered as a resource under the name its image format refers to, so the
    // writer can find its pixels.
    source.addResource(QTextDocument::ImageResource, QUrl(image.name()), red);
    QTextCursor(&source).insertImage(image);
    auto *data = new QMimeData;
    // The source document's RTF is offered as the clipboard's RTF flavour.
    data->setData(QStringLiteral("text/rtf"), RtfCodec::write(source));
    QApplication::clipboard()->setMimeData(data);

    ReportRichEdit editor;
    editor.paste();
    // picw and pich carry the 4 by 3 pixel size, so the picture's data reached the editor's
    // document.
    QVERIFY(editor.rtf().contains(QStringLiteral("\\pngblip\\picw4\\pich3")));
    editor.selectAll();
    // Copying everything must send the picture back out in the clipboard RTF.
    editor.copy();
    QVERIFY(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf")).contains("\\pngblip\\picw4"));
}

void tst_ReportRichEdit::oversizePasteRefused()
{
    ReportRichEdit editor;
    editor.setPlainText(QStringLiteral("所见"));
    QSignalSpy refused(&editor, &ReportRichEdit::inputRefused);
    auto *data = new QMimeData;
    // Both flavours exceed RtfCodec::MaxInputBytes: the RTF by its header and closing brace, the
    // text by one character.
    data->setData(QStringLiteral("text/rtf"), "{\\rtf1 " + QByteArray(RtfCodec::MaxInputBytes, 'a') + '}');
    data->setText(QString(RtfCodec::MaxInputBytes + 1, u'a'));
    QApplication::clipboard()->setMimeData(data);
    editor.moveCursor(QTextCursor::End);
    editor.paste();
    // The paste is refused with one inputRefused signal carrying the message, and the editor text
    // stays as before.
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), QStringLiteral("报告内容超过16MB，不能载入。"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("所见"));

    // A stored text over the limit is refused the same way.
    const Status loaded = editor.setRtf(QString(RtfCodec::MaxInputBytes + 1, u'b'));
    // Unlike the refused paste, a refused setRtf returns an error status and leaves the document
    // empty.
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error(), QStringLiteral("报告内容超过16MB，不能载入。"));
    QVERIFY(editor.document()->isEmpty());
}

void tst_ReportRichEdit::defaultFontIsStored()
{
    // Stored font: italic, underlined, blue ($00FF0000). The doctor sees
    // it; the tool bar shows it; the document the writer reads carries it.
    ReportRichEdit editor;
    QFont font(QStringLiteral("宋体"), 14);
    font.setItalic(true);
    font.setUnderline(true);
    // applyDefaultFont sets the font and colour that typed text takes.
    editor.applyDefaultFont(font, QColor(0, 0, 255));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Text typed after the default is set takes the italic and underline that the tool bar then
    // reports.
    QTest::keyClicks(&editor, QStringLiteral("abc"));
    const ReportRichEdit::FormatState state = editor.formatState();
    QVERIFY(state.italic);
    QVERIFY(state.underline);
    QVERIFY(!state.bold);

    // The codec's writer, given the editor's document, must carry the default font and colour.
    const QByteArray rtf = RtfCodec::write(*editor.document());
    // Blue is the only colour in the table, at index 1, hence \cf1.
    QVERIFY2(rtf.contains("{\\colortbl ;\\red0\\green0\\blue255;}"), rtf.constData());
    QVERIFY2(rtf.contains("\\cf1"), rtf.constData());
    QVERIFY2(rtf.contains("\\i"), rtf.constData());
    QVERIFY2(rtf.contains("\\ul"), rtf.constData());
    // 14 points is written as \fs28 because RTF font sizes count half points.
    QVERIFY2(rtf.contains("\\fs28"), rtf.constData());
    QTextDocument back;
    QVERIFY(RtfCodec::read(rtf, &back).ok());
    QTextCursor probe(&back);
    // Position 2 reads the second typed character, inside the typed text.
    probe.setPosition(2);
    QVERIFY(probe.charFormat().fontItalic());
    QVERIFY(probe.charFormat().fontUnderline());
    QCOMPARE(probe.charFormat().foreground().color(), QColor(0, 0, 255));

    // A text loaded later shows and stores the default where it says nothing.
    QVERIFY(editor.setRtf(QStringLiteral("{\\rtf1 plain\\par}")).ok());
    // The loaded RTF names no colour and no italic, so the default supplies both in the editor's
    // RTF and in the hand-over.
    QVERIFY(editor.rtf().contains(QStringLiteral("\\cf1")));
    QVERIFY(editor.handOver().rtf.contains(QStringLiteral("\\i")));
}

void tst_ReportRichEdit::formatShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("property");
    // Each row pairs a key pressed with Ctrl and the property it toggles.
    QTest::newRow("Ctrl+B bold") << int(Qt::Key_B) << "bold";
    QTest::newRow("Ctrl+I italic") << int(Qt::Key_I) << "italic";
    QTest::newRow("Ctrl+U underline") << int(Qt::Key_U) << "underline";
}

void tst_ReportRichEdit::formatShortcuts()
{
    QFETCH(int, key);
    QFETCH(QString, property);
    ReportRichEdit editor;
    editor.setPlainText(QStringLiteral("肝脏大小"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    selectText(editor, QStringLiteral("肝脏"));
    // Bold is judged from DemiBold up, so any heavy weight counts as on.
    auto on = [&](const QTextCharFormat &f) {
        if (property == QLatin1String("bold"))
            return f.fontWeight() >= QFont::DemiBold;
        if (property == QLatin1String("italic"))
            return f.fontItalic();
        return f.fontUnderline();
    };
    // The shortcut formats the selection and inserts no character, as the following toPlainText
    // check shows.
    QTest::keyClick(&editor, Qt::Key(key), Qt::ControlModifier);
    QVERIFY(on(formatAt(editor, QStringLiteral("肝脏"))));
    QVERIFY(!on(formatAt(editor, QStringLiteral("大小"))));
    QCOMPARE(editor.toPlainText(), QStringLiteral("肝脏大小"));
    // Pressed again, the format goes off.
    QTest::keyClick(&editor, Qt::Key(key), Qt::ControlModifier);
    // The second press finds the property on across the selection and turns it off.
    QVERIFY(!on(formatAt(editor, QStringLiteral("肝脏"))));
}

// QTEST_MAIN creates the QApplication that the widget and clipboard tests need.
QTEST_MAIN(tst_ReportRichEdit)
#include "tst_reportrichedit.moc"
