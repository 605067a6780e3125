#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QDateTime>
#include <QString>

namespace usws {

// Writes queue rows the way the registration desk does: queues,
// priorities, rooms, the station-to-room table and entries. Used by the
// demonstration station, the stress tool and tests; the workstation itself
// never registers patients.
namespace QueueSeed {

Result<int> addQueue(Database &db, const QString &name, int defaultPriority = 0);
Result<int> addPriority(Database &db, const QString &name, int priorityClass);
Result<int> addRoom(Database &db, const QString &name, int ownQueue, const QString &code = {});
Status bindStation(Database &db, const QString &stationName, int roomId);

struct Entry
{
    int dlid = -1;
    int yxid = -1;
    int roomid = -1; // assigned room
    QString paiduihao;
    QString patientname;
    QString sex;
    QString age;
    QString ageunit = QStringLiteral("岁");
    QString patientfrom;
    QString checkpart;
    QString items;
    QString linchuang_keshi;
    QString linchuang_doctor;
    QString zhuyuanhao;
    QString menzhenhao;
    QString idcardno;
    QString address;
    QString fullhisno;
    QDateTime stattime;
    bool appointment = false;
    QString pdstatite = QStringLiteral("排队中");
    int hjstate = 0;
    int lastroomid = -1;
    QDateTime lasteditdate;
};
Result<qint64> addEntry(Database &db, const Entry &entry);

// The demonstration department: an ultrasound queue and a cardiac queue,
// the usual priorities, three rooms and the public room, the demo stations
// bound to their rooms, remark phrases and a morning's patients registered
// before `now` (every name invented). Does nothing when queues exist.
Status seedDemo(Database &db, const QDateTime &now, const QString &stationName);

} // namespace QueueSeed
} // namespace usws
