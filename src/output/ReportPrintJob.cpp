/*
 * Runs one print of a laid-out report in a fixed order: it checks the database connection, writes
 * the page picture (asking the caller what to do when that fails), writes a PDF beside it for
 * reports of more than one page, hands the report to the printer, and records the print only after
 * the printer reports Printed. Every early stop after the connection check returns the receipt as
 * a success, with its outcome still Cancelled. A lost connection, a printer failure or a failed
 * record returns a failure text instead.
 */
#include "ReportPrintJob.h"

#include "ReportPainter.h"
#include "cases/Database.h"
#include "core/AppLog.h"

#include <QDir>
#include <QFileInfo>

namespace usws {

namespace {

const QString PreviewSource = QStringLiteral("打印预览");

} // namespace

QString ReportPrintJob::connectionLostText()
{
    return QStringLiteral("数据库连接已断开，报告未打印，请稍后再试!");
}

QString ReportPrintJob::printFailedText()
{
    return QStringLiteral("打印失败，报告未打印: ");
}

QString ReportPrintJob::notRecordedText()
{
    return QStringLiteral("报告已打印，但打印记录未能写入数据库，请重新打印或联系管理员: ");
}

QString ReportPrintJob::pagePicturePath(const QString &caseImageDir, bool useOutDir)
{
    const QDir dir(caseImageDir);
    // Example: caseImageDir "D:/img/C1" gives "D:/img/C1/out/PrtFmt.jpg" with useOutDir, else
    // "D:/img/C1/PrtFmt.jpg".
    return useOutDir ? dir.filePath(QStringLiteral("out/PrtFmt.jpg")) : dir.filePath(QStringLiteral("PrtFmt.jpg"));
}

Result<PrintReceipt> ReportPrintJob::run(Database &db, const RenderedReport &report, const PrintRequest &request,
                                         ReportPrinter &printer, const PictureFailure &onPictureFailure)
{
    // Paper that the database never learns about is worse than no paper.
    const Status alive = db.ping();
    if (!alive) {
        appLog(PreviewSource, QStringLiteral("数据库连接已断开，未打印:") + alive.error());
        return Result<PrintReceipt>::failure(connectionLostText());
    }

    PrintReceipt receipt;
    const QString picture = pagePicturePath(request.caseImageDir, request.useOutDir);
    // Creates the "out" sub-folder when it is needed; the result is not checked, so a missing
    // folder shows up as a failed JPEG write in the loop below.
    QDir().mkpath(QFileInfo(picture).absolutePath());
    // Repeats the write for as long as the callback answers Retry; with no callback the choice is
    // Cancel, so the loop cannot spin without one.
    for (;;) {
        appLog(PreviewSource, QStringLiteral("开始生成打印报告图片:") + picture);
        const Status written = ReportPainter::writePageJpeg(report, picture, 200);
        if (written) {
            appLog(PreviewSource, QStringLiteral("打印报告图片:") + picture + QStringLiteral("生成完成！"));
            receipt.pagePicture = picture;
            break;
        }
        appLog(PreviewSource,
               QStringLiteral("检查打印报告图片:") + picture + QStringLiteral("生成失败:") + written.error());
        const PictureChoice choice =
            onPictureFailure ? onPictureFailure(picture, written.error()) : PictureChoice::Cancel;
        if (choice == PictureChoice::Retry)
            continue;
        if (choice == PictureChoice::Cancel) {
            appLog(PreviewSource, QStringLiteral("报告图片未生成，取消打印"));
            // Returns a success with outcome still at its default Cancelled; the printer is never
            // called and nothing is recorded.
            return receipt;
        }
        appLog(PreviewSource, QStringLiteral("报告图片未生成，继续打印"));
        // PrintWithout leaves pagePicture empty, which also suppresses the PDF below.
        break;
    }
    // The PDF is optional: a failed write is only logged and printing goes on with pagePdf empty.
    if (report.pages.size() > 1 && !receipt.pagePicture.isEmpty()) {
        const QString pdf = QFileInfo(picture).absoluteDir().filePath(QStringLiteral("PrtFmt.pdf"));
        const Status written = ReportPainter::writePdf(report, pdf);
        if (written)
            receipt.pagePdf = pdf;
        else
            appLog(PreviewSource, QStringLiteral("PrtFmt.pdf 生成失败:") + written.error());
    }

    appLog(QStringLiteral("打印到纸张"), QStringLiteral("病例:%1 页数:%2").arg(request.csid).arg(report.pages.size()));
    QString error;
    receipt.outcome = printer.print(report, &error);
    if (receipt.outcome == ReportPrinter::Outcome::Cancelled) {
        appLog(QStringLiteral("打印到纸张"), QStringLiteral("打印已取消:") + request.csid);
        return receipt;
    }
    if (receipt.outcome == ReportPrinter::Outcome::Failed) {
        appLog(QStringLiteral("打印到纸张"), QStringLiteral("打印失败:") + error);
        return Result<PrintReceipt>::failure(printFailedText() + error);
    }
    appLog(QStringLiteral("打印到纸张"), QStringLiteral("打印任务已提交到的打印机"));

    // Recording runs only after a Printed outcome. If it fails, the paper is already out but the
    // caller gets a failure and no receipt.
    const Result<int> recorded = PrintRecord::recordPrinted(db, request.caseId, request.extras);
    if (!recorded)
        return Result<PrintReceipt>::failure(notRecordedText() + recorded.error());
    receipt.printedCount = recorded.value();
    return receipt;
}

} // namespace usws
