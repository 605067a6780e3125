#pragma once

#include "Database.h"
#include "core/Result.h"

#include <QString>

namespace usws {

// One case as the room's capture or writing case.
struct DesignatedCase
{
    qint64 id = 0; // 0: the room has none
    QString csid;
    QString name;
    QString imagepath;
};

struct RoomCases
{
    DesignatedCase capture;
    DesignatedCase writing;
};

// Each room has at most one capture case and one writing case. The room's
// choice is one row of room_designation (room, capture case id, writing case
// id), changed in one transaction together with the flags capReportstatus and
// WeriteReportStatus of the cases involved, so that stations and peers that
// read the flags see the same state. A flag is 1 while any room designates
// the case.
namespace CaseDesignations {

// The schema step that creates room_designation.
Status createTable(Database &db);

// Makes `caseId` this room's capture case (`capture`) and/or writing case
// (`writing`); the other designation is kept. Joins an open transaction.
Status designate(Database &db, const QString &room, qint64 caseId, bool capture, bool writing);
// Releases both designations of the room (exit command).
Status clearRoom(Database &db, const QString &room);
// Takes the case out of every room's capture and writing designation, so
// that its two flags become 0 (today's list "不采不写").
Status undesignate(Database &db, qint64 caseId);
Result<RoomCases> read(Database &db, const QString &room);

} // namespace CaseDesignations
} // namespace usws
