/*
 * Builds the text and picture lists shown for a selected case. summary turns a row map into one
 * captioned line per field, joined by newlines, and reads each value through text, which formats
 * date-times and trims everything else. reportPictures and capturedPictures each list a folder's
 * files in name order, keep the names that fit and return them as full paths.
 */
#include "CaseFolderView.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace usws::CaseFolderView {

namespace {

// A missing key gives an empty string, so that summary line keeps its caption with nothing after
// it.
QString text(const QVariantMap &row, const char *key)
{
    const QVariant v = row.value(QString::fromLatin1(key));
    // Date-times are shown to the minute, so seconds are dropped.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return v.toString().trimmed();
}

} // namespace

QString summary(const QVariantMap &row)
{
    // The order of this list is the order of the lines. The null key marks the age line, which
    // joins two columns.
    const QList<std::pair<const char *, QString>> lines = {
        {"csid", QStringLiteral("【检查号】:")},
        {"name", QStringLiteral("【姓名】:")},
        {"sex", QStringLiteral("【性别】:")},
        {nullptr, QStringLiteral("【年龄】:")},
        {"patientsource", QStringLiteral("【病人来源】:")},
        {"menzhennum", QStringLiteral("【门诊号】:")},
        {"zhuyuannum", QStringLiteral("【住院号】:")},
        {"bednum", QStringLiteral("【床号】:")},
        {"songjianpart", QStringLiteral("【申请科室】:")},
        {"shenqingdoc", QStringLiteral("【申请医师】:")},
        {"jianchapart", QStringLiteral("【检查部位】:")},
        {"baogaoriqi", QStringLiteral("【检查日期】:")},
        {"jianchadoc", QStringLiteral("【检查医师】:")},
        {"baogaodoc", QStringLiteral("【报告医师】:")},
        {"workroomname", QStringLiteral("【诊室】:")},
    };
    QStringList out;
    for (const auto &[key, caption] : lines) {
        // Age and its unit are joined with no space between them, e.g. "35" followed directly by
        // the unit text.
        if (!key)
            out << caption + text(row, "age") + text(row, "ageunit");
        else
            out << caption + text(row, key);
    }
    return out.join(QLatin1Char('\n'));
}

QStringList reportPictures(const QString &folder)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    QStringList out;
    // The six numbers are looked up in turn, so the result stays in rpt1..rpt6 order and skips
    // missing numbers; with only rpt1 and rpt3 present the list has two entries.
    for (int i = 1; i <= 6; ++i) {
        const QString wanted = QStringLiteral("rpt%1.jpg").arg(i);
        for (const QString &f : files) {
            // The break keeps one file per number when two names differ only in case; the first in
            // name order wins.
            if (f.compare(wanted, Qt::CaseInsensitive) == 0) {
                out << dir.filePath(f);
                break;
            }
        }
    }
    return out;
}

QStringList capturedPictures(const QString &folder)
{
    // ".*" may be empty, so "c.jpg" also matches, and results come in the name order of the
    // directory listing.
    static const QRegularExpression pattern(QStringLiteral("^c.*\\.jpg$"), QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    QStringList out;
    for (const QString &f : dir.entryList(QDir::Files, QDir::Name))
        if (pattern.match(f).hasMatch())
            out << dir.filePath(f);
    return out;
}

} // namespace usws::CaseFolderView
