/*
 * Mounts a server share by running an external program with "mount" and an smb URL. The user name,
 * an empty domain and the password are written to the program's standard input. The outcome is
 * returned as a Status and logged.
 */
#include "shell/ShareMount.h"

#include "core/AppLog.h"

#include <QProcess>

namespace usws {

QString ShareMount::toSmbUrl(const QString &sharePath)
{
    QString p = sharePath.trimmed();
    if (p.startsWith(QLatin1String("smb://"), Qt::CaseInsensitive))
        return p;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return QStringLiteral("smb://") + p;
}

Status ShareMount::mount(const QString &sharePath, const QString &user, const QString &password, const QString &program,
                         int timeoutMs)
{
    const QString title = QStringLiteral("ServerShare");
    if (sharePath.trimmed().isEmpty()) {
        appLog(title, QStringLiteral("共享路径为空, 未连接"));
        return Status::failure(QStringLiteral("共享路径为空"));
    }
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(program, {QStringLiteral("mount"), toSmbUrl(sharePath)});
    if (!proc.waitForStarted(5000)) {
        appLog(title, QStringLiteral("连接共享失败: 无法启动 ") + program);
        return Status::failure(proc.errorString());
    }
    // gio asks for user, domain and password in this order.
    proc.write((user + QStringLiteral("\n\n") + password + QStringLiteral("\n")).toUtf8());
    proc.closeWriteChannel();
    const bool finished = proc.waitForFinished(timeoutMs);
    // A program still running at the timeout is killed and counted as a failure.
    if (!finished)
        proc.kill();
    // A crash or a non-zero exit code counts as a failure as well.
    if (!finished || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        appLog(title, QStringLiteral("连接共享失败"));
        return Status::failure(QStringLiteral("连接共享失败"));
    }
    appLog(title, QStringLiteral("连接共享成功"));
    return {};
}

} // namespace usws
