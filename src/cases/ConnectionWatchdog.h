#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTcpSocket;

namespace usws {

class ConfigStore;

// Watches the way to the database server every few seconds with two optional
// checks: an echo exchange with the server, and a TCP connection to the
// database port. The probes are asynchronous, so the window never waits for
// them. A failed check is logged and reported once through `checkFailed`;
// the receiver tells the user and ends the program. The watchdog then stops.
class ConnectionWatchdog final : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        bool checkEcho = false; // "/config/NetCheck" B_CheckNetconect
        bool checkPort = false; // "/config/NetCheck" B_CheckSqlServerPort
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 80;    // s_ServerPort
        quint16 echoPort = 7; // the echo service
        int intervalMs = 3000;
        int echoTimeoutMs = 8000;
        int portTimeoutMs = 12000;
    };

    static Config configFrom(ConfigStore &params);

    explicit ConnectionWatchdog(const Config &config, QObject *parent = nullptr);
    ~ConnectionWatchdog() override;

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    const Config &config() const { return m_config; }

    static QString echoFailedText();
    static QString portFailedText();

Q_SIGNALS:
    // logTitle is "EchoToDBCheck" or "telnetToDBCheck"; message is the text
    // to show before the program ends.
    void checkFailed(const QString &logTitle, const QString &message, const QString &error);
    // Every check of one round succeeded.
    void roundSucceeded();

private:
    enum class Probe { None, Echo, Port };
    void tick();
    void startProbe(Probe probe);
    void probeDone(bool ok, const QString &error);
    void finishSocket();

    Config m_config;
    QTimer m_timer;
    QTimer m_timeout;
    QPointer<QTcpSocket> m_socket;
    Probe m_probe = Probe::None;
    QByteArray m_echoExpected;
    QByteArray m_echoReceived;
};

} // namespace usws
