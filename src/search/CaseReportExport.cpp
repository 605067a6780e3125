/*
 * Turns a rendered report into files of the export formats and returns the names of the files it
 * wrote. write first checks that the report has pages, then picks a path by format. PDF goes
 * straight to ReportPainter, and the picture formats write one image per page through
 * writePictures. HTML reuses writePictures with PNG images and adds a page that shows them. Word
 * lays the page images into a QTextDocument, saves it as ODF and, when asked and possible,
 * converts it to .docx with an external office program. Every path returns either the list of
 * files or a failure message.
 */
#include "CaseReportExport.h"

#include "output/ReportPainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextImageFormat>
#include <QUrl>

#include <cstdio>

namespace usws {

namespace {

// Pictures of the preview and of exported files.
constexpr double kPictureDpi = 150;

// Gives the file name of one page. Page 0 keeps `path` unchanged, and later pages add "_n" with
// the one-based page number before the suffix, so "out/r.jpg" at page 1 gives "out/r_2.jpg".
// completeBaseName keeps inner dots, so "a.b.jpg" at page 2 gives "a.b_3.jpg".
QString pagePath(const QString &path, int page)
{
    if (page == 0)
        return path;
    const QFileInfo fi(path);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral("_%1.").arg(page + 1) + fi.suffix());
}

} // namespace

// The Word entry offers both .docx and .odt, joined by ";;" as the Qt file dialog expects between
// filters.
QString CaseReportExport::filter(Format format)
{
    switch (format) {
    case Format::Html:
        return QStringLiteral("网页文件(*.html)");
    case Format::Jpg:
        return QStringLiteral("JPG图片(*.jpg)");
    case Format::Tiff:
        return QStringLiteral("TIFF图片(*.tif)");
    case Format::Bmp:
        return QStringLiteral("BMP图片(*.bmp)");
    case Format::Word:
        return QStringLiteral("Word文档(*.docx);;OpenDocument文档(*.odt)");
    case Format::Pdf:
        return QStringLiteral("PDF文档(*.pdf)");
    }
    // Reached only for a value outside the enumeration, which gives an empty filter.
    return {};
}

// Word maps to docx, the target writeWord converts to when an office program is found.
QString CaseReportExport::suffix(Format format)
{
    switch (format) {
    case Format::Html:
        return QStringLiteral("html");
    case Format::Jpg:
        return QStringLiteral("jpg");
    case Format::Tiff:
        return QStringLiteral("tif");
    case Format::Bmp:
        return QStringLiteral("bmp");
    case Format::Word:
        return QStringLiteral("docx");
    case Format::Pdf:
        return QStringLiteral("pdf");
    }
    return {};
}

// Searches the executable path for "soffice" first and then "libreoffice", and the first one found
// wins. An empty result means neither was found, and writeWord then saves .odt instead.
QString CaseReportExport::officeProgram()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

Result<QStringList> CaseReportExport::write(const RenderedReport &report, Format format, const QString &path)
{
    // An empty report fails here, before any file is created.
    if (report.pages.isEmpty())
        return Result<QStringList>::failure(QStringLiteral("报告没有页面"));
    switch (format) {
    case Format::Pdf: {
        const Status s = ReportPainter::writePdf(report, path);
        // A PDF is a single file, so the list holds only `path`.
        return s ? Result<QStringList>(QStringList{path}) : Result<QStringList>::failure(s.error());
    }
    case Format::Jpg:
    case Format::Tiff:
    case Format::Bmp:
        return writePictures(report, path);
    case Format::Html:
        return writeHtml(report, path);
    case Format::Word:
        return writeWord(report, path);
    }
    return Result<QStringList>::failure(QStringLiteral("unknown format"));
}

// Writes every page at kPictureDpi to the names pagePath gives, in page order. When a page fails,
// the files already written for earlier pages are removed and the error is returned. On success
// the list holds one file per page, the first one at `path` itself.
Result<QStringList> CaseReportExport::writePictures(const RenderedReport &report, const QString &path)
{
    QStringList written;
    for (int page = 0; page < report.pages.size(); ++page) {
        const QString file = pagePath(path, page);
        const Status s = ReportPainter::writeImage(report, page, file, kPictureDpi);
        if (!s) {
            for (const QString &f : written)
                QFile::remove(f);
            return Result<QStringList>::failure(s.error());
        }
        written << file;
    }
    return written;
}

// A page per picture beside the HTML file, which shows them in order.
Result<QStringList> CaseReportExport::writeHtml(const RenderedReport &report, const QString &path)
{
    // The pictures go beside the HTML file as PNGs named after its base name, so "r.html" with
    // three pages gives r.png, r_2.png and r_3.png.
    const QFileInfo fi(path);
    const Result<QStringList> pictures =
        writePictures(report, fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".png")));
    if (!pictures)
        return pictures;
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
                   fi.completeBaseName().toHtmlEscaped() + QStringLiteral("</title></head><body>\n");
    // Each img src is the bare file name, percent-encoded, so the page finds its pictures relative
    // to its own folder.
    for (const QString &p : pictures.value())
        html += QStringLiteral("<p><img src=\"") + QUrl::toPercentEncoding(QFileInfo(p).fileName()) +
                QStringLiteral("\" style=\"max-width:100%\"></p>\n");
    html += QStringLiteral("</body></html>\n");
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
    // leaves any earlier file at `path` as it was; the pictures of this run are then removed.
    if (!f.open(QIODevice::WriteOnly) || f.write(html.toUtf8()) < 0 || !f.commit()) {
        for (const QString &p : pictures.value())
            QFile::remove(p);
        return Result<QStringList>::failure(QStringLiteral("无法写入文件 ") + path);
    }
    // The HTML file comes first in the list, followed by its pictures in page order.
    return QStringList{path} + pictures.value();
}

// The pages as pictures in an OpenDocument text; converted to .docx by
// LibreOffice (run with an argument list, in a folder of its own) when the
// user asked for .docx and it is installed.
Result<QStringList> CaseReportExport::writeWord(const RenderedReport &report, const QString &path)
{
    const QFileInfo fi(path);
    // The suffix of `path` decides, case-insensitively, whether a .docx is attempted; any other
    // suffix writes ODF straight to `path`.
    const bool docx = fi.suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0;
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // A4 text width in points, the width Word gives a page-wide picture.
    const double pageWidthPt = 480;
    for (int page = 0; page < report.pages.size(); ++page) {
        // Each page is rendered to an image and stored in the document as a resource named
        // page1.png, page2.png and so on, which the image format refers to by name.
        const QImage image = ReportPainter::pageImage(report, page, kPictureDpi);
        const QString name = QStringLiteral("page%1.png").arg(page + 1);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(pageWidthPt);
        // The height keeps the page's aspect ratio at the fixed width: a 1240×1754 image gives 480
        // × 1754 / 1240 ≈ 679 points. A zero-width image falls back to a square so that nothing
        // divides by zero.
        f.setHeight(image.width() > 0 ? pageWidthPt * image.height() / image.width() : pageWidthPt);
        // A new block before every page but the first gives one picture per paragraph, with no
        // empty paragraph at the start.
        if (page > 0)
            cursor.insertBlock();
        cursor.insertImage(f);
    }
    // The office program is looked up only when .docx was asked for.
    const QString office = docx ? officeProgram() : QString();
    if (!docx || office.isEmpty()) {
        // When .docx was asked for but no office program was found, the document is saved beside
        // it as .odt. The returned name then differs from `path`, which lets the caller show
        // noOfficeText.
        const QString odt = docx ? fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".odt")) : path;
        // The ODF writer closes its device itself, so the document is written
        // under another name and moved over the target when complete.
        const QString part =
            QFileInfo(odt).dir().filePath(QStringLiteral(".") + QFileInfo(odt).fileName() + QStringLiteral(".part"));
        // The part file sits in the target's folder, named with a leading dot and a .part ending,
        // so the rename stays within one file system.
        QTextDocumentWriter writer(part, "ODF");
        if (!writer.write(&doc) ||
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(odt).constData()) != 0) {
            // The part file is removed whether the write or the rename failed.
            QFile::remove(part);
            return Result<QStringList>::failure(QStringLiteral("无法写入文件 ") + odt);
        }
        return QStringList{odt};
    }
    // QTemporaryDir deletes its folder and contents when `work` goes out of scope, so the
    // intermediate .odt and the converted .docx are gone after the call.
    QTemporaryDir work;
    const QString odt = work.filePath(fi.completeBaseName() + QStringLiteral(".odt"));
    {
        QTextDocumentWriter writer(odt, "ODF");
        if (!writer.write(&doc))
            return Result<QStringList>::failure(QStringLiteral("无法写入文件 ") + odt);
    }
    QProcess p;
    // The arguments go as a list, with no shell, and the output lands in the same temporary folder
    // under the same base name with a .docx suffix.
    p.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("docx"),
                     QStringLiteral("--outdir"), work.path(), odt});
    const QString converted = work.filePath(fi.completeBaseName() + QStringLiteral(".docx"));
    // Conversion counts as failed after a 60-second timeout, on a non-zero exit code, or when the
    // expected output file is missing.
    if (!p.waitForFinished(60000) || p.exitCode() != 0 || !QFileInfo::exists(converted)) {
        p.kill();
        return Result<QStringList>::failure(QStringLiteral("LibreOffice 转换失败"));
    }
    // Any existing file at `path` is removed first because QFile::copy does not overwrite.
    QFile::remove(path);
    if (!QFile::copy(converted, path))
        return Result<QStringList>::failure(QStringLiteral("无法写入文件 ") + path);
    return QStringList{path};
}

} // namespace usws
