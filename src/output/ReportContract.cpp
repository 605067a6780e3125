/*
 * Fills a loaded template's named objects from the program's settings, the case folder's pictures
 * and the case row, and returns what was set. apply drives everything: objectOfKind finds an
 * object and checks its kind, setText and setPicture write into it and record its name in the
 * result, and loadPicture guards every image read. The picture count found in the case folder is
 * also written to the ReportTitle1 band's tag. Each step works on the same template object, so
 * later steps see the changes made by earlier ones.
 */
#include "ReportContract.h"

#include "ReportFields.h"
#include "core/AppLog.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace usws {

namespace {

// A missing object is skipped silently. A Rich object passes where Text is asked for, and any
// other mismatch is logged and skipped.
ReportObject *objectOfKind(ReportTemplate &report, const QString &name, ObjectKind kind)
{
    ReportObject *o = report.findObject(name);
    if (!o)
        return nullptr;
    const bool textual = kind == ObjectKind::Text && o->kind == ObjectKind::Rich;
    if (o->kind != kind && !textual) {
        appLog(QStringLiteral("报告格式"), QStringLiteral("对象类型不符，未填写: ") + name);
        return nullptr;
    }
    return o;
}

bool setPicture(ReportTemplate &report, const QString &name, const QString &file, BoundContract &out)
{
    ReportObject *o = objectOfKind(report, name, ObjectKind::Picture);
    if (!o)
        return false;
    const QImage image = ReportContract::loadPicture(file);
    // Nothing is recorded when loading fails, so filled lists only the pictures actually placed.
    if (image.isNull())
        return false;
    o->image = image;
    o->imageFile = file;
    out.filled << name;
    return true;
}

void setText(ReportTemplate &report, const QString &name, const QString &text, BoundContract &out)
{
    if (ReportObject *o = objectOfKind(report, name, ObjectKind::Text)) {
        // A literal "[" in a hospital name or title must not start a field.
        QString literal = text;
        // Doubling each bracket makes expansion print it literally, so "A[1]" becomes "A[[1]". A
        // Rich object takes the text as its source, with the fallback cleared.
        literal.replace(QLatin1Char('['), QStringLiteral("[["));
        if (o->kind == ObjectKind::Rich) {
            o->source = literal;
            o->fallback.clear();
        } else {
            o->content = literal;
        }
        out.filled << name;
    }
}

} // namespace

const QStringList &ReportContract::reportTextObjects()
{
    static const QStringList names = {QStringLiteral("dbjinchasuojian"), QStringLiteral("dbjianchajielun"),
                                      QStringLiteral("Memo44")};
    return names;
}

QImage ReportContract::loadPicture(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // Only a file over the byte limit is logged; an absent path just gives a null image.
    if (!info.isFile() || info.size() > MaxPictureBytes) {
        if (info.isFile())
            appLog(QStringLiteral("报告格式"), QStringLiteral("图片文件过大: ") + path);
        return {};
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    // The header's dimensions are checked before decoding: 12000 by 9000 is 108 million pixels,
    // which is above the 100 million limit.
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxPicturePixels) {
        appLog(QStringLiteral("报告格式"), QStringLiteral("图片无法读取: ") + path);
        return {};
    }
    // Orientation metadata is applied while reading, so the image comes out upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        appLog(QStringLiteral("报告格式"),
               QStringLiteral("图片无法读取: ") + path + QLatin1Char(' ') + reader.errorString());
    return image;
}

QStringList ReportContract::reportPictures(const QString &caseImageDir)
{
    QStringList files;
    if (caseImageDir.isEmpty())
        return files;
    const QDir dir(caseImageDir);
    // Missing files are skipped, so rpt1 and rpt3 alone give a two-entry list that fills Picture1
    // and Picture2.
    for (int n = 1; n <= 6; ++n) {
        const QString path = dir.filePath(QStringLiteral("rpt%1.jpg").arg(n));
        if (QFileInfo(path).isFile())
            files << path;
    }
    return files;
}

BoundContract ReportContract::apply(ReportTemplate &report, const ContractValues &values, const QVariantMap &caseRow)
{
    BoundContract out;
    ReportFields row;
    row.setDataset(QStringLiteral("db"), caseRow);
    // The export name is the display forms of baogaoriqi and name joined with no separator. Either
    // one missing gives an empty part.
    out.exportBaseName = ReportFields::display(row.value(QStringLiteral("db"), QStringLiteral("baogaoriqi"))) +
                         ReportFields::display(row.value(QStringLiteral("db"), QStringLiteral("name")));

    setText(report, QStringLiteral("hostname"), values.hospitalName, out);
    setText(report, QStringLiteral("hostname1"), values.hospitalName, out);
    if (!values.logoFile.isEmpty() && QFileInfo(values.logoFile).isFile()) {
        setPicture(report, QStringLiteral("logo"), values.logoFile, out);
        setPicture(report, QStringLiteral("logo1"), values.logoFile, out);
    }
    setText(report, QStringLiteral("reportTitle"), values.reportTitle, out);

    // Forced font: the family of every text object except the hospital name.
    // Charset names are kept in the settings but mean nothing to the fonts here.
    if (values.fontUsed && !values.fontName.isEmpty()) {
        // Only plain Text objects take the forced family; Rich objects and hostname keep theirs.
        for (ReportObject *o : report.allObjects())
            if (o->kind == ObjectKind::Text && o->name != QLatin1String("hostname"))
                o->font.family = values.fontName;
    }

    out.pictureFiles = reportPictures(values.caseImageDir);
    out.pictureCount = int(out.pictureFiles.size());
    if (ReportBand *title = report.findBand(QStringLiteral("ReportTitle1")))
        title->tag = QString::number(out.pictureCount);
    for (int i = 0; i < out.pictureFiles.size(); ++i)
        setPicture(report, QStringLiteral("Picture%1").arg(i + 1), out.pictureFiles.at(i), out);

    if (values.reportFontSize > 0) {
        for (const QString &name : reportTextObjects()) {
            if (ReportObject *o = objectOfKind(report, name, ObjectKind::Text)) {
                o->font.pointSize = values.reportFontSize;
                // Only Rich objects get forceFontSize. Every matched name is recorded as filled,
                // even though only its size changed.
                o->forceFontSize = o->kind == ObjectKind::Rich;
                out.filled << name;
            }
        }
    }

    if (!values.caseImageDir.isEmpty()) {
        const QString measurement = QDir(values.caseImageDir).filePath(QStringLiteral("CeLiang.jpg"));
        if (QFileInfo(measurement).isFile())
            setPicture(report, QStringLiteral("Picturecl"), measurement, out);
    }
    return out;
}

} // namespace usws
