#include "AppLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>

namespace usws {

AppLog &AppLog::instance()
{
    static AppLog log;
    return log;
}

void AppLog::setFolder(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_folder = folder;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList pending = std::exchange(m_pending, {});
    const QList<QDateTime> times = std::exchange(m_pendingTimes, {});
    for (qsizetype i = 0; i < pending.size(); ++i)
        appendLocked(times.at(i), pending.at(i));
}

QString AppLog::folder() const
{
    QMutexLocker lock(&m_mutex);
    return m_folder;
}

QString AppLog::filePathFor(const QDate &day) const
{
    return QDir(m_folder).filePath(QStringLiteral("DEDE") + day.toString(QStringLiteral("yyyy-MM-dd")) +
                                   QStringLiteral(".LOG"));
}

QString AppLog::formatRecord(const QDateTime &when, const QString &title, const QString &description)
{
    QString safeTitle = title;
    safeTitle.replace(QLatin1Char('>'), QStringLiteral(">>"));
    return QLatin1Char('[') + when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("]Information>") +
           safeTitle + QLatin1Char('>') + description + QStringLiteral("\r\n");
}

void AppLog::setClockForTest(QDateTime (*clock)())
{
    QMutexLocker lock(&m_mutex);
    m_clock = clock;
}

void AppLog::write(const QString &title, const QString &description)
{
    QMutexLocker lock(&m_mutex);
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QString line = formatRecord(now, title, description);
    if (m_folder.isEmpty()) {
        // No folder yet: keep the record; it is written when the folder is known.
        m_pending.append(line);
        m_pendingTimes.append(now);
        return;
    }
    appendLocked(now, line);
}

void AppLog::writeLastRecord()
{
    write(QStringLiteral("退出"), QStringLiteral("程序结束"));
}

void AppLog::appendLocked(const QDateTime &when, const QString &line)
{
    const QString path = filePathFor(when.date());
    const QByteArray bytes = line.toUtf8();
    if (QFileInfo(path).size() + bytes.size() > RotateBytes && QFileInfo::exists(path)) {
        // Keep one previous part; a day that fills 10 MiB twice loses its oldest part.
        const QString old = path + QStringLiteral(".1");
        QFile::remove(old);
        QFile::rename(path, old);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(bytes);
}

} // namespace usws
