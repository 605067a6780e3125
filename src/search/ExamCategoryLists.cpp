/*
 * Manages three name lists for exams, named by the kinds Class, Method and Route. Each list lives
 * in its own table with a cname column, and each has a default name in the configuration store.
 * Every method picks the table through table(kind) and trims names before use. add is the only
 * write wrapped in a transaction, where it checks for the name first so it is never stored twice.
 */
#include "ExamCategoryLists.h"

#include "config/SettingsCatalogue.h"
#include "core/ConfigStore.h"

namespace usws {

namespace {

// Each list's default name; the catalogue holds the default of the default.
SettingRef defaultKey(ExamCategoryLists::Kind kind)
{
    // Class is handled by the final return, which also covers any value outside the enumeration.
    switch (kind) {
    case ExamCategoryLists::Kind::Method:
        return {u"/config/默认", u"检查方法"};
    case ExamCategoryLists::Kind::Route:
        return {u"/config/默认", u"检查途径"};
    case ExamCategoryLists::Kind::Class:
        break;
    }
    return {u"/config/默认", u"检查类别"};
}

} // namespace

ExamCategoryLists::ExamCategoryLists(Database &db)
    : m_db(db)
{}

// The table names are fixed by the kind, never taken from input.
QString ExamCategoryLists::table(Kind kind)
{
    switch (kind) {
    case Kind::Class:
        return QStringLiteral("jc_class");
    case Kind::Method:
        return QStringLiteral("jc_method");
    case Kind::Route:
        return QStringLiteral("jc_tujing");
    }
    return QStringLiteral("jc_class");
}

Result<QStringList> ExamCategoryLists::names(Kind kind)
{
    // Rows are read in id order. Blank names are dropped, and of names that are equal after
    // trimming only the first is kept, so " B", "B" and "" give just "B".
    const Result<QStringList> rows = m_db.column(QStringLiteral("SELECT cname FROM %1 ORDER BY id").arg(table(kind)));
    if (!rows)
        return rows;
    QStringList out;
    for (const QString &n : rows.value())
        if (const QString t = n.trimmed(); !t.isEmpty() && !out.contains(t))
            out << t;
    return out;
}

Status ExamCategoryLists::add(Kind kind, const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Status::failure(QStringLiteral("名称为空!"));
    return m_db.transaction([&]() -> Status {
        const Result<QVariant> exists =
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE cname = ?").arg(table(kind)), {n});
        if (!exists)
            return Status::failure(exists.error());
        // An existing name counts as success and nothing is inserted.
        if (exists.value().toInt() > 0)
            return Status();
        const Result<QSqlQuery> q =
            m_db.exec(QStringLiteral("INSERT INTO %1 (cname) VALUES (?)").arg(table(kind)), {n});
        return q ? Status() : Status::failure(q.error());
    });
}

Status ExamCategoryLists::rename(Kind kind, const QString &newName, const QString &oldName)
{
    const QString n = newName.trimmed();
    if (n.isEmpty())
        return Status::failure(QStringLiteral("名称为空!"));
    const Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("UPDATE %1 SET cname = ? WHERE cname = ?").arg(table(kind)), {n, oldName.trimmed()});
    return q ? Status() : Status::failure(q.error());
}

Status ExamCategoryLists::remove(Kind kind, const QString &name)
{
    const Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE cname = ?").arg(table(kind)), {name.trimmed()});
    return q ? Status() : Status::failure(q.error());
}

QString ExamCategoryLists::defaultName(ConfigStore &params, Kind kind)
{
    return storedString(params, defaultKey(kind));
}

Status ExamCategoryLists::setDefaultName(ConfigStore &params, Kind kind, const QString &name)
{
    const SettingRef key = defaultKey(kind);
    const Status w = params.writeString(key.sectionName(), key.keyName(), name.trimmed());
    // The store is saved only when the write succeeded; otherwise the write's failure is returned
    // and nothing is saved.
    return w ? params.save() : w;
}

} // namespace usws
