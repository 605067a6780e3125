#pragma once

#include "Database.h"
#include "core/Result.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace usws {

struct TodayListFilter
{
    QString room;
    QDate start;
    QDate end;
    bool unprintedOnly = false; // "未打印"
};

struct TodayListRow
{
    qint64 id = 0;
    QString csid;
    QString name;
    QString examParts;
    QString sex;
    QString age;
    int printedCount = 0;
    QString requestForm; // "已扫描", "未扫描" or ""
    QString doubleCheck; // "是", "否" or ""
    QDateTime examDate;
    QString workRoomName;
    bool capture = false; // capReportstatus
    bool writing = false; // WeriteReportStatus
};

// Today's list: the cases this room worked on within a date range. The
// statement is fixed and its values bound; the dates are whole days.
namespace TodayList {

// Yesterday to tomorrow when `beforeAndAfter`, else today only.
TodayListFilter defaultRange(const QString &room, const QDate &today, bool beforeAndAfter);
Result<QList<TodayListRow>> query(Database &db, const TodayListFilter &filter);
// "共检索到 N 例"
QString countText(int rows);

} // namespace TodayList
} // namespace usws
