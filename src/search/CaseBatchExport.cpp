/*
 * Exports one case into its own folder under the target: a PDF from a laid-out report, then copies
 * of the case's report and captured pictures. layOut runs the report builder, and writeCase does
 * the file work, sorting every path into written, kept or problems. exportCase chains the two on
 * one thread.
 */
#include "CaseBatchExport.h"

#include "CaseFolderView.h"
#include "CaseImageTransfer.h"
#include "capture/buffer/FolderCopy.h"
#include "output/ReportPainter.h"

#include <QDir>
#include <QFileInfo>

namespace usws {

CaseBatchExport::CaseBatchExport(QString targetFolder, BuildReport buildReport)
    : m_target(std::move(targetFolder))
    , m_build(std::move(buildReport))
{}

QString CaseBatchExport::folderName(const QVariantMap &row)
{
    // The trimmed csid names the folder; with none, the row id is used, so id 42 gives "id42".
    // Control and reserved characters become "_", so "A/B:1" gives "A_B_1".
    QString name = row.value(QStringLiteral("csid")).toString().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("id") + row.value(QStringLiteral("id")).toString();
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // "." and ".." or a hidden name would not be a folder of its own.
    if (name.startsWith(QLatin1Char('.')))
        name.replace(0, 1, QLatin1Char('_'));
    return name;
}

std::optional<Result<RenderedReport>> CaseBatchExport::layOut(const QVariantMap &row) const
{
    if (!m_build)
        return std::nullopt;
    return m_build(row);
}

CaseBatchExport::CaseOutcome CaseBatchExport::exportCase(const QVariantMap &row, const QString &caseFolder,
                                                         const std::function<bool()> &cancelled) const
{
    return writeCase(row, caseFolder, layOut(row), cancelled);
}

CaseBatchExport::CaseOutcome CaseBatchExport::writeCase(const QVariantMap &row, const QString &caseFolder,
                                                        const std::optional<Result<RenderedReport>> &report,
                                                        const std::function<bool()> &cancelled,
                                                        const FolderCopy::CopyFile &copy) const
{
    CaseOutcome out;
    const QString name = folderName(row);
    const QString dir = QDir(m_target).filePath(name);
    if (!QDir().mkpath(dir)) {
        out.problems << QStringLiteral("无法创建目录 ") + dir;
        return out;
    }
    // A result of true means a new file was written, false means the target was already there and
    // left as it was; an error goes to problems.
    const auto note = [&out](const Result<bool> &r, const QString &path) {
        if (!r)
            out.problems << r.error();
        else if (r.value())
            out.written << path;
        else
            out.kept << path;
    };

    const QString pdf = QDir(dir).filePath(name + QStringLiteral(".pdf"));
    // An existing PDF is kept and the report is not written; with no report (no builder) no PDF is
    // written and nothing is recorded.
    if (QFileInfo::exists(pdf)) {
        out.kept << pdf;
    } else if (report) {
        if (!*report) {
            out.problems << name + QStringLiteral(": ") + report->error();
        } else {
            const QString temp = FolderCopy::temporaryNameFor(pdf);
            const Status s = ReportPainter::writePdf(report->value(), temp);
            if (!s) {
                // The temporary file of a failed write is removed, so only committed PDFs stay in
                // the folder.
                QFile::remove(temp);
                out.problems << name + QStringLiteral(": ") + s.error();
            } else {
                note(FolderCopy::commitNewFile(temp, pdf), pdf);
            }
        }
    }

    // Without an image folder on this station, only the PDF step applies.
    if (caseFolder.isEmpty() || !QFileInfo(caseFolder).isDir())
        return out;
    for (const QString &file :
         CaseFolderView::reportPictures(caseFolder) + CaseFolderView::capturedPictures(caseFolder)) {
        // Cancellation is checked before each picture and returns with what has been recorded so
        // far; the PDF step is never interrupted.
        if (cancelled && cancelled()) {
            out.cancelled = true;
            return out;
        }
        // Only the file name is kept, so report and captured pictures share one flat case folder.
        const QString target = QDir(dir).filePath(QFileInfo(file).fileName());
        note(copy ? copy(file, target) : FolderCopy::copyNewFile(file, target), target);
    }
    return out;
}

} // namespace usws
