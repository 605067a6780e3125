/*
 * Finds the files a target folder lacks and copies each one so that no reader sees a partial or
 * replaced file. The bytes go to a hidden temporary in the target folder and are synced, and only
 * then is the temporary renamed to the real name, a rename that fails if that name exists.
 * copyMissing carries on past failing files and collects their errors, while copyFolderContents
 * stops at the first failure. Both ask the cancel callback only between files.
 */
#include "FolderCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

namespace usws::FolderCopy {

namespace {

// Case folders are read by the peers that share the root: files take the
// process umask, not the private mode of a temporary file.
void shareLikeUmask(const QString &path)
{
    // The umask can only be read by setting it, so it is set to 0 and put straight back before the
    // mode is applied; a mask of 022, for example, gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

} // namespace

QStringList missingFiles(const QString &source, const QString &target)
{
    QStringList missing;
    const QDir base(source);
    // Without FollowSymlinks the iterator does not descend into linked folders.
    QDirIterator it(source, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = base.relativeFilePath(it.next());
        // Skips hidden files and anything under a hidden folder, which also keeps the ".part-"
        // temporaries of copies in progress out of the list.
        if (rel.startsWith(QLatin1Char('.')) || rel.contains(QStringLiteral("/.")))
            continue;
        if (!QFileInfo::exists(QDir(target).filePath(rel)))
            missing << rel;
    }
    missing.sort();
    return missing;
}

QString temporaryNameFor(const QString &to)
{
    const QFileInfo fi(to);
    // The leading dot hides the file from missingFiles. The process id and a 64-bit random number
    // in base 36 keep concurrent copies apart, and the original suffix is kept.
    return fi.dir().filePath(QStringLiteral(".part-%1-%2.")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate64(), 0, 36) +
                             fi.suffix());
}

Result<bool> commitNewFile(const QString &temp, const QString &to)
{
    if (QFileInfo::exists(to)) {
        QFile::remove(temp);
        return false;
    }
    shareLikeUmask(temp);
    // QFile::rename never renames over an existing file.
    if (!QFile::rename(temp, to)) {
        QFile::remove(temp);
        // A rename that failed because another copy took the name first counts as already there,
        // not as an error.
        if (QFileInfo::exists(to))
            return false;
        return Result<bool>::failure(QStringLiteral("无法写入文件 ") + to);
    }
    return true;
}

Result<bool> copyNewFile(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        return false;
    const QString folder = QFileInfo(to).path();
    if (!QDir().mkpath(folder))
        return Result<bool>::failure(QStringLiteral("无法创建目录 ") + folder);
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return Result<bool>::failure(from + QStringLiteral(": ") + in.errorString());
    const QString temp = temporaryNameFor(to);
    QFile out(temp);
    // NewOnly refuses an existing temporary rather than writing into another copy's file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Result<bool>::failure(temp + QStringLiteral(": ") + out.errorString());
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // Chunks are 1 MiB; an empty chunk before the end counts as a read error and ends the
        // loop.
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    // The bytes reach the disk before the name does.
    ok = ok && out.flush() && ::fsync(out.handle()) == 0;
    const QString error = out.error() != QFileDevice::NoError ? out.errorString() : in.errorString();
    out.close();
    if (!ok) {
        QFile::remove(temp);
        return Result<bool>::failure(to + QStringLiteral(": ") + error);
    }
    return commitNewFile(temp, to);
}

CopyOutcome copyMissing(const QString &source, const QString &target, const std::function<bool()> &cancelled,
                        const std::function<void(int done, int total)> &progress, const CopyFile &copy)
{
    CopyOutcome out;
    const QStringList missing = missingFiles(source, target);
    out.total = int(missing.size());
    for (int i = 0; i < missing.size(); ++i) {
        if (cancelled && cancelled()) {
            out.cancelled = true;
            break;
        }
        const QString &rel = missing.at(i);
        const QString from = QDir(source).filePath(rel);
        const QString to = QDir(target).filePath(rel);
        const Result<bool> done = copy ? copy(from, to) : copyNewFile(from, to);
        if (!done)
            out.problems << done.error();
        else if (done.value())
            ++out.copied;
        // Progress counts every file handled, including those that failed or were already there.
        if (progress)
            progress(i + 1, out.total);
    }
    return out;
}

Result<int> copyFolderContents(const QString &source, const QString &target, const std::function<bool()> &cancelled)
{
    if (!QFileInfo(source).isDir())
        return Result<int>::failure(QStringLiteral(" 路径") + source + QStringLiteral("不存在!"));
    if (!QDir().mkpath(target))
        return Result<int>::failure(QStringLiteral("无法创建目录 ") + target);
    int copied = 0;
    for (const QString &rel : missingFiles(source, target)) {
        if (cancelled && cancelled())
            break;
        const Result<bool> done = copyNewFile(QDir(source).filePath(rel), QDir(target).filePath(rel));
        // A failure ends the whole copy and leaves the files copied so far in place, while a
        // cancel returns the count so far as success.
        if (!done)
            return Result<int>::failure(done.error());
        copied += done.value() ? 1 : 0;
    }
    return copied;
}

} // namespace usws::FolderCopy
