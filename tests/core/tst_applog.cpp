/*
 * Tests the application log with its clock replaced by fixedClock, which returns g_now, so every
 * time stamp and daily file name is known. The tests cover the text of a record, records written
 * before a folder is set, appending to an existing day's file and starting a new one the next day,
 * rotation into numbered parts at RotateBytes, and a write that fails. AppLog is one instance
 * shared by all tests, so each test sets its own folder and init() resets the time.
 */
#include "core/AppLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

namespace {
// Set again by init() because appendsAndSwitchesDay moves it a day forward.
QDateTime g_now;
QDateTime fixedClock()
{
    return g_now;
}
QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unopened file reads as empty, so a missing log fails the comparison rather than the test.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

class TstAppLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        g_now = QDateTime(QDate(2026, 12, 14), QTime(8, 5, 9));
        AppLog::instance().setClockForTest(fixedClock);
    }
    void recordFormat_data();
    void recordFormat();
    void recordsBeforeFolderAreKept();
    void appendsAndSwitchesDay();
    void rotatesAtLimit();
    void rotationKeepsSeveralParts();
    void failedWriteLeavesNoCutRecord();
};

void TstAppLog::recordFormat_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "MainFrom"
                           << "超声工作站启动！"
                           << "[2026-12-14 08:05:09]Information>MainFrom>超声工作站启动！\r\n";
    // A ">" in the title is doubled while the description keeps it as it is, since ">" also
    // separates the fields of a record.
    QTest::newRow("title > doubled") << "a>b"
                                     << "x>y"
                                     << "[2026-12-14 08:05:09]Information>a>>b>x>y\r\n";
    // Each CR LF, lone LF and lone CR becomes one blank, so a record always stays on one line.
    QTest::newRow("line breaks become blanks")
        << "获取图像路径"
        << "subPath\r\nd:\\img\nnext\rlast"
        << "[2026-12-14 08:05:09]Information>获取图像路径>subPath d:\\img next last\r\n";
    QTest::newRow("empty texts") << ""
                                 << ""
                                 << "[2026-12-14 08:05:09]Information>>\r\n";
}

void TstAppLog::recordFormat()
{
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, line);
    QCOMPARE(AppLog::formatRecord(g_now, title, description), line);
}

void TstAppLog::recordsBeforeFolderAreKept()
{
    QTemporaryDir dir;
    AppLog::instance().setFolder(QString()); // as at process start
    // The record is held until a folder is set and is then written to that day's file.
    appLog(QStringLiteral("early"), QStringLiteral("before the folder"));
    const QString folder = dir.filePath(QStringLiteral("cslog"));
    AppLog::instance().setFolder(folder);
    const QByteArray text = readFile(QDir(folder).filePath(QStringLiteral("DEDE2026-12-14.LOG")));
    QCOMPARE(text, QByteArray("[2026-12-14 08:05:09]Information>early>before the folder\r\n"));
    // The created folder must not be readable by group or others.
    QCOMPARE(QFile::permissions(folder) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

void TstAppLog::appendsAndSwitchesDay()
{
    QTemporaryDir dir;
    AppLog::instance().setFolder(dir.path());
    const QString today = QDir(dir.path()).filePath(QStringLiteral("DEDE2026-12-14.LOG"));
    QFile old(today);
    old.open(QIODevice::WriteOnly);
    old.write("earlier run\r\n");
    old.close();
    appLog(QStringLiteral("t"), QStringLiteral("d"));
    // Appends the closing exit record to the same file after the existing text.
    AppLog::instance().writeLastRecord();
    QCOMPARE(readFile(today), QByteArray("earlier run\r\n[2026-12-14 08:05:09]Information>t>d\r\n"
                                         "[2026-12-14 08:05:09]Information>退出>程序结束\r\n"));
    // A new date writes to a new file named by that date.
    g_now = g_now.addDays(1);
    appLog(QStringLiteral("next"), QStringLiteral("day"));
    QVERIFY(readFile(QDir(dir.path()).filePath(QStringLiteral("DEDE2026-12-15.LOG"))).contains("next>day"));
}

void TstAppLog::rotatesAtLimit()
{
    QTemporaryDir dir;
    AppLog::instance().setFolder(dir.path());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("DEDE2026-12-14.LOG"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Ten bytes below the limit, so the next record would pass it. The full file then moves to
        // ".1" and the record starts a new file.
        f.resize(AppLog::RotateBytes - 10);
    }
    appLog(QStringLiteral("after"), QStringLiteral("the limit"));
    QCOMPARE(QFileInfo(path + QStringLiteral(".1")).size(), AppLog::RotateBytes - 10);
    QCOMPARE(readFile(path), QByteArray("[2026-12-14 08:05:09]Information>after>the limit\r\n"));
}

void TstAppLog::rotationKeepsSeveralParts()
{
    // A flood that fills the file three times still leaves the day's first records.
    QTemporaryDir dir;
    AppLog::instance().setFolder(dir.path());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("DEDE2026-12-14.LOG"));
    appLog(QStringLiteral("MainFrom"), QStringLiteral("启动"));
    // Each round refills the current file to just under the limit, so every record rotates. Older
    // parts move up one number, and after three rounds the first file is ".3".
    for (int round = 0; round < 3; ++round) {
        {
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            f.resize(AppLog::RotateBytes - 10);
        }
        appLog(QStringLiteral("flood"), QString::number(round));
    }
    QCOMPARE(readFile(path), QByteArray("[2026-12-14 08:05:09]Information>flood>2\r\n"));
    QVERIFY(readFile(path + QStringLiteral(".3")).startsWith("[2026-12-14 08:05:09]Information>MainFrom>启动\r\n"));
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".2")));
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".1")));
}

void TstAppLog::failedWriteLeavesNoCutRecord()
{
    QTemporaryDir dir;
    AppLog::instance().setFolder(dir.path());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("DEDE2026-12-14.LOG"));
    appLog(QStringLiteral("a"), QStringLiteral("first"));
    // The record written while writes fail is dropped whole, and the next record follows the first
    // with nothing cut in between.
    AppLog::instance().setWriteFailureForTest(true);
    appLog(QStringLiteral("b"), QStringLiteral("lost to a full disk, shown on standard error"));
    AppLog::instance().setWriteFailureForTest(false);
    appLog(QStringLiteral("c"), QStringLiteral("third"));
    QCOMPARE(readFile(path), QByteArray("[2026-12-14 08:05:09]Information>a>first\r\n"
                                        "[2026-12-14 08:05:09]Information>c>third\r\n"));
}

QTEST_GUILESS_MAIN(TstAppLog)
#include "tst_applog.moc"
