/*
 * Exercises the shell services against real child processes and temporary files. It covers the
 * companion manager finding and ending processes by exact executable name, including one that
 * ignores SIGTERM, and the conversion of UNC share paths to smb URLs. It also covers mounting
 * through a gio script that records its arguments and input, starting external programs, and
 * creating a station from the source template. initTestCase points every test's log at one
 * temporary folder, so the mount test can scan all log files for the password.
 */
#include "app/ExternalProgram.h"
#include "app/StationSetup.h"
#include "core/AppLog.h"
#include "shell/CompanionManager.h"
#include "shell/ShareMount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace usws;

namespace {

// Overwrites any existing file, then gives the owner read, write and execute so the script can be
// started directly.
void writeExecutable(const QString &path, const QByteArray &script)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(script);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Returns an empty array when the file cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Polls up to 100 times at 50 ms, about 5 s in all, then waits another 100 ms before answering
// whether the file exists.
bool waitForFile(const QString &path)
{
    for (int i = 0; i < 100 && !QFile::exists(path); ++i)
        QTest::qWait(50);
    QTest::qWait(100);
    return QFile::exists(path);
}

} // namespace

class TstShellServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLog::instance().setFolder(m_logDir.path()); }
    void companionsMatchExactNamesOnly();
    void companionIgnoringSigtermIsKilled();
    void smbUrls_data();
    void smbUrls();
    void shareMountKeepsPasswordOffCommandLineAndLog();
    void externalProgram();
    void initStationRefusesExisting();

private:
    QTemporaryDir m_logDir;
};

void TstShellServices::companionsMatchExactNamesOnly()
{
    QTemporaryDir dir;
    // Each process is a copy of /bin/sleep under a new file name, so only that name tells the
    // processes apart. The QProcess objects are parented to the test object.
    auto start = [&](const QString &name) {
        const QString exe = dir.filePath(name);
        QFile::copy(QStringLiteral("/bin/sleep"), exe);
        auto *p = new QProcess(this);
        p->start(exe, {QStringLiteral("30")});
        p->waitForStarted();
        return p;
    };
    QProcess *exact = start(QStringLiteral("usws-worklist"));
    QProcess *longer = start(QStringLiteral("usws-worklist-old"));
    QProcess *prefixed = start(QStringLiteral("my-usws-worklist"));

    // Only usws-worklist is listed. The longer name and the prefixed name must not match, so
    // exactly one pid is found and terminateAll reports 1.
    CompanionManager manager({QStringLiteral("usws-worklist")});
    QCOMPARE(manager.findRunning(QStringLiteral("usws-worklist")), QList<pid_t>{pid_t(exact->processId())});
    QCOMPARE(manager.terminateAll(2000), 1);
    QVERIFY(exact->waitForFinished(3000));
    // With exact matching, the two near-miss processes keep running and are then killed by the
    // test itself.
    QCOMPARE(exact->exitStatus(), QProcess::CrashExit); // ended by a signal
    QCOMPARE(longer->state(), QProcess::Running);
    QCOMPARE(prefixed->state(), QProcess::Running);
    longer->kill();
    prefixed->kill();
    longer->waitForFinished();
    prefixed->waitForFinished();
}

void TstShellServices::companionIgnoringSigtermIsKilled()
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("usws-filesave"));
    QFile::copy(QStringLiteral("/bin/bash"), exe);
    QProcess p;
    // bash runs under the companion's name with TERM ignored. Two sleeps in a row keep bash itself
    // running the script instead of replacing itself with sleep, so the named process is the one
    // that ignores TERM.
    p.start(exe, {QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep 5; sleep 5")});
    QVERIFY(p.waitForStarted());
    // Gives bash time to set the trap before the manager sends TERM.
    QTest::qWait(200);
    CompanionManager manager({QStringLiteral("usws-filesave")});
    // Although TERM is ignored, the process is still counted as ended. CrashExit then shows that a
    // signal ended it.
    QCOMPARE(manager.terminateAll(300), 1);
    QVERIFY(p.waitForFinished(3000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
}

void TstShellServices::smbUrls_data()
{
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("url");
    QTest::newRow("unc") << "\\\\srv\\images"
                         << "smb://srv/images";
    QTest::newRow("unc with folder") << "\\\\srv\\images\\2026"
                                     << "smb://srv/images/2026";
    QTest::newRow("already a url") << "smb://srv/images"
                                   << "smb://srv/images";
}

void TstShellServices::smbUrls()
{
    QFETCH(QString, share);
    QFETCH(QString, url);
    QCOMPARE(ShareMount::toSmbUrl(share), url);
}

void TstShellServices::shareMountKeepsPasswordOffCommandLineAndLog()
{
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("gio"));
    const QString args = dir.filePath(QStringLiteral("args"));
    const QString input = dir.filePath(QStringLiteral("stdin"));
    // The gio script writes each argument on its own line into args and copies its standard input
    // into stdin. The test can then see exactly which text went on the command line and which went
    // through the input.
    writeExecutable(
        fake,
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\ncat > '%2'\nexit 0\n").arg(args, input).toUtf8());
    // The password and share hold quotes, ampersands and a pipe, and they must arrive as literal
    // text. The share must be one argument after mount, and the password must appear only on
    // standard input, after the user name and an empty line.
    const QString password = QStringLiteral("pa\"ss & rm -rf |x");
    const Status st = ShareMount::mount(QStringLiteral("\\\\srv\\share\" & touch /tmp/pwned"), QStringLiteral("doctor"),
                                        password, fake);
    QVERIFY(st.ok());
    QCOMPARE(readFile(args), QByteArray("mount\nsmb://srv/share\" & touch /tmp/pwned\n"));
    QCOMPARE(QString::fromUtf8(readFile(input)), QStringLiteral("doctor\n\n") + password + QStringLiteral("\n"));
    // Every file in the shared log folder is scanned, so no test in this class may write the
    // password to any log.
    const QDir logs(m_logDir.path());
    for (const QString &name : logs.entryList(QDir::Files))
        QVERIFY(!QString::fromUtf8(readFile(logs.filePath(name))).contains(password));

    // A nonzero exit from gio must turn into a failed Status. The script reads its input first so
    // the credentials written to it are taken in.
    writeExecutable(fake, "#!/bin/sh\ncat >/dev/null\nexit 2\n");
    QVERIFY(!ShareMount::mount(QStringLiteral("\\\\srv\\share"), QStringLiteral("u"), QStringLiteral("p"), fake).ok());
}

void TstShellServices::externalProgram()
{
    QTemporaryDir dir;
    QVERIFY(startExternalProgram(QString()).ok()); // empty path: nothing happens
    const QString notExecutable = dir.filePath(QStringLiteral("data.txt"));
    QFile f(notExecutable);
    f.open(QIODevice::WriteOnly);
    f.close();
    QVERIFY(!startExternalProgram(notExecutable).ok());
    QVERIFY(!startExternalProgram(dir.filePath(QStringLiteral("absent"))).ok());

    // The folder name holds a space and the argument holds a semicolon and spaces; both must reach
    // the script unchanged. pwd shows that the program runs in its own folder.
    QDir(dir.path()).mkdir(QStringLiteral("prog dir"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString script = dir.filePath(QStringLiteral("prog dir/run.sh"));
    // The script writes to a .tmp file and then moves it, so out.txt appears complete and
    // waitForFile never reads it half written.
    writeExecutable(
        script,
        QStringLiteral("#!/bin/sh\n{ pwd; printf '%s\\n' \"$1\"; } > '%1.tmp'\nmv '%1.tmp' '%1'\n").arg(out).toUtf8());
    QVERIFY(startExternalProgram(script, {QStringLiteral("cs-2026;rm -rf x")}).ok());
    QVERIFY(waitForFile(out));
    QCOMPARE(QString::fromUtf8(readFile(out)),
             dir.filePath(QStringLiteral("prog dir")) + QStringLiteral("\ncs-2026;rm -rf x\n"));
}

void TstShellServices::initStationRefusesExisting()
{
    QTemporaryDir dir;
    const QString tmpl = QStringLiteral(USWS_SOURCE_DIR "/station");
    const QString target = dir.filePath(QStringLiteral("st"));
    QVERIFY(StationSetup::initStation(tmpl, target).ok());
    QVERIFY(QFile::exists(target + QStringLiteral("/config.xml")));
    QVERIFY(QFile::exists(target + QStringLiteral("/resource/红采.bmp")));
    QVERIFY(QFile::exists(target + QStringLiteral("/backimage/boad.gif")));
    // The copied config.xml must carry no read permission for others.
    QCOMPARE(QFile::permissions(target + QStringLiteral("/config.xml")) & QFile::ReadOther, QFile::Permissions());
    // Change a file, then try again: refused and nothing touched.
    QFile cfg(target + QStringLiteral("/config.xml"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write("<config mine=\"1\"/>");
    cfg.close();
    // A second run on the existing station is refused, and the changed config.xml keeps its edited
    // content.
    QVERIFY(!StationSetup::initStation(tmpl, target).ok());
    QCOMPARE(readFile(target + QStringLiteral("/config.xml")), QByteArray("<config mine=\"1\"/>"));
    // A template folder that does not exist fails as well.
    QVERIFY(!StationSetup::initStation(dir.filePath(QStringLiteral("no-template")), dir.filePath(QStringLiteral("x")))
                 .ok());
}

QTEST_GUILESS_MAIN(TstShellServices)
#include "tst_shellservices.moc"
