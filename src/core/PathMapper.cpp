/*
 * Holds one cleaned absolute root and maps between it and relative stored paths written with
 * backslashes. checkStored rejects absolute paths, NUL characters and ".." parts. toLocal adds a
 * check on where the deepest existing part of the result lies once symbolic links are resolved.
 * toStored only applies the reverse prefix test to the cleaned path.
 */
#include "PathMapper.h"

#include <QDir>
#include <QFileInfo>

namespace usws {

PathMapper::PathMapper(QString localRoot)
    : m_root(QDir::cleanPath(QFileInfo(localRoot).absoluteFilePath()))
{}

Status PathMapper::checkStored(const QString &stored)
{
    QString p = stored;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The test runs after backslashes become slashes, so a drive path like "C:x" and a share path
    // "\\\\host\\x" are both refused.
    if (p.startsWith(QLatin1Char('/')) || (p.size() >= 2 && p.at(1) == QLatin1Char(':')))
        return Status::failure(QStringLiteral("存储路径不能是绝对路径: ") + stored);
    if (p.contains(QChar(0)))
        return Status::failure(QStringLiteral("存储路径含有非法字符"));
    for (const QString &part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String(".."))
            return Status::failure(QStringLiteral("存储路径不能含有\"..\": ") + stored);
    return {};
}

Result<QString> PathMapper::toLocal(const QString &stored) const
{
    const Status st = checkStored(stored);
    if (!st)
        return Result<QString>::failure(st.error());
    QString rel = stored;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString local = QDir::cleanPath(m_root + QLatin1Char('/') + rel);
    // A symbolic link inside the root may still point elsewhere: resolve the
    // deepest part that exists and check where it really is.
    QString existing = local;
    QString rest;
    // Trailing parts move into rest until an existing prefix or the root remains, e.g.
    // root/a/b/new.jpg with only root/a present leaves root/a and /b/new.jpg.
    while (!QFileInfo::exists(existing) && existing != m_root && existing.size() > m_root.size()) {
        const qsizetype cut = existing.lastIndexOf(QLatin1Char('/'));
        rest.prepend(existing.mid(cut));
        existing = existing.left(cut);
    }
    const QString canonicalRoot = QFileInfo(m_root).canonicalFilePath();
    // If the root itself does not exist, canonicalRoot is empty and the link check is skipped.
    if (!canonicalRoot.isEmpty() && QFileInfo::exists(existing)) {
        const QString real = QFileInfo(existing).canonicalFilePath() + rest;
        if (real != canonicalRoot && !real.startsWith(canonicalRoot + QLatin1Char('/')))
            return Result<QString>::failure(QStringLiteral("存储路径超出存储根目录: ") + stored);
    }
    return local;
}

Result<QString> PathMapper::toStored(const QString &localPath) const
{
    const QString abs = QDir::cleanPath(QFileInfo(localPath).absoluteFilePath());
    // The added slash keeps /data/store2 from passing for root /data/store; the root itself maps
    // to an empty stored path.
    if (abs != m_root && !abs.startsWith(m_root + QLatin1Char('/')))
        return Result<QString>::failure(QStringLiteral("路径不在存储根目录下: ") + localPath);
    QString rel = abs.mid(m_root.size() + 1);
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return rel;
}

} // namespace usws
