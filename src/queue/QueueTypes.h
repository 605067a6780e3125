#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace usws {

// Queue state texts (PDStatite) and call states (hjstate) as the shared
// database stores them.
namespace QueueState {
inline QString waiting()
{
    return QStringLiteral("排队中");
}
inline QString accepted()
{
    return QStringLiteral("受理");
}
inline QString paused()
{
    return QStringLiteral("暂停");
}
} // namespace QueueState

enum class CallState { Waiting = 0, Calling = 1, Done = 2 };

// Names with fixed roles.
inline QString emergencyPriorityName()
{
    return QStringLiteral("急诊");
}
inline QString fullBladderPriorityName()
{
    return QStringLiteral("憋尿");
}
inline QString publicRoomName()
{
    return QStringLiteral("公共诊室");
}
inline QString roomIdle()
{
    return QStringLiteral("空闲");
}
inline QString roomBusy()
{
    return QStringLiteral("忙碌");
}

// This station's room; roomid -1 when the station has none.
struct QueueRoom
{
    int roomid = -1;
    QString roomBianHao;
    QString roomName;
    QString RoomJianShu;
    int DisplayOrder = 0;
    QString status;
    int dlid = -1;

    bool exists() const { return roomid != -1; }
};

// A queue or a priority as the dialogs list it: the id travels with the
// name, so a renamed or duplicated name never picks another row.
struct QueueChoice
{
    int dlid = -1;
    QString name;
};
struct PriorityChoice
{
    int yxid = -1;
    QString name;
};

// The three waiting lists and the room's taken-in list.
enum class QueueList { Normal, Emergency, Appointment, TakenIn };

// What a list shows: the queue clause, the room clause, the appointment
// filter.
struct ListFilter
{
    enum class Queues { One, Allowed, All };
    Queues queues = Queues::One;
    int queueId = -1;          // Queues::One
    QList<int> allowedIds;     // Queues::Allowed
    bool onlyThisRoom = false; // "仅显示  本诊室  的排队病人"
    int roomId = -1;
    int publicRoomId = -1;
    int appointmentFilter = 0; // "预约检索条件": 0 all, 1 not before now, 2 not after now
    QDateTime now;             // current time when invalid
};

// Rows of one list, with the column names the user sees.
struct QueueTable
{
    QStringList columns;
    QList<QVariantList> rows;

    int column(const QString &name) const { return columns.indexOf(name); }
    QVariant value(int row, const QString &name) const
    {
        const int c = column(name);
        return row >= 0 && row < rows.size() && c >= 0 ? rows.at(row).value(c) : QVariant();
    }
};

// The entry a call announces and the panel "最后一次呼叫信息" shows.
struct CalledEntry
{
    qint64 zdlid = 0;
    QString queueNumber; // 排队号, trimmed
    QString patientName; // trimmed
    QString queueName;
    QString roomName;
    QString priorityName;
    QString appointment; // "是" / "否"

    // "number^name", the form of the door screen's waiting list.
    QString screenText() const { return queueNumber + QLatin1Char('^') + patientName; }
};

// The outcome of a state change that rooms race for.
struct Claim
{
    enum class Status {
        Done,
        HeldByOtherRoom, // bound to another room that exists
        AlreadyTaken,    // accepted ("受理") by a room
        NotWaiting,      // paused, gone or otherwise not in the state the change needs
        NoRoom,          // this station has no room
        NoSuchPriority,
        NoSuchQueue, // the target queue of a transfer is gone
        Failed,      // database error
    };
    Status status = Status::Done;
    QString otherRoom;
    QString error;

    bool ok() const { return status == Status::Done; }
    // The text shown to the user; empty for Done.
    QString message() const;

    static Claim done() { return {}; }
    static Claim failed(const QString &why) { return Claim{Status::Failed, {}, why}; }
};

} // namespace usws
