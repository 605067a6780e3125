#pragma once

#include "ReportTemplate.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace usws {

// What the program hands every template besides the case row.
struct ContractValues
{
    QString hospitalName = QStringLiteral("xx人民医院");
    QString logoFile;
    QString reportTitle = QStringLiteral("超声检查报告单");
    int reportFontSize = 12;
    bool fontUsed = true;
    QString fontName = QStringLiteral("宋体");
    // The case image directory (local path) holding rpt1.jpg ... rpt6.jpg and CeLiang.jpg.
    QString caseImageDir;
};

struct BoundContract
{
    int pictureCount = 0;
    QStringList pictureFiles; // in the order they fill Picture1, Picture2, ...
    QString exportBaseName;   // the report date and the patient name
    QStringList filled;       // names of the objects the program set
};

// The contract between the program and a template: a fixed set of named
// objects ("hostname", "logo", "reportTitle", "Picture1".."Picture6",
// "Picturecl", "dbjinchasuojian", ...) that the program fills when the
// template has them. Objects the template lacks are skipped; an object of
// the wrong kind is skipped and logged.
class ReportContract final
{
public:
    static BoundContract apply(ReportTemplate &report, const ContractValues &values, const QVariantMap &caseRow);

    // The report pictures of a case folder: the existing rpt1.jpg ... rpt6.jpg
    // in box order, so that a folder with a gap still prints every picture.
    static QStringList reportPictures(const QString &caseImageDir);

    // Loads a picture after checking its size, so that a huge or broken file
    // cannot exhaust memory; a null image when it is unusable.
    static QImage loadPicture(const QString &path);
    static constexpr qint64 MaxPictureBytes = 64 * 1024 * 1024;
    static constexpr qint64 MaxPicturePixels = 10000LL * 10000LL;

    // The text objects whose size follows the report font size setting.
    static const QStringList &reportTextObjects();
};

} // namespace usws
