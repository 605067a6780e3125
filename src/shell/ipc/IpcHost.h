#pragma once

#include "CopyDataRouter.h"
#include "HandoffFile.h"
#include "LocalEndpoint.h"
#include "RuntimeDir.h"

#include <QObject>

#include <functional>
#include <memory>

class QLockFile;

namespace usws {

// Everything through which outside programs reach the running workstation:
// the per-user instance lock, the local endpoint and the hand-off file that
// publishes it. The main window creates one at creation, registers the
// actions of the messages it understands, and stops it at an orderly exit.
//
// Messages and their actions:
//   1125  setHisPatientAction  (payload ignored)
//   1126  setCallingAction     (payload empty: "jhid" of the hand-off file;
//                               or "jhid=<id>")
//   74    copyData() routes    (the text, by its first five characters)
//   786   setHotkeyAction      (payload "0".."3"; refused unless injection
//                               is allowed by USWS_ALLOW_HOTKEY_IPC=1 or
//                               setHotkeyInjectionAllowed)
// A message whose action is not set is answered "unknown" and logged.
class IpcHost : public QObject
{
    Q_OBJECT

public:
    using HisAction = std::function<IpcReply()>;
    using CallingAction = std::function<IpcReply(const QString &jhid)>;
    using HotkeyAction = std::function<IpcReply(int id)>;

    explicit IpcHost(const QString &stationDir, QObject *parent = nullptr);
    ~IpcHost() override;

    // Takes the instance lock, listens and writes the hand-off file. When
    // another instance of this user runs, fails with alreadyRunningMessage()
    // and otherInstanceRunning() turns true.
    Status start();
    // Orderly end: removes the hand-off file, closes the endpoint and releases
    // the lock. Safe to call twice.
    void stop();
    bool isRunning() const { return m_running; }
    bool otherInstanceRunning() const { return m_otherInstance; }

    // Writes the hand-off file again (kept current at every save of a case).
    Status republish();

    RuntimeDir runtimeDir() const { return m_runtimeDir; }
    HandoffFile handoff() const { return HandoffFile(m_runtimeDir.handoffFile()); }
    LocalEndpoint &endpoint() { return m_endpoint; }
    CopyDataRouter &copyData() { return m_copyData; }

    void setHisPatientAction(HisAction action) { m_hisAction = std::move(action); }
    void setCallingAction(CallingAction action) { m_callingAction = std::move(action); }
    void setHotkeyAction(HotkeyAction action) { m_hotkeyAction = std::move(action); }
    void setHotkeyInjectionAllowed(bool allowed) { m_hotkeyFlag = allowed; }
    bool hotkeyInjectionAllowed() const { return m_hotkeyFlag || m_hotkeyEnv; }

    // Sends a text (message 74) to the peer program whose window is titled
    // `title` and returns its reply code; a failure means "window not found".
    Result<quint32> sendToPeer(const QString &title, const QString &text, int timeoutMs) const;

    static QString alreadyRunningMessage();

private:
    void installHandlers();
    IpcReply handleCalling(const IpcMessage &message);
    IpcReply handleHotkey(const IpcMessage &message);

    QString m_stationDir;
    RuntimeDir m_runtimeDir;
    std::unique_ptr<QLockFile> m_lock;
    LocalEndpoint m_endpoint;
    CopyDataRouter m_copyData;
    HisAction m_hisAction;
    CallingAction m_callingAction;
    HotkeyAction m_hotkeyAction;
    bool m_hotkeyFlag = false;
    bool m_hotkeyEnv = false;
    bool m_running = false;
    bool m_otherInstance = false;
};

} // namespace usws
