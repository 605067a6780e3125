#pragma once

// Shared fixtures of the report tests: a CJK font that every object uses (so
// that measured layouts do not depend on the machine's font aliases), a case
// row, and report pictures of known colours.

#include "output/CaseReport.h"
#include "output/ReportTemplate.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QString>
#include <QVariantMap>

namespace usws::test {

// Noto Sans CJK from Debian's fonts-noto-cjk, a dependency of the project.
inline QString reportTestFont()
{
    static const QString family = [] {
        const QString file = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        for (const QString &f : families)
            if (f.contains(QLatin1String("SC")))
                return f;
        return families.value(0);
    }();
    return family;
}

inline void useTestFont(ReportTemplate &t)
{
    t.page.font.family = reportTestFont();
    for (ReportObject *o : t.allObjects())
        o->font.family = reportTestFont();
}

inline QColor pictureColour(int n)
{
    static const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    return colours[(n - 1) % 6];
}

// Writes rptN.jpg for each N of `boxes`, a flat colour per box.
inline void writeReportPictures(const QString &dir, const QList<int> &boxes)
{
    for (int n : boxes) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(pictureColour(n));
        image.save(QDir(dir).filePath(QStringLiteral("rpt%1.jpg").arg(n)), "JPG", 95);
    }
}

inline QVariantMap sampleCaseRow()
{
    QVariantMap row;
    row.insert(QStringLiteral("id"), 7);
    row.insert(QStringLiteral("name"), QStringLiteral("张三"));
    row.insert(QStringLiteral("sex"), QStringLiteral("男"));
    row.insert(QStringLiteral("age"), QStringLiteral("45"));
    row.insert(QStringLiteral("ageunit"), QStringLiteral("岁"));
    row.insert(QStringLiteral("csid"), QStringLiteral("CS20261214-0001"));
    row.insert(QStringLiteral("songjianpart"), QStringLiteral("内科"));
    row.insert(QStringLiteral("patientsource"), QStringLiteral("门诊"));
    row.insert(QStringLiteral("menzhennum"), QStringLiteral("MZ0012"));
    row.insert(QStringLiteral("zhuyuannum"), QVariant());
    row.insert(QStringLiteral("bednum"), QStringLiteral("12"));
    row.insert(QStringLiteral("shenqingdoc"), QStringLiteral("王医生"));
    row.insert(QStringLiteral("jianchapart"), QStringLiteral("肝胆脾胰"));
    row.insert(QStringLiteral("shebeixinghao"), QStringLiteral("US-8"));
    row.insert(QStringLiteral("baogaodoc"), QStringLiteral("李医生"));
    row.insert(QStringLiteral("baogaoriqi"), QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
    row.insert(QStringLiteral("jinchasuojian"),
               QStringLiteral("肝脏大小形态正常，包膜光滑，实质回声均匀。\r\n胆囊壁光滑，腔内未见异常回声。"));
    row.insert(QStringLiteral("jianchajielun"), QStringLiteral("肝胆未见明显异常。"));
    row.insert(QStringLiteral("jianyi"), QString());
    row.insert(QStringLiteral("rtf_suoJian"), QVariant());
    row.insert(QStringLiteral("rtf_jieLun"), QVariant());
    return row;
}

inline QDateTime fixedPrintTime()
{
    return QDateTime(QDate(2026, 12, 14), QTime(11, 0, 0));
}

inline QString shippedTemplate(const QString &name)
{
    return QStringLiteral(USWS_SOURCE_DIR "/station/reportformat/") + name;
}

// The case report of a shipped template with the test font everywhere.
inline CaseReport buildTestReport(const QString &templateName, const QVariantMap &row, const QString &imageDir)
{
    Result<ReportTemplate> t = ReportTemplate::load(shippedTemplate(templateName));
    if (!t)
        qFatal("%s", qPrintable(t.error()));
    useTestFont(t.value());
    ContractValues values;
    values.fontName = reportTestFont();
    values.caseImageDir = imageDir;
    CaseReport report = CaseReport::build(t.value(), values, row, fixedPrintTime());
    // The hospital name keeps its own face by contract; give it the test face.
    if (ReportObject *host = report.bound.findObject(QStringLiteral("hostname")))
        host->font.family = reportTestFont();
    report.relayout();
    return report;
}

} // namespace usws::test
