#pragma once

#include "CallAnnouncer.h"
#include "QueueStore.h"
#include "QueueTypes.h"

#include <optional>

namespace usws {

// Calling patients into this room: choose, claim, announce. Keeps the last
// call and the last door-screen list for "重复呼叫". No window, no dialog.
class QueueCalling
{
public:
    QueueCalling(QueueStore &store, CallAnnouncer &announcer);

    void setRoom(const QueueRoom &room) { m_room = room; }
    const QueueRoom &room() const { return m_room; }

    struct WaitingLists
    {
        QueueTable normal;
        QueueTable emergency;
        QueueTable appointment;
    };
    Result<WaitingLists> loadWaiting(const ListFilter &filter);

    struct Outcome
    {
        Claim claim;         // why nobody was called, when claim is not ok
        bool called = false; // false as well when every list was empty
        CalledEntry entry;
        QStringList sendErrors; // announcements that could not be sent
    };

    // "顺呼": the first emergency entry, else the first appointment, else
    // the first normal entry. A candidate another room took first is
    // skipped for the next one.
    Outcome callNext(const ListFilter &filter, bool sendToServer, const QString &screenTip);
    // The same on lists read before (what the room saw).
    Outcome callNext(const WaitingLists &lists, bool sendToServer, const QString &screenTip);
    // "呼叫指定病人": the chosen entry, put first on the door screen.
    Outcome callChosen(qint64 zdlid, const ListFilter &filter, bool sendToServer, const QString &screenTip);
    // "重复呼叫": the last call and door-screen list once more. Returns the
    // announcements that could not be sent.
    QStringList repeat(bool sendToServer, const QString &screenTip);

    const std::optional<CalledEntry> &lastCall() const { return m_lastCall; }
    const QStringList &lastWaitingList() const { return m_lastWaiting; }

    // The panel "最后一次呼叫信息".
    static QString lastCallText(const CalledEntry &entry);

private:
    Outcome finishCall(qint64 zdlid, const WaitingLists &lists, bool chosen, bool sendToServer,
                       const QString &screenTip);

    QueueStore &m_store;
    CallAnnouncer &m_announcer;
    QueueRoom m_room;
    std::optional<CalledEntry> m_lastCall;
    QStringList m_lastWaiting;
};

} // namespace usws
