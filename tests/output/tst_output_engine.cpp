// The report engine: template parsing, field expressions, the picture rule,
// the contract, pagination (against golden page models), the format folder
// and the painted output (PDF read back with pdftoppm, the page picture).

#include "ReportTestSupport.h"

#include "output/CaseReport.h"
#include "output/ListReport.h"
#include "output/RenderedReport.h"
#include "output/ReportContract.h"
#include "output/ReportFields.h"
#include "output/ReportFormatStore.h"
#include "output/ReportLayouter.h"
#include "output/ReportPainter.h"
#include "output/ReportTemplate.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace usws;
using namespace usws::test;

namespace {

// Golden files are looked up in the source tree, not the build tree, so an update run rewrites the
// files that are checked in beside the test.
QString goldenPath(const QString &name)
{
    return QStringLiteral(USWS_SOURCE_DIR "/tests/output/golden/") + name + QStringLiteral(".json");
}

// Compares a page model with its golden file; USWS_UPDATE_GOLDEN=1 rewrites it.
bool matchesGolden(const RenderedReport &report, const QString &name, QString *why)
{
    // The model is written indented so that a rewritten golden file stays readable line by line.
    // The check below parses both sides, so only JSON content counts, not whitespace.
    const QByteArray actual = report.toJson().toJson(QJsonDocument::Indented);
    const QString path = goldenPath(name);
    // In update mode the current model becomes the golden file and the check passes, so a run with
    // this variable set cannot fail on layout.
    if (qEnvironmentVariableIntValue("USWS_UPDATE_GOLDEN")) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(actual);
        return true;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("missing golden file ") + path;
        return false;
    }
    // Comparing parsed documents ignores indentation. QJsonObject keeps its keys sorted, so key
    // order is ignored too.
    if (QJsonDocument::fromJson(f.readAll()) == QJsonDocument::fromJson(actual))
        return true;
    // On a mismatch the actual model is saved in the build folder under the same name, where it
    // can be diffed against the golden file or copied over it.
    const QString out = QStringLiteral(USWS_BINARY_DIR "/") + name + QStringLiteral(".actual.json");
    QFile o(out);
    o.open(QIODevice::WriteOnly | QIODevice::Truncate);
    o.write(actual);
    *why = QStringLiteral("page model differs from %1; actual in %2").arg(path, out);
    return false;
}

// Returns pointers into r's pages, in page order and then item order. They are valid only while r
// lives and its pages are not changed.
QList<const PageItem *> itemsOf(const RenderedReport &r, const QString &object)
{
    QList<const PageItem *> found;
    for (const RenderedPage &p : r.pages)
        for (const PageItem &i : p.items)
            if (i.object == object)
                found << &i;
    return found;
}

QString textOf(const RenderedReport &r, const QString &object)
{
    // Runs are joined with no separator, across all items and pages. Two page footers therefore
    // come back as one string, such as 第1页 共2页第2页 共2页.
    QString text;
    for (const PageItem *i : itemsOf(r, object))
        for (const TextRun &run : i->runs)
            text += run.text;
    return text;
}

QString longFindings()
{
    QStringList paras;
    // Builds 24 paragraphs joined by CRLF. Each starts with the marker 第N段：, so a test can count
    // every paragraph exactly once. The full-width colon keeps 第1段： from matching inside 第10段：.
    for (int i = 1; i <= 24; ++i)
        paras << QStringLiteral(
                     "第%1段：肝脏大小形态正常，包膜光滑，实质回声均匀，肝内管道结构清晰，门静脉主干内径正常。")
                     .arg(i);
    return paras.join(QStringLiteral("\r\n"));
}

} // namespace

// Each private slot is one Qt Test case. A slot named x_data adds the rows that slot x is then run
// with, and x reads each row through QFETCH.
class TestReportEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every layout expectation depends on CJK glyph metrics. Without the font the whole suite
        // is skipped rather than failing on measurements.
        if (reportTestFont().isEmpty())
            QSKIP("fonts-noto-cjk is not installed");
    }

    void lengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("units");
        // The expected values imply 96 units per inch: 10 mm is 10 / 25.4 * 96 = 37.795, 9 cm is
        // 340.157 and 12 pt is 12 / 72 * 96 = 16. A bare number, fractions included, is taken as
        // units.
        QTest::newRow("plain units") << "718" << 718.0;
        QTest::newRow("millimetres") << "10mm" << 37.795;
        QTest::newRow("centimetres") << "9cm" << 340.157;
        QTest::newRow("points") << "12pt" << 16.0;
        QTest::newRow("fraction") << "2.5" << 2.5;
    }
    void lengths()
    {
        QFETCH(QString, text);
        QFETCH(double, units);
        const std::optional<double> v = parseReportLength(text);
        QVERIFY(v.has_value());
        // The tolerance of 0.001 absorbs the rounding in the expected millimetre and centimetre
        // values.
        QVERIFY2(qAbs(*v - units) < 0.001, qPrintable(QString::number(*v)));
    }

    void parseErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("fragment");
        // From the fourth row on, every template has a valid root, so each one fails on exactly
        // the fault its row names. The fragment only has to occur somewhere in the error message.
        const QByteArray head = "<report format=\"rptml\" version=\"1\">\n";
        QTest::newRow("not xml") << QByteArray("<report format=\"rptml\"><band") << "报告格式第";
        QTest::newRow("other root") << QByteArray("<html/>") << "根元素不是 report";
        QTest::newRow("other format") << QByteArray("<report format=\"fr3\"/>") << "不是 rptml 格式";
        QTest::newRow("unknown band") << head + "<band kind=\"detail\"/></report>"
                                      << "未知的带区类型: detail";
        QTest::newRow("duplicate name")
            << head + "<band kind=\"summary\"><text name=\"a\"/><line name=\"a\"/></band></report>"
            << "名称重复: a";
        QTest::newRow("bad length") << head + "<band kind=\"summary\"><text name=\"a\" width=\"wide\"/></band></report>"
                                    << "属性 width 的长度无效: wide";
        QTest::newRow("unknown object") << head + "<band kind=\"summary\"><chart/></band></report>"
                                        << "未知的对象: chart";
        QTest::newRow("unknown rule") << head + "<band kind=\"reportTitle\" picture-rule=\"script\"/></report>"
                                      << "未知的图片规则: script";
        // The data is well-formed base64 but not an image, so parsing fails at decoding, and the
        // message names the picture object p.
        QTest::newRow("broken picture data") << head + "<band kind=\"summary\"><picture name=\"p\"><data "
                                                       "encoding=\"base64\">AAAA</data></picture></band></report>"
                                             << "图片数据无效: p";
    }
    void parseErrors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, fragment);
        const Result<ReportTemplate> t = ReportTemplate::parse(xml);
        // A Result converts to false on failure; error() is read only after that check.
        QVERIFY(!t);
        QVERIFY2(t.error().contains(fragment), qPrintable(t.error()));
    }

    void parsesShippedTemplates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSizeF>("pageMm");
        QTest::newRow("a4") << "a4.rptml" << QSizeF(210, 297);
        QTest::newRow("a5 landscape") << "a5-landscape.rptml" << QSizeF(210, 148);
    }
    void parsesShippedTemplates()
    {
        QFETCH(QString, file);
        QFETCH(QSizeF, pageMm);
        Result<ReportTemplate> t = ReportTemplate::load(shippedTemplate(file));
        QVERIFY2(t, qPrintable(t.error()));
        // Dividing by ReportUnits::PerMm gives millimetres. toSize rounds, so a page of 209.99 mm
        // still matches 210.
        const QSizeF size = t.value().page.pageSize() / ReportUnits::PerMm;
        QCOMPARE(size.toSize(), pageMm.toSize());
        QCOMPARE(int(t.value().page.contentWidth()), 718);
        // These are names that later tests look up or exclude by name, so both shipped formats
        // must contain them.
        for (const char *name : {"hostname", "reportTitle", "Picture1", "Picture6", "Picturecl", "dbjinchasuojian",
                                 "dbjianchajielun", "Memo44", "Line3"})
            QVERIFY2(t.value().findObject(QString::fromLatin1(name)), name);
        QVERIFY(t.value().findBand(QStringLiteral("ReportTitle1")));
    }

    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Column names match case-insensitively and may be quoted or bare. The values 张三, the case
        // id and the report date come from sampleCaseRow.
        QTest::newRow("quoted column") << "姓名：[db.\"name\"]"
                                       << "姓名：张三";
        QTest::newRow("bare column") << "[db.csid]"
                                     << "CS20261214-0001";
        QTest::newRow("column case ignored") << "[db.\"CSID\"]"
                                             << "CS20261214-0001";
        // With no format, a date-time prints as yyyy-MM-dd HH:mm:ss. After the pipe, the rest of
        // the bracket is used as a Qt date-time format.
        QTest::newRow("date-time default") << "[db.\"baogaoriqi\"]"
                                           << "2026-12-14 10:30:00";
        QTest::newRow("date-time format") << "[db.\"baogaoriqi\" | yyyy-MM-dd HH:mm]"
                                          << "2026-12-14 10:30";
        // A null value, an unknown column and an unknown dataset all expand to nothing, while the
        // text around them is kept.
        QTest::newRow("null") << "住院号：[db.\"zhuyuannum\"]"
                              << "住院号：";
        QTest::newRow("unknown column") << "[db.\"nosuch\"]x"
                                        << "x";
        QTest::newRow("unknown dataset") << "[dbMqry.\"name\"]x"
                                         << "x";
        // [[ stands for a literal bracket. A bracket that is never closed is not a field and is
        // printed as written.
        QTest::newRow("literal bracket") << "[[注]"
                                         << "[注]";
        QTest::newRow("unclosed") << "a[db.name"
                                  << "a[db.name";
        // [Date] and [Time] come from printTime, and [Page] and [TotalPages] from the page fields
        // set in fields(), not from the clock.
        QTest::newRow("print date and time") << "打印时间:[Date] [Time]"
                                             << "打印时间:2026-12-14 11:00:00";
        QTest::newRow("pages") << "第[Page]页 共[TotalPages]页"
                               << "第2页 共3页";
        // A true boolean prints as 是. A date-time stored as text is parsed before the format is
        // applied.
        QTest::newRow("flag") << "[db.\"lock\"]"
                              << "是";
        QTest::newRow("date-time stored as text") << "[db.\"LastEditDate\" | yyyy年MM月dd日]"
                                                  << "2026年12月13日";
    }
    void fields()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The two inserted columns exist only for the flag row and the text-date row.
        QVariantMap row = sampleCaseRow();
        row.insert(QStringLiteral("lock"), true);
        row.insert(QStringLiteral("LastEditDate"), QStringLiteral("2026-12-13 08:00:00"));
        ReportFields f;
        f.setDataset(QStringLiteral("db"), row);
        f.printTime = fixedPrintTime();
        f.page = 2;
        f.totalPages = 3;
        QCOMPARE(f.expand(text), expected);
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("expected");
        // pictures is set to 4 below, so >= 3 and == 4 hold and < 3 does not. A null column counts
        // as empty. An expression the parser cannot read evaluates true, so its object stays
        // shown.
        QTest::newRow("pictures at least") << "pictures >= 3" << true;
        QTest::newRow("pictures below") << "pictures < 3" << false;
        QTest::newRow("pictures equal") << "pictures == 4" << true;
        QTest::newRow("empty column") << "empty(db.jianyi)" << true;
        QTest::newRow("not empty column") << "notEmpty(db.\"name\")" << true;
        QTest::newRow("null is empty") << "notEmpty(db.zhuyuannum)" << false;
        QTest::newRow("unreadable shows") << "name like x" << true;
    }
    void conditions()
    {
        QFETCH(QString, expression);
        QFETCH(bool, expected);
        ReportFields f;
        f.setDataset(QStringLiteral("db"), sampleCaseRow());
        f.pictures = 4;
        QCOMPARE(f.condition(expression), expected);
    }

    // The built-in layout's picture rule on the A4 band (718 units wide, the
    // anchor line at 164): sizes, positions and band height by count.
    void pictureRule_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QRect>>("rects");
        QTest::addColumn<int>("bandHeight");
        // The rects keep roughly a 4:3 shape with 5-unit gaps, centred in 718 units. One 9 cm
        // picture is 340 wide, so (718 - 340) / 2 = 189. Two 8 cm pictures are 302 wide, so (718 -
        // 609) / 2 = 54.5, shown as 54. Three pictures are 212 wide, placed at 36, 253 and 470.
        // The first row starts at 166, just under the anchor line at 164.
        QTest::newRow("none") << 0 << QList<QRect>{} << 166;
        QTest::newRow("one, 9 cm") << 1 << QList<QRect>{{189, 166, 340, 255}} << 419;
        QTest::newRow("two, 8 cm") << 2 << QList<QRect>{{54, 166, 302, 226}, {361, 166, 302, 226}} << 390;
        QTest::newRow("three in a row") << 3
                                        << QList<QRect>{{36, 166, 212, 159}, {253, 166, 212, 159}, {470, 166, 212, 159}}
                                        << 323;
        // A second row starts one picture height plus 5 below the first: 166 + 198 + 5 = 369 for
        // four pictures, and 166 + 159 + 5 = 330 for five or six. With five, pictures 4 and 5 sit
        // under 1 and 2, and the band is as tall as with six.
        QTest::newRow("four, 7 cm, two rows")
            << 4 << QList<QRect>{{91, 166, 265, 198}, {361, 166, 265, 198}, {91, 369, 265, 198}, {361, 369, 265, 198}}
            << 564;
        QTest::newRow("five, second row under 1 and 2") << 5
                                                        << QList<QRect>{{36, 166, 212, 159},
                                                                        {253, 166, 212, 159},
                                                                        {470, 166, 212, 159},
                                                                        {36, 330, 212, 159},
                                                                        {253, 330, 212, 159}}
                                                        << 486;
        QTest::newRow("six") << 6 << QList<QRect>{{36, 166, 212, 159}, {253, 166, 212, 159}, {470, 166, 212, 159},
                                                  {36, 330, 212, 159}, {253, 330, 212, 159}, {470, 330, 212, 159}}
                             << 486;
    }
    void pictureRule()
    {
        QFETCH(int, count);
        QFETCH(QList<QRect>, rects);
        QFETCH(int, bandHeight);
        Result<ReportTemplate> t = ReportTemplate::load(shippedTemplate(QStringLiteral("a4.rptml")));
        QVERIFY(t);
        // The band is copied, so the loaded template stays unchanged. The tag carries the picture
        // count as text, the same form the contract writes.
        ReportBand band = *t.value().findBand(QStringLiteral("ReportTitle1"));
        band.tag = QString::number(count);
        ReportLayouter::applyPictureRule(band, t.value().page.contentWidth());
        QCOMPARE(int(band.height), bandHeight);
        for (const ReportObject &o : band.objects) {
            // Line3 is shown only when there is at least one picture.
            if (o.name == QLatin1String("Line3"))
                QCOMPARE(o.visible, count > 0);
            // Each slot number is the suffix after the seven letters of Picture. Picturecl is not
            // part of the rule and is skipped; its suffix would read as 0.
            if (!o.name.startsWith(QLatin1String("Picture")) || o.name == QLatin1String("Picturecl"))
                continue;
            const int n = o.name.mid(7).toInt();
            // Slots up to count must be visible and placed exactly. Slots above count must be
            // hidden, and their rects are not checked.
            QCOMPARE(o.visible, n <= count);
            if (n <= count)
                QCOMPARE(o.rect.toRect(), rects.at(n - 1));
        }
    }

    // On every shipped format the pictures come below all patient data and
    // the anchor line, and no picture covers a line of text, whatever the
    // picture count.
    void picturesBelowPatientData_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("count");
        // Every picture count from 0 to 6 is run on each of the two shipped formats.
        for (const QString &format : {QStringLiteral("a4.rptml"), QStringLiteral("a5-landscape.rptml")})
            for (int n = 0; n <= 6; ++n)
                QTest::addRow("%s, %d pictures", qPrintable(format), n) << format << n;
    }
    void picturesBelowPatientData()
    {
        QFETCH(QString, format);
        QFETCH(int, count);
        QTemporaryDir dir;
        QList<int> boxes;
        // Boxes 1 to count are written with no gap, so the contract hands over exactly count
        // pictures.
        for (int b = 1; b <= count; ++b)
            boxes << b;
        writeReportPictures(dir.path(), boxes);
        CaseReport report = buildTestReport(format, sampleCaseRow(), dir.path());
        const ReportObject *line3 = report.bound.findObject(QStringLiteral("Line3"));
        QVERIFY(line3);
        // Line3 lies in the first band, so its page position is the design
        // position below the top margin.
        const double anchorY = line3->line.y1() + report.bound.page.margins().top();

        // Any text object whose content refers to one of these columns is treated as patient data.
        static const QStringList patientColumns = {
            "name",       "sex",         "age",         "ageunit",       "csid",       "songjianpart",  "bednum",
            "zhuyuannum", "shenqingdoc", "jianchapart", "shebeixinghao", "baogaoriqi", "patientsource", "menzhennum"};
        QSet<QString> patientTexts;
        for (const ReportObject *o : report.bound.allObjects()) {
            if (o->kind != ObjectKind::Text)
                continue;
            for (const QString &column : patientColumns)
                if (o->content.contains(QStringLiteral("[db.\"%1\"").arg(column)))
                    patientTexts.insert(o->name);
        }
        // Requiring Memo1 also guards against an empty set, which would let the below-anchor check
        // pass without checking anything.
        QVERIFY(patientTexts.contains(QStringLiteral("Memo1")));

        int pictures = 0;
        for (const RenderedPage &page : report.pages.pages) {
            for (const PageItem &item : page.items) {
                if (item.kind == PageItem::Kind::TextLine && patientTexts.contains(item.object))
                    QVERIFY2(item.rect.bottom() <= anchorY + 0.5,
                             qPrintable(item.object + QStringLiteral(" lies below Line3")));
                // Picturecl is left out of the count, as in pictureRule.
                if (item.kind != PageItem::Kind::Picture || item.object == QLatin1String("Picturecl"))
                    continue;
                ++pictures;
                QVERIFY2(item.rect.top() > anchorY, qPrintable(item.object + QStringLiteral(" lies above Line3")));
                for (const PageItem &text : page.items) {
                    // Only text lines that carry runs are checked. The overlap is tested against
                    // the picture's imageRect, not its whole item rect.
                    if (text.kind == PageItem::Kind::TextLine && !text.runs.isEmpty())
                        QVERIFY2(!text.rect.intersects(item.imageRect),
                                 qPrintable(item.object + QStringLiteral(" covers ") + text.object));
                }
            }
        }
        // The count must equal the number of files written, so each picture was placed exactly
        // once.
        QCOMPARE(pictures, count);
    }

    // The case search's list: one line per result row in order, over as
    // many pages as it takes, with the column titles on every page; an
    // empty result prints the titles only.
    void listReportRepeatsRowsAndTitles_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("no rows") << 0;
        QTest::newRow("one page") << 3;
        QTest::newRow("several pages") << 70;
    }
    void listReportRepeatsRowsAndTitles()
    {
        QFETCH(int, rows);
        QList<QVariantMap> result;
        for (int i = 1; i <= rows; ++i) {
            QVariantMap row = sampleCaseRow();
            // Case ids are zero-padded, so i = 7 gives CS0007. This lets the printed D1 lines be
            // compared with the input in order.
            row.insert(QStringLiteral("csid"), QStringLiteral("CS%1").arg(i, 4, 10, QLatin1Char('0')));
            result << row;
        }
        // The hospital name contains brackets, and it must print literally rather than be read as
        // a field.
        const Result<RenderedReport> list = ListReport::build(shippedTemplate(ListReport::templateName()), result,
                                                              QStringLiteral("[测试]医院"), fixedPrintTime());
        QVERIFY2(list, qPrintable(list ? QString() : list.error()));
        const RenderedReport &r = list.value();
        QVERIFY(r.landscape);
        QStringList printed;
        for (const RenderedPage &page : r.pages) {
            // Each page must carry exactly one H1 title. Its bottom is the lowest point that any
            // D1 line on that page may start above.
            int titles = 0;
            double titleBottom = 0;
            for (const PageItem &item : page.items) {
                if (item.object == QLatin1String("H1")) {
                    ++titles;
                    titleBottom = item.rect.bottom();
                }
            }
            QCOMPARE(titles, 1);
            for (const PageItem &item : page.items) {
                if (item.object != QLatin1String("D1"))
                    continue;
                QVERIFY(item.rect.top() >= titleBottom);
                for (const TextRun &run : item.runs)
                    printed << run.text;
            }
        }
        QStringList expected;
        for (const QVariantMap &row : result)
            expected << row.value(QStringLiteral("csid")).toString();
        QCOMPARE(printed, expected);
        // The row counts 0, 3 and 70 lie on both sides of 40. The test expects one page up to 40
        // rows and more pages beyond that.
        QCOMPARE(r.pages.size() > 1, rows > 40);
        QCOMPARE(textOf(r, QStringLiteral("hostname")), QStringLiteral("[测试]医院"));
        // With no rows there is no D4 text, so the prefix check is waived for that case.
        QVERIFY(textOf(r, QStringLiteral("D4")).startsWith(QStringLiteral("45岁")) || rows == 0);
    }

    // Page models of the A4 template against golden files.
    void goldenLayouts_data()
    {
        QTest::addColumn<QList<int>>("boxes");
        QTest::addColumn<QString>("findings");
        QTest::addColumn<int>("pages");
        // Rows a4-pictures-0 to a4-pictures-6 write pictures 1 to n and keep the default findings,
        // and each is expected on one page. The data tag doubles as the golden file name.
        for (int n = 0; n <= 6; ++n) {
            QList<int> boxes;
            for (int b = 1; b <= n; ++b)
                boxes << b;
            QTest::newRow(qPrintable(QStringLiteral("a4-pictures-%1").arg(n))) << boxes << QString() << 1;
        }
        // Two pictures plus the 24 long paragraphs are expected to take two pages.
        QTest::newRow("a4-long-findings") << QList<int>{1, 2} << longFindings() << 2;
    }
    void goldenLayouts()
    {
        QFETCH(QList<int>, boxes);
        QFETCH(QString, findings);
        QFETCH(int, pages);
        QTemporaryDir dir;
        writeReportPictures(dir.path(), boxes);
        QVariantMap row = sampleCaseRow();
        // An empty findings string keeps the sample row's own value.
        if (!findings.isEmpty())
            row.insert(QStringLiteral("jinchasuojian"), findings);
        const CaseReport report = buildTestReport(QStringLiteral("a4.rptml"), row, dir.path());
        QCOMPARE(report.pages.pages.size(), pages);
        // Each written picture must appear exactly once across all pages, and no slot beyond the
        // written ones may appear.
        QCOMPARE(itemsOf(report.pages, QStringLiteral("Picture1")).size() +
                     itemsOf(report.pages, QStringLiteral("Picture2")).size() +
                     itemsOf(report.pages, QStringLiteral("Picture3")).size() +
                     itemsOf(report.pages, QStringLiteral("Picture4")).size() +
                     itemsOf(report.pages, QStringLiteral("Picture5")).size() +
                     itemsOf(report.pages, QStringLiteral("Picture6")).size(),
                 boxes.size());
        QString why;
        QVERIFY2(matchesGolden(report.pages, QString::fromLatin1(QTest::currentDataTag()), &why), qPrintable(why));
    }

    // Long findings continue on the next page at a line boundary: every
    // paragraph is printed once, the conclusion follows on page 2, and each
    // page has its footer with the page count.
    void longFindingsSplitAtLines()
    {
        QTemporaryDir dir;
        QVariantMap row = sampleCaseRow();
        row.insert(QStringLiteral("jinchasuojian"), longFindings());
        const CaseReport report = buildTestReport(QStringLiteral("a4.rptml"), row, dir.path());
        QCOMPARE(report.pages.pages.size(), 2);
        const QString printed = textOf(report.pages, QStringLiteral("dbjinchasuojian"));
        // Every marker must appear once: no paragraph is repeated at the page break and none is
        // lost.
        for (int i = 1; i <= 24; ++i)
            QCOMPARE(printed.count(QStringLiteral("第%1段：").arg(i)), 1);
        // The findings must end no lower than 10 mm plus 40 units above the page's bottom edge.
        const double footerTop = report.pages.pageSize.height() - 10 * ReportUnits::PerMm - 40;
        for (int p = 0; p < 2; ++p) {
            for (const PageItem &item : report.pages.pages[p].items) {
                if (item.object == QLatin1String("dbjinchasuojian"))
                    QVERIFY2(item.rect.bottom() <= footerTop + 0.01, "findings run into the footer");
            }
        }
        bool conclusionOnSecond = false;
        for (const PageItem &item : report.pages.pages[1].items)
            conclusionOnSecond |= item.object == QLatin1String("dbjianchajielun");
        QVERIFY(conclusionOnSecond);
        // The footer Memo45 is printed on both pages, and textOf joins the two in page order.
        QCOMPARE(textOf(report.pages, QStringLiteral("Memo45")), QStringLiteral("第1页 共2页第2页 共2页"));
    }

    // A template without any of the contract's objects prints only its own content.
    void templateWithoutContractObjects()
    {
        const QByteArray xml =
            "<report format=\"rptml\" version=\"1\" name=\"bare\">"
            "<page paper=\"A4\" margins=\"10mm\"/>"
            "<band kind=\"summary\" name=\"S\" height=\"60\">"
            "<text name=\"t\" left=\"0\" top=\"0\" width=\"300\" height=\"20\">病人：[db.\"name\"]</text>"
            "<line name=\"l\" x1=\"0\" y1=\"30\" x2=\"300\" y2=\"30\"/>"
            "</band></report>";
        Result<ReportTemplate> t = ReportTemplate::parse(xml);
        QVERIFY2(t, qPrintable(t.error()));
        // The suite's test font is applied to the parsed template before it is laid out.
        useTestFont(t.value());
        QTemporaryDir dir;
        // Three pictures are written although the template has no picture object to receive them.
        writeReportPictures(dir.path(), {1, 2, 3});
        ContractValues values;
        values.caseImageDir = dir.path();
        const CaseReport report = CaseReport::build(t.value(), values, sampleCaseRow(), fixedPrintTime());
        // The contract fills nothing, yet it still counts the 3 pictures.
        QVERIFY(report.contract.filled.isEmpty());
        QCOMPARE(report.contract.pictureCount, 3);
        QCOMPARE(report.pages.pages.size(), 1);
        // Only the text and the line are laid out; the contract adds nothing.
        QCOMPARE(report.pages.pages[0].items.size(), 2);
        QCOMPARE(textOf(report.pages, QStringLiteral("t")), QStringLiteral("病人：张三"));
        QString why;
        QVERIFY2(matchesGolden(report.pages, QStringLiteral("bare-template"), &why), qPrintable(why));
    }

    // The contract fills exactly the named objects the template has, skips a
    // named object of the wrong kind, and hands the pictures over compacted.
    void contractFillsPresentObjects()
    {
        // Picture1 is a text object, so the contract must pass over it. hostname sets its own font
        // family, while other inherits the page's 楷体.
        const QByteArray xml =
            "<report format=\"rptml\" version=\"1\">"
            "<page font-family=\"楷体\"/>"
            "<band kind=\"reportTitle\" name=\"ReportTitle1\" height=\"300\">"
            "<text name=\"hostname\" width=\"300\" height=\"30\" font-family=\"隶书\">旧名</text>"
            "<text name=\"reportTitle\" width=\"300\" height=\"30\">旧标题</text>"
            "<text name=\"Picture1\" width=\"100\" height=\"30\">not a picture</text>"
            "<picture name=\"Picture2\" width=\"100\" height=\"75\"/>"
            "<picture name=\"Picture3\" width=\"100\" height=\"75\"/>"
            "<text name=\"other\" width=\"100\" height=\"30\">x</text>"
            "</band>"
            "<band kind=\"pageFooter\" name=\"F\" height=\"30\">"
            "<text name=\"Memo44\" width=\"300\" height=\"20\" font-size=\"9pt\">[db.\"baogaodoc\"]</text>"
            "</band></report>";
        Result<ReportTemplate> t = ReportTemplate::parse(xml);
        QVERIFY2(t, qPrintable(t.error()));
        QTemporaryDir dir;
        writeReportPictures(dir.path(), {1, 2, 4}); // a gap at box 3
        ContractValues values;
        values.hospitalName = QStringLiteral("第[一]人民医院");
        values.reportTitle = QStringLiteral("彩色超声报告");
        values.reportFontSize = 14;
        values.fontName = QStringLiteral("黑体");
        values.caseImageDir = dir.path();
        ReportTemplate &bound = t.value();
        // apply changes bound in place and returns the names of the objects it filled.
        const BoundContract c = ReportContract::apply(bound, values, sampleCaseRow());
        QCOMPARE(c.filled,
                 (QStringList{QStringLiteral("hostname"), QStringLiteral("reportTitle"), QStringLiteral("Picture2"),
                              QStringLiteral("Picture3"), QStringLiteral("Memo44")}));
        QCOMPARE(c.pictureCount, 3);
        // The files are compacted in order (rpt1, rpt2, rpt4), and the nth one goes to Picture n.
        // Picture3 therefore gets rpt4.jpg. The first file has no picture object to land in,
        // because Picture1 is a text. The band's tag records the count 3 for the picture rule.
        QCOMPARE(bound.findBand(QStringLiteral("ReportTitle1"))->tag, QStringLiteral("3"));
        QCOMPARE(bound.findObject(QStringLiteral("Picture3"))->imageFile,
                 QDir(dir.path()).filePath(QStringLiteral("rpt4.jpg")));
        QCOMPARE(bound.findObject(QStringLiteral("Picture1"))->content, QStringLiteral("not a picture"));
        // An object's own font family wins. Other objects take the contract font 黑体 over the page
        // default. Memo44's 9pt is replaced by reportFontSize 14.
        QCOMPARE(bound.findObject(QStringLiteral("hostname"))->font.family, QStringLiteral("隶书"));
        QCOMPARE(bound.findObject(QStringLiteral("other"))->font.family, QStringLiteral("黑体"));
        QCOMPARE(bound.findObject(QStringLiteral("Memo44"))->font.pointSize, 14.0);
        // The base name is the report date followed by the patient name, both taken from the
        // sample row.
        QCOMPARE(c.exportBaseName, QStringLiteral("2026-12-14 10:30:00张三"));
        ReportFields f;
        // Expanding with no datasets must give back the plain values, so the brackets in the
        // hospital name survive as literal text.
        QCOMPARE(f.expand(bound.findObject(QStringLiteral("hostname"))->content), QStringLiteral("第[一]人民医院"));
        QCOMPARE(f.expand(bound.findObject(QStringLiteral("reportTitle"))->content), QStringLiteral("彩色超声报告"));
    }

    // A picture file is checked before it is decoded.
    void unusablePicturesAreSkipped()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("rpt1.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a jpeg at all");
        broken.close();
        // A file with a picture name but non-JPEG bytes, and a file that does not exist, must both
        // give a null image.
        QVERIFY(ReportContract::loadPicture(broken.fileName()).isNull());
        QVERIFY(ReportContract::loadPicture(dir.filePath(QStringLiteral("none.jpg"))).isNull());
        // A JPEG header claiming 60000 x 60000 pixels is refused unread.
        QImage tiny(8, 8, QImage::Format_RGB32);
        tiny.fill(Qt::red);
        QByteArray bytes;
        {
            QBuffer b(&bytes);
            b.open(QIODevice::WriteOnly);
            tiny.save(&b, "JPG");
        }
        // Finds the baseline SOF0 marker. In the JPEG frame header after it come a 2-byte length
        // and a 1-byte precision, then the 2-byte big-endian height at +5 and the width at +7.
        const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(sof > 0);
        bytes[sof + 5] = char(0xEA);
        bytes[sof + 6] = char(0x60);
        bytes[sof + 7] = char(0xEA);
        bytes[sof + 8] = char(0x60);
        QFile huge(dir.filePath(QStringLiteral("huge.jpg")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        huge.write(bytes);
        huge.close();
        // QImageReader reports the forged size from the header without decoding. The refusal below
        // is therefore a size check, not a decoding failure.
        QCOMPARE(QImageReader(huge.fileName()).size(), QSize(60000, 60000));
        QVERIFY(ReportContract::loadPicture(huge.fileName()).isNull());
    }

    void formatNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("resolved"); // empty: refused
        // A listed name is kept as it is. Otherwise a file with the same base name is looked up. A
        // name that is missing, carries any path part, or is empty gets the same refusal.
        QTest::newRow("listed name") << "a4.rptml"
                                     << "a4.rptml";
        QTest::newRow("older name by base name") << "a4.fr3"
                                                 << "a4.rptml";
        QTest::newRow("other variant") << "a5-landscape.rptml"
                                       << "a5-landscape.rptml";
        QTest::newRow("missing") << "b5.fr3"
                                 << "";
        QTest::newRow("parent folder") << "../a4.rptml"
                                       << "";
        QTest::newRow("sub folder") << "sub/a4.rptml"
                                    << "";
        QTest::newRow("windows path") << "C:\\reportformat\\a4.fr3"
                                      << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formatNames()
    {
        QFETCH(QString, stored);
        QFETCH(QString, resolved);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("reportformat"));
        ReportFormatStore store(folder);
        QVERIFY(store.restoreShipped());
        // Copies of a4.rptml are placed in a sub folder and beside the format folder. The path
        // rows are therefore refused because of the path, not because no file exists there.
        QDir().mkpath(QDir(folder).filePath(QStringLiteral("sub")));
        QFile::copy(QDir(folder).filePath(QStringLiteral("a4.rptml")),
                    QDir(folder).filePath(QStringLiteral("sub/a4.rptml")));
        QFile::copy(QDir(folder).filePath(QStringLiteral("a4.rptml")), dir.filePath(QStringLiteral("a4.rptml")));
        const Result<QString> r = store.resolve(stored);
        if (resolved.isEmpty()) {
            QVERIFY(!r);
            QCOMPARE(r.error(), QStringLiteral("报告格式文件不存在,请确保报告格式正确!"));
        } else {
            QVERIFY2(r, qPrintable(r.error()));
            // A resolved name comes back as the full path inside the format folder.
            QCOMPARE(r.value(), QDir(folder).filePath(resolved));
        }
    }

    // "恢复默认的报告格式" writes the program's own copies over edited
    // templates and leaves a site's other templates alone.
    void restoreShippedFormats()
    {
        QTemporaryDir dir;
        ReportFormatStore store(dir.path());
        // An edited shipped template and a site's own template are set up before restoring.
        QFile edited(dir.filePath(QStringLiteral("a4.rptml")));
        QVERIFY(edited.open(QIODevice::WriteOnly));
        edited.write("broken");
        edited.close();
        QFile own(dir.filePath(QStringLiteral("site.rptml")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("<report/>");
        own.close();
        // The returned list names the shipped files that were written; site.rptml is not among
        // them.
        const Result<QStringList> written = store.restoreShipped();
        QVERIFY2(written, qPrintable(written.error()));
        const QString list = QStringLiteral("病案管理-病人列表.rptml");
        QCOMPARE(written.value(),
                 (QStringList{QStringLiteral("a4.rptml"), QStringLiteral("a5-landscape.rptml"), list}));
        // The broken copy has been overwritten and parses again.
        QVERIFY(ReportTemplate::load(dir.filePath(QStringLiteral("a4.rptml"))));
        // The listing shows the site's own template next to the shipped ones, in this order.
        QCOMPARE(store.formats(), (QStringList{QStringLiteral("a4.rptml"), QStringLiteral("a5-landscape.rptml"),
                                               QStringLiteral("site.rptml"), list}));
        QFile kept(own.fileName());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The site template must be byte-for-byte unchanged.
        QCOMPARE(kept.readAll(), QByteArray("<report/>"));
    }

    // The page picture: A4 at 200 dpi, pictures where the page model put them.
    void pagePictureJpeg()
    {
        QTemporaryDir dir;
        writeReportPictures(dir.path(), {1, 2, 3, 4, 5, 6});
        const CaseReport report = buildTestReport(QStringLiteral("a4.rptml"), sampleCaseRow(), dir.path());
        const QString path = dir.filePath(QStringLiteral("PrtFmt.jpg"));
        QVERIFY(ReportPainter::writePageJpeg(report.pages, path));
        const QImage image(path);
        // A4 at 200 dpi is 210 / 25.4 * 200 = 1653.5 by 297 / 25.4 * 200 = 2338.6 pixels, expected
        // as 1654 x 2339. 200 dpi is 200 / 0.0254 = 7874 dots per metre.
        QCOMPARE(image.size(), QSize(1654, 2339));
        QCOMPARE(image.dotsPerMeterX(), 7874);
        // Page model units map to pixels at 96 units per inch, so the scale is 200 / 96.
        const double k = 200.0 / 96.0;
        for (int n = 1; n <= 6; ++n) {
            const QList<const PageItem *> pic = itemsOf(report.pages, QStringLiteral("Picture%1").arg(n));
            QCOMPARE(pic.size(), 1);
            const QColor seen = image.pixelColor((pic[0]->rect.center() * k).toPoint());
            const QColor want = pictureColour(n);
            // A tolerance of 40 per channel allows for JPEG compression at the picture's centre
            // pixel.
            QVERIFY2(qAbs(seen.red() - want.red()) < 40 && qAbs(seen.green() - want.green()) < 40 &&
                         qAbs(seen.blue() - want.blue()) < 40,
                     qPrintable(QStringLiteral("Picture%1 %2").arg(n).arg(seen.name())));
        }
        // Text is drawn: the title's box is not blank.
        const PageItem *title = itemsOf(report.pages, QStringLiteral("reportTitle")).value(0);
        QVERIFY(title);
        const QImage titleArea = image.copy(QRectF(title->rect.topLeft() * k, title->rect.size() * k).toRect());
        bool dark = false;
        // Any pixel with a grey value below 100 counts as drawn text.
        for (int y = 0; y < titleArea.height() && !dark; ++y)
            for (int x = 0; x < titleArea.width() && !dark; ++x)
                dark = qGray(titleArea.pixel(x, y)) < 100;
        QVERIFY(dark);
    }

    // A write that fails leaves the earlier page picture as it was.
    void failedWriteKeepsEarlierPicture()
    {
        QTemporaryDir dir;
        const CaseReport report = buildTestReport(QStringLiteral("a4.rptml"), sampleCaseRow(), dir.path());
        // The target folder does not exist, so this write must fail.
        QVERIFY(!ReportPainter::writePageJpeg(report.pages, dir.filePath(QStringLiteral("missing/PrtFmt.jpg"))));
        const QString path = dir.filePath(QStringLiteral("PrtFmt.jpg"));
        QVERIFY(ReportPainter::writePageJpeg(report.pages, path));
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // An empty report has no pages. Writing it must fail and leave the existing file as it
        // was.
        RenderedReport empty;
        QVERIFY(!ReportPainter::writePageJpeg(empty, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // The PDF has every page and, rendered back by pdftoppm, shows the
    // pictures where the page model put them.
    void pdfReadBack()
    {
        // When poppler's pdftoppm is not installed, the read-back is skipped, not failed.
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        QTemporaryDir dir;
        writeReportPictures(dir.path(), {1, 2, 3});
        QVariantMap row = sampleCaseRow();
        row.insert(QStringLiteral("jinchasuojian"), longFindings());
        const CaseReport report = buildTestReport(QStringLiteral("a4.rptml"), row, dir.path());
        // The long findings force two pages, so the PDF must contain both of them.
        QCOMPARE(report.pages.pages.size(), 2);
        const QString pdf = dir.filePath(QStringLiteral("PrtFmt.pdf"));
        QVERIFY(ReportPainter::writePdf(report.pages, pdf));
        QProcess p;
        // Renders every page at 48 dpi as PNG. Files are named from the prefix, as page-1.png and
        // page-2.png.
        p.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-png"), pdf,
                           dir.filePath(QStringLiteral("page"))});
        // The wait is limited to 60 seconds.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QImage page1(dir.filePath(QStringLiteral("page-1.png")));
        const QImage page2(dir.filePath(QStringLiteral("page-2.png")));
        QVERIFY(!page1.isNull());
        QVERIFY(!page2.isNull());
        // 210 / 25.4 * 48 = 396.9 and 297 / 25.4 * 48 = 561.3, expected as 397 x 562.
        QCOMPARE(page1.size(), QSize(397, 562)); // A4 at 48 dpi
        // At 48 dpi, one unit is 48 / 96 = 0.5 pixel.
        const double k = 48.0 / 96.0;
        for (int n = 1; n <= 3; ++n) {
            // The three pictures are expected on page 1, so only that image is sampled.
            const PageItem *pic = itemsOf(report.pages, QStringLiteral("Picture%1").arg(n)).value(0);
            QVERIFY(pic);
            const QColor seen = page1.pixelColor((pic->rect.center() * k).toPoint());
            const QColor want = pictureColour(n);
            QVERIFY2(qAbs(seen.red() - want.red()) < 40 && qAbs(seen.green() - want.green()) < 40 &&
                         qAbs(seen.blue() - want.blue()) < 40,
                     qPrintable(seen.name()));
        }
    }
};

// QTEST_MAIN supplies main() and runs every private slot. The .moc include is needed because the
// QObject class is defined in this .cpp file.
QTEST_MAIN(TestReportEngine)
#include "tst_output_engine.moc"
