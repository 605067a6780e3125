/*
 * Ends companion programs by scanning the process directory: findRunning lists numeric entries
 * owned by the current user whose executable name matches exactly, executableName reads that name
 * from the exe link or the command line, and terminateAll sends SIGTERM to each match, polls every
 * 50 ms until the grace period ends, then sends SIGKILL to survivors.
 */
#include "shell/CompanionManager.h"

#include "core/AppLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace usws {

QStringList CompanionManager::defaultCompanions()
{
    return {QStringLiteral("usws-worklist"), QStringLiteral("usws-filesave"), QStringLiteral("usws-imageservice"),
            QStringLiteral("usws-connclient")};
}

CompanionManager::CompanionManager(QStringList names, QString procRoot)
    : m_names(std::move(names))
    , m_procRoot(std::move(procRoot))
{}

QString CompanionManager::executableName(pid_t pid) const
{
    const QString dir = m_procRoot + QLatin1Char('/') + QString::number(pid);
    // When the exe link cannot be read, argv[0] from the NUL-separated cmdline is used; an
    // unopenable cmdline gives an empty name.
    const QString exe = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    QFile cmd(dir + QStringLiteral("/cmdline"));
    if (!cmd.open(QIODevice::ReadOnly))
        return {};
    const QByteArray argv0 = cmd.readAll().split('\0').value(0);
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
}

QList<pid_t> CompanionManager::findRunning(const QString &name) const
{
    QList<pid_t> found;
    const uid_t me = getuid();
    const pid_t self = getpid();
    const QStringList entries = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        // Non-numeric entries are skipped, as is this process, so the workstation never signals
        // itself.
        if (!ok || pid == self)
            continue;
        struct stat st;
        // The entry's owner uid from stat decides ownership; an entry whose stat fails, such as
        // one that vanished after listing, is skipped.
        if (::stat(QFile::encodeName(m_procRoot + QLatin1Char('/') + entry).constData(), &st) != 0 || st.st_uid != me)
            continue;
        if (executableName(pid) == name)
            found.append(pid);
    }
    return found;
}

int CompanionManager::terminateAll(int graceMs) const
{
    QList<pid_t> signalled;
    for (const QString &name : m_names) {
        for (pid_t pid : findRunning(name)) {
            if (::kill(pid, SIGTERM) == 0) {
                signalled.append(pid);
                appLog(QStringLiteral("终止后台进程"), name + QStringLiteral(" pid=") + QString::number(pid));
            }
        }
    }
    QElapsedTimer timer;
    timer.start();
    QList<pid_t> alive = signalled;
    // With graceMs of 0 or less the loop never runs and every signalled pid gets SIGKILL at once;
    // a pid leaves the list when kill with signal 0 fails.
    while (!alive.isEmpty() && timer.elapsed() < graceMs) {
        QThread::msleep(50);
        alive.removeIf([](pid_t pid) { return ::kill(pid, 0) != 0; });
    }
    for (pid_t pid : alive)
        ::kill(pid, SIGKILL);
    // Counts processes that accepted SIGTERM, including those later sent SIGKILL.
    return int(signalled.size());
}

} // namespace usws
