#include "core/AppLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

namespace {
QDateTime g_now;
QDateTime fixedClock()
{
    return g_now;
}
QByteArray readFile(const QString &path)
{
    QFile f(path);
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
};

void TstAppLog::recordFormat_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "MainFrom"
                           << "超声工作站启动！"
                           << "[2026-12-14 08:05:09]Information>MainFrom>超声工作站启动！\r\n";
    QTest::newRow("title > doubled") << "a>b"
                                     << "x>y"
                                     << "[2026-12-14 08:05:09]Information>a>>b>x>y\r\n";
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
    appLog(QStringLiteral("early"), QStringLiteral("before the folder"));
    const QString folder = dir.filePath(QStringLiteral("cslog"));
    AppLog::instance().setFolder(folder);
    const QByteArray text = readFile(QDir(folder).filePath(QStringLiteral("DEDE2026-12-14.LOG")));
    QCOMPARE(text, QByteArray("[2026-12-14 08:05:09]Information>early>before the folder\r\n"));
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
    AppLog::instance().writeLastRecord();
    QCOMPARE(readFile(today), QByteArray("earlier run\r\n[2026-12-14 08:05:09]Information>t>d\r\n"
                                         "[2026-12-14 08:05:09]Information>退出>程序结束\r\n"));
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
        f.resize(AppLog::RotateBytes - 10);
    }
    appLog(QStringLiteral("after"), QStringLiteral("the limit"));
    QCOMPARE(QFileInfo(path + QStringLiteral(".1")).size(), AppLog::RotateBytes - 10);
    QCOMPARE(readFile(path), QByteArray("[2026-12-14 08:05:09]Information>after>the limit\r\n"));
}

QTEST_GUILESS_MAIN(TstAppLog)
#include "tst_applog.moc"
