/*
 * Deletes the cases created during this run that were never filled in, printed, given pictures or
 * locked by another station, then removes their emptied image folders. run reads each listed row,
 * applies the tests in C++, and deletes with a statement that repeats the content tests. Only
 * after the transaction succeeds does it remove folders and log the deleted ids.
 */
#include "EmptyCaseCleaner.h"

#include "CaseFormFields.h"
#include "core/AppLog.h"

#include <QDir>

namespace usws {

// Holds references to db and lock, so both must outlive the cleaner.
EmptyCaseCleaner::EmptyCaseCleaner(Database &db, CaseLock &lock, FolderOf folderOf)
    : m_db(db)
    , m_lock(lock)
    , m_folderOf(std::move(folderOf))
{}

namespace {

bool folderIsEmpty(const QString &folder)
{
    // A folder that cannot be resolved counts as not empty, which keeps the case, while a folder
    // that does not exist counts as empty. Hidden entries count as content.
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    if (!dir.exists())
        return true;
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

} // namespace

Result<QList<qint64>> EmptyCaseCleaner::run(const QList<qint64> &createdThisRun)
{
    QList<qint64> deleted;
    QStringList folders;
    const QStringList &placeholders = CaseFormFields::placeholderNames();
    const Status s = m_db.transaction([&]() -> Status {
        for (qint64 id : createdThisRun) {
            Result<QSqlQuery> q = m_db.exec(
                QStringLiteral("SELECT name, jinchasuojian, jianchajielun, jianyi, PrintedCount, lock, DOCuser, "
                               "LockStation, imagepath FROM patient WHERE id = ?"),
                {id});
            if (!q)
                return Status::failure(q.error());
            if (!q.value().next())
                continue;
            const QSqlQuery &r = q.value();
            const bool untouched = placeholders.contains(r.value(0).toString()) &&
                                   r.value(1).toString().trimmed().isEmpty() &&
                                   r.value(2).toString().trimmed().isEmpty() &&
                                   r.value(3).toString().trimmed().isEmpty() && r.value(4).toInt() == 0;
            // A lock counts as foreign unless it belongs to this user and names either no station
            // or this one. Lock 1 with DOCuser equal to the own user and LockStation NULL leaves
            // the case deletable.
            const bool heldElsewhere =
                r.value(5).toInt() != 0 && !(r.value(6).toString() == m_lock.user() &&
                                             (r.value(7).isNull() || r.value(7).toString() == m_lock.station()));
            const QString folder = m_folderOf(r.value(8).toString());
            if (!untouched || heldElsewhere || !folderIsEmpty(folder))
                continue;
            // The same conditions again in the statement: a station that
            // wrote the row a moment ago keeps it.
            const Result<int> n = m_db.execAffected(
                QStringLiteral("DELETE FROM patient WHERE id = ? AND name = ? AND COALESCE(PrintedCount, 0) = 0 "
                               "AND COALESCE(jinchasuojian, '') = '' AND COALESCE(jianchajielun, '') = ''"),
                {id, r.value(0).toString()});
            if (!n)
                return Status::failure(n.error());
            // Only a row the DELETE actually removed is reported and has its folder queued; 0
            // means the row no longer matched the conditions.
            if (n.value() == 1) {
                deleted << id;
                folders << folder;
            }
        }
        return {};
    });
    if (!s) {
        appLog(QStringLiteral("删除空病例"), s.error());
        return Result<QList<qint64>>::failure(s.error());
    }
    // Folders are removed only after the rows are committed. rmdir removes an empty directory and
    // leaves a filled one in place.
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && QDir(folder).exists())
            QDir().rmdir(folder);
    }
    QStringList ids;
    for (qint64 id : deleted)
        ids << QString::number(id);
    appLog(QStringLiteral("删除空病例"), QStringLiteral("删除 id=%1").arg(ids.join(QLatin1Char(','))));
    return deleted;
}

} // namespace usws
