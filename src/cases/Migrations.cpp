/*
 * Brings a case database's schema forward through numbered steps and reports the version it has
 * reached. migrate first makes the version table in its own transaction, then walks the step list
 * in list order. Each step runs in its own transaction, which takes the schema lock and skips the
 * step if usws_schema_version already records it. Otherwise an optional blockers check may
 * postpone the step; if not, the step is applied and its record inserted. The helpers in the
 * unnamed namespace are the bodies of steps 1 and 3, the version table and the lock between
 * stations.
 */
#include "Migrations.h"

#include "CaseDesignations.h"
#include "CaseLock.h"
#include "ExamListSchema.h"
#include "LookupSchema.h"
#include "QueueSchema.h"
#include "Schema.h"
#include "TemplateStoreTables.h"
#include "core/AppLog.h"

#include <QDateTime>
#include <QScopeGuard>

namespace usws {

namespace {

// Name of the table that records applied steps; the SQL in currentVersion and migrate spells it
// out again, so a rename must change those strings too.
const char kVersionTable[] = "usws_schema_version";

// Step 1 creates tables, then indexes, then views, because indexes name table columns and views
// select from tables. It returns the first failure at once.
Status createBaseSchema(Database &db)
{
    for (const Schema::Table &t : Schema::baseTables()) {
        const Status s = Schema::createTable(db, t);
        if (!s)
            return s;
    }
    for (const Schema::Index &i : Schema::baseIndexes()) {
        const Status s = Schema::createIndex(db, i);
        if (!s)
            return s;
    }
    for (const Schema::View &v : Schema::baseViews()) {
        const Status s = Schema::createView(db, v);
        if (!s)
            return s;
    }
    return {};
}

// Stations that start together must not create or upgrade the schema at the
// same time: on PostgreSQL an advisory lock held to the end of the
// transaction serialises them (SQLite's BEGIN IMMEDIATE already does).
Status lockSchema(Database &db)
{
    if (db.isSQLite())
        return {};
    // Every station passes the same constant key, so they all contend for one lock. The
    // transaction-scoped form needs no unlock and ends at commit or rollback.
    const Result<QSqlQuery> lock = db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {7310125});
    return lock ? Status() : Status::failure(lock.error());
}

// Runs under the schema lock so two stations starting together do not both create the table. The
// unique index on version lets the database refuse a second record of the same step.
Status ensureVersionTable(Database &db)
{
    const Status locked = lockSchema(db);
    if (!locked)
        return locked;
    const Schema::Table table{QString::fromLatin1(kVersionTable),
                              {Schema::Column{QStringLiteral("version"), Schema::Type::Int, 0, true, {}},
                               Schema::text(QStringLiteral("description")),
                               Schema::dateTime(QStringLiteral("applied_at"))}};
    const Result<QSqlQuery> q = db.exec(Schema::createTableSql(db.engine(), table));
    if (!q)
        return Status::failure(q.error());
    return Schema::createIndex(db, Schema::Index{QStringLiteral("ux_usws_schema_version"),
                                                 QString::fromLatin1(kVersionTable),
                                                 {QStringLiteral("version")},
                                                 true});
}

// Case numbers that differ only in letter case are one number on the servers
// the department's stations share.
Status caseInsensitiveCaseNumbers(Database &db)
{
    // Either index fails to build while two rows already fold to the same number, which is why
    // step 3 runs caseNumberClashes first as its blockers.
    const QString sql =
        db.isSQLite()
            ? QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_patient_csid_ci ON patient (csid COLLATE NOCASE)")
            : QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_patient_csid_ci ON patient (lower(csid))");
    const Result<QSqlQuery> q = db.exec(sql);
    return q ? Status() : Status::failure(q.error());
}

// Lists every case number that shares its lower-case form with another, ordered so each clash
// group is adjacent: rows US12 and us12 both appear, side by side. An empty list lets step 3
// proceed.
Result<QStringList> caseNumberClashes(Database &db)
{
    // lower() folds the same letters as the index on each engine.
    Result<QSqlQuery> q =
        db.exec(QStringLiteral("SELECT csid FROM patient WHERE lower(csid) IN "
                               "(SELECT lower(csid) FROM patient GROUP BY lower(csid) HAVING COUNT(*) > 1) "
                               "ORDER BY lower(csid), csid"),
                {});
    if (!q)
        return Result<QStringList>::failure(q.error());
    QStringList clashes;
    while (q.value().next())
        clashes.append(q.value().value(0).toString());
    // Releases the active result before the transaction goes on to other statements.
    q.value().finish();
    return clashes;
}

} // namespace

// Built once, on the first call. migrate applies entries in list order, not sorted by version, so
// a new step belongs at the end with a higher number. Only step 3 carries a blockers check.
const QList<Migrations::Step> &Migrations::steps()
{
    static const QList<Step> list = {
        {1, QStringLiteral("cases, users, pick lists, settings, storage roots"), createBaseSchema},
        {2, QStringLiteral("capture and writing case of each room"), CaseDesignations::createTable},
        {3, QStringLiteral("case numbers unique without regard to letter case"), caseInsensitiveCaseNumbers,
         caseNumberClashes},
        {4, QStringLiteral("case lock lease and release time"), CaseLock::addColumns},
        {5, QStringLiteral("template tree and exam-part catalogue"), TemplateStoreTables::create},
        {7, QStringLiteral("patient queue: queues, priorities, rooms, entries, remark phrases, list view"),
         QueueSchema::create},
        {8, QStringLiteral("lookup indexes of the case search and history, exam-part groups, requested exam items"),
         LookupSchema::create},
        {9, QStringLiteral("exam class, method and route lists, fee lines of requested items"), ExamListSchema::create},
    };
    return list;
}

// Takes the highest version rather than the count of steps, so version numbers need not be
// contiguous; an empty list gives 0.
int Migrations::latestVersion(const QList<Step> &steps)
{
    int v = 0;
    for (const Step &s : steps)
        v = qMax(v, s.version);
    return v;
}

// Gives 0 both before the first migrate (no version table) and when the table is empty, since MAX
// over no rows is NULL. A waiting step does not stop later ones, so the maximum can be above a
// step that has no record yet.
Result<int> Migrations::currentVersion(Database &db)
{
    if (!Schema::hasTable(db, QString::fromLatin1(kVersionTable)))
        return 0;
    const Result<QVariant> v = db.scalar(QStringLiteral("SELECT MAX(version) FROM usws_schema_version"));
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().isNull() ? 0 : v.value().toInt();
}

Status Migrations::migrate(Database &db, const QList<Step> &steps)
{
    // An upgrade of a large table may take longer than a window's command.
    db.setLongWork(true);
    // Restores the normal command time on every return path, the early failure returns included.
    const auto interactive = qScopeGuard([&db] { db.setLongWork(false); });
    // The version table is made and committed before any step, because each step's transaction
    // queries it.
    const Status made = db.transaction([&db]() { return ensureVersionTable(db); });
    if (!made)
        return made;
    for (const Step &step : steps) {
        // Set only where the record was inserted, so the log line after the transaction names only
        // steps committed now, not skipped or waiting ones.
        bool applied = false;
        const Status s = db.transaction([&]() -> Status {
            // Checked and applied under the lock, so no step runs twice.
            const Status locked = lockSchema(db);
            if (!locked)
                return locked;
            const Result<QVariant> done =
                db.scalar(QStringLiteral("SELECT 1 FROM usws_schema_version WHERE version = ?"), {step.version});
            if (!done)
                return Status::failure(done.error());
            // A valid value means the record row was found: the step is already applied and is
            // skipped.
            if (done.value().isValid())
                return {};
            if (step.blockers) {
                const Result<QStringList> blocking = step.blockers(db);
                if (!blocking)
                    return Status::failure(blocking.error());
                if (!blocking.value().isEmpty()) {
                    // Reported for the administrator to resolve; the program
                    // runs on, and the step is tried again at the next start.
                    appLog(QStringLiteral("数据库结构"),
                           QStringLiteral("step %1 (%2) waits: %3")
                               .arg(step.version)
                               .arg(step.description, blocking.value().join(QStringLiteral(", "))));
                    // Returns success without applying the step, so the loop goes on to the later
                    // steps.
                    return {};
                }
            }
            const Status s = step.apply(db);
            // A failure is wrapped with the version and description, e.g. "schema step 4 (case
            // lock lease and release time): <error>".
            if (!s)
                return Status::failure(
                    QStringLiteral("schema step %1 (%2): %3").arg(step.version).arg(step.description, s.error()));
            // Inserted in the same transaction as the step's changes, so a step and its record
            // commit together.
            const Result<int> rec = db.execAffected(
                QStringLiteral("INSERT INTO usws_schema_version (version, description, applied_at) VALUES (?, ?, ?)"),
                {step.version, step.description, QDateTime::currentDateTime()});
            if (!rec)
                return Status::failure(rec.error());
            applied = true;
            return {};
        });
        // The first failing step stops migrate; the steps after it are not tried.
        if (!s)
            return s;
        if (applied)
            appLog(QStringLiteral("数据库结构"),
                   QStringLiteral("step %1 applied: %2").arg(step.version).arg(step.description));
    }
    return {};
}

} // namespace usws
