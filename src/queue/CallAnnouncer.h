#pragma once

#include "QueueTypes.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace usws {

// Where calls are announced: the calling server (voice and hall screens)
// and the room-door screen. The calling window only decides what to
// announce; the texts and the links belong to the implementation.
class CallAnnouncer
{
public:
    virtual ~CallAnnouncer() = default;

    // State of the link to the calling server.
    virtual bool isConnected() const = 0;
    virtual void reconnect() = 0;

    // The call of `entry` into `entry.roomName`.
    virtual Status announceCall(const CalledEntry &entry) = 0;
    // The room's waiting list ("number^name" each) on its door screen.
    virtual Status showWaitingList(const QString &roomName, const QStringList &waiting, const QString &tip) = 0;
    // A free voice message that no screen shows.
    virtual Status sendVoice(const QString &text) = 0;
};

// The announcer of a station without a calling system: it logs what it
// would have sent and says that nothing was sent.
class UnconnectedAnnouncer final : public CallAnnouncer
{
public:
    bool isConnected() const override { return false; }
    void reconnect() override;
    Status announceCall(const CalledEntry &entry) override;
    Status showWaitingList(const QString &roomName, const QStringList &waiting, const QString &tip) override;
    Status sendVoice(const QString &text) override;

    // "未联接到叫号系统！"
    static QString notConnectedText();
};

} // namespace usws
