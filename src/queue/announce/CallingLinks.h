#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;
class QUdpSocket;

namespace usws {

// What became of one message for a device.
enum class SendOutcome {
    Sent,
    Empty,     // nothing to send: refused
    Disabled,  // the link is switched off in the settings
    NoAddress, // no device address is set: the link stays idle
    LinkDown,  // the device is not connected: the message is lost, a connection attempt starts
    Failed,    // the system refused the write
};

// A TCP link to a device that only listens: nothing is ever read, and a
// message is written only while connected. (A socket that is still
// connecting would keep the message and send it late, out of turn; the
// devices expect a lost message instead.) Connects and writes never block;
// an attempt that does not connect within the time-out counts as failed.
class DeviceLink : public QObject
{
    Q_OBJECT

public:
    struct Texts
    {
        QString logTitle;
        QString connecting;
        QString connected;
        QString disconnected;
        QString connectFailed;
    };

    DeviceLink(Texts texts, QObject *parent = nullptr);
    ~DeviceLink() override;

    void setPeer(const QString &host, quint16 port);
    bool hasPeer() const { return !m_host.isEmpty() && m_port != 0; }
    // Starts an attempt unless one is under way or the link is up.
    void open();
    void close();
    bool isConnected() const;
    // Writes the bytes in one piece when connected; otherwise drops them and
    // starts an attempt.
    SendOutcome write(const QByteArray &bytes);

    static constexpr int kConnectTimeoutMs = 5000;

Q_SIGNALS:
    void connecting();
    void connected();
    void disconnected();
    void connectFailed(const QString &reason);

private:
    Texts m_texts;
    QTcpSocket *m_socket;
    QTimer m_connectTimeout;
    QString m_host;
    quint16 m_port = 0;
};

// The department's calling server: call and voice messages over UDP (to the
// TCP port plus one) or over the TCP link, which retries every five seconds
// from the start until an attempt gets as far as connecting.
class CallingServerLink final : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        bool enabled = false; // "B_useJH": connect at start
        QString host;         // "Screen_ip"; empty leaves the link idle
        int port = 8192;
        bool useUdp = true; // "Check_UseUdp"
        QByteArray encoding = "GBK";
    };

    explicit CallingServerLink(QObject *parent = nullptr);

    void start(const Settings &settings);
    // The end of the program: the links go down, as the log records.
    void shutdown();
    // "连接叫号系统": a new attempt now.
    void connectNow();
    void setUseUdp(bool useUdp) { m_settings.useUdp = useUdp; }
    bool isConnected() const { return m_tcp.isConnected(); }

    SendOutcome send(const QString &text);

    static QString emptyText() { return QStringLiteral("发送内容为空，抛弃！"); }
    static QString sendErrorText() { return QStringLiteral("发送数据出错，请检查通讯参数!"); }
    static QString connectFailedText() { return QStringLiteral("连接到叫号系统失败!"); }
    static constexpr int kRetryMs = 5000;

Q_SIGNALS:
    // Text for the calling-state pane of the status bar.
    void stateText(const QString &text);
    // An attempt failed; the window tells the user once.
    void connectFailed(const QString &text);

private:
    QHostAddress udpAddress();

    Settings m_settings;
    DeviceLink m_tcp;
    QUdpSocket *m_udp;
    QTimer m_retry;
    QHostAddress m_resolved;
    bool m_lookupRunning = false;
};

// The small screen at the room's door: the waiting list over TCP. Problems
// are only logged; calls go on without it.
class DoorScreenLink final : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        bool enabled = false; // "B_useRoomScreen"
        QString host = QStringLiteral("127.0.0.1");
        int port = 6688;
        QByteArray encoding = "GBK";
    };

    explicit DoorScreenLink(QObject *parent = nullptr);

    void start(const Settings &settings);
    void shutdown();
    bool isConnected() const { return m_tcp.isConnected(); }
    SendOutcome send(const QString &text);

private:
    Settings m_settings;
    DeviceLink m_tcp;
};

} // namespace usws
