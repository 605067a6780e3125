/*
 * Holds the sockets behind the announcements. DeviceLink wraps one TCP socket with a single-shot
 * connect time-out and turns its state changes into log lines and signals. CallingServerLink sends
 * either UDP datagrams to port plus one or through its DeviceLink, retrying TCP on a timer.
 * DoorScreenLink sends through its own DeviceLink only when enabled. Text is encoded to the
 * configured code page at send time, and replaced characters are logged. start must give each link
 * its settings before send uses them.
 */
#include "queue/announce/CallingLinks.h"

#include "core/AppLog.h"
#include "queue/announce/PeerTextCodec.h"

#include <QHostInfo>
#include <QTcpSocket>
#include <QUdpSocket>

namespace usws {

namespace {

const QString kServerTitle = QStringLiteral("ClientSocket1");
const QString kScreenTitle = QStringLiteral("诊室小屏");

// Encodes the text and logs the code page and the whole text once when any character became "?".
QByteArray encodeLogged(const QString &text, const QByteArray &encoding, const QString &title)
{
    bool lossy = false;
    const QByteArray bytes = encodeForPeer(text, encoding, &lossy);
    if (lossy)
        appLog(title, QStringLiteral("部分字符无法用 %1 编码, 以?代替: %2").arg(QString::fromLatin1(encoding), text));
    return bytes;
}

} // namespace

DeviceLink::DeviceLink(Texts texts, QObject *parent)
    : QObject(parent)
    , m_texts(std::move(texts))
    , m_socket(new QTcpSocket(this))
{
    // Single-shot: the timer runs only during an attempt, so isActive tells whether an attempt of
    // ours is under way.
    m_connectTimeout.setSingleShot(true);
    m_connectTimeout.setInterval(kConnectTimeoutMs);
    connect(&m_connectTimeout, &QTimer::timeout, this, [this] {
        // A connection that succeeded just as the timer fired is left alone.
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            return;
        // abort drops the pending attempt, so the socket returns to UnconnectedState and open can
        // try again.
        m_socket->abort();
        appLog(m_texts.logTitle, m_texts.connectFailed);
        Q_EMIT connectFailed(QStringLiteral("time-out"));
    });
    connect(m_socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectingState) {
            appLog(m_texts.logTitle, m_texts.connecting);
            Q_EMIT connecting();
        }
    });
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_connectTimeout.stop();
        appLog(m_texts.logTitle, m_texts.connected);
        Q_EMIT connected();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        appLog(m_texts.logTitle, m_texts.disconnected);
        Q_EMIT disconnected();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            return; // the disconnect that follows says it
        if (!m_connectTimeout.isActive())
            return; // not an attempt of ours (or already reported)
        // Stopping the timer before abort keeps the time-out handler from reporting the same
        // attempt a second time.
        m_connectTimeout.stop();
        const QString reason = m_socket->errorString();
        m_socket->abort();
        appLog(m_texts.logTitle, m_texts.connectFailed + QStringLiteral(" (") + reason + QLatin1Char(')'));
        Q_EMIT connectFailed(reason);
    });
    // The devices send nothing we use; whatever arrives is read and dropped.
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_socket->readAll(); });
}

// abort drops the connection at once, without waiting for unsent bytes.
DeviceLink::~DeviceLink()
{
    m_socket->abort();
}

void DeviceLink::setPeer(const QString &host, quint16 port)
{
    // The host is trimmed, so a blank host leaves hasPeer false.
    m_host = host.trimmed();
    m_port = port;
}

void DeviceLink::open()
{
    // Calls made while connecting, connected or closing are ignored, so repeated writes on a down
    // link do not stack attempts.
    if (!hasPeer() || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    m_connectTimeout.start();
    m_socket->connectToHost(m_host, m_port);
}

void DeviceLink::close()
{
    m_connectTimeout.stop();
    m_socket->abort();
}

bool DeviceLink::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

SendOutcome DeviceLink::write(const QByteArray &bytes)
{
    if (!hasPeer())
        return SendOutcome::NoAddress;
    if (!isConnected()) {
        open();
        return SendOutcome::LinkDown;
    }
    // A short or failed write aborts the connection, so no partial message is sent later.
    if (m_socket->write(bytes) != bytes.size()) {
        m_socket->abort();
        return SendOutcome::Failed;
    }
    m_socket->flush();
    return SendOutcome::Sent;
}

CallingServerLink::CallingServerLink(QObject *parent)
    : QObject(parent)
    , m_tcp({kServerTitle, QStringLiteral("onConnectint:正在连接到叫号屏。。。。"),
             QStringLiteral("onConnect:已经连接到叫号屏"), QStringLiteral("Disconnect:已经断开叫号屏"),
             QStringLiteral("onError:连接到叫号系统失败!")},
            this)
    , m_udp(new QUdpSocket(this))
{
    // m_retry repeats rather than firing once. Each tick calls open, which does nothing while an
    // attempt is under way.
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, &m_tcp, &DeviceLink::open);
    connect(&m_tcp, &DeviceLink::connecting, this, [this] {
        // The retry timer stops once the socket reaches connecting. After that, a failed or
        // dropped link is retried only by connectNow or by a write on a down link.
        m_retry.stop();
        Q_EMIT stateText(QStringLiteral("正在联接到叫号屏.."));
    });
    connect(&m_tcp, &DeviceLink::connected, this, [this] {
        m_retry.stop();
        Q_EMIT stateText(QStringLiteral("已联接到叫号屏"));
    });
    connect(&m_tcp, &DeviceLink::disconnected, this, [this] { Q_EMIT stateText(QStringLiteral("已断开叫号屏")); });
    connect(&m_tcp, &DeviceLink::connectFailed, this, [this] { Q_EMIT connectFailed(connectFailedText()); });
}

void CallingServerLink::start(const Settings &settings)
{
    m_settings = settings;
    m_tcp.setPeer(settings.host, quint16(settings.port));
    // Clearing the resolved address makes a changed host be looked up again.
    m_resolved.clear();
    if (!settings.enabled) {
        Q_EMIT stateText(QStringLiteral("禁用叫号系统"));
        return;
    }
    if (settings.host.trimmed().isEmpty()) {
        appLog(kServerTitle, QStringLiteral("叫号服务器地址未设置, 不连接"));
        return;
    }
    // The first attempt comes one kRetryMs after start, not at once.
    m_retry.start();
}

void CallingServerLink::shutdown()
{
    m_retry.stop();
    m_tcp.close();
    appLog(QStringLiteral("关闭socket"), QStringLiteral("ClientSocket1.Active:=False"));
    m_udp->close();
    appLog(QStringLiteral("关闭socket"), QStringLiteral("IdUDPClient1.Active:=False"));
}

void CallingServerLink::connectNow()
{
    m_tcp.open();
}

QHostAddress CallingServerLink::udpAddress()
{
    const QString host = m_settings.host.trimmed();
    QHostAddress literal(host);
    if (!literal.isNull())
        return literal;
    if (m_resolved.isNull() && !m_lookupRunning) {
        // A host name is looked up once, without blocking; messages sent
        // before the answer are lost like those to a link that is down.
        m_lookupRunning = true;
        QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) {
            m_lookupRunning = false;
            // For an answer [IPv6 a, IPv4 b, IPv6 c]: a is taken because nothing is set yet, b
            // replaces it as IPv4, and c is skipped. So the last IPv4 address wins, otherwise the
            // first address.
            for (const QHostAddress &a : info.addresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol || m_resolved.isNull())
                    m_resolved = a;
            if (m_resolved.isNull())
                appLog(QStringLiteral("IdUDPClient1"), QStringLiteral("AstatusText:") + info.errorString());
        });
    }
    return m_resolved;
}

SendOutcome CallingServerLink::send(const QString &text)
{
    // Blank text is refused before the address check, so it leaves no log line.
    if (text.trimmed().isEmpty())
        return SendOutcome::Empty;
    if (m_settings.host.trimmed().isEmpty()) {
        appLog(kServerTitle, QStringLiteral("叫号服务器地址未设置, 消息未发送: ") + text);
        return SendOutcome::NoAddress;
    }
    const QByteArray bytes = encodeLogged(text, m_settings.encoding, kServerTitle);
    if (m_settings.useUdp) {
        const QHostAddress to = udpAddress();
        if (to.isNull()) {
            appLog(QStringLiteral("IdUDPClient1"), QStringLiteral("地址未解析, 消息未发送: ") + text);
            return SendOutcome::LinkDown;
        }
        // UDP goes to port plus one: the default 8192 sends datagrams to 8193. The whole message
        // must fit in one datagram.
        if (m_udp->writeDatagram(bytes, to, quint16(m_settings.port + 1)) != bytes.size()) {
            appLog(QStringLiteral("IdUDPClient1"), QStringLiteral("AstatusText:") + m_udp->errorString());
            return SendOutcome::Failed;
        }
        return SendOutcome::Sent;
    }
    const SendOutcome out = m_tcp.write(bytes);
    // Only LinkDown gets a log line here; by then the write has already started a new attempt.
    if (out == SendOutcome::LinkDown)
        appLog(kServerTitle, QStringLiteral("叫号屏未连接, 消息未发送: ") + text);
    return out;
}

DoorScreenLink::DoorScreenLink(QObject *parent)
    : QObject(parent)
    , m_tcp({kScreenTitle, QStringLiteral("诊室门前小屏tcp:正在连接"), QStringLiteral("诊室门前小屏tcp:已连接"),
             QStringLiteral("诊室门前小屏tcp:断开连接"), QStringLiteral("连接到诊室门口小屏失败!")},
            this)
{}

void DoorScreenLink::start(const Settings &settings)
{
    m_settings = settings;
    // close runs first, so a connection or attempt to the old peer is dropped before the new peer
    // is set.
    m_tcp.close();
    m_tcp.setPeer(settings.host, quint16(settings.port));
    // A disabled screen is never connected, and send refuses before touching the socket.
    if (settings.enabled)
        m_tcp.open();
}

void DoorScreenLink::shutdown()
{
    m_tcp.close();
    appLog(QStringLiteral("关闭socket"), QStringLiteral("ClientSocket_room.Active:=False"));
}

SendOutcome DoorScreenLink::send(const QString &text)
{
    if (!m_settings.enabled) {
        appLog(kScreenTitle, QStringLiteral("系统设置中已关闭小屏！放弃消息发送!"));
        return SendOutcome::Disabled;
    }
    if (text.trimmed().isEmpty()) {
        appLog(kScreenTitle, QStringLiteral("诊室小屏:发送内容为空，抛弃！"));
        return SendOutcome::Empty;
    }
    appLog(kScreenTitle, QStringLiteral("发送消息到诊室门前小屏tcp:") + text);
    // The text was logged just before the write, so the log shows it even when the link is down or
    // the write fails.
    const SendOutcome out = m_tcp.write(encodeLogged(text, m_settings.encoding, kScreenTitle));
    if (out == SendOutcome::Failed)
        appLog(kScreenTitle, QStringLiteral("发迸消到小屏tcp发送数据出错，请检查通讯参数!"));
    else if (out == SendOutcome::LinkDown)
        appLog(kScreenTitle, QStringLiteral("诊室门前小屏未连接, 消息未发送"));
    return out;
}

} // namespace usws
