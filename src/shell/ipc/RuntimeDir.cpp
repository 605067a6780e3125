/*
 * Works out where the per-user runtime folder lives, creates it and its peers subfolder as private
 * directories, and builds the paths kept inside it. locate only computes a path. prepare creates
 * and checks both folders, so it has to run before anything is placed there.
 */
#include "RuntimeDir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace usws {

RuntimeDir RuntimeDir::locate(const QString &stationDir)
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An XDG_RUNTIME_DIR that is set but does not exist is ignored, and the station directory is
    // used instead.
    if (!xdg.isEmpty() && QDir(xdg).exists())
        return RuntimeDir(QDir(xdg).filePath(QStringLiteral("usws")));
    // With neither folder available, the result has an empty path, which isValid reports as false.
    if (stationDir.isEmpty())
        return {};
    return RuntimeDir(QDir(stationDir).filePath(QStringLiteral("run")));
}

Result<RuntimeDir> RuntimeDir::prepare(const QString &stationDir)
{
    const RuntimeDir dir = locate(stationDir);
    if (!dir.isValid())
        return Result<RuntimeDir>::failure(QStringLiteral("no runtime directory and no station directory"));
    const Status st = ensurePrivateDir(dir.path());
    if (!st)
        return Result<RuntimeDir>::failure(st.error());
    // The peers folder lies inside the main one, so it is checked second.
    const Status peers = ensurePrivateDir(dir.peersDir());
    if (!peers)
        return Result<RuntimeDir>::failure(peers.error());
    return dir;
}

Status RuntimeDir::ensurePrivateDir(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted so that an existing folder goes on to the checks below; the process umask
    // may make the new mode narrower than 0700.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Status::failure(
            QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    struct stat st = {};
    // lstat does not follow a symbolic link, so a link at this path fails the directory test.
    if (::lstat(native.constData(), &st) != 0)
        return Status::failure(QStringLiteral("cannot inspect %1").arg(path));
    if (!S_ISDIR(st.st_mode))
        return Status::failure(QStringLiteral("%1 is not a directory").arg(path));
    if (st.st_uid != ::getuid())
        return Status::failure(QStringLiteral("%1 belongs to another user").arg(path));
    // Any group or other bit triggers the chmod: 0755 & 077 is 055, so that folder becomes 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return Status::failure(QStringLiteral("cannot make %1 private").arg(path));
    return {};
}

QString RuntimeDir::handoffFile() const
{
    return QDir(m_path).filePath(QStringLiteral("handoff.ini"));
}

QString RuntimeDir::endpointSocket() const
{
    return QDir(m_path).filePath(QStringLiteral("main.sock"));
}

QString RuntimeDir::lockFile() const
{
    return QDir(m_path).filePath(QStringLiteral("usworkstation.lock"));
}

QString RuntimeDir::peersDir() const
{
    return QDir(m_path).filePath(QStringLiteral("peers"));
}

QString RuntimeDir::peerSocket(const QString &title) const
{
    QString name = title;
    // Replacing "/" keeps the socket a direct child of the peers folder; "a/b" becomes "a_b.sock".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QChar(0), QLatin1Char('_'));
    return QDir(peersDir()).filePath(name + QStringLiteral(".sock"));
}

} // namespace usws
