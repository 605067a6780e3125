/*
 * Calls patients into the room given by setRoom. callNext and callChosen read the three waiting
 * lists through loadWaiting and claim an entry with QueueStore::call under m_room.roomid. They
 * then hand the claimed entry to finishCall, which announces it and sends the door-screen list.
 * finishCall keeps that call and list in m_lastCall and m_lastWaiting, which repeat sends again
 * unchanged.
 */
#include "QueueCalling.h"

#include "WaitingSummary.h"
#include "core/AppLog.h"

namespace usws {

QueueCalling::QueueCalling(QueueStore &store, CallAnnouncer &announcer)
    : m_store(store)
    , m_announcer(announcer)
{}

Result<QueueCalling::WaitingLists> QueueCalling::loadWaiting(const ListFilter &filter)
{
    WaitingLists lists;
    // Each list is filled through a pointer into lists. The first list that fails to load fails
    // the whole read, so no partial lists are returned.
    for (auto [which, table] :
         {std::pair{QueueList::Normal, &lists.normal}, std::pair{QueueList::Emergency, &lists.emergency},
          std::pair{QueueList::Appointment, &lists.appointment}}) {
        Result<QueueTable> t = m_store.list(which, filter);
        if (!t)
            return Result<WaitingLists>::failure(t.error());
        *table = std::move(t.value());
    }
    return lists;
}

QString QueueCalling::lastCallText(const CalledEntry &e)
{
    return QStringLiteral("排队号: ") + e.queueNumber + QStringLiteral(" 姓名: ") + e.patientName +
           QStringLiteral(" 诊室: ") + e.roomName + QStringLiteral(" 优先级: ") + e.priorityName +
           QStringLiteral("  预约: ") + e.appointment;
}

QueueCalling::Outcome QueueCalling::callNext(const ListFilter &filter, bool sendToServer, const QString &screenTip)
{
    Outcome out;
    // Until setRoom gives an existing room, calling by order stops here with NoRoom without
    // reading any list.
    if (!m_room.exists()) {
        out.claim.status = Claim::Status::NoRoom;
        return out;
    }
    const Result<WaitingLists> lists = loadWaiting(filter);
    if (!lists) {
        out.claim = Claim::failed(lists.error());
        return out;
    }
    return callNext(lists.value(), sendToServer, screenTip);
}

QueueCalling::Outcome QueueCalling::callNext(const WaitingLists &lists, bool sendToServer, const QString &screenTip)
{
    Outcome out;
    if (!m_room.exists()) {
        out.claim.status = Claim::Status::NoRoom;
        return out;
    }
    std::optional<Claim> firstLost;
    // Emergency entries come first, then appointments, then normal entries. For example, with an
    // empty emergency list and two appointments, the first appointment is tried first.
    for (const QueueTable *t : {&lists.emergency, &lists.appointment, &lists.normal}) {
        for (int row = 0; row < t->rows.size(); ++row) {
            const qint64 zdlid = t->value(row, QStringLiteral("zdlid")).toLongLong();
            // Each candidate is claimed in turn; the first successful claim ends the search and
            // goes on to announcement.
            const Claim c = m_store.call(zdlid, m_room.roomid);
            if (c.ok())
                return finishCall(zdlid, lists, false, sendToServer, screenTip);
            // A failed or roomless claim is a hard error and stops the search. Any other refusal
            // means the entry was taken elsewhere and the loop moves on.
            if (c.status == Claim::Status::Failed || c.status == Claim::Status::NoRoom) {
                out.claim = c;
                return out;
            }
            // Another room was quicker: the next candidate.
            appLog(QStringLiteral("顺呼"), QStringLiteral("entry %1 lost: %2").arg(zdlid).arg(c.message()));
            if (!firstLost)
                firstLost = c;
        }
    }
    // When every candidate was lost, the first loss is reported. With all lists empty, claim keeps
    // its default and called stays false.
    if (firstLost)
        out.claim = *firstLost;
    return out;
}

QueueCalling::Outcome QueueCalling::callChosen(qint64 zdlid, const ListFilter &filter, bool sendToServer,
                                               const QString &screenTip)
{
    Outcome out;
    // The lists are read before the claim and passed on for the door-screen summary. A read
    // failure ends the call before anything is claimed.
    const Result<WaitingLists> lists = loadWaiting(filter);
    if (!lists) {
        out.claim = Claim::failed(lists.error());
        return out;
    }
    out.claim = m_store.call(zdlid, m_room.roomid);
    if (!out.claim.ok())
        return out;
    return finishCall(zdlid, lists.value(), true, sendToServer, screenTip);
}

QueueCalling::Outcome QueueCalling::finishCall(qint64 zdlid, const WaitingLists &lists, bool chosen, bool sendToServer,
                                               const QString &screenTip)
{
    Outcome out;
    const Result<CalledEntry> entry = m_store.calledEntry(zdlid);
    if (!entry) {
        // The call itself stands; only its announcement is missing.
        out.called = true;
        out.entry.zdlid = zdlid;
        out.sendErrors << entry.error();
        return out;
    }
    out.called = true;
    out.entry = entry.value();
    // The announced room is always this room's name, whatever the stored entry says.
    out.entry.roomName = m_room.roomName;
    m_lastCall = out.entry;
    if (sendToServer) {
        const Status s = m_announcer.announceCall(out.entry);
        if (!s)
            out.sendErrors << s.error();
    }
    const WaitingSummary summary = WaitingSummary::fromLists(lists.emergency, lists.appointment, lists.normal);
    // After a chosen call, the entry's screen text is passed on so the door screen lists it first.
    // A call by order passes an empty text.
    m_lastWaiting = summary.waitingList(chosen ? out.entry.screenText() : QString());
    // The door screen is updated even when sendToServer is off; only the voice and hall
    // announcement depend on it.
    const Status shown = m_announcer.showWaitingList(m_room.roomName, m_lastWaiting, screenTip);
    if (!shown)
        out.sendErrors << shown.error();
    appLog(QStringLiteral("呼叫"), lastCallText(out.entry));
    return out;
}

QStringList QueueCalling::repeat(bool sendToServer, const QString &screenTip)
{
    QStringList errors;
    // Before the first successful call there is nothing to repeat, and no errors are returned.
    if (!m_lastCall)
        return errors;
    if (sendToServer) {
        const Status s = m_announcer.announceCall(*m_lastCall);
        if (!s)
            errors << s.error();
    }
    const Status shown = m_announcer.showWaitingList(m_room.roomName, m_lastWaiting, screenTip);
    if (!shown)
        errors << shown.error();
    return errors;
}

} // namespace usws
