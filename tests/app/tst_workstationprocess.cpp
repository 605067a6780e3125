// Runs the real program: station set-up, refusal without config.xml, an
// orderly end on SIGTERM and SIGHUP with the day's log, a damaged config.xml,
// a refused second start and a signal while a start-up box is open.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(USWS_BINARY_DIR "/src/usworkstation");

// Every child runs on the offscreen platform with USWS_UNATTENDED set. USWS_STATION is removed so
// an inherited value cannot pick the station; only the arguments do.
QProcessEnvironment env()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("USWS_UNATTENDED"), QStringLiteral("1"));
    e.remove(QStringLiteral("USWS_STATION"));
    return e;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Reads cslog/DEDE<today>.LOG under the station folder. It returns empty text while the file does
// not exist, which the polling loops below rely on.
QString todaysLog(const QString &station)
{
    return QString::fromUtf8(readFile(
        QDir(station).filePath(QStringLiteral("cslog/DEDE") +
                               QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".LOG"))));
}

// Writes the input and then closes standard input, so a tool reading lines sees the end of input.
// It waits at most 30 s and returns the exit code.
int runTool(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(env());
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.exitCode();
}

// A station with the demonstration database and a password for user 9001.
bool prepareStation(const QString &station)
{
    // Three steps, stopping at the first nonzero exit: create the station from the template,
    // initialise its database from the station's demo seed, then set the password for staff 9001
    // from standard input. Each step needs the files left by the one before.
    return runTool(kProgram, {QStringLiteral("--init-station"), station}) == 0 &&
           runTool(QStringLiteral(USWS_BINARY_DIR "/src/cases/usws-dbtool"),
                   {QStringLiteral("init"), QStringLiteral("--station"), station, QStringLiteral("--seed"),
                    station + QStringLiteral("/seed/demo-seed.json")}) == 0 &&
           runTool(QStringLiteral(USWS_BINARY_DIR "/src/users/usws-passwd"),
                   {QStringLiteral("--station"), station, QStringLiteral("--staff"), QStringLiteral("9001")},
                   "Geheim-9001\n") == 0;
}

// The three lines answer the login in order: staff number 9001, the name, and the password that
// prepareStation set.
const QByteArray kLogin = QStringLiteral("9001\n演示管理员\nGeheim-9001\n").toUtf8();

// Runs the program itself the same way runTool runs a tool, and can also hand back standard error
// through err.
int run(const QStringList &args, QByteArray *err = nullptr, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(env());
    p.start(kProgram, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (err)
        *err = p.readAllStandardError();
    return p.exitCode();
}

} // namespace

class TstWorkstationProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initStation();
    void missingConfigStopsInOrder();
    void runsAndEndsInOrderOnSignal_data();
    void runsAndEndsInOrderOnSignal();
    void failedLoginEndsWithoutWindow();
    void damagedConfigIsLeftUntouched();
    void refusedSecondStartLeavesCompanionsAlone();
    void signalEndsStartupWhileABoxIsOpen();

private:
    QTemporaryDir m_dir;
    bool startAndSignal(const QString &station, int signal);
};

void TstWorkstationProcess::initStation()
{
    const QString st = m_dir.filePath(QStringLiteral("init"));
    QCOMPARE(run({QStringLiteral("--init-station"), st}), 0);
    QVERIFY(QFile::exists(st + QStringLiteral("/config.xml")));
    QByteArray err;
    // A second --init-station on the same folder must exit with 1 and refuse to overwrite.
    QCOMPARE(run({QStringLiteral("--init-station"), st}, &err), 1);
    QVERIFY(QString::fromUtf8(err).contains(QStringLiteral("不会覆盖")));
}

void TstWorkstationProcess::missingConfigStopsInOrder()
{
    const QString st = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(st);
    QByteArray err;
    // An empty station folder makes the program exit with 1. The message names the full config.xml
    // path and mentions --init-station, and the log still ends with the normal end record.
    QCOMPARE(run({QStringLiteral("--station"), st}, &err), 1);
    const QString message = QString::fromUtf8(err);
    QVERIFY(message.contains(QDir(st).filePath(QStringLiteral("config.xml")) +
                             QStringLiteral(" 文件没有找到,加载xml失败")));
    QVERIFY(message.contains(QStringLiteral("--init-station")));
    QVERIFY(todaysLog(st).endsWith(QStringLiteral("]Information>退出>程序结束\r\n")));
}

// Logs in through standard input and polls the log up to 200 times at 50 ms for 登录成功, then waits
// 300 ms more before sending the signal. It answers true only for a normal exit with code 0 within
// 15 s, so dying by the signal counts as a failure.
bool TstWorkstationProcess::startAndSignal(const QString &station, int signal)
{
    QProcess p;
    p.setProcessEnvironment(env());
    p.start(kProgram, {QStringLiteral("--station"), station});
    if (!p.waitForStarted())
        return false;
    p.write(kLogin);
    p.closeWriteChannel();
    for (int i = 0; i < 200 && !todaysLog(station).contains(QStringLiteral("登录成功")); ++i)
        QTest::qWait(50);
    QTest::qWait(300);
    ::kill(pid_t(p.processId()), signal);
    return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TstWorkstationProcess::runsAndEndsInOrderOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    // The desktop session or terminal going away.
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TstWorkstationProcess::runsAndEndsInOrderOnSignal()
{
    QFETCH(int, signal);
    // The folder is named after the signal number, so the SIGTERM and SIGHUP rows never share a
    // station or a log.
    const QString st = m_dir.filePath(QStringLiteral("run-%1").arg(signal));
    QVERIFY(prepareStation(st));
    QVERIFY(startAndSignal(st, signal));
    const QString log = todaysLog(st);
    // Records end with \r\n. Splitting on that and skipping empty parts leaves lines, some of
    // which continue a multi-line description.
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A record line is a bracketed yyyy-MM-dd hh:mm:ss time followed by Information>, a source, >
    // and text.
    const QRegularExpression record(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]Information>.*>.*$"));
    // A description may itself hold line breaks; every record starts a line.
    QVERIFY(lines.first().startsWith(QLatin1Char('[')));
    for (const QString &line : lines)
        if (line.startsWith(QLatin1Char('[')))
            QVERIFY2(record.match(line).hasMatch(), qPrintable(line));
    // The start-up and background-process records must both appear, and the last line must be the
    // end record.
    QVERIFY(log.contains(QStringLiteral("]Information>MainFrom>超声工作站启动！\r\n")));
    QVERIFY(log.contains(QStringLiteral("]Information>终止后台进程>后台进程终止完成!\r\n")));
    QVERIFY(lines.last().endsWith(QStringLiteral("]Information>退出>程序结束")));
}

void TstWorkstationProcess::failedLoginEndsWithoutWindow()
{
    const QString st = m_dir.filePath(QStringLiteral("login"));
    QVERIFY(prepareStation(st));
    QByteArray err;
    // A wrong password still ends with exit code 0 and prints the refusal on standard error. The
    // log must not contain the typed password, and form creation may be logged only together with
    // 未登录.
    QCOMPARE(run({QStringLiteral("--station"), st}, &err, QStringLiteral("9001\n演示管理员\nwrong\n").toUtf8()), 0);
    QVERIFY(QString::fromUtf8(err).contains(QStringLiteral("密码错误，请重新输入!")));
    const QString log = todaysLog(st);
    QVERIFY(!log.contains(QStringLiteral("wrong")));
    QVERIFY(!log.contains(QStringLiteral("Function:FromCreate>")) || log.contains(QStringLiteral("未登录")));
    QVERIFY(log.endsWith(QStringLiteral("]Information>退出>程序结束\r\n")));
}

void TstWorkstationProcess::damagedConfigIsLeftUntouched()
{
    const QString st = m_dir.filePath(QStringLiteral("damaged"));
    QCOMPARE(run({QStringLiteral("--init-station"), st}), 0);
    const QString cfg = st + QStringLiteral("/config.xml");
    // Removing the closing tag leaves a config.xml that fails to parse.
    const QByteArray damaged = readFile(cfg).replace("</config>", "");
    QFile f(cfg);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(damaged);
    f.close();
    // The store runs on defaults, where no database link is named: the
    // program reports the failed connection and ends without saving.
    QByteArray err;
    // The expected exit code is 1 with both messages. config.xml keeps the damaged bytes, and
    // exactly one config.xml.damaged-* copy holding the same bytes sits next to it.
    QCOMPARE(run({QStringLiteral("--station"), st}, &err), 1);
    QVERIFY(QString::fromUtf8(err).contains(QStringLiteral("config.xml 解析失败: ")));
    QVERIFY(QString::fromUtf8(err).contains(QStringLiteral("数据连接失败!")));
    QCOMPARE(readFile(cfg), damaged);
    const QStringList copies = QDir(st).entryList({QStringLiteral("config.xml.damaged-*")});
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readFile(QDir(st).filePath(copies.first())), damaged);
    QVERIFY(todaysLog(st).contains(QStringLiteral("config.xml 解析失败: ")));
}

void TstWorkstationProcess::refusedSecondStartLeavesCompanionsAlone()
{
    const QString st = m_dir.filePath(QStringLiteral("second"));
    QVERIFY(prepareStation(st));
    QProcess first;
    first.setProcessEnvironment(env());
    first.start(kProgram, {QStringLiteral("--station"), st});
    QVERIFY(first.waitForStarted());
    first.write(kLogin);
    first.closeWriteChannel();
    // Waits up to 15 s for the first instance to log a successful login before the second start is
    // tried.
    QTRY_VERIFY_WITH_TIMEOUT(todaysLog(st).contains(QStringLiteral("登录成功")), 15000);

    // A companion of the running instance, started after it: a copy of
    // sleep under a companion's name.
    const QString companionPath = m_dir.filePath(QStringLiteral("usws-worklist"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), companionPath));
    QFile(companionPath).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QProcess companion;
    companion.start(companionPath, {QStringLiteral("60")});
    QVERIFY(companion.waitForStarted());

    QByteArray err;
    // The same station and login are refused with exit code 1. After 200 ms both the companion and
    // the first instance must still be running.
    QCOMPARE(run({QStringLiteral("--station"), st}, &err, kLogin), 1);
    QVERIFY(QString::fromUtf8(err).contains(QStringLiteral("超声工作站已经在运行，同一用户不能再启动一个！")));
    QTest::qWait(200);
    QCOMPARE(companion.state(), QProcess::Running);
    QCOMPARE(first.state(), QProcess::Running);

    // terminate() sends SIGTERM to the first instance. The companion is killed directly because
    // nothing else ends it.
    first.terminate();
    QVERIFY(first.waitForFinished(15000));
    companion.kill();
    companion.waitForFinished();
}

void TstWorkstationProcess::signalEndsStartupWhileABoxIsOpen()
{
    // A damaged config.xml shows its box before any window exists. With a
    // person expected (no unattended mode) the box waits; SIGTERM must still
    // end the program in order.
    const QString st = m_dir.filePath(QStringLiteral("boxed"));
    QCOMPARE(run({QStringLiteral("--init-station"), st}), 0);
    const QString cfg = st + QStringLiteral("/config.xml");
    const QByteArray damaged = readFile(cfg).replace("</config>", "");
    QFile f(cfg);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(damaged);
    f.close();
    QProcessEnvironment e = env();
    // Without USWS_UNATTENDED the program waits at the box for a person.
    e.remove(QStringLiteral("USWS_UNATTENDED"));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(kProgram, {QStringLiteral("--station"), st});
    QVERIFY(p.waitForStarted());
    // The parse failure is logged before the box opens. The extra 500 ms lets it open before the
    // state is checked.
    QTRY_VERIFY_WITH_TIMEOUT(todaysLog(st).contains(QStringLiteral("config.xml 解析失败: ")), 15000);
    QTest::qWait(500);
    QCOMPARE(p.state(), QProcess::Running); // the box is open
    p.terminate();
    QVERIFY2(p.waitForFinished(10000), "SIGTERM did not end the start-up");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Ending through the box must neither rewrite config.xml nor skip the log's end record.
    QCOMPARE(readFile(cfg), damaged);
    QVERIFY(todaysLog(st).endsWith(QStringLiteral("]Information>退出>程序结束\r\n")));
}

QTEST_GUILESS_MAIN(TstWorkstationProcess)
#include "tst_workstationprocess.moc"
