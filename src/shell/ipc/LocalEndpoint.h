#pragma once

#include "IpcProtocol.h"
#include "PeerCredentials.h"
#include "core/Result.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QLocalServer;
class QTimer;
class QLocalSocket;

namespace usws {

// A local socket endpoint that receives framed messages (see IpcProtocol.h),
// runs the handler registered for each message number on the thread that owns
// the endpoint and answers with the handler's reply code. Only processes of
// the same user may talk to it: every connection's kernel credentials are
// checked before a byte is read. Numbers without a handler are answered
// "unknown" and logged; a broken frame is answered "malformed" and ends the
// connection. Every message is logged with the sender's process id.
class LocalEndpoint : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<IpcReply(const IpcMessage &)>;
    using PeerCheck = std::function<bool(const std::optional<PeerCredentials> &)>;

    explicit LocalEndpoint(QObject *parent = nullptr);
    ~LocalEndpoint() override;

    // Listens on `socketPath` (socket mode 0600). A leftover socket file from
    // an ended process is replaced; a live endpoint there is not.
    Status listen(const QString &socketPath);
    void close();
    bool isListening() const;
    QString socketPath() const { return m_socketPath; }

    void setHandler(quint32 number, Handler handler);
    void removeHandler(quint32 number);
    bool hasHandler(quint32 number) const { return m_handlers.contains(number); }
    // Answers every number that has no handler of its own (test peers).
    void setFallbackHandler(Handler handler) { m_fallback = std::move(handler); }

    // Replaces the same-user check; tests use it to present a real connection
    // as another user's.
    void setPeerCheck(PeerCheck check) { m_peerCheck = std::move(check); }
    // How long a started frame may take to arrive completely (and, at most
    // two seconds of it, how long a refused sender may take to hang up).
    void setFrameTimeout(int milliseconds) { m_frameTimeoutMs = milliseconds; }
    // Title of this endpoint's log records.
    void setLogTitle(const QString &title) { m_logTitle = title; }

    // Connections held at once; further ones are closed at once, so that a
    // flood of idle connections cannot use up the process's open files.
    static constexpr int MaxConnections = 64;
    // A connection that sends nothing for this long is closed.
    static constexpr int IdleTimeoutMs = 30000;
    // Repeated refusals of one kind give one record per interval, with a count.
    static constexpr int LogIntervalMs = 10000;
    int connectionCount() const { return m_connectionCount; }

Q_SIGNALS:
    void messageAnswered(quint32 number, quint32 reply, qint64 senderPid);
    void connectionRefused(qint64 senderPid, quint32 senderUid);

private:
    class Connection;
    void acceptConnections();
    quint32 dispatch(const IpcMessage &message);
    void log(const QString &description) const;
    void logRepeated(const QString &kind, const QString &description);
    Status startServer(const QString &socketPath);
    void keepListening();

    struct Repeats
    {
        qint64 lastMs = -1;
        int suppressed = 0;
    };

    QLocalServer *m_server = nullptr;
    QString m_socketPath;
    QHash<quint32, Handler> m_handlers;
    Handler m_fallback;
    PeerCheck m_peerCheck;
    int m_frameTimeoutMs = 10000;
    QString m_logTitle = QStringLiteral("LocalEndpoint");
    int m_connectionCount = 0;
    QTimer *m_listenCheck = nullptr;
    QHash<QString, Repeats> m_repeats;
};

// Sends one message to the endpoint at `socketPath` and waits for its reply
// code, at most `timeoutMs` in all. Blocks the calling thread, as sending a
// window message did. A missing or dead endpoint is a failure.
Result<quint32> sendLocalMessage(const QString &socketPath, quint32 number, const QByteArray &payload,
                                 int timeoutMs = 5000);

} // namespace usws
