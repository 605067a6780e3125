#pragma once

#include "core/Result.h"
#include "output/RenderedReport.h"

#include <QString>
#include <QStringList>

namespace usws {

// Writes a laid-out report to the file formats of the history window's
// export commands. Every format is painted by the report engine, so each
// file shows what the preview and the printer show.
class CaseReportExport
{
public:
    enum class Format { Html, Jpg, Tiff, Bmp, Word, Pdf };

    // The file dialog filter of a format.
    static QString filter(Format format);
    static QString suffix(Format format);

    // Writes `report` to `path`; a report of several pages gives one picture
    // per page for the picture formats ("name.jpg", "name_2.jpg", ...).
    // Returns the files written. Word documents are written as .odt, or as
    // .docx when `path` ends in .docx and LibreOffice can convert.
    static Result<QStringList> write(const RenderedReport &report, Format format, const QString &path);

    static QString noOfficeText()
    {
        return QStringLiteral("没有安装 LibreOffice，无法生成 .docx 文件，已改为保存 .odt 文档。");
    }
    // The LibreOffice program when installed, else "".
    static QString officeProgram();

private:
    static Result<QStringList> writePictures(const RenderedReport &report, const QString &path);
    static Result<QStringList> writeHtml(const RenderedReport &report, const QString &path);
    static Result<QStringList> writeWord(const RenderedReport &report, const QString &path);
};

} // namespace usws
