/*
 * Finds the station template and copies it into a new station folder. It refuses to write into a
 * folder that already has content, and leaves the copy readable only by its owner.
 */
#include "StationSetup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace usws {

QString StationSetup::templateDir(const QString &executableDir)
{
    // Lookup order: the environment variable if set, then a build-time source folder if it holds
    // config.xml, otherwise a share folder relative to the executable's directory.
    const QString env = qEnvironmentVariable("USWS_STATION_TEMPLATE");
    if (!env.isEmpty())
        return env;
#ifdef USWS_SOURCE_STATION_DIR
    if (QFileInfo::exists(QStringLiteral(USWS_SOURCE_STATION_DIR "/config.xml")))
        return QStringLiteral(USWS_SOURCE_STATION_DIR);
#endif
    return QDir(executableDir).filePath(QStringLiteral("../share/usworkstation/station"));
}

Status StationSetup::initStation(const QString &templateDir, const QString &target)
{
    QDir source(templateDir);
    if (!QFileInfo::exists(source.filePath(QStringLiteral("config.xml"))))
        return Status::failure(QStringLiteral("找不到工作站模板: ") + templateDir);
    QDir dest(target);
    // Hidden entries count too, so a folder holding only a dotfile is still refused; a missing
    // folder passes and is created below.
    if (dest.exists() && !dest.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return Status::failure(QStringLiteral("目录已存在且不为空, 不会覆盖: ") + dest.absolutePath());
    if (!QDir().mkpath(dest.absolutePath()))
        return Status::failure(QStringLiteral("无法创建目录: ") + dest.absolutePath());
    // The station holds the database (patient data, password hashes), the
    // logs and the link files: private to its user as a whole.
    QFile::setPermissions(dest.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Walks every entry below the template, hidden ones included. Each path is mapped through its
    // relative part, so template/resource/a.bmp becomes target/resource/a.bmp.
    QDirIterator it(source.absolutePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString rel = source.relativeFilePath(from);
        const QString to = dest.filePath(rel);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(to))
                return Status::failure(QStringLiteral("无法创建目录: ") + to);
        } else {
            QDir().mkpath(QFileInfo(to).absolutePath());
            // The first failed copy stops the walk, and entries already copied stay in place; each
            // copied file is then made owner read-write only.
            if (!QFile::copy(from, to))
                return Status::failure(QStringLiteral("无法复制: ") + rel);
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    QFile::setPermissions(dest.filePath(QStringLiteral("config.xml")), QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

} // namespace usws
