/*
 * Runs the periodic network checks. A repeating timer starts a round. Each round opens a fresh
 * socket for the echo probe, the port probe, or the echo probe followed by the port probe, and a
 * single-shot timer limits how long each probe may take. Only one probe is in flight at a time,
 * tracked by m_probe. probeDone is the single exit for success, socket error, wrong echo and
 * time-out, and it tears the socket down before choosing what follows. The first failure stops the
 * repeating timer, logs under a title for that check and emits checkFailed. A round in which every
 * enabled check passes emits roundSucceeded.
 */
#include "ConnectionWatchdog.h"

#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QTcpSocket>

namespace usws {

namespace {
// Sent on connect and expected back from the echo service byte for byte.
const QByteArray kEchoPayload = QByteArrayLiteral("usws-echo\r\n");
} // namespace

ConnectionWatchdog::Config ConnectionWatchdog::configFrom(ConfigStore &params)
{
    Config c;
    c.checkEcho = storedBool(params, keys::CheckNetConnect);
    c.checkPort = storedBool(params, keys::CheckSqlServerPort);
    c.host = storedString(params, keys::NetCheckServer);
    // Stored as text; anything that is not a port number checks port 80.
    const int port = storedString(params, keys::NetCheckServerPort).trimmed().toInt();
    c.port = port > 0 && port <= 65535 ? quint16(port) : quint16(80);
    return c;
}

QString ConnectionWatchdog::echoFailedText()
{
    return QStringLiteral("系统检测到网络连接不稳定，网络连接已断开，程序将退出，等待网络稳定后，再登录!");
}

QString ConnectionWatchdog::portFailedText()
{
    return QStringLiteral("系统检测到服务器连接异常，程序将退出，等待正常后，再登录");
}

ConnectionWatchdog::ConnectionWatchdog(const Config &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
    m_timer.setInterval(m_config.intervalMs);
    m_timeout.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionWatchdog::tick);
    // The time-out reports through probeDone like any other failure. Its guard on m_probe ignores
    // a time-out that races a probe already finished.
    connect(&m_timeout, &QTimer::timeout, this, [this]() { probeDone(false, QStringLiteral("connection timed out")); });
}

ConnectionWatchdog::~ConnectionWatchdog()
{
    finishSocket();
}

void ConnectionWatchdog::start()
{
    // With both checks off the timer never starts, so isRunning stays false.
    if (!m_config.checkEcho && !m_config.checkPort)
        return;
    m_timer.start();
}

void ConnectionWatchdog::stop()
{
    m_timer.stop();
    m_timeout.stop();
    finishSocket();
    m_probe = Probe::None;
}

void ConnectionWatchdog::tick()
{
    // A probe may take up to 12 s while rounds start every 3 s, so overlapping ticks are skipped
    // rather than queued.
    if (m_probe != Probe::None)
        return; // the previous round is still waiting
    if (m_config.checkEcho)
        startProbe(Probe::Echo);
    else if (m_config.checkPort)
        startProbe(Probe::Port);
}

void ConnectionWatchdog::finishSocket()
{
    if (m_socket) {
        // Signals are cut before abort, so the error that abort can raise does not reach probeDone
        // a second time. deleteLater defers destruction, because this may run inside one of the
        // socket's own signal handlers.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = nullptr;
}

void ConnectionWatchdog::startProbe(Probe probe)
{
    finishSocket();
    m_probe = probe;
    // The buffers are reset for each probe, so bytes from an earlier socket never count toward
    // this one.
    m_echoReceived.clear();
    m_echoExpected = kEchoPayload;
    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QTcpSocket::connected, this, [this, socket]() {
        if (m_probe == Probe::Port) {
            probeDone(true, {});
            return;
        }
        socket->write(m_echoExpected);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
        m_echoReceived += socket->readAll();
        // Echo data may arrive in pieces. Nothing is judged until at least as many bytes as were
        // sent have come back.
        if (m_echoReceived.size() < m_echoExpected.size())
            return;
        if (m_echoReceived.startsWith(m_echoExpected))
            probeDone(true, {});
        else
            probeDone(false, QStringLiteral("echo answered with other data"));
    });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError) { probeDone(false, socket->errorString()); });
    const bool echo = probe == Probe::Echo;
    // The echo probe goes to echoPort, the port probe to the configured port. Both go to the same
    // host.
    m_timeout.start(echo ? m_config.echoTimeoutMs : m_config.portTimeoutMs);
    socket->connectToHost(m_config.host, echo ? m_config.echoPort : m_config.port);
}

void ConnectionWatchdog::probeDone(bool ok, const QString &error)
{
    // A late timer or socket signal after the probe ended finds Probe::None and does nothing.
    if (m_probe == Probe::None)
        return;
    const Probe probe = m_probe;
    m_timeout.stop();
    finishSocket();
    m_probe = Probe::None;
    if (!ok) {
        // The watchdog stops after the first failure, so checkFailed is emitted only once.
        m_timer.stop();
        const bool echo = probe == Probe::Echo;
        const QString title = echo ? QStringLiteral("EchoToDBCheck") : QStringLiteral("telnetToDBCheck");
        appLog(title, error);
        Q_EMIT checkFailed(title, echo ? echoFailedText() : portFailedText(), error);
        return;
    }
    // Echo success chains into the port probe within the same round. roundSucceeded waits for
    // both.
    if (probe == Probe::Echo && m_config.checkPort) {
        startProbe(Probe::Port);
        return;
    }
    Q_EMIT roundSucceeded();
}

} // namespace usws
