// The connection watchdog against real sockets: an echo peer that answers,
// one that answers wrongly, one that never answers, a closed port.

#include "cases/ConnectionWatchdog.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace usws;

namespace {

// A TCP peer on loopback that echoes, garbles or stays silent, and counts
// the connections it accepted.
class FakePeer : public QObject
{
public:
    // Echo writes back each chunk it reads, Garble writes the same number of 'x' bytes, and Silent
    // reads without ever answering.
    enum class Mode { Echo, Garble, Silent };
    explicit FakePeer(Mode mode)
        : m_mode(mode)
    {
        // With no port given, listen binds a free loopback port chosen by the system, so several
        // peers in one test never clash; port() reports it.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            // One newConnection signal can stand for several queued connections, so the loop
            // drains them all.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++accepted;
                // The socket is the context object, so the handler goes away with the socket.
                connect(s, &QTcpSocket::readyRead, s, [this, s]() {
                    const QByteArray data = s->readAll();
                    // Data from every connection and every read is appended here, so a test can
                    // check what the watchdog sent across all rounds.
                    received += data;
                    if (m_mode == Mode::Echo)
                        s->write(data);
                    else if (m_mode == Mode::Garble)
                        s->write(QByteArray(data.size(), 'x'));
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // Counts every accepted connection; with a Silent peer on the database port it shows how many
    // port checks reached it.
    int accepted = 0;
    QByteArray received;

private:
    Mode m_mode;
    QTcpServer m_server;
};

// Binds a free loopback port and closes it again, giving a port with no listener, so connecting to
// it is refused.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// Rounds run every 50 ms and both checks time out after 500 ms, so a silent peer fails well inside
// the tests' 10 s waits.
ConnectionWatchdog::Config config(bool echo, quint16 echoPort, bool port, quint16 dbPort)
{
    ConnectionWatchdog::Config c;
    c.checkEcho = echo;
    c.echoPort = echoPort;
    c.checkPort = port;
    c.port = dbPort;
    c.host = QStringLiteral("127.0.0.1");
    c.intervalMs = 50;
    c.echoTimeoutMs = 500;
    c.portTimeoutMs = 500;
    return c;
}

} // namespace

class TstCasesWatchdog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and data row; all of them log into the one temporary folder
    // of the class.
    void init() { AppLog::instance().setFolder(m_dir.filePath(QStringLiteral("cslog"))); }

    void healthyPeersKeepItRunning()
    {
        FakePeer echo(FakePeer::Mode::Echo);
        // The port check only needs the connection to be accepted, so a peer that never answers
        // counts as healthy here.
        FakePeer db(FakePeer::Mode::Silent);
        ConnectionWatchdog dog(config(true, echo.port(), true, db.port()));
        QSignalSpy ok(&dog, &ConnectionWatchdog::roundSucceeded);
        QSignalSpy failed(&dog, &ConnectionWatchdog::checkFailed);
        dog.start();
        // Two successful rounds show the watchdog goes on after its first success.
        QTRY_VERIFY_WITH_TIMEOUT(ok.count() >= 2, 10000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(dog.isRunning());
        QVERIFY(echo.received.startsWith("usws-echo"));
        // At least two accepted connections means each round opens a new connection to the
        // database port.
        QVERIFY(db.accepted >= 2);
    }

    void failures_data()
    {
        // Values 0 and up are FakePeer modes; -1 means no peer, so the echo check aims at a closed
        // port; -2 turns the echo check off.
        QTest::addColumn<int>("echoMode"); // -1 closed port
        QTest::addColumn<bool>("checkPort");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString echoText =
            QStringLiteral("系统检测到网络连接不稳定，网络连接已断开，程序将退出，等待网络稳定后，再登录!");
        const QString portText = QStringLiteral("系统检测到服务器连接异常，程序将退出，等待正常后，再登录");
        QTest::newRow("echo port closed") << -1 << false << "EchoToDBCheck" << echoText;
        QTest::newRow("echo garbled") << int(FakePeer::Mode::Garble) << false << "EchoToDBCheck" << echoText;
        QTest::newRow("echo silent (time-out)") << int(FakePeer::Mode::Silent) << false << "EchoToDBCheck" << echoText;
        // The echo succeeds here, so the failure must come from the port check and carry its own
        // title and message.
        QTest::newRow("db port closed after good echo")
            << int(FakePeer::Mode::Echo) << true << "telnetToDBCheck" << portText;
        QTest::newRow("db port closed, no echo check") << -2 << true << "telnetToDBCheck" << portText;
    }

    void failures()
    {
        QFETCH(int, echoMode);
        QFETCH(bool, checkPort);
        QFETCH(QString, title);
        QFETCH(QString, message);
        std::unique_ptr<FakePeer> echo;
        if (echoMode >= 0)
            echo = std::make_unique<FakePeer>(FakePeer::Mode(echoMode));
        const quint16 echoPort = echo ? echo->port() : closedPort();
        const quint16 dbPort = closedPort();
        // echoMode -2 is the only row that disables the echo check; its port is then a closed one
        // that is never probed.
        ConnectionWatchdog dog(config(echoMode != -2, echoPort, checkPort, dbPort));
        QSignalSpy failed(&dog, &ConnectionWatchdog::checkFailed);
        dog.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(failed.at(0).at(0).toString(), title);
        QCOMPARE(failed.at(0).at(1).toString(), message);
        // After a failure the watchdog has stopped itself.
        QVERIFY(!dog.isRunning());
        // Reported once: the program is ending.
        QTest::qWait(300);
        // 300 ms is six 50 ms intervals, so a watchdog still running would have reported again by
        // now.
        QCOMPARE(failed.count(), 1);
    }

    void settingsChooseTheChecks()
    {
        ConfigStore params;
        params.loadFromFile(m_dir.filePath(QStringLiteral("config.xml")));
        ConnectionWatchdog::Config c = ConnectionWatchdog::configFrom(params);
        QVERIFY(!c.checkEcho);
        QVERIFY(!c.checkPort);
        QCOMPARE(c.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(c.port, quint16(80));
        QCOMPARE(c.echoTimeoutMs, 8000);
        QCOMPARE(c.portTimeoutMs, 12000);
        params.writeString(QStringLiteral("/config/NetCheck"), QStringLiteral("s_ServerIp"),
                           QStringLiteral("10.1.2.3"));
        params.writeString(QStringLiteral("/config/NetCheck"), QStringLiteral("s_ServerPort"), QStringLiteral("5432"));
        params.writeBool(QStringLiteral("/config/NetCheck"), QStringLiteral("B_CheckNetconect"), true);
        params.writeBool(QStringLiteral("/config/NetCheck"), QStringLiteral("B_CheckSqlServerPort"), true);
        c = ConnectionWatchdog::configFrom(params);
        QVERIFY(c.checkEcho);
        QVERIFY(c.checkPort);
        QCOMPARE(c.host, QStringLiteral("10.1.2.3"));
        QCOMPARE(c.port, quint16(5432));
        params.writeString(QStringLiteral("/config/NetCheck"), QStringLiteral("s_ServerPort"), QStringLiteral("abc"));
        // A port that is not a number falls back to 80 instead of keeping the earlier 5432.
        QCOMPARE(ConnectionWatchdog::configFrom(params).port, quint16(80));
    }

    void nothingCheckedNothingStarted()
    {
        // With both checks off start leaves the watchdog stopped; echo port 7 is never used.
        ConnectionWatchdog dog(config(false, 7, false, 80));
        dog.start();
        QVERIFY(!dog.isRunning());
    }

private:
    // One temporary folder serves every test function of the class for the whole run.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TstCasesWatchdog)
#include "tst_cases_watchdog.moc"
