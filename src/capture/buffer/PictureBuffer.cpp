/*
 * Manages a flat folder of loose stills. It lists the ".jpg" tiles, lays them out on a fixed grid,
 * deletes only files directly inside the folder, and moves stills between it and a case folder.
 * Loading into a case hands each still's bytes to storeStill. Adding from a case goes through
 * copyToBuffer for captured stills, or through FolderCopy for the whole folder. The long
 * operations take a cancel callback that is asked between stills.
 */
#include "PictureBuffer.h"

#include "FolderCopy.h"
#include "capture/still/StillFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace usws {

PictureBuffer::PictureBuffer(QString folder)
    : m_folder(std::move(folder))
{}

Status PictureBuffer::ensureFolder() const
{
    // An empty folder name is refused rather than passed to mkpath.
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return Status::failure(QStringLiteral("无法创建目录 ") + m_folder);
    return {};
}

QString PictureBuffer::copiedQuestion()
{
    return QStringLiteral(
        "　　当前病人图像已全部复制到后台缓冲区中，您\r\n\r\n可以在另一病例中使用缓冲区中的图像！\r\n"
        "　　\r\n　　现在要打开缓冲区图像查看吗？\r\n\r\n【是】打开查看缓冲区图像。\r\n\r\n【否】返回。");
}

QStringList PictureBuffer::pictures() const
{
    QDir dir(m_folder);
    dir.setNameFilters({QStringLiteral("*.jpg")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name);
    QStringList out;
    for (const QFileInfo &f : dir.entryInfoList()) {
        if (!f.fileName().contains(QLatin1String("bz")))
            out << f.absoluteFilePath();
    }
    return out;
}

int PictureBuffer::columnsFor(int width)
{
    // As many whole tiles as the width holds: a row never runs past the
    // right edge, where the last tile would be cut off.
    return qMax(1, (width + tilePitch - tileSize) / tilePitch);
}

QPoint PictureBuffer::tilePosition(int index, int columns)
{
    // Tiles run row by row: with 4 columns, index 5 sits at (139, 139).
    return QPoint((index % columns) * tilePitch, (index / columns) * tilePitch);
}

bool PictureBuffer::isOwnFile(const QString &path) const
{
    const QFileInfo f(path);
    // Only regular files directly in the buffer folder qualify; files in sub-folders and links do
    // not.
    return f.isFile() && !f.isSymLink() && f.absolutePath() == QFileInfo(m_folder).absoluteFilePath();
}

int PictureBuffer::remove(const QStringList &paths) const
{
    int removed = 0;
    for (const QString &p : paths)
        if (isOwnFile(p) && QFile::remove(p))
            ++removed;
    return removed;
}

Result<QStringList> PictureBuffer::loadInto(const QStringList &paths, const QString &caseFolder, const QTime &time,
                                            QRandomGenerator &generator, const std::function<bool()> &cancelled,
                                            const std::function<void(int done, int total)> &progress) const
{
    if (caseFolder.isEmpty())
        return Result<QStringList>::failure(QStringLiteral("没有打开的病例"));
    QStringList stored;
    for (int i = 0; i < paths.size(); ++i) {
        if (cancelled && cancelled())
            break;
        // Reports i before still i is handled, skipping the first, so the last report is total −
        // 1.
        if (progress && i > 0)
            progress(i, int(paths.size()));
        const QString &p = paths.at(i);
        QFile in(p);
        // A still that is still being written cannot be read whole: it stays.
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        // An unreadable or empty file is skipped without an error.
        if (bytes.isEmpty())
            continue;
        const Result<QString> done = storeStill(bytes, caseFolder, time, generator);
        if (!done)
            return Result<QStringList>::failure(done.error());
        stored << done.value();
    }
    return stored;
}

Result<int> PictureBuffer::addStills(const QString &caseFolder, const QDateTime &now,
                                     const std::function<bool()> &cancelled) const
{
    if (!QFileInfo(caseFolder).isDir())
        return Result<int>::failure(QStringLiteral(" 路径") + caseFolder + QStringLiteral("不存在!"));
    int copied = 0;
    QDateTime when = now;
    for (const QString &file : stillsInFolder(caseFolder)) {
        if (cancelled && cancelled())
            break;
        const Result<QString> done = copyToBuffer(file, m_folder, when);
        if (!done)
            return Result<int>::failure(done.error());
        // The next still starts after the name just taken.
        const QDateTime taken = QDateTime::fromString(QFileInfo(done.value()).completeBaseName().mid(1),
                                                      QStringLiteral("yyyyMMddhhmmsszzz"));
        if (taken.isValid())
            when = taken.addMSecs(1);
        ++copied;
    }
    return copied;
}

Result<int> PictureBuffer::addCaseFolder(const QString &caseFolder, const std::function<bool()> &cancelled) const
{
    const Status made = ensureFolder();
    if (!made)
        return Result<int>::failure(made.error());
    // The buffer folder is made first; the copy keeps sub-folders and file names.
    return FolderCopy::copyFolderContents(caseFolder, m_folder, cancelled);
}

} // namespace usws
