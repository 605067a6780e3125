#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace usws {

// Ends the workstation's companion programs. Only processes of this user
// whose executable name equals a companion's name exactly are touched, never
// a process whose path merely contains the name.
class CompanionManager
{
public:
    // The companion programs ended at start and at exit, in this order:
    // worklist, file saving, image service, connection client.
    static QStringList defaultCompanions();

    explicit CompanionManager(QStringList names = defaultCompanions(), QString procRoot = QStringLiteral("/proc"));

    // Processes of this user running one of `names`.
    QList<pid_t> findRunning(const QString &name) const;

    // SIGTERM to every match; SIGKILL to those still alive after `graceMs`.
    // Returns how many processes were ended.
    int terminateAll(int graceMs = 3000) const;

    // Executable name of a process: the base name of its /proc/<pid>/exe
    // target, or of its command line when exe is not readable.
    QString executableName(pid_t pid) const;

private:
    QStringList m_names;
    QString m_procRoot;
};

} // namespace usws
