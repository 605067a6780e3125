#pragma once

// A small department's cases on a fresh database of either engine, for the
// case search, its commands and the exam parts.

#include "cases/DbTestSupport.h"

#include "cases/Migrations.h"
#include "core/AppLog.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace usws::test {

struct SearchDepartment
{
    explicit SearchDepartment(Engine engine)
        : database(engine, dir.path())
    {
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        if (database.ok())
            db = openMigrated(database.link(), dir.path(), QStringLiteral("search-%1").arg(quintptr(this)));
    }

    bool ready() const { return db != nullptr; }

    // Inserts a case; `fields` names patient columns (any case) and values.
    qint64 addCase(const QString &csid, const QVariantMap &fields)
    {
        QStringList columns{QStringLiteral("csid")};
        QStringList marks{QStringLiteral("?")};
        QVariantList values{csid};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            columns << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        const Result<qint64> id =
            db->insertReturningId(QStringLiteral("INSERT INTO patient (%1) VALUES (%2) RETURNING id")
                                      .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                  values);
        if (!id)
            qWarning() << id.error();
        return id.valueOr(0);
    }

    QVariant field(const QString &csid, const QString &column)
    {
        return db->scalar(QStringLiteral("SELECT %1 FROM patient WHERE csid = ?").arg(column), {csid}).valueOr({});
    }

    QTemporaryDir dir;
    FreshDatabase database;
    std::unique_ptr<Database> db;
};

} // namespace usws::test
