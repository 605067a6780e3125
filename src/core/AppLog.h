#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace usws {

// The application log: one file a day, "DEDE<yyyy-MM-dd>.LOG", one record a
// line. Usable from the first instruction of the process and from any thread:
// records written before a folder is set are kept and written once it is.
class AppLog
{
public:
    static AppLog &instance();

    // Folder for the day's files; created (mode 0700) when missing.
    void setFolder(const QString &folder);
    QString folder() const;

    void write(const QString &title, const QString &description);

    // Writes the last record of the run ("退出" / "程序结束").
    void writeLastRecord();

    // Path of the file a record written at `when` goes to.
    QString filePathFor(const QDate &day) const;

    // One record line, with its CRLF, exactly as stored.
    static QString formatRecord(const QDateTime &when, const QString &title, const QString &description);

    static constexpr qint64 RotateBytes = 10 * 1024 * 1024;
    // Earlier parts of a day kept beside its file (".1" is the newest).
    static constexpr int KeptParts = 9;

    // For tests: the clock used for record times.
    void setClockForTest(QDateTime (*clock)());
    // For tests: every write to the file fails, as on a full disk.
    void setWriteFailureForTest(bool fail);

private:
    AppLog() = default;
    void appendLocked(const QDateTime &when, const QString &line);
    void rotateLocked(const QString &path);

    mutable QMutex m_mutex;
    QString m_folder;
    QStringList m_pending;
    QList<QDateTime> m_pendingTimes;
    QDateTime (*m_clock)() = nullptr;
    bool m_failWritesForTest = false;
};

// The one logging call every subsystem uses.
inline void appLog(const QString &title, const QString &description)
{
    AppLog::instance().write(title, description);
}

} // namespace usws
