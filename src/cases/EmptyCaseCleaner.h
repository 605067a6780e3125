#pragma once

#include "CaseLock.h"
#include "Database.h"

#include <QList>
#include <QString>
#include <functional>

namespace usws {

// Deletes, at exit, the cases this run of the program created and nobody
// used: still named as inserted, no report text, never printed, no picture
// in the folder and not held by another station. Everything else stays,
// whatever its name. The rows go in one transaction; the folders, once
// empty, afterwards.
class EmptyCaseCleaner
{
public:
    // Local image folder of a stored imagepath; "" when it cannot be resolved.
    using FolderOf = std::function<QString(const QString &imagepath)>;

    EmptyCaseCleaner(Database &db, CaseLock &lock, FolderOf folderOf);

    // Ids of the deleted cases.
    Result<QList<qint64>> run(const QList<qint64> &createdThisRun);

private:
    Database &m_db;
    CaseLock &m_lock;
    FolderOf m_folderOf;
};

} // namespace usws
