/*
 * Owns the instance lock, the endpoint and the hand-off file of one station directory, and ties
 * the four message numbers to the actions the window sets. start runs its steps in a fixed order:
 * prepare the runtime directory, take the lock, listen, publish; stop undoes them. The handlers
 * are installed once, in the constructor, and read the action members at each message, so actions
 * may be set before or after start.
 */
#include "IpcHost.h"

#include "core/AppLog.h"

#include <QLockFile>

namespace usws {

namespace {
const QString LogTitle = QStringLiteral("LocalEndpoint");
}

IpcHost::IpcHost(const QString &stationDir, QObject *parent)
    : QObject(parent)
    , m_stationDir(stationDir)
    , m_runtimeDir(RuntimeDir::locate(stationDir))
    , m_hotkeyEnv(qEnvironmentVariable("USWS_ALLOW_HOTKEY_IPC") == QLatin1String("1"))
{
    installHandlers();
}

IpcHost::~IpcHost()
{
    stop();
}

QString IpcHost::alreadyRunningMessage()
{
    return QStringLiteral("超声工作站已经在运行，同一用户不能再启动一个！");
}

Status IpcHost::start()
{
    if (m_running)
        return {};
    // Cleared first so the flag tells only about this attempt.
    m_otherInstance = false;
    const Result<RuntimeDir> dir = RuntimeDir::prepare(m_stationDir);
    if (!dir) {
        appLog(LogTitle, dir.error());
        return Status::failure(dir.error());
    }
    m_runtimeDir = dir.value();

    // The lock stays in a local until every step has succeeded; any early return destroys it,
    // which releases it if it was taken.
    auto lock = std::make_unique<QLockFile>(m_runtimeDir.lockFile());
    // A lock left by an instance that has ended (its process is gone) is
    // taken over; the lock of a live instance is never stale.
    if (!lock->tryLock(0)) {
        // LockFailedError means another process holds a live lock; any other error is reported as
        // a plain failure, with otherInstanceRunning left false.
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host, app;
            // The pid is read only for the log line.
            lock->getLockInfo(&pid, &host, &app);
            appLog(LogTitle, QStringLiteral("another instance runs (pid %1); refusing to start").arg(pid));
            m_otherInstance = true;
            return Status::failure(alreadyRunningMessage());
        }
        const QString error = QStringLiteral("cannot take the instance lock %1").arg(m_runtimeDir.lockFile());
        appLog(LogTitle, error);
        return Status::failure(error);
    }

    const Status listening = m_endpoint.listen(m_runtimeDir.endpointSocket());
    if (!listening) {
        appLog(LogTitle, listening.error());
        return listening;
    }
    const Status published = HandoffFile(m_runtimeDir.handoffFile()).publish(m_endpoint.socketPath());
    if (!published) {
        // Closed again so a failed start leaves no socket listening without a hand-off file that
        // names it.
        m_endpoint.close();
        appLog(LogTitle, published.error());
        return published;
    }
    m_lock = std::move(lock);
    m_running = true;
    appLog(LogTitle, QStringLiteral("listening on %1").arg(m_endpoint.socketPath()));
    return {};
}

void IpcHost::stop()
{
    if (!m_running)
        return;
    // Cleared first, so a second call returns at once.
    m_running = false;
    // The file goes first, so outside programs stop finding the endpoint before it closes; the
    // lock is released last.
    const Status removed = HandoffFile(m_runtimeDir.handoffFile()).remove();
    if (!removed)
        appLog(LogTitle, removed.error());
    m_endpoint.close();
    m_lock.reset(); // unlocks
}

Status IpcHost::republish()
{
    if (!m_running)
        return Status::failure(QStringLiteral("the endpoint is not running"));
    return HandoffFile(m_runtimeDir.handoffFile()).publish(m_endpoint.socketPath());
}

Result<quint32> IpcHost::sendToPeer(const QString &title, const QString &text, int timeoutMs) const
{
    // Before a successful start the located directory is used, so a peer can be reached without a
    // running endpoint.
    const RuntimeDir dir = m_runtimeDir.isValid() ? m_runtimeDir : RuntimeDir::locate(m_stationDir);
    return sendLocalMessage(dir.peerSocket(title), ipc::CopyDataMessage, text.toUtf8(), timeoutMs);
}

void IpcHost::installHandlers()
{
    m_endpoint.setHandler(ipc::HisPatientMessage,
                          [this](const IpcMessage &) { return m_hisAction ? m_hisAction() : IpcReply::Unknown; });
    m_endpoint.setHandler(ipc::CallingMessage, [this](const IpcMessage &m) { return handleCalling(m); });
    m_endpoint.setHandler(ipc::CopyDataMessage, [this](const IpcMessage &m) {
        const QString text = m.text();
        const IpcReply reply = m_copyData.dispatch(text);
        // Logged here with its five-character key, in addition to the endpoint's own log line.
        if (reply == IpcReply::Unknown)
            appLog(LogTitle, QStringLiteral("copied-data text with key \"%1\" has no action")
                                 .arg(text.left(ipc::CopyDataKeyLength)));
        return reply;
    });
    m_endpoint.setHandler(ipc::HotkeyMessage, [this](const IpcMessage &m) { return handleHotkey(m); });
}

IpcReply IpcHost::handleCalling(const IpcMessage &message)
{
    const QString payload = message.text().trimmed();
    QString jhid;
    if (payload.isEmpty()) {
        // As the calling program always did: it writes the id first, then
        // sends the bare message.
        jhid = HandoffFile(m_runtimeDir.handoffFile()).jhid();
    } else if (payload.startsWith(QLatin1String("jhid="))) {
        // The payload is trimmed before this, so "jhid= 42 " becomes "jhid= 42", mid(5) gives "
        // 42" and the id is "42".
        jhid = payload.mid(5).trimmed();
    } else {
        // Any other text, a bare "42" for example, is answered malformed without calling the
        // action.
        return IpcReply::Malformed;
    }
    return m_callingAction ? m_callingAction(jhid) : IpcReply::Unknown;
}

IpcReply IpcHost::handleHotkey(const IpcMessage &message)
{
    bool ok = false;
    const int id = message.text().trimmed().toInt(&ok);
    // Only 0..3 pass; "4" or "x" is malformed, and this check comes before the permission check,
    // so a bad payload is answered malformed even while injection is off.
    if (!ok || id < 0 || id > 3)
        return IpcReply::Malformed;
    if (!hotkeyInjectionAllowed()) {
        appLog(LogTitle, QStringLiteral("hot-key injection from pid %1 refused: not enabled").arg(message.senderPid));
        return IpcReply::Refused;
    }
    return m_hotkeyAction ? m_hotkeyAction(id) : IpcReply::Unknown;
}

} // namespace usws
