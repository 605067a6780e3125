/*
 * Opens and saves designer templates by bare file name inside one report format folder. `save`
 * normalises and checks the name, runs `TemplateChecker` on the model, and serialises it. If a
 * file already exists, its old bytes are copied to a ".bak" beside it. Only then is the new file
 * written atomically. A failure at any step returns a message and stops before the next step.
 */
#include "ReportFormatFile.h"

#include "core/AppLog.h"
#include "core/AtomicFile.h"
#include "output/ReportFormatStore.h"
#include "output/ReportTemplateWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace usws {

QString ReportFormatFile::notBareText(const QString &name)
{
    return QStringLiteral("报告格式只能保存在报告格式目录中，请只输入文件名: ") + name;
}

// The name is trimmed before the bare-name check. A name that already ends with the extension, in
// any letter case, is kept as typed; otherwise the extension is appended.
QString ReportFormatFile::fileNameFor(const QString &typed)
{
    const QString name = typed.trimmed();
    if (!ReportFormatStore::isBareName(name))
        return {};
    if (name.endsWith(ReportFormatStore::extension(), Qt::CaseInsensitive))
        return name;
    return name + ReportFormatStore::extension();
}

// The name is not trimmed here, so surrounding spaces make it fail the bare-name check.
Result<ReportTemplate> ReportFormatFile::open(const QString &folder, const QString &fileName)
{
    if (!ReportFormatStore::isBareName(fileName))
        return Result<ReportTemplate>::failure(QStringLiteral("报告格式只能从报告格式目录中打开: ") + fileName);
    return ReportTemplate::load(QDir(folder).filePath(fileName));
}

Status ReportFormatFile::save(const QString &folder, const QString &fileName, const ReportTemplate &report,
                              const QStringList &columns)
{
    const QString name = fileNameFor(fileName);
    // The typed name must already be the full file name. A name without the extension maps to a
    // different `name`, so it fails here too. Only surrounding spaces are tolerated.
    if (name.isEmpty() || name != fileName.trimmed())
        return Status::failure(notBareText(fileName));
    // Checking comes before any file is touched, so a template with problems leaves the folder
    // unchanged.
    const QList<TemplateProblem> problems = TemplateChecker::check(report, columns);
    if (!problems.isEmpty()) {
        QStringList texts;
        for (const TemplateProblem &p : problems)
            texts << p.text;
        return Status::failure(QStringLiteral("报告格式有误，未保存:\n") + texts.join(QLatin1Char('\n')));
    }
    const QByteArray bytes = ReportTemplateWriter::write(report);
    const QDir dir(folder);
    const QString path = dir.filePath(name);
    // Only an existing file is backed up. Failing to read it or to write the backup aborts the
    // save before the new bytes are written.
    if (QFileInfo(path).isFile()) {
        // The previous version is kept first: without it there is no save.
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            return Status::failure(QStringLiteral("无法读取原报告格式文件: ") + old.errorString());
        const QByteArray previous = old.readAll();
        old.close();
        const Status kept = writeFileAtomically(dir.filePath(backupName(name)), previous);
        if (!kept)
            return Status::failure(QStringLiteral("无法保留原报告格式文件，未保存: ") + kept.error());
    }
    // This writes the bytes produced by the same writer the checker validated.
    const Status written = writeFileAtomically(path, bytes);
    if (!written)
        return Status::failure(QStringLiteral("报告格式保存失败: ") + written.error());
    appLog(QStringLiteral("报告格式"), QStringLiteral("保存报告格式: ") + name);
    return {};
}

} // namespace usws
