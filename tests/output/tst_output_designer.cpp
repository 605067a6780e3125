// The template designer's logic: writing templates back, the checks before
// saving, saving beside a backup, the edits with undo and redo, and the
// preview's hit test, on the shipped templates and small fixtures.

#include "ReportTestSupport.h"

#include "core/AtomicFile.h"
#include "output/ReportFields.h"
#include "output/ReportLayouter.h"
#include "output/ReportTemplateWriter.h"
#include "output/designer/DesignPreview.h"
#include "output/designer/ReportFormatFile.h"
#include "output/designer/TemplateChecker.h"
#include "output/designer/TemplateDocument.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using namespace usws::test;

namespace {

// Gives an empty array when the file cannot be opened, with no error of its own, so a missing
// shipped template shows up later in the parse or comparison that uses the result.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Uses qFatal rather than QVERIFY because QVERIFY expands to a bare return and cannot be used in a
// function that returns a value. qFatal ends the whole test executable, so a fixture that does not
// parse stops every remaining slot, not just the current one.
ReportTemplate parsed(const QByteArray &text)
{
    const Result<ReportTemplate> t = ReportTemplate::parse(text);
    if (!t)
        qFatal("%s", qPrintable(t.error()));
    return t.value();
}

// The page model of a template laid out with the test font and a case row.
QJsonDocument pageModel(ReportTemplate t, const QString &imageDir = {})
{
    // Builds with the test font so that measured text, and therefore every item rectangle in the
    // JSON, depends only on that one installed font. The fixed print time keeps any date text the
    // same between two builds, which is what lets two page models be compared byte for byte.
    useTestFont(t);
    ContractValues values;
    values.fontName = reportTestFont();
    values.caseImageDir = imageDir;
    CaseReport report = CaseReport::build(t, values, sampleCaseRow(), fixedPrintTime());
    // The bound "hostname" object carries its own font family, so it is set separately after the
    // build. The relayout that follows is needed because the font changed after the first layout;
    // without it the old measurements would remain.
    if (ReportObject *host = report.bound.findObject(QStringLiteral("hostname")))
        host->font.family = reportTestFont();
    report.relayout();
    return report.pages.toJson();
}

// The box of the first page item drawn for `object`.
QJsonArray itemRect(const QJsonDocument &model, const QString &object)
{
    // Searches only the first page and returns the first match. When nothing matches it returns an
    // empty array, so indexing it later reads 0 rather than failing.
    for (const QJsonValue item : model[QStringLiteral("pages")][0][QStringLiteral("items")].toArray())
        if (item[QStringLiteral("object")].toString() == object)
            return item[QStringLiteral("rect")].toArray();
    return {};
}

// Fixture meant to carry each attribute the writer must keep: escaped "&lt;" and "&quot;", a label
// bound to a dataset, a line drawn right to left, a stretching rich object with a fallback, and a
// picture with no file. The bracket text is kept exactly as written, as the content check in
// writerKeepsEveryAttribute shows.
const QByteArray EveryAttribute = R"rpt(<?xml version="1.0" encoding="UTF-8"?>
<report format="rptml" version="1" name="full">
  <page paper="A5" orientation="landscape" margins="5mm 6mm 7mm 8mm" font-family="宋体" font-size="11pt" font-bold="true"/>
  <datasets><dataset name="db"/></datasets>
  <band kind="pageHeader" name="Head" height="60" tag="x">
    <text name="T1" left="1.5" top="2" width="300" height="20" frame="l,b" frame-width="2" frame-color="#ff0000" fill="#80ffff00" font-family="黑体" font-size="9pt" font-bold="false" font-italic="true" font-underline="true" color="#0000ff" h-align="justify" v-align="bottom" word-wrap="false" line-spacing="1.5" format="0.00" visible="false" visible-if="notEmpty(db.jianyi)" tag="7">a &lt; b [[x] [db."name"] [Date | yyyy]</text>
    <line name="L1" x1="300" y1="40" x2="10" y2="40" pen-width="2.5" style="dash" color="#00ff00"/>
    <rect name="R1" left="0" top="44" width="50" height="10" frame="all" fill="#eeeeee"/>
  </band>
  <band kind="summary" name="Sum" height="100" allow-split="true" dataset="db">
    <rich name="R2" left="0" top="0" width="400" height="40" stretch="true" source="[db.&quot;rtf_suoJian&quot;]" fallback="[db.&quot;jinchasuojian&quot;]"/>
    <picture name="P1" left="0" top="50" width="40" height="30" fit="center" file="[db.&quot;imagepath&quot;]"/>
    <picture name="P2" left="50" top="50" width="40" height="30" fit="none"/>
  </band>
</report>
)rpt";

} // namespace

class TestTemplateDesigner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Uses QVERIFY, not QSKIP, so the whole suite fails rather than being skipped when no test
    // font is installed; every layout comparison below depends on it.
    void initTestCase() { QVERIFY(!reportTestFont().isEmpty()); }

    void writtenTemplateReadsBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("source");
        // Both shipped templates plus the hand-made fixture, so the round trip covers the real
        // files and every attribute.
        QTest::newRow("a4") << readAll(shippedTemplate(QStringLiteral("a4.rptml")));
        QTest::newRow("a5-landscape") << readAll(shippedTemplate(QStringLiteral("a5-landscape.rptml")));
        QTest::newRow("every attribute") << EveryAttribute;
    }
    void writtenTemplateReadsBackUnchanged()
    {
        QFETCH(QByteArray, source);
        const ReportTemplate original = parsed(source);
        // The second write is compared with the first, not with the source, because the writer's
        // formatting need not match the shipped file's. What matters is that write then parse
        // reaches a fixed point, and that the laid-out page is unchanged.
        const QByteArray written = ReportTemplateWriter::write(original);
        const ReportTemplate again = parsed(written);
        QCOMPARE(ReportTemplateWriter::write(again), written);
        // Nothing the engine uses was lost on the way.
        QCOMPARE(pageModel(again).toJson(), pageModel(original).toJson());
    }

    void writerKeepsEveryAttribute()
    {
        ReportTemplate t = parsed(EveryAttribute);
        // An embedded picture survives too.
        QImage logo(8, 6, QImage::Format_RGB32);
        logo.fill(Qt::red);
        // P2 has no file attribute, so this image can only come back if the writer embeds the
        // pixels themselves.
        t.findObject(QStringLiteral("P2"))->image = logo;
        const ReportTemplate back = parsed(ReportTemplateWriter::write(t));

        QCOMPARE(back.page.paper, QStringLiteral("A5"));
        QVERIFY(back.page.landscape);
        // The fixture's margins "5mm 6mm 7mm 8mm" come back as QMarginsF(8, 5, 6, 7). QMarginsF
        // takes left, top, right, bottom, so the attribute lists top 5, right 6, bottom 7, left 8.
        QCOMPARE(back.page.marginsMm, QMarginsF(8, 5, 6, 7));
        QVERIFY(back.page.font.bold);
        const ReportObject *t1 = back.findObject(QStringLiteral("T1"));
        QVERIFY(t1);
        QCOMPARE(t1->rect, QRectF(1.5, 2, 300, 20));
        // frame="l,b" sets only index 0 and index 3, so left is stored at 0 and bottom at 3.
        QVERIFY(t1->frame[0] && !t1->frame[1] && !t1->frame[2] && t1->frame[3]);
        QCOMPARE(t1->frameWidth, 2.0);
        QCOMPARE(t1->frameColor, QColor(Qt::red));
        // "#80ffff00" is read as alpha first: 0x80 gives alpha 128, then red 255, green 255, blue
        // 0.
        QCOMPARE(t1->fill, QColor(255, 255, 0, 128));
        // Matches the fixture's font-family="黑体", font-size 9, bold false, italic true, underline
        // true, in that field order.
        QCOMPARE(t1->font, (FontStyle{QStringLiteral("黑体"), 9, false, true, true}));
        QCOMPARE(t1->color, QColor(Qt::blue));
        QCOMPARE(t1->hAlign, HAlign::Justify);
        QCOMPARE(t1->vAlign, VAlign::Bottom);
        QVERIFY(!t1->wordWrap);
        QCOMPARE(t1->lineSpacing, 1.5);
        QCOMPARE(t1->format, QStringLiteral("0.00"));
        QVERIFY(!t1->visible);
        QCOMPARE(t1->visibleIf, QStringLiteral("notEmpty(db.jianyi)"));
        QCOMPARE(t1->tag, QStringLiteral("7"));
        // The entity "&lt;" comes back as a plain "<", and the quoted column name keeps its
        // quotes.
        QCOMPARE(t1->content, QStringLiteral("a < b [[x] [db.\"name\"] [Date | yyyy]"));
        const ReportObject *line = back.findObject(QStringLiteral("L1"));
        // The endpoints keep the order they were written in, from (300, 40) to (10, 40); the
        // writer does not normalise direction.
        QCOMPARE(line->line, QLineF(300, 40, 10, 40));
        QCOMPARE(line->penStyle, Qt::DashLine);
        QCOMPARE(line->penWidth, 2.5);
        QCOMPARE(line->frameColor, QColor(Qt::green));
        QCOMPARE(back.findObject(QStringLiteral("R1"))->kind, ObjectKind::Rect);
        const ReportObject *rich = back.findObject(QStringLiteral("R2"));
        QCOMPARE(rich->source, QStringLiteral("[db.\"rtf_suoJian\"]"));
        QCOMPARE(rich->fallback, QStringLiteral("[db.\"jinchasuojian\"]"));
        QVERIFY(rich->stretch);
        QCOMPARE(back.findObject(QStringLiteral("P1"))->fit, PictureFit::Center);
        QCOMPARE(back.findObject(QStringLiteral("P1"))->fileExpr, QStringLiteral("[db.\"imagepath\"]"));
        QCOMPARE(back.findObject(QStringLiteral("P2"))->image.pixelColor(3, 3), QColor(Qt::red));
        ReportTemplate head = back;
        QCOMPARE(head.findBand(QStringLiteral("Sum"))->dataset, QStringLiteral("db"));
        QVERIFY(head.findBand(QStringLiteral("Sum"))->allowSplit);
        QCOMPARE(head.findBand(QStringLiteral("Head"))->tag, QStringLiteral("x"));
    }

    void writerReportsTheLineOfEachItem()
    {
        const ReportTemplate t = parsed(readAll(shippedTemplate(QStringLiteral("a4.rptml"))));
        QList<int> lines;
        // The writer fills `lines` with one 1-based line number per item: each band first, then
        // that band's objects in order. Subtracting 1 turns a number into an index into `text`.
        // QList::value returns an empty array when out of range, so a bad number fails the
        // contains check instead of crashing.
        const QList<QByteArray> text = ReportTemplateWriter::write(t, &lines).split('\n');
        int index = 0;
        for (const ReportBand &band : t.bands) {
            QVERIFY(text.value(lines.value(index++) - 1).contains("name=\"" + band.name.toUtf8() + '"'));
            for (const ReportObject &o : band.objects)
                QVERIFY2(text.value(lines.value(index++) - 1).contains("name=\"" + o.name.toUtf8() + '"'),
                         qPrintable(o.name));
        }
    }

    void fieldReferencesAreReadAsTheEngineReadsThem()
    {
        // Of the seven bracketed pieces, four are references. "[[x]", "[Date|yyyy]" and the
        // unclosed "[open" are not. The order is: name, then sex (spaces around the "|" are
        // allowed), then "[oops]" marked unreadable, then "[his.id]" with dataset "his".
        const QList<ReportFields::Reference> refs = ReportFields::references(
            QStringLiteral("[[x] [db.\"name\"] [Date|yyyy] [db.sex | x] [oops] [his.id] [open"));
        QCOMPARE(refs.size(), 4);
        QCOMPARE(refs[0].column, QStringLiteral("name"));
        QCOMPARE(refs[1].column, QStringLiteral("sex"));
        QVERIFY(!refs[2].readable);
        QCOMPARE(refs[3].dataset, QStringLiteral("his"));
        // Quotes around a column are stripped in conditions as well. A condition with no dataset
        // prefix, such as "pictures >= 3", yields no reference.
        QCOMPARE(ReportFields::conditionReferences(QStringLiteral("empty(db.\"HuiZhenDoc\")")).value(0).column,
                 QStringLiteral("HuiZhenDoc"));
        QVERIFY(ReportFields::conditionReferences(QStringLiteral("pictures >= 3")).isEmpty());
    }

    void checkerPassesTheShippedTemplates()
    {
        // Also covers a list template that is not a case report, so the checker must accept every
        // dataset and field it uses. problems.value(0) returns a default problem when the list is
        // empty, which keeps the always-evaluated message safe.
        for (const char *name : {"a4.rptml", "a5-landscape.rptml", "病案管理-病人列表.rptml"}) {
            const QList<TemplateProblem> problems =
                TemplateChecker::check(readAll(shippedTemplate(QString::fromUtf8(name))));
            QVERIFY2(problems.isEmpty(), qPrintable(problems.value(0).text));
        }
    }

    void checkerRefusesEachFault_data()
    {
        QTest::addColumn<QByteArray>("band");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        // The band starts on line 3 of the fixture; its objects follow.
        QTest::newRow("parse error") << QByteArray("  <text name=\"A\" left=\"x\"/>\n") << 4
                                     << QStringLiteral("报告格式第 4 行: 属性 left 的长度无效: x");
        // The unmatched tag makes the text invalid XML; the row leaves the message empty, so only
        // the reported line (5) is checked.
        QTest::newRow("not xml") << QByteArray("  <text name=\"A\">\n  </band>\n") << 5 << QString();
        QTest::newRow("duplicate name") << QByteArray("  <text name=\"A\"/>\n  <text name=\"A\"/>\n") << 5
                                        << QStringLiteral("报告格式第 5 行: 名称重复: A");
        QTest::newRow("unknown column") << QByteArray("  <text name=\"A\">姓名：[db.\"xingming\"]</text>\n") << 4
                                        << QStringLiteral("第 4 行: A: 未知的字段: db.xingming");
        QTest::newRow("unknown column in rich") << QByteArray("  <rich name=\"A\" fallback=\"[db.nope]\"/>\n") << 4
                                                << QStringLiteral("第 4 行: A: 未知的字段: db.nope");
        QTest::newRow("unknown column in condition")
            << QByteArray("  <text name=\"A\" visible-if=\"notEmpty(db.nope)\">x</text>\n") << 4
            << QStringLiteral("第 4 行: A: 未知的字段: db.nope");
        QTest::newRow("unknown data set") << QByteArray("  <text name=\"A\">[his.\"name\"]</text>\n") << 4
                                          << QStringLiteral("第 4 行: A: 未知的数据集: his");
        QTest::newRow("unreadable field") << QByteArray("  <text name=\"A\">[name]</text>\n") << 4
                                          << QStringLiteral("第 4 行: A: 无法识别的字段: [name]");
        // Some names are reserved for content the program fills in. Picture1 must be a picture
        // object, while hostname and Memo44 must be text objects, whatever other kind of object
        // uses them.
        QTest::newRow("picture name on a text")
            << QByteArray("  <text name=\"Picture1\">x</text>\n") << 4
            << QStringLiteral("第 4 行: Picture1: 此名称由程序填入图片，应为图片对象");
        QTest::newRow("text name on a picture")
            << QByteArray("  <picture name=\"hostname\"/>\n") << 4
            << QStringLiteral("第 4 行: hostname: 此名称由程序填入文字，应为文本对象");
        QTest::newRow("report text on a line")
            << QByteArray("  <line name=\"Memo44\" x1=\"0\" y1=\"0\" x2=\"9\" y2=\"0\"/>\n") << 4
            << QStringLiteral("第 4 行: Memo44: 此名称由程序填入文字，应为文本对象");
        QTest::newRow("negative size") << QByteArray("  <text name=\"A\" width=\"-4\">x</text>\n") << 4
                                       << QStringLiteral("第 4 行: A: 宽度和高度不能为负");
    }
    void checkerRefusesEachFault()
    {
        QFETCH(QByteArray, band);
        QFETCH(int, line);
        QFETCH(QString, message);
        const QByteArray text = "<report format=\"rptml\">\n<page paper=\"A4\"/>\n<band kind=\"summary\" name=\"S\" "
                                "height=\"100\">\n" +
                                band + "</band>\n</report>\n";
        const QList<TemplateProblem> problems = TemplateChecker::check(text);
        // Exactly one problem per row, so each fault is shown to be found on its own, without side
        // effects on other checks.
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems[0].line, line);
        if (!message.isEmpty())
            QCOMPARE(problems[0].text, message);
    }

    void checkerFindsEveryFaultOfAnEditedModel()
    {
        TemplateDocument doc(parsed(readAll(shippedTemplate(QStringLiteral("a4.rptml")))));
        const TemplateItem memo2 = doc.find(QStringLiteral("Memo2"));
        // Renaming Memo2 to Memo1 makes a duplicate name, and Memo3's "[db.x]" names an unknown
        // column. Memo4's "[db.CSID]" must pass because column names match regardless of case, so
        // exactly two problems are expected.
        doc.editObject(memo2, [](ReportObject &o) { o.name = QStringLiteral("Memo1"); });
        doc.editObject(doc.find(QStringLiteral("Memo3")),
                       [](ReportObject &o) { o.content = QStringLiteral("[db.x]"); });
        // Column names match without regard to case, as the engine reads them.
        doc.editObject(doc.find(QStringLiteral("Memo4")),
                       [](ReportObject &o) { o.content = QStringLiteral("[db.CSID]"); });
        QList<int> lines;
        // Called only for the line numbers; the written text is discarded. The checker's messages
        // cite lines of the text the writer would produce, not of the shipped file.
        ReportTemplateWriter::write(doc.report(), &lines);
        const QList<TemplateProblem> problems = TemplateChecker::check(doc.report());
        QCOMPARE(problems.size(), 2);
        // Lines are listed band first: Memo2 (now a second Memo1) is the
        // 5th object of the first band, Memo3 the 6th.
        QCOMPARE(problems[0].text, QStringLiteral("第 %1 行: Memo1: 名称重复").arg(lines[6]));
        QCOMPARE(problems[1].text, QStringLiteral("第 %1 行: Memo3: 未知的字段: db.x").arg(lines[7]));
    }

    void savingKeepsTheOldFileAndTheEngineReadsTheNewOne()
    {
        QTemporaryDir dir;
        const QByteArray shipped = readAll(shippedTemplate(QStringLiteral("a4.rptml")));
        QFile::copy(shippedTemplate(QStringLiteral("a4.rptml")), dir.filePath(QStringLiteral("a4.rptml")));
        const Result<ReportTemplate> opened = ReportFormatFile::open(dir.path(), QStringLiteral("a4.rptml"));
        QVERIFY(opened);
        TemplateDocument doc(opened.value());
        const TemplateItem host = doc.find(QStringLiteral("hostname"));
        QRectF mm = TemplateDocument::rectMm(*doc.object(host));
        // Moves the hostname box 5 mm down. The saved file shows top="18.898", so one millimetre
        // is written as about 3.78 units.
        mm.translate(0, 5);
        QVERIFY(doc.editObject(host, [&](ReportObject &o) { TemplateDocument::setRectMm(o, mm); }));
        // Saving copies the file it replaces to "a4.rptml.bak" before writing, so the backup holds
        // the shipped bytes.
        QVERIFY(ReportFormatFile::save(dir.path(), QStringLiteral("a4.rptml"), doc.report()));

        QCOMPARE(readAll(dir.filePath(QStringLiteral("a4.rptml.bak"))), shipped);
        const QByteArray saved = readAll(dir.filePath(QStringLiteral("a4.rptml")));
        QVERIFY(saved.contains("<text name=\"hostname\" left=\"0\" top=\"18.898\" width=\"718\" height=\"34\""));
        const Result<ReportTemplate> reread = ReportTemplate::load(dir.filePath(QStringLiteral("a4.rptml")));
        QVERIFY(reread);
        const QJsonArray before = itemRect(pageModel(parsed(shipped)), QStringLiteral("hostname"));
        const QJsonArray after = itemRect(pageModel(reread.value()), QStringLiteral("hostname"));
        // Layout agrees with the saved file: the box keeps its left edge and moves down by the
        // same 5 mm, about 18.9 units.
        QCOMPARE(after[0].toDouble(), before[0].toDouble());
        QCOMPARE(after[1].toDouble(), before[1].toDouble() + 18.9);
        // Saving again keeps the previous save, not the shipped file.
        QVERIFY(ReportFormatFile::save(dir.path(), QStringLiteral("a4.rptml"), doc.report()));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("a4.rptml.bak"))), saved);
    }

    void savingRefusesWhatItMustNotWrite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("faulty");
        QTest::addColumn<QString>("message");
        // Every refused name is echoed after this prefix. Parent folders, sub folders, absolute
        // paths, backslash paths and any extension other than .rptml are all refused.
        const QString notBare = QStringLiteral("报告格式只能保存在报告格式目录中，请只输入文件名: ");
        QTest::newRow("parent folder") << QStringLiteral("../a4.rptml") << false
                                       << notBare + QStringLiteral("../a4.rptml");
        QTest::newRow("sub folder") << QStringLiteral("sub/a4.rptml") << false
                                    << notBare + QStringLiteral("sub/a4.rptml");
        QTest::newRow("absolute") << QStringLiteral("/tmp/a4.rptml") << false
                                  << notBare + QStringLiteral("/tmp/a4.rptml");
        QTest::newRow("backslash") << QStringLiteral("..\\a4.rptml") << false
                                   << notBare + QStringLiteral("..\\a4.rptml");
        QTest::newRow("other extension") << QStringLiteral("a4.fr3") << false << notBare + QStringLiteral("a4.fr3");
        QTest::newRow("faulty template") << QStringLiteral("a4.rptml") << true
                                         << QStringLiteral("报告格式有误，未保存:\n第 12 行: Memo1: 未知的字段: db.x");
    }
    void savingRefusesWhatItMustNotWrite()
    {
        QFETCH(QString, name);
        QFETCH(bool, faulty);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
        const QString target = dir.filePath(QStringLiteral("a4.rptml"));
        QFile::copy(shippedTemplate(QStringLiteral("a4.rptml")), target);
        const QByteArray before = readAll(target);
        ReportTemplate t = parsed(before);
        if (faulty)
            t.findObject(QStringLiteral("Memo1"))->content = QStringLiteral("[db.x]");
        const Status s = ReportFormatFile::save(dir.path(), name, t);
        QVERIFY(!s);
        QCOMPARE(s.error(), message);
        // Nothing is written on refusal: the target keeps its bytes, no .bak or other file appears
        // beside it, and "sub" stays empty.
        QCOMPARE(readAll(target), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a4.rptml")});
        QCOMPARE(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files), QStringList());
    }

    void aFailedWriteLeavesTheOldFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("write fails") << int(AtomicWriteFault::Fail);
        QTest::newRow("short write") << int(AtomicWriteFault::Short);
    }
    void aFailedWriteLeavesTheOldFile()
    {
        QFETCH(int, fault);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a4.rptml"));
        QFile::copy(shippedTemplate(QStringLiteral("a4.rptml")), target);
        const QByteArray before = readAll(target);
        ReportTemplate t = parsed(before);
        t.findObject(QStringLiteral("Memo1"))->content = QStringLiteral("改");
        // The injected fault is cleared straight after the save so that it does not leak into
        // later slots. The old file must survive both a failed write and a short write.
        setAtomicWriteFaultForTest(AtomicWriteFault(fault));
        const Status s = ReportFormatFile::save(dir.path(), QStringLiteral("a4.rptml"), t);
        setAtomicWriteFaultForTest(AtomicWriteFault::None);
        QVERIFY(!s);
        QVERIFY(s.error().startsWith(QStringLiteral("无法保留原报告格式文件，未保存: ")));
        QCOMPARE(readAll(target), before);
    }

    void newFileNamesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << QStringLiteral("我的格式") << QStringLiteral("我的格式.rptml");
        QTest::newRow("with extension") << QStringLiteral("b5.rptml") << QStringLiteral("b5.rptml");
        QTest::newRow("spaces") << QStringLiteral("  b5 ") << QStringLiteral("b5.rptml");
        // fileNameFor trims spaces and appends ".rptml" when it is missing. An empty result means
        // refusal, as for a folder part, "..", or empty input.
        QTest::newRow("folder") << QStringLiteral("x/b5") << QString();
        QTest::newRow("parent") << QStringLiteral("..") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void newFileNamesStayInTheFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        QCOMPARE(ReportFormatFile::fileNameFor(typed), fileName);
    }

    void editsUndoAndRedo()
    {
        const ReportTemplate a4 = parsed(readAll(shippedTemplate(QStringLiteral("a4.rptml"))));
        TemplateDocument doc(a4);
        const QByteArray original = ReportTemplateWriter::write(a4);
        QVERIFY(!doc.modified());
        // An edit that changes nothing returns false and records no undo step.
        QVERIFY(!doc.editObject(doc.find(QStringLiteral("Memo1")), [](ReportObject &) {}));
        QVERIFY(!doc.canUndo());

        const TemplateItem added = doc.addObject(1, ObjectKind::Text);
        // Text objects take the next free MemoN name; in the shipped a4 template that is Memo15.
        QCOMPARE(doc.object(added)->name, QStringLiteral("Memo15"));
        const TemplateItem copy = doc.duplicate(doc.find(QStringLiteral("Memo14")));
        QCOMPARE(doc.object(copy)->name, QStringLiteral("Memo16"));
        // A duplicate gets the next free name and is inserted right after its source in the same
        // band.
        QCOMPARE(copy.object, doc.find(QStringLiteral("Memo14")).object + 1);
        const TemplateItem moved = doc.move(doc.find(QStringLiteral("LblJL")), -1);
        QCOMPARE(doc.band(moved)->objects.at(moved.object).name, QStringLiteral("LblJL"));
        // Moving by -1 swaps LblJL with the object before it, dbjinchasuojian.
        QCOMPARE(doc.band(moved)->objects.at(moved.object + 1).name, QStringLiteral("dbjinchasuojian"));
        const TemplateItem after = doc.remove(doc.find(QStringLiteral("LblSJ")));
        QVERIFY(!doc.find(QStringLiteral("LblSJ")).isObject());
        // remove returns the item to select afterwards, here band 1, object 0.
        QCOMPARE(after, (TemplateItem{1, 0}));
        QVERIFY(doc.modified());
        const QByteArray edited = ReportTemplateWriter::write(doc.report());

        // Four undos undo the four edits, so the written bytes equal the original and modified()
        // is false again.
        for (int i = 0; i < 4; ++i)
            doc.undo();
        QVERIFY(!doc.canUndo());
        QCOMPARE(ReportTemplateWriter::write(doc.report()), original);
        QVERIFY(!doc.modified());
        for (int i = 0; i < 4; ++i)
            doc.redo();
        QCOMPARE(ReportTemplateWriter::write(doc.report()), edited);
        // markSaved makes the current state the new unmodified baseline.
        doc.markSaved();
        QVERIFY(!doc.modified());
        // A new edit after an undo drops what could be redone.
        doc.undo();
        doc.addObject(0, ObjectKind::Line);
        QVERIFY(!doc.canRedo());
    }

    void newObjectsNeverTakeAFilledName()
    {
        ReportTemplate t;
        t.bands << ReportBand{};
        // Fills Memo1 to Memo43.
        for (int i = 1; i <= 43; ++i) {
            ReportObject o;
            o.name = QStringLiteral("Memo%1").arg(i);
            t.bands[0].objects << o;
        }
        TemplateDocument doc(t);
        // The next text name is Memo45, not Memo44, because Memo44 is a name the program fills
        // with its own text (see the checker row "report text on a line").
        QCOMPARE(doc.object(doc.addObject(0, ObjectKind::Text))->name, QStringLiteral("Memo45"));
        QCOMPARE(doc.object(doc.addObject(0, ObjectKind::Picture))->name, QStringLiteral("Image1"));
        doc.editObject(doc.find(QStringLiteral("Image1")),
                       [](ReportObject &o) { o.name = QStringLiteral("Picture1"); });
        // Picture1 is a name the program fills with a picture, so a duplicate of it does not
        // become Picture2; it takes the next free ImageN name, Image1, which was freed by the
        // rename. The checker then finds nothing wrong with the result.
        QCOMPARE(doc.object(doc.duplicate(doc.find(QStringLiteral("Picture1"))))->name, QStringLiteral("Image1"));
        QVERIFY(TemplateChecker::check(doc.report()).isEmpty());
    }

    void lineGeometryFollowsItsBox()
    {
        ReportObject line;
        line.kind = ObjectKind::Line;
        line.line = QLineF(100, 40, 0, 0); // drawn from bottom right to top left
        const double k = ReportUnits::PerMm;
        // The box of a line is the bounding rectangle of its two endpoints, converted to
        // millimetres, whichever way the line is drawn.
        QCOMPARE(TemplateDocument::rectMm(line), QRectF(0, 0, 100 / k, 40 / k));
        TemplateDocument::setRectMm(line, QRectF(10, 20, 30, 0));
        // Setting the box to left 10, top 20, width 30, height 0 keeps the right-to-left
        // direction. x1 becomes the right edge, 40 mm, and x2 the left edge, 10 mm, both at y 20
        // mm.
        QCOMPARE(line.line, QLineF(40 * k, 20 * k, 10 * k, 20 * k));
    }

    void previewFindsTheObjectUnderThePoint()
    {
        DesignPreview preview;
        ReportTemplate t = parsed(readAll(shippedTemplate(QStringLiteral("a4.rptml"))));
        useTestFont(t);
        // The final argument is the number of sample pictures, which is why only the first three
        // picture boxes get bounds below.
        const RenderedReport pages = preview.render(t, ContractValues{}, DesignPreview::sampleCaseRow(), 3);
        QCOMPARE(pages.pages.size(), 1);
        const RenderedPage &page = pages.pages.first();
        const QRectF host = DesignPreview::objectBounds(page, QStringLiteral("hostname"));
        QVERIFY(!host.isEmpty());
        QCOMPARE(DesignPreview::objectAt(page, host.center()), QStringLiteral("hostname"));
        // The sample pictures fill the first three boxes of the picture rule.
        const QRectF third = DesignPreview::objectBounds(page, QStringLiteral("Picture3"));
        QVERIFY(!third.isEmpty());
        QCOMPARE(DesignPreview::objectAt(page, third.center()), QStringLiteral("Picture3"));
        // Picture4 has no sample picture, so it is not drawn and has empty bounds.
        QVERIFY(DesignPreview::objectBounds(page, QStringLiteral("Picture4")).isEmpty());
        const QRectF line = DesignPreview::objectBounds(page, QStringLiteral("Line1"));
        // A point 2 units off the line's centre still counts as a hit on Line1. The point (2, 2)
        // near the page corner hits nothing and returns an empty name.
        QCOMPARE(DesignPreview::objectAt(page, line.center() + QPointF(0, 2)), QStringLiteral("Line1"));
        QCOMPARE(DesignPreview::objectAt(page, QPointF(2, 2)), QString());
    }
};

QTEST_MAIN(TestTemplateDesigner)
#include "tst_output_designer.moc"
