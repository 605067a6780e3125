/*
 * Resolves the station directory from the command line, then the environment, then the
 * executable's folder, and turns station-relative names written with either slash into paths under
 * one absolute, cleaned root.
 */
#include "StationPaths.h"

#include <QDir>
#include <QFileInfo>

namespace usws {

StationPaths::StationPaths(const QString &root)
    : m_root(QDir::cleanPath(QFileInfo(root).absoluteFilePath()))
{}

QString StationPaths::choose(const QStringList &arguments, const QString &executableDir)
{
    // Index 0 is the program itself, so the scan starts at 1. The first station option wins, and a
    // final "--station" with no value after it is passed over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--station") && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (a.startsWith(QLatin1String("--station=")))
            return a.mid(10);
    }
    const QString env = qEnvironmentVariable("USWS_STATION");
    if (!env.isEmpty())
        return env;
    return executableDir;
}

QString StationPaths::file(const QString &relative) const
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(m_root).filePath(rel);
}

} // namespace usws
