#pragma once

#include "cases/Database.h"
#include "core/Result.h"
#include "users/LoggedInUser.h"

#include <QDateTime>
#include <QString>

namespace usws {

// Outcome of deleting a case.
struct CaseDeletion
{
    enum class Outcome {
        Deleted,
        NoRight, // the user lacks B_DelRecord
        Missing, // no such case (deleted meanwhile)
        Held,    // opened, captured or written somewhere
        Failed,  // the database refused; nothing changed
    };
    Outcome outcome = Outcome::Failed;
    // What the user is told when the case stays.
    QString message;
    // Where the case folder went ("" when there was none); a folder that
    // could not be moved is named in `folderProblem`, the row is gone anyway.
    QString trashedFolder;
    QString folderProblem;
};

// Deleting cases and lifting the edit time limit of a released report: the
// administrative commands of the case search.
class CaseRecordAdmin
{
public:
    // `localImageRoot`/`serverImageRoot`: the storage root the case folders
    // lie under (server form cut from stored paths).
    CaseRecordAdmin(Database &db, QString localImageRoot, QString serverImageRoot);

    static QString deleteQuestion(const QString &name)
    {
        return QStringLiteral("真的要删除〖") + name + QStringLiteral("〗吗!");
    }
    static QString noRowsText() { return QStringLiteral("记录数为0,无法定位要更改的记录,放弃操作"); }
    static QString releasedText(const QString &csid);
    static QString heldText(const QString &where);
    static QString trashFolderName() { return QStringLiteral(".trash"); }

    // Deletes the case `id` in one transaction: its row, its request-item
    // bindings and its results. A case that is locked or is some room's
    // capture or writing case is refused. The folder is moved into the
    // root's trash folder afterwards, never deleted.
    CaseDeletion deleteCase(qint64 id, const LoggedInUser &user, const QString &room, const QDateTime &now);

    // Lets a released report be changed, saved and printed again
    // (B_SysSetup). False when no case has that number.
    Result<bool> releaseEditLimit(const QString &csid, const LoggedInUser &user, const QString &room);

private:
    QString moveToTrash(const QString &imagepath, const QString &csid, const QDateTime &now, QString *problem);

    Database &m_db;
    QString m_localRoot;
    QString m_serverRoot;
};

} // namespace usws
