/*
 * Starts crash_helper as a child process in each of its three modes and checks the day's log in a
 * fresh temporary folder for two things: the expected crash reason, and a backtrace that names the
 * helper's own frames. Because each row gets its own folder, no row can find text left by another.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstCrashLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reasonAndBacktraceReachTheLog_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reason");
        // The raised signal and the stack overflow both expect the same segmentation-fault reason
        // in the log.
        QTest::newRow("fatal signal") << "segv"
                                      << "Information>crash>Segmentation fault";
        QTest::newRow("stack overflow") << "overflow"
                                        << "Information>crash>Segmentation fault";
        QTest::newRow("unhandled exception") << "throw"
                                             << "Information>crash>未处理的异常: 测试异常";
    }
    void reasonAndBacktraceReachTheLog()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral(USWS_BINARY_DIR "/tests/app/crash_helper"), {dir.path(), mode});
        QVERIFY(p.waitForFinished(20000));
        // Every row, the throw row included, must end by a signal rather than a normal exit.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        // The log name joins the fixed prefix DEDE, today's date formatted as yyyy-MM-dd, and the
        // .LOG suffix.
        QFile log(QDir(dir.path())
                      .filePath(QStringLiteral("DEDE") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                QStringLiteral(".LOG")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("crash_helper")), "backtrace names the program's frames");
    }
};

QTEST_GUILESS_MAIN(TstCrashLog)
#include "tst_crashlog.moc"
