/*
 * Runs the local socket server: accepts connections, refuses peers by credentials and by count,
 * reads frames on each connection, passes each to the handler registered for its number and writes
 * back the reply code. Each Connection owns its socket and decoder and is a child of the endpoint,
 * which counts live connections through the Connection constructor and destructor. A one-second
 * timer starts the server again if it stops listening. sendLocalMessage is the client side: it
 * sends one frame and waits for the four-byte reply, and logRepeated throttles recurring log lines
 * by kind.
 */
#include "LocalEndpoint.h"

#include "core/AppLog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

namespace usws {

// One accepted connection: its frame decoder and its time limit. Frames are
// answered strictly in order; while a handler runs (it may open a dialog and
// spin a nested event loop) further bytes wait in the decoder.
class LocalEndpoint::Connection : public QObject
{
public:
    Connection(LocalEndpoint *endpoint, QLocalSocket *socket, qint64 pid)
        : QObject(endpoint)
        , m_endpoint(endpoint)
        , m_socket(socket)
        , m_pid(pid)
    {
        // Reparented so that deleting the connection also deletes its socket.
        socket->setParent(this);
        // Counted until the destructor runs, so the connection limit also sees connections that
        // are closing or waiting for deleteLater.
        ++m_endpoint->m_connectionCount;
        // This timer serves two waits: the rest of an incomplete frame, and the grace period after
        // answerAndClose; timedOut tells them apart by m_closing.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        m_idle.setSingleShot(true);
        // Restarted on every readyRead, so only a connection that sends nothing for IdleTimeoutMs
        // is aborted.
        m_idle.start(IdleTimeoutMs);
        QObject::connect(&m_idle, &QTimer::timeout, this, [this] {
            m_endpoint->logRepeated(QStringLiteral("idle"),
                                    QStringLiteral("idle connection from pid %1 closed").arg(m_pid));
            m_socket->abort();
            finish();
        });
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this] {
            m_idle.start(IdleTimeoutMs);
            readFrames();
        });
        QObject::connect(socket, &QLocalSocket::disconnected, this, [this] { finish(); });
    }

    ~Connection() override { --m_endpoint->m_connectionCount; }

    void readFrames()
    {
        if (m_closing) {
            // Drained so the sender can finish writing and read the answer before it hangs up.
            m_socket->readAll(); // nothing more is answered
            return;
        }
        // A nested event loop inside a handler may deliver readyRead again; those bytes stay in
        // the socket and are taken after the handler returns.
        if (m_busy)
            return;
        m_decoder.append(m_socket->readAll());
        for (;;) {
            IpcMessage message;
            const IpcFrameDecoder::State state = m_decoder.next(message);
            if (state == IpcFrameDecoder::State::NeedMore)
                break;
            if (state == IpcFrameDecoder::State::Malformed) {
                m_endpoint->logRepeated(
                    QStringLiteral("malformed"),
                    QStringLiteral("malformed frame from pid %1: %2").arg(m_pid).arg(m_decoder.error()));
                answerAndClose(quint32(IpcReply::Malformed));
                return;
            }
            message.senderPid = m_pid;
            m_busy = true;
            // A handler may spin an event loop in which the socket disconnects or is deleted; the
            // guarded pointer tells which.
            const QPointer<QLocalSocket> socket(m_socket);
            const quint32 reply = m_endpoint->dispatch(message);
            // Calls to finish made while busy were ignored, so finish is called here once the
            // socket is gone.
            m_busy = false;
            if (!socket || m_socket->state() != QLocalSocket::ConnectedState) {
                finish();
                return;
            }
            m_socket->write(encodeIpcReply(reply));
            m_socket->flush();
            // Picks up bytes that arrived while the handler ran, since readFrames returned early
            // for them.
            m_decoder.append(m_socket->readAll());
        }
        // Leftover bytes are an incomplete frame; the timer bounds how long the sender may take to
        // complete it.
        if (m_decoder.hasPendingBytes())
            m_timer.start(m_endpoint->m_frameTimeoutMs);
        else
            m_timer.stop();
    }

    // Answers and lets the sender hang up. Closing our end at once would make
    // the kernel reset the connection while the sender may still be writing
    // its frame, and the sender would lose the answer; so its bytes are read
    // and dropped until it goes, or until a grace period ends.
    void answerAndClose(quint32 reply)
    {
        m_closing = true;
        m_socket->write(encodeIpcReply(reply));
        m_socket->flush();
        m_socket->readAll();
        // The grace period is 2000 ms or the frame timeout, whichever is shorter; with a 500 ms
        // frame timeout it is 500 ms.
        m_timer.start(qMin(CloseGraceMs, m_endpoint->m_frameTimeoutMs));
    }

private:
    static constexpr int CloseGraceMs = 2000;

    void timedOut()
    {
        // In the closing state the timer marks the end of the grace period, so the connection is
        // cut.
        if (m_closing) {
            m_socket->abort();
            finish();
            return;
        }
        m_endpoint->log(QStringLiteral("incomplete frame from pid %1 timed out").arg(m_pid));
        // An incomplete frame is answered malformed and then gets the same grace period as any
        // other closing connection.
        answerAndClose(quint32(IpcReply::Malformed));
    }

    void finish()
    {
        // While a handler runs, this connection's dispatch is still on the stack; the finish is
        // repeated once it returns. m_finished keeps deleteLater to one request.
        if (m_busy || m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        deleteLater();
    }

    LocalEndpoint *m_endpoint;
    QLocalSocket *m_socket;
    qint64 m_pid;
    IpcFrameDecoder m_decoder;
    QTimer m_timer;
    QTimer m_idle;
    bool m_busy = false;
    bool m_closing = false;
    bool m_finished = false;
};

LocalEndpoint::LocalEndpoint(QObject *parent)
    : QObject(parent)
{
    // The own uid is read once; the default check compares each peer against it through
    // isPeerAllowed.
    const quint32 own = currentUid();
    m_peerCheck = [own](const std::optional<PeerCredentials> &peer) { return isPeerAllowed(peer, own); };
}

LocalEndpoint::~LocalEndpoint()
{
    close();
}

Status LocalEndpoint::listen(const QString &socketPath)
{
    // Closes any earlier server first, so listen may be called again.
    close();
    if (QFile::exists(socketPath)) {
        // A socket that still answers belongs to a running endpoint; one that
        // does not was left behind by a process that ended without cleaning up.
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        // Probed for at most one second.
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return Status::failure(QStringLiteral("another endpoint is listening on %1").arg(socketPath));
        }
        // The stale file is removed so the new server can listen on the same path.
        QLocalServer::removeServer(socketPath);
    }
    const Status started = startServer(socketPath);
    if (!started)
        return started;
    // A server whose accept fails (no file descriptors left) closes itself
    // and removes its socket: it is watched and opened again.
    m_listenCheck = new QTimer(this);
    m_listenCheck->setInterval(1000);
    connect(m_listenCheck, &QTimer::timeout, this, &LocalEndpoint::keepListening);
    m_listenCheck->start();
    return {};
}

Status LocalEndpoint::startServer(const QString &socketPath)
{
    m_server = new QLocalServer(this);
    // The socket file is made accessible to its owning user only.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        const QString error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return Status::failure(QStringLiteral("cannot listen on %1: %2").arg(socketPath, error));
    }
    // The full path is kept for the hand-off file and for starting the server again.
    m_socketPath = m_server->fullServerName();
    connect(m_server, &QLocalServer::newConnection, this, &LocalEndpoint::acceptConnections);
    return {};
}

void LocalEndpoint::keepListening()
{
    if (m_server && m_server->isListening())
        return;
    const QString why = m_server ? m_server->errorString() : QString();
    delete m_server;
    m_server = nullptr;
    // The old file is removed so the restart can listen on the same path.
    QLocalServer::removeServer(m_socketPath);
    const Status again = startServer(m_socketPath);
    // While the restart keeps failing, the check runs every second and logs each failure.
    log(again ? QStringLiteral("endpoint stopped (%1), listening again").arg(why)
              : QStringLiteral("endpoint stopped (%1), cannot listen again: %2").arg(why, again.error()));
}

void LocalEndpoint::close()
{
    // The watch timer is deleted first so it cannot start the server again after close.
    delete m_listenCheck;
    m_listenCheck = nullptr;
    if (!m_server)
        return;
    m_server->close(); // also removes the socket file
    delete m_server;
    m_server = nullptr;
}

bool LocalEndpoint::isListening() const
{
    return m_server && m_server->isListening();
}

void LocalEndpoint::setHandler(quint32 number, Handler handler)
{
    // Setting a number that has a handler replaces it.
    m_handlers.insert(number, std::move(handler));
}

void LocalEndpoint::removeHandler(quint32 number)
{
    m_handlers.remove(number);
}

void LocalEndpoint::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        // Connections over the limit are still taken from the queue and aborted, so they do not
        // wait unanswered.
        if (m_connectionCount >= MaxConnections) {
            logRepeated(QStringLiteral("busy"),
                        QStringLiteral("%1 connections open: new connection closed").arg(m_connectionCount));
            socket->abort();
            delete socket;
            continue;
        }
        // Without readable credentials the pid is -1 and the uid is logged as -1.
        const std::optional<PeerCredentials> peer = readPeerCredentials(socket->socketDescriptor());
        const qint64 pid = peer ? peer->pid : -1;
        // Created even for a refused peer, so the refusal is answered through answerAndClose with
        // its grace period and counted like any connection.
        auto *connection = new Connection(this, socket, pid);
        if (!m_peerCheck(peer)) {
            const quint32 uid = peer ? peer->uid : quint32(-1);
            logRepeated(
                QStringLiteral("refused"),
                QStringLiteral("refused connection from pid %1 uid %2").arg(pid).arg(qint64(peer ? peer->uid : -1)));
            Q_EMIT connectionRefused(pid, uid);
            connection->answerAndClose(quint32(IpcReply::Refused));
            continue;
        }
        // Bytes that came before readyRead was connected are read at once instead of waiting for
        // the next readyRead.
        if (socket->bytesAvailable() > 0)
            connection->readFrames();
    }
}

quint32 LocalEndpoint::dispatch(const IpcMessage &message)
{
    quint32 reply = quint32(IpcReply::Unknown);
    const auto it = m_handlers.constFind(message.number);
    if (it != m_handlers.constEnd()) {
        const Handler handler = it.value(); // a handler may replace itself
        reply = quint32(handler(message));
    } else if (m_fallback) {
        // The fallback is asked only for numbers without a handler of their own.
        reply = quint32(m_fallback(message));
    }
    // Unknown replies are throttled by kind; every other reply is logged each time.
    if (reply == quint32(IpcReply::Unknown))
        logRepeated(QStringLiteral("unknown"),
                    QStringLiteral("message %1 (%2 bytes) from pid %3 has no handler: answered unknown")
                        .arg(message.number)
                        .arg(message.payload.size())
                        .arg(message.senderPid));
    else
        log(QStringLiteral("message %1 (%2 bytes) from pid %3: %4")
                .arg(message.number)
                .arg(message.payload.size())
                .arg(message.senderPid)
                .arg(ipcReplyName(reply)));
    // Emitted for every dispatched message, whatever its reply.
    Q_EMIT messageAnswered(message.number, reply, message.senderPid);
    return reply;
}

void LocalEndpoint::log(const QString &description) const
{
    appLog(m_logTitle, description);
}

void LocalEndpoint::logRepeated(const QString &kind, const QString &description)
{
    // A flood of one kind must not push the day's other records out of the log.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    Repeats &r = m_repeats[kind];
    // If three more lines of one kind come within LogIntervalMs of the last logged one, they are
    // only counted; the next one after the interval is logged with "(3 more like this in the last
    // N s)", N being whole seconds since that logged line.
    if (r.lastMs >= 0 && now - r.lastMs < LogIntervalMs) {
        ++r.suppressed;
        return;
    }
    log(r.suppressed > 0 ? QStringLiteral("%1 (%2 more like this in the last %3 s)")
                               .arg(description)
                               .arg(r.suppressed)
                               .arg((now - r.lastMs) / 1000)
                         : description);
    // The interval restarts from each logged line, not from suppressed ones.
    r.lastMs = now;
    r.suppressed = 0;
}

Result<quint32> sendLocalMessage(const QString &socketPath, quint32 number, const QByteArray &payload, int timeoutMs)
{
    using R = Result<quint32>;
    // Rejected before connecting, with the same limit the receiving decoder enforces.
    if (quint64(payload.size()) > ipc::MaxPayload)
        return R::failure(QStringLiteral("payload of %1 bytes is over the limit of %2 bytes")
                              .arg(payload.size())
                              .arg(ipc::MaxPayload));
    // One deadline covers connecting, writing and waiting for the reply; each wait gets only what
    // remains of it.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return R::failure(QStringLiteral("no endpoint at %1: %2").arg(socketPath, socket.errorString()));
    socket.write(encodeIpcFrame(number, payload));
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState) {
        // A write that stops early is not yet a failure: the reply may already be there.
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    // The endpoint may answer and hang up at once (a refused peer), so the
    // reply is read even when writing stopped early.
    while (socket.bytesAvailable() < 4) {
        if (deadline.hasExpired())
            return R::failure(QStringLiteral("no reply from %1 within %2 ms").arg(socketPath).arg(timeoutMs));
        if (socket.state() != QLocalSocket::ConnectedState) {
            if (socket.bytesAvailable() < 4)
                return R::failure(QStringLiteral("%1 closed the connection without a reply").arg(socketPath));
            break;
        }
        // At least 1 ms, so a deadline that is about to expire still waits briefly; the loop head
        // then reports the expiry.
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // Only the first four bytes are read; the connection is closed after them.
    const QByteArray word = socket.read(4);
    socket.disconnectFromServer();
    // The reply code is returned as received, whether or not it is one of the IpcReply values.
    return qFromBigEndian<quint32>(word.constData());
}

} // namespace usws
