// Choice groups, the editor's markup commands and how template texts become
// documents in the report: no database needed.

#include "authoring/ReportText.h"
#include "authoring/RtfCodec.h"
#include "authoring/templates/ChoiceGroups.h"
#include "authoring/templates/MarkupEdits.h"
#include "authoring/templates/TemplateDocuments.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace usws;

namespace {

// Returns the format of the offset-th character of the first match, or a default format when
// nothing matches. The cursor goes one past that character because a cursor's charFormat is the
// format of the character before it: a match at 2 with offset 0 reads position 3, i.e. character
// 2.
QTextCharFormat formatAt(QTextDocument &document, const QString &needle, int offset = 0)
{
    const QTextCursor hit = document.find(needle);
    if (hit.isNull())
        return {};
    QTextCursor at(&document);
    at.setPosition(hit.selectionStart() + offset + 1);
    return at.charFormat();
}

// True only when each character of the first match carries phrase markup; formatAt repeats the
// search for every character.
bool markedText(QTextDocument &document, const QString &needle)
{
    const QTextCursor hit = document.find(needle);
    if (hit.isNull())
        return false;
    for (int i = 0; i < needle.size(); ++i)
        if (!ReportText::isPhraseMarkup(formatAt(document, needle, i)))
            return false;
    return true;
}

// A template as the template editor stores it: RTF, here with a bold word.
QString rtfTemplate(const QString &before, const QString &bold, const QString &after)
{
    QTextDocument d;
    QTextCursor c(&d);
    c.insertText(before);
    QTextCharFormat b;
    b.setFontWeight(QFont::Bold);
    c.insertText(bold, b);
    // An empty format ends the bold, so "after" is plain text.
    c.insertText(after, QTextCharFormat());
    return RtfCodec::writeText(d);
}

} // namespace

// Text and document tests with no database; the slots run in declaration order.
class TemplateTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findGroups_data();
    void findGroups();
    void markReplacesGroupsByMarkedFirstAlternative();
    void markKeepsTextWithoutGroupsAsItIs();
    void markKeepsTheGroupsFormat();
    void candidates_data();
    void candidates();
    void clickedRunIsReplacedAndStaysMarked();
    void longMarkedRunIsFoundWhole();
    void markupEdits_data();
    void markupEdits();
    void joinedRtfTemplatesAllArrive();
    void insertIntoReport_data();
    void insertIntoReport();
    void phraseMarkupReachesTheReportOnlyWhenAsked();
    void splitExamParts_data();
    void splitExamParts();
    void lineBreaksRemoved_data();
    void lineBreaksRemoved();
};

void TemplateTextTest::findGroups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("firstAlternatives");

    QTest::newRow("no brackets") << QStringLiteral("肝脏大小正常") << QStringList() << QStringList();
    QTest::newRow("one group") << QStringLiteral("肝脏[大|小]") << QStringList{QStringLiteral("[大|小]")}
                               << QStringList{QStringLiteral("大")};
    QTest::newRow("chinese punctuation between groups")
        << QStringLiteral("肝脏[大小正常|增大|缩小]，[回声均匀|回声增粗]。")
        << QStringList{QStringLiteral("[大小正常|增大|缩小]"), QStringLiteral("[回声均匀|回声增粗]")}
        << QStringList{QStringLiteral("大小正常"), QStringLiteral("回声均匀")};
    // The first "]" and the first "|" belong to different brackets here.
    QTest::newRow("literal brackets before a group")
        << QStringLiteral("[正常] 肝脏[大|小]") << QStringList{QStringLiteral("[大|小]")}
        << QStringList{QStringLiteral("大")};
    // Brackets with no bar inside form no group.
    QTest::newRow("brackets without bar") << QStringLiteral("[正常][待查]") << QStringList() << QStringList();
    // Only the innermost pair with a bar is a group; the outer brackets stay text.
    QTest::newRow("nested: innermost counts")
        << QStringLiteral("[外[甲|乙]层]") << QStringList{QStringLiteral("[甲|乙]")}
        << QStringList{QStringLiteral("甲")};
    // A group needs its closing bracket.
    QTest::newRow("unclosed") << QStringLiteral("回声[均匀|增粗") << QStringList() << QStringList();
    // A line break between the brackets stops the group.
    QTest::newRow("not across a line") << QStringLiteral("[均匀\n|增粗]") << QStringList() << QStringList();
    // Only ASCII brackets delimit; full-width ones are plain text.
    QTest::newRow("full-width brackets are text") << QStringLiteral("【均匀|增粗】") << QStringList() << QStringList();
    // An empty first alternative still counts, read as an empty string.
    QTest::newRow("empty first alternative")
        << QStringLiteral("[|有|无]") << QStringList{QStringLiteral("[|有|无]")} << QStringList{QString()};
    // A bar outside any brackets gives nothing, nor do brackets without a bar.
    QTest::newRow("bar outside brackets") << QStringLiteral("a|b [c] d") << QStringList() << QStringList();
}

// Beyond the lists, each group's position and length must point at its own text; value(0) gives an
// empty string for a group with no alternatives.
void TemplateTextTest::findGroups()
{
    QFETCH(QString, text);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, firstAlternatives);
    QStringList found;
    QStringList first;
    for (const ChoiceGroups::Group &g : ChoiceGroups::find(text)) {
        found << g.text;
        first << g.alternatives.value(0);
        QCOMPARE(text.mid(g.position, g.length), g.text);
    }
    QCOMPARE(found, groups);
    QCOMPARE(first, firstAlternatives);
}

void TemplateTextTest::markReplacesGroupsByMarkedFirstAlternative()
{
    QTextDocument d;
    d.setPlainText(QStringLiteral("肝脏[大小正常|增大|缩小]，[回声均匀|回声增粗]\n脾脏[大小正常|增大|缩小]。"));
    const QStringList groups = ChoiceGroups::mark(&d);
    QCOMPARE(d.toPlainText(), QStringLiteral("肝脏大小正常，回声均匀\n脾脏大小正常。"));
    // Each distinct group once, left to right.
    QCOMPARE(groups, (QStringList{QStringLiteral("[大小正常|增大|缩小]"), QStringLiteral("[回声均匀|回声增粗]")}));
    QVERIFY(markedText(d, QStringLiteral("大小正常")));
    QVERIFY(markedText(d, QStringLiteral("回声均匀")));
    // Text outside the groups, punctuation included, gets no phrase colour.
    QVERIFY(!ReportText::isPhraseColour(formatAt(d, QStringLiteral("肝脏"))));
    QVERIFY(!ReportText::isPhraseColour(formatAt(d, QStringLiteral("，"))));
}

void TemplateTextTest::markKeepsTextWithoutGroupsAsItIs()
{
    QTextDocument d;
    d.setPlainText(QStringLiteral("[正常] 肝脏形态规则。"));
    QVERIFY(ChoiceGroups::mark(&d).isEmpty());
    QCOMPARE(d.toPlainText(), QStringLiteral("[正常] 肝脏形态规则。"));
    QVERIFY(!ReportText::isPhraseColour(formatAt(d, QStringLiteral("正常"))));
    // With no group nothing is edited, so the undo stack stays empty.
    QVERIFY(!d.isUndoAvailable());
}

void TemplateTextTest::markKeepsTheGroupsFormat()
{
    QTextDocument d;
    TemplateDocuments::load(
        &d, rtfTemplate(QStringLiteral("胆囊"), QStringLiteral("[未见结石|可见结石]"), QStringLiteral("。")));
    // The chosen alternative keeps the bold of the bracketed RTF run.
    ChoiceGroups::mark(&d);
    QCOMPARE(d.toPlainText(), QStringLiteral("胆囊未见结石。"));
    QVERIFY(markedText(d, QStringLiteral("未见结石")));
    QCOMPARE(formatAt(d, QStringLiteral("未见结石")).fontWeight(), int(QFont::Bold));
}

void TemplateTextTest::candidates_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("expected");

    const QString size = QStringLiteral("[大小正常|增大|缩小]");
    const QString echo = QStringLiteral("[回声均匀|回声增粗]");
    QTest::newRow("phrase of one group") << QStringList{size, echo} << QStringLiteral("大小正常")
                                         << QStringList{QStringLiteral("大小正常"), QStringLiteral("增大"),
                                                        QStringLiteral("缩小")};
    // The first group's alternatives come first, then the new ones of the second; 增大 and 缩小 appear
    // once.
    QTest::newRow("phrase in two groups, each alternative once")
        << QStringList{QStringLiteral("[增大|缩小]"), QStringLiteral("[增大|正常|缩小]")} << QStringLiteral("增大")
        << QStringList{QStringLiteral("增大"), QStringLiteral("缩小"), QStringLiteral("正常")};
    // "正常" is an alternative of the first group only; the group holding
    // "不正常" is not offered.
    QTest::newRow("whole alternative wins over substring")
        << QStringList{QStringLiteral("[正常|异常]"), QStringLiteral("[不正常|待查]")} << QStringLiteral("正常")
        << QStringList{QStringLiteral("正常"), QStringLiteral("异常")};
    // 回声 equals no alternative, so the groups holding it inside an alternative are offered.
    QTest::newRow("edited phrase falls back to groups containing it")
        << QStringList{size, echo} << QStringLiteral("回声")
        << QStringList{QStringLiteral("回声均匀"), QStringLiteral("回声增粗")};
    // The empty alternative of [|有|无] is left out.
    QTest::newRow("empty alternative not offered") << QStringList{QStringLiteral("[|有|无]")} << QStringLiteral("有")
                                                   << QStringList{QStringLiteral("有"), QStringLiteral("无")};
    // A phrase found in no group gives no candidates.
    QTest::newRow("unknown phrase") << QStringList{size} << QStringLiteral("肝脏") << QStringList();
    QTest::newRow("empty phrase") << QStringList{size} << QString() << QStringList();
}

void TemplateTextTest::candidates()
{
    QFETCH(QStringList, groups);
    QFETCH(QString, phrase);
    QFETCH(QStringList, expected);
    QCOMPARE(ChoiceGroups::candidates(groups, phrase), expected);
}

void TemplateTextTest::clickedRunIsReplacedAndStaysMarked()
{
    QTextDocument d;
    d.setPlainText(QStringLiteral("肝脏[大小正常|增大|缩小]，[回声均匀|回声增粗]"));
    ChoiceGroups::mark(&d);
    // "小正" begins one character into the run 大小正常, so this clicks inside it.
    const int inside = d.toPlainText().indexOf(QStringLiteral("小正"));
    const ChoiceGroups::Run run = ChoiceGroups::markedRunAt(d, inside);
    // run.start and run.end are positions in the plain text, end exclusive.
    QCOMPARE(d.toPlainText().mid(run.start, run.end - run.start), QStringLiteral("大小正常"));
    // Unmarked text gives no run; a click just after a run still hits it.
    QVERIFY(ChoiceGroups::markedRunAt(d, 0).isEmpty());
    QCOMPARE(ChoiceGroups::markedRunAt(d, run.end).start, run.start);

    // The replacement keeps phrase markup so it can be clicked again.
    ChoiceGroups::replaceRun(&d, run, QStringLiteral("增大"));
    QCOMPARE(d.toPlainText(), QStringLiteral("肝脏增大，回声均匀"));
    QVERIFY(markedText(d, QStringLiteral("增大")));
    // After replacement the text is 肝脏增大…, so position 3 is the 大 of 增大.
    const ChoiceGroups::Run again = ChoiceGroups::markedRunAt(d, 3);
    QCOMPARE(d.toPlainText().mid(again.start, again.end - again.start), QStringLiteral("增大"));
    // The neighbouring phrase is a run of its own.
    const ChoiceGroups::Run next = ChoiceGroups::markedRunAt(d, d.toPlainText().indexOf(QStringLiteral("均匀")));
    QCOMPARE(d.toPlainText().mid(next.start, next.end - next.start), QStringLiteral("回声均匀"));
}

void TemplateTextTest::longMarkedRunIsFoundWhole()
{
    const QString longAlternative = QStringLiteral("肝内外胆管未见明显扩张且胆总管内径在正常范围内未见异常回声");
    // Guards that the alternative exceeds 25 characters; the run found from its last character
    // must still reach back to the first.
    QVERIFY(longAlternative.size() > 25);
    QTextDocument d;
    d.setPlainText(QStringLiteral("提示：[") + longAlternative + QStringLiteral("|胆总管扩张]"));
    ChoiceGroups::mark(&d);
    // size() - 1 is the last character, the end of the long alternative after mark.
    const ChoiceGroups::Run run = ChoiceGroups::markedRunAt(d, d.toPlainText().size() - 1);
    QCOMPARE(d.toPlainText().mid(run.start, run.end - run.start), longAlternative);
}

void TemplateTextTest::markupEdits_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("expected");

    QTest::newRow("convert parentheses") << "convert" << QStringLiteral("(增大,缩小)") << QStringLiteral("[增大|缩小]");
    // Full-width parentheses stay, and both the full-width and ASCII commas become bars.
    QTest::newRow("convert full-width parentheses keeps them")
        << "convert" << QStringLiteral("（增大，缩小,正常）") << QStringLiteral("（增大|缩小|正常）");
    // Separate braced words become one group, the blanks between them dropped.
    QTest::newRow("convert braces") << "convert" << QStringLiteral("{增大} {缩小}{正常}")
                                    << QStringLiteral("[增大|缩小|正常]");
    // "&" markers inside braces are removed along with the braces.
    QTest::newRow("convert ampersands") << "convert" << QStringLiteral("{&增大|&缩小}")
                                        << QStringLiteral("[增大|缩小]");
    // An empty item between doubled commas gives no empty alternative.
    QTest::newRow("convert doubled bars")
        << "convert" << QStringLiteral("(增大,,缩小)") << QStringLiteral("[增大|缩小]");
    // Adjacent groups, touching or with a blank, get a comma between them.
    QTest::newRow("repair adjacent groups")
        << "repair" << QStringLiteral("[a|b][c|d] [e|f]") << QStringLiteral("[a|b],[c|d],[e|f]");
    // Empty alternatives at either end are dropped.
    QTest::newRow("repair empty ends") << "repair" << QStringLiteral("[|a|b|]") << QStringLiteral("[a|b]");
    // An empty group becomes a blank.
    QTest::newRow("repair empty group") << "repair" << QStringLiteral("肝[]脏") << QStringLiteral("肝 脏");
    // Brackets of all three kinds, bars and ampersands go; the blank inside [ ] goes with its
    // brackets.
    QTest::newRow("clear brackets") << "clear" << QStringLiteral("(增大){缩小}[ ]a|&b&c")
                                    << QStringLiteral("增大缩小abc");
}

void TemplateTextTest::markupEdits()
{
    QFETCH(QString, command);
    QFETCH(QString, selection);
    QFETCH(QString, expected);
    if (command == QLatin1String("convert"))
        QCOMPARE(MarkupEdits::toChoiceGroups(selection), expected);
    else if (command == QLatin1String("repair"))
        QCOMPARE(MarkupEdits::repair(selection), expected);
    else
        QCOMPARE(MarkupEdits::clearBrackets(selection), expected);
}

void TemplateTextTest::joinedRtfTemplatesAllArrive()
{
    // Joining the stored RTF strings would keep only the first template.
    const QString liver = rtfTemplate(QStringLiteral("肝脏"), QStringLiteral("形态正常"), QString());
    const QString spleen = rtfTemplate(QStringLiteral("脾脏"), QStringLiteral("大小正常"), QString());
    QTextDocument joinedAsText;
    TemplateDocuments::load(&joinedAsText, liver + QStringLiteral("\r\n") + spleen);
    QVERIFY(!joinedAsText.toPlainText().contains(QStringLiteral("脾脏")));

    QTextDocument joined;
    // Each stored text loads into its own document and is appended, one paragraph per template,
    // RTF and plain alike.
    for (const QString &stored : {liver, QStringLiteral("胆囊未见异常"), spleen}) {
        QTextDocument part;
        TemplateDocuments::load(&part, stored);
        TemplateDocuments::append(&joined, part);
    }
    QCOMPARE(joined.toPlainText(), QStringLiteral("肝脏形态正常\n胆囊未见异常\n脾脏大小正常"));
    // Bold from the third template survives the appends.
    QCOMPARE(formatAt(joined, QStringLiteral("大小正常")).fontWeight(), int(QFont::Bold));
}

void TemplateTextTest::insertIntoReport_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("expected");

    QTest::newRow("replace") << QStringLiteral("旧的所见") << false << QStringLiteral("肝脏形态正常");
    QTest::newRow("append after previous text")
        << QStringLiteral("旧的所见\n第二行") << true << QStringLiteral("旧的所见\n第二行\n肝脏形态正常");
    // Appending to an empty editor adds no leading line break.
    QTest::newRow("append to an empty editor") << QString() << true << QStringLiteral("肝脏形态正常");
}

void TemplateTextTest::insertIntoReport()
{
    QFETCH(QString, previous);
    QFETCH(bool, append);
    QFETCH(QString, expected);
    QTextDocument report;
    QTextCursor c(&report);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    // Italic old text tells old from new formatting after an Append.
    c.insertText(previous, italic);
    // Cleared stacks let the single undo() below return to exactly this state, not to before the
    // setup insert.
    report.clearUndoRedoStacks();
    QTextDocument sent;
    TemplateDocuments::load(&sent, rtfTemplate(QStringLiteral("肝脏"), QStringLiteral("形态正常"), QString()));

    // The final false drops phrase markup, as the next test shows.
    TemplateDocuments::insert(
        &report, sent, append ? TemplateDocuments::Placement::Append : TemplateDocuments::Placement::Replace, false);
    QCOMPARE(report.toPlainText(), expected);
    // The sent template's bold reaches the report in each placement.
    QCOMPARE(formatAt(report, QStringLiteral("形态正常")).fontWeight(), int(QFont::Bold));
    if (append && !previous.isEmpty())
        QVERIFY(formatAt(report, QStringLiteral("旧的所见")).fontItalic());
    // One undo step gives the editor back as it was.
    report.undo();
    QCOMPARE(report.toPlainText(), previous);
}

void TemplateTextTest::phraseMarkupReachesTheReportOnlyWhenAsked()
{
    QTextDocument sent;
    sent.setPlainText(QStringLiteral("肝脏[大小正常|增大]"));
    ChoiceGroups::mark(&sent);
    // Each pass inserts into a new report, with phrase markup dropped and then kept.
    for (const bool keep : {false, true}) {
        QTextDocument report;
        TemplateDocuments::insert(&report, sent, TemplateDocuments::Placement::Replace, keep);
        QCOMPARE(report.toPlainText(), QStringLiteral("肝脏大小正常"));
        QCOMPARE(ReportText::isPhraseMarkup(formatAt(report, QStringLiteral("大小正常"))), keep);
    }
    // The send window keeps its markup either way.
    QVERIFY(markedText(sent, QStringLiteral("大小正常")));
}

void TemplateTextTest::splitExamParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    // Bars, commas and blanks all separate parts; surrounding blanks are dropped.
    QTest::newRow("joined by bars") << QStringLiteral("肝脏|胆囊|脾脏")
                                    << QStringList{QStringLiteral("肝脏"), QStringLiteral("胆囊"),
                                                   QStringLiteral("脾脏")};
    QTest::newRow("commas and blanks") << QStringLiteral(" 肝脏, 胆囊  脾脏 ")
                                       << QStringList{QStringLiteral("肝脏"), QStringLiteral("胆囊"),
                                                      QStringLiteral("脾脏")};
    QTest::newRow("one part") << QStringLiteral("甲状腺") << QStringList{QStringLiteral("甲状腺")};
    // An empty string gives an empty list, not one empty part.
    QTest::newRow("empty") << QString() << QStringList();
}

void TemplateTextTest::splitExamParts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(TemplateDocuments::splitExamParts(text), parts);
}

void TemplateTextTest::lineBreaksRemoved_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("plainAfter");
    QTest::addColumn<bool>("rtfAfter");

    // "\par" then CRLF then a word: removing CRLF from the RTF source would
    // make "\parLiver", an unknown control word, and lose the word.
    QTest::newRow("rtf paragraphs") << QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Kidney\\par\r\n"
                                                      "Liver\\par\r\nSpleen}")
                                    << QStringLiteral("KidneyLiverSpleen") << true;
    // Plain text loses both a CRLF and a lone LF.
    QTest::newRow("plain text") << QStringLiteral("肝脏\r\n胆囊\n脾脏") << QStringLiteral("肝脏胆囊脾脏") << false;
    QTest::newRow("nothing to remove") << QStringLiteral("肝脏未见异常") << QStringLiteral("肝脏未见异常") << false;
}

void TemplateTextTest::lineBreaksRemoved()
{
    QFETCH(QString, stored);
    QFETCH(QString, plainAfter);
    QFETCH(bool, rtfAfter);
    const QString after = TemplateDocuments::withoutLineBreaks(stored);
    // The result is still RTF exactly when the input was.
    QCOMPARE(RtfCodec::looksLikeRtf(after), rtfAfter);
    QTextDocument d;
    TemplateDocuments::load(&d, after);
    QCOMPARE(d.toPlainText(), plainAfter);
    // Text without breaks comes back unchanged.
    if (stored == plainAfter)
        QCOMPARE(after, stored);
}

QTEST_MAIN(TemplateTextTest)
#include "tst_templates_text.moc"
