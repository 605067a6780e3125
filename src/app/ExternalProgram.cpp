/*
 * Starts an outside program detached from this one, but only after checking that the path names an
 * executable file. Each refusal, failure and started process id is logged. A blank or
 * whitespace-only path returns success and does nothing.
 */
#include "ExternalProgram.h"

#include "core/AppLog.h"

#include <QFileInfo>
#include <QProcess>

namespace usws {

Status startExternalProgram(const QString &program, const QStringList &arguments)
{
    if (program.trimmed().isEmpty())
        return {};
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        appLog(QStringLiteral("外部程序"), QStringLiteral("不是可执行文件: ") + program);
        return Status::failure(QStringLiteral("不是可执行文件: ") + program);
    }
    qint64 pid = 0;
    // The program gets its own folder as working directory, and the pid filled in here is written
    // to the log below.
    if (!QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath(), &pid)) {
        appLog(QStringLiteral("外部程序"), QStringLiteral("启动失败: ") + program);
        return Status::failure(QStringLiteral("启动失败: ") + program);
    }
    appLog(QStringLiteral("外部程序"),
           QStringLiteral("启动 ") + program + QStringLiteral(" pid=") + QString::number(pid));
    return {};
}

} // namespace usws
