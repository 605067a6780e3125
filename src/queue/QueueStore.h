#pragma once

#include "QueueTypes.h"
#include "cases/Database.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace usws {

// Every statement on the queue tables. Windows and tools call it; none of
// them holds SQL.
//
// Several rooms work on one queue at once, so each state change that rooms
// race for is one conditional UPDATE whose affected-row count decides: the
// WHERE clause carries the state the change needs and the room binding
// (the entry is free or already bound to this room). When no row changes,
// the entry is read once more only to say why. Nothing is read first and
// then written, and no transaction is held open across a dialog.
//
// An entry is free when its lastroomid is -1 or names no existing room.
class QueueStore
{
public:
    explicit QueueStore(Database &db);

    Database &db() { return m_db; }

    // Lookups. A name that finds no row gives -1 (ids) or "" (texts).
    Result<QueueRoom> roomOfStation(const QString &stationName);
    Result<int> publicRoomId();
    // Distinct trimmed non-empty queue names, in table order.
    Result<QStringList> queueNames();
    Result<int> queueIdByName(const QString &name);
    Result<QString> queueNameById(int dlid);
    // The priority class of "急诊"; 0 when there is no such row.
    Result<int> emergencyClass();
    // Every queue, in table order.
    Result<QList<QueueChoice>> queues();
    // Distinct trimmed priority names, each with its lowest id, by name.
    Result<QList<PriorityChoice>> priorities();
    // The queue's default priority ("Defaultyxj") when that priority exists,
    // else -1.
    Result<int> defaultPriority(int dlid);

    // Stock remark phrases: distinct and non-blank, in their numeric order.
    Result<QStringList> remarkPhrases();
    Status addRemarkPhrase(int orderId, const QString &text);
    // Deletes every row with exactly this text; gives the number deleted.
    Result<int> deleteRemarkPhrase(const QString &text);

    // One list as the window shows it. The taken-in list holds this room's
    // entries accepted today only (since `filter.now`'s midnight).
    Result<QueueTable> list(QueueList which, const ListFilter &filter);
    // The entry as the call announcement and the panel "最后一次呼叫信息"
    // show it (the room name is left to the caller).
    Result<CalledEntry> calledEntry(qint64 zdlid);

    // State changes, each guarded as the class comment says.
    Claim call(qint64 zdlid, int roomId);                        // hjstate 1, bound to the room
    Claim accept(qint64 zdlid, int roomId);                      // "受理", hjstate 2, bound
    Claim pause(qint64 zdlid, int roomId);                       // "暂停", hjstate 0, bound
    Claim backToQueue(qint64 zdlid, int roomId);                 // "排队中", hjstate 0, free
    Claim remark(qint64 zdlid, int roomId, const QString &text); // as backToQueue, with the remark
    // An accepted entry of this room back into the waiting lists; it keeps
    // its number and registration time, so the patient returns to the
    // original place.
    Claim requeue(qint64 zdlid, int roomId);
    // The entry gets the lowest priority id of that name ("急诊-憋尿" means
    // "憋尿"): NoSuchPriority when there is none.
    Claim changePriority(qint64 zdlid, int roomId, const QString &priorityName);
    // Moves a waiting or paused entry into another queue with a priority;
    // its number, call state and room binding stay. The queue and the
    // priority must still exist (NoSuchQueue, NoSuchPriority).
    Claim transfer(qint64 zdlid, int roomId, int dlid, int yxid);

    // The room's status "空闲"/"忙碌", keyed by the room id.
    Status setRoomStatus(int roomId, const QString &status);
    Result<QString> roomStatus(int roomId);

    // The call-arrival claim: "受理", hjstate 2, bound to the room, inside
    // the caller's transaction (see QueueArrival).
    Claim claimForArrival(qint64 zdlid, int roomId, const QDateTime &now);

    // Test-only: claims become the read-then-update of old stations, with
    // `gapMs` between the two as a slow link would put there, so that the
    // stress tool can show that it sees duplicate claims.
    void setNonAtomicClaimsForTesting(bool on, int gapMs = 0)
    {
        m_nonAtomic = on;
        m_nonAtomicGapMs = gapMs;
    }

    // Why a guarded change found no row.
    Claim explain(qint64 zdlid, int roomId);

private:
    // Runs `setClause` on the entry when its state is one of `states`, it
    // is free or bound to `roomId` and `extraWhere` (if any) holds.
    Claim guardedUpdate(qint64 zdlid, int roomId, const QStringList &states, const QString &setClause,
                        const QVariantList &setValues, const QString &extraWhere = {},
                        const QVariantList &extraValues = {});
    Claim nonAtomicUpdate(qint64 zdlid, int roomId, const QString &setClause, const QVariantList &setValues);

    Database &m_db;
    bool m_nonAtomic = false;
    int m_nonAtomicGapMs = 0;
};

} // namespace usws
