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
    // One record is one line: readers of the log split records at line ends.
    const auto oneLine = [](QString text) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    };
    QString safeTitle = oneLine(title);
    safeTitle.replace(QLatin1Char('>'), QStringLiteral(">>"));
    return QLatin1Char('[') + when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("]Information>") +
           safeTitle + QLatin1Char('>') + oneLine(description) + QStringLiteral("\r\n");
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

void AppLog::rotateLocked(const QString &path)
{
    // The day's earlier parts move up one place; the oldest beyond the limit goes.
    QFile::remove(path + QStringLiteral(".%1").arg(KeptParts));
    for (int part = KeptParts - 1; part >= 1; --part)
        QFile::rename(path + QStringLiteral(".%1").arg(part), path + QStringLiteral(".%1").arg(part + 1));
    QFile::rename(path, path + QStringLiteral(".1"));
}

void AppLog::appendLocked(const QDateTime &when, const QString &line)
{
    const QString path = filePathFor(when.date());
    const QByteArray bytes = line.toUtf8();
    if (QFileInfo(path).size() + bytes.size() > RotateBytes && QFileInfo::exists(path))
        rotateLocked(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        std::fputs(bytes.constData(), stderr);
        return;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const qint64 before = file.size();
    if (m_failWritesForTest)
        file.write(bytes.left(bytes.size() / 2)); // the disk fills in mid-record
    else if (file.write(bytes) == bytes.size())
        return;
    // A full disk: the record goes to standard error whole, and a piece that
    // reached the file is taken back, so the next record starts its own line.
    if (file.size() != before)
        file.resize(before);
    std::fputs(bytes.constData(), stderr);
}

void AppLog::setWriteFailureForTest(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failWritesForTest = fail;
}

} // namespace usws
