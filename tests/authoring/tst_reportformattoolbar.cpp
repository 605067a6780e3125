/*
 * Checks the formatting tool bar of the report editors. Every control is checked for its object
 * name, tooltip and accessible name. Buttons and spin boxes must format only the selection in the
 * editor given to setTarget, and selecting text must update the controls without changing the
 * text. Only the latest target receives commands. formatAt and selectText find text through
 * QTextDocument::find, so each needle must occur in the editor.
 */
#include "authoring/ui/ReportFormatToolBar.h"
#include "authoring/ui/ReportRichEdit.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using namespace usws;

namespace {

// QTextCursor::charFormat gives the format of the character before the cursor, so placing the
// probe one past the start of the match reads the needle's first character.
QTextCharFormat formatAt(ReportRichEdit &editor, const QString &needle)
{
    const QTextCursor found = editor.document()->find(needle);
    QTextCursor probe(editor.document());
    probe.setPosition(found.selectionStart() + 1);
    return probe.charFormat();
}

// Selects the first match and makes it the editor's cursor, which the tool bar follows.
void selectText(ReportRichEdit &editor, const QString &needle)
{
    editor.setTextCursor(editor.document()->find(needle));
}

} // namespace

class tst_ReportFormatToolBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls_data();
    void controls();
    void buttonsActOnTarget_data();
    void buttonsActOnTarget();
    void sizeAndLineSpacingBoxes();
    void syncShowsSelectionWithoutReformatting();
    void commandsFollowTheTarget();
};

// Each row is an object name and the Chinese tooltip, which is also expected as the accessible
// name.
void tst_ReportFormatToolBar::controls_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("hint");
    const char *const rows[][2] = {{"FontName", "字体"},      {"FontSize", "字号"},     {"fontColor", "颜色"},
                                   {"BoldButton", "粗体"},    {"ItalicButton", "斜体"}, {"UnderlineButton", "下划线"},
                                   {"LeftAlign", "左对齐"},   {"CenterAlign", "居中"},  {"RightAlign", "右对齐"},
                                   {"BulletsButton", "条目"}, {"CutButton", "剪切"},    {"CopyButton", "复制"},
                                   {"PasteButton", "粘贴"},   {"UndoButton", "撤销"},   {"edt_reHJ", "行间距"},
                                   {"tb_re_UP", "上标"},      {"tb_re_Down", "下标"},   {"tb_re_Normal", "正常"}};
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromUtf8(row[1]);
}

void tst_ReportFormatToolBar::controls()
{
    QFETCH(QString, objectName);
    QFETCH(QString, hint);
    ReportFormatToolBar bar;
    QWidget *control = bar.findChild<QWidget *>(objectName);
    QVERIFY(control);
    QCOMPARE(control->toolTip(), hint);
    QCOMPARE(control->accessibleName(), hint);
    // Only the two spin boxes have a starting value to check: 12 for size and 0 for line spacing.
    if (objectName == QLatin1String("FontSize"))
        QCOMPARE(bar.fontSize()->text(), QStringLiteral("12"));
    if (objectName == QLatin1String("edt_reHJ"))
        QCOMPARE(bar.lineSpacing()->text(), QStringLiteral("0"));
}

void tst_ReportFormatToolBar::buttonsActOnTarget_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("粗体") << "BoldButton"
                          << "bold";
    QTest::newRow("斜体") << "ItalicButton"
                          << "italic";
    QTest::newRow("下划线") << "UnderlineButton"
                            << "underline";
    QTest::newRow("上标") << "tb_re_UP"
                          << "super";
    QTest::newRow("下标") << "tb_re_Down"
                          << "sub";
    QTest::newRow("居中") << "CenterAlign"
                          << "centre";
    QTest::newRow("右对齐") << "RightAlign"
                            << "right";
    QTest::newRow("条目") << "BulletsButton"
                          << "bullet";
}

// Selects 肝脏 in 肝脏正常, clicks one button and checks the effect on 脏. Character formats must stay
// off 常, while alignment and bullets apply to the whole block, which is why those rows read the
// first block. markReportModified must fire at least once, not exactly once.
void tst_ReportFormatToolBar::buttonsActOnTarget()
{
    QFETCH(QString, button);
    QFETCH(QString, expected);
    ReportRichEdit editor;
    editor.setPlainText(QStringLiteral("肝脏正常"));
    ReportFormatToolBar bar;
    bar.setTarget(&editor);
    selectText(editor, QStringLiteral("肝脏"));
    const QTextCharFormat outsideBefore = formatAt(editor, QStringLiteral("常"));
    QSignalSpy modified(&editor, &ReportRichEdit::markReportModified);
    bar.button(button)->click();
    QVERIFY(modified.count() >= 1);

    const QTextCharFormat f = formatAt(editor, QStringLiteral("脏"));
    const QTextBlock block = editor.document()->firstBlock();
    QString actual;
    // expected names the property, and actual takes that name only when the property is set, so a
    // miss shows as an empty string in the comparison.
    if (expected == QLatin1String("bold"))
        actual = f.fontWeight() >= QFont::Bold ? expected : QString();
    else if (expected == QLatin1String("italic"))
        actual = f.fontItalic() ? expected : QString();
    else if (expected == QLatin1String("underline"))
        actual = f.fontUnderline() ? expected : QString();
    else if (expected == QLatin1String("super"))
        actual = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? expected : QString();
    else if (expected == QLatin1String("sub"))
        actual = f.verticalAlignment() == QTextCharFormat::AlignSubScript ? expected : QString();
    else if (expected == QLatin1String("centre"))
        actual = (block.blockFormat().alignment() & Qt::AlignHCenter) ? expected : QString();
    else if (expected == QLatin1String("right"))
        actual = (block.blockFormat().alignment() & Qt::AlignRight) ? expected : QString();
    else if (expected == QLatin1String("bullet"))
        actual = block.textList() ? expected : QString();
    QCOMPARE(actual, expected);
    // Text outside the selection keeps its format.
    QCOMPARE(formatAt(editor, QStringLiteral("常")), outsideBefore);
}

// The size box sets 20 points on the selection only. A line spacing of 7 is clamped to 3, the
// box's maximum, and every block, not only the selected one, gets a minimum line height. Setting 2
// stores 200 on the last block, 100 per step.
void tst_ReportFormatToolBar::sizeAndLineSpacingBoxes()
{
    ReportRichEdit editor;
    editor.setPlainText(QStringLiteral("肝脏\n正常"));
    ReportFormatToolBar bar;
    bar.setTarget(&editor);
    selectText(editor, QStringLiteral("肝脏"));
    bar.fontSize()->setValue(20);
    QCOMPARE(formatAt(editor, QStringLiteral("脏")).fontPointSize(), 20.0);

    bar.lineSpacing()->setValue(7);
    QCOMPARE(bar.lineSpacing()->value(), 3);
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::MinimumHeight));
    bar.lineSpacing()->setValue(2);
    QCOMPARE(bar.lineSpacing()->value(), 2);
    QCOMPARE(editor.document()->lastBlock().blockFormat().lineHeight(), 200.0);
}

// Builds 普通 in the default format and 粗体 bold at 22 points. Selecting each must move the bold
// button and size box to match. Meanwhile markReportModified stays silent, so updating the bar's
// own controls writes nothing back into the text.
void tst_ReportFormatToolBar::syncShowsSelectionWithoutReformatting()
{
    ReportRichEdit editor;
    QTextCursor cursor(editor.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(22);
    cursor.insertText(QStringLiteral("普通"), QTextCharFormat());
    cursor.insertText(QStringLiteral("粗体"), bold);
    ReportFormatToolBar bar;
    bar.setTarget(&editor);
    QSignalSpy modified(&editor, &ReportRichEdit::markReportModified);
    selectText(editor, QStringLiteral("粗体"));
    QVERIFY(bar.button(QStringLiteral("BoldButton"))->isChecked());
    QCOMPARE(bar.fontSize()->value(), 22);
    selectText(editor, QStringLiteral("普通"));
    QVERIFY(!bar.button(QStringLiteral("BoldButton"))->isChecked());
    // Following the selection changed nothing in the text.
    QCOMPARE(modified.count(), 0);
    QVERIFY(formatAt(editor, QStringLiteral("粗")).fontWeight() >= QFont::Bold);
    QVERIFY(formatAt(editor, QStringLiteral("普")).fontWeight() < QFont::Bold);
}

// After retargeting, commands go to conclusion only, even though findings still has a selection.
void tst_ReportFormatToolBar::commandsFollowTheTarget()
{
    ReportRichEdit findings;
    ReportRichEdit conclusion;
    findings.setPlainText(QStringLiteral("所见"));
    conclusion.setPlainText(QStringLiteral("提示"));
    ReportFormatToolBar bar;
    bar.setTarget(&findings);
    bar.setTarget(&conclusion);
    selectText(findings, QStringLiteral("所见"));
    selectText(conclusion, QStringLiteral("提示"));
    bar.button(QStringLiteral("ItalicButton"))->click();
    QVERIFY(formatAt(conclusion, QStringLiteral("示")).fontItalic());
    QVERIFY(!formatAt(findings, QStringLiteral("见")).fontItalic());
}

QTEST_MAIN(tst_ReportFormatToolBar)
#include "tst_reportformattoolbar.moc"
