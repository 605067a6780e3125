#pragma once

#include "PrintRecord.h"
#include "RenderedReport.h"
#include "core/Result.h"

#include <functional>

namespace usws {

class Database;

// Where a print goes: the printer behind the print dialog in the window,
// a PDF file or a print queue in tests.
class ReportPrinter
{
public:
    enum class Outcome { Printed, Cancelled, Failed };
    virtual ~ReportPrinter() = default;
    // Prints every page. `error` receives the reason of a failure.
    virtual Outcome print(const RenderedReport &report, QString *error) = 0;
};

struct PrintRequest
{
    qint64 caseId = 0;
    QString csid;
    // The case image directory (local path) that receives the page picture.
    QString caseImageDir;
    // "B_UseOutImgDir": the page picture goes into its "out" sub-folder.
    bool useOutDir = false;
    PrintRecord::Extras extras;
};

struct PrintReceipt
{
    ReportPrinter::Outcome outcome = ReportPrinter::Outcome::Cancelled;
    QString pagePicture; // empty when printing went on without it
    QString pagePdf;     // every page, for reports longer than one page
    int printedCount = 0;
};

// Printing one laid-out report, in an order in which nothing is recorded
// before the paper print was accepted: the page picture "PrtFmt.jpg" is
// written first (so that an upload queued afterwards finds it), then the
// printer takes the pages, then one transaction records the print. A
// cancelled or failed print records nothing.
class ReportPrintJob final
{
public:
    enum class PictureChoice { Retry, PrintWithout, Cancel };
    // Asked when the page picture cannot be written ("重试 / 不生成图片继续打印 / 取消").
    using PictureFailure = std::function<PictureChoice(const QString &path, const QString &error)>;

    static Result<PrintReceipt> run(Database &db, const RenderedReport &report, const PrintRequest &request,
                                    ReportPrinter &printer, const PictureFailure &onPictureFailure);

    // "PrtFmt.jpg" of the case directory, or of its "out" folder.
    static QString pagePicturePath(const QString &caseImageDir, bool useOutDir);

    static QString connectionLostText();
    static QString printFailedText();
    static QString notRecordedText();
};

} // namespace usws
