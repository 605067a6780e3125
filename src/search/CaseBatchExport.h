#pragma once

#include "capture/buffer/FolderCopy.h"
#include "core/Result.h"
#include "output/RenderedReport.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace usws {

// "批量导出": the chosen cases of the search, each into a folder of its own
// below the folder the user picked: the report as PDF through the report
// engine, and the case's report pictures and captured stills. Files already
// in the target are kept, never replaced; every file is written under a
// hidden name first, so a cancelled or failed export leaves no half file.
class CaseBatchExport
{
public:
    using BuildReport = std::function<Result<RenderedReport>(const QVariantMap &row)>;

    struct CaseOutcome
    {
        QStringList written; // full paths
        QStringList kept;    // already present, left as they were
        QStringList problems;
        bool cancelled = false;
    };

    CaseBatchExport(QString targetFolder, BuildReport buildReport);

    // The folder of a case below the target: its number, with characters that
    // are not allowed in a file name (or would climb out) replaced by "_".
    static QString folderName(const QVariantMap &row);

    // The laid-out report of a case, or nothing without a report builder.
    // Builders read the database: call it on the thread that owns it.
    std::optional<Result<RenderedReport>> layOut(const QVariantMap &row) const;

    // Writes one case's files from its laid-out report: no database and no
    // widgets, so it may run on a worker thread. `caseFolder` is its image
    // folder ("" when it has none on this station). `cancelled` is asked
    // between files; `copy` copies each picture (FolderCopy::copyNewFile
    // when empty).
    CaseOutcome writeCase(const QVariantMap &row, const QString &caseFolder,
                          const std::optional<Result<RenderedReport>> &report,
                          const std::function<bool()> &cancelled = {}, const FolderCopy::CopyFile &copy = {}) const;

    // Both, on one thread.
    CaseOutcome exportCase(const QVariantMap &row, const QString &caseFolder,
                           const std::function<bool()> &cancelled = {}) const;

    static QString doneText(int cases, int files, const QString &folder)
    {
        return QStringLiteral("已导出 %1 个病例, 共 %2 个文件到 %3").arg(cases).arg(files).arg(folder);
    }

private:
    QString m_target;
    BuildReport m_build;
};

} // namespace usws
