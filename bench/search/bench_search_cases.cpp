// Timing of the case searches doctors run every day, on a large department:
// by case number, by the start of a name, by the outside patient id, and by
// a range of exam dates; each the first page of the result grid plus the
// count and fee sum. The cases are generated inside the database.
// Runs on SQLite in a temporary folder and, when USWS_TEST_PG names a
// server, on PostgreSQL too.
//
//   build/bench/search/bench_search_cases [cases]      (default 1000000)

#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "cases/Migrations.h"
#include "search/CaseQueryBuilder.h"
#include "search/CaseSearchService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace usws;

namespace {

using Field = CaseSearchCriteria::Field;

// Cases of ten rooms over about three years; names from twenty family names.
Status generate(Database &db, int cases)
{
    // Twenty one-character family names; substr picks the one at (i % 20) + 1.
    const QString families = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗");
    // Rows 1..n come from a recursive CTE. Names are family + 某 + (i % 997); the exam time is day
    // i / 1000 after 2024-01-01 at minute i % 600. Example: i = 1500 gives 2024-01-02 05:00.
    const QString sqlite = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO patient (csid, name, sex, age, ageunit, WorkRoomName, baogaoriqi, money, lock, Ris_PatientId, "
        "PatientHISnum, jianchapart, jianchajielun) "
        "SELECT 'CS' || i, substr(?, (i % 20) + 1, 1) || '某' || (i % 997), CASE WHEN i % 2 = 0 THEN '男' ELSE '女' "
        "END, "
        "(i % 90) || '', '岁', '诊室' || (i % 10), datetime('2024-01-01', '+' || (i / 1000) || ' days', "
        "'+' || (i % 600) || ' minutes'), 30, 0, 'P' || i, 'H' || i, '肝|胆', '未见明显异常' FROM n");
    // The same rows come from generate_series; the placeholders come in the opposite order
    // (families, then count), matching the binding below.
    const QString postgres = QStringLiteral(
        "INSERT INTO patient (csid, name, sex, age, ageunit, WorkRoomName, baogaoriqi, money, lock, Ris_PatientId, "
        "PatientHISnum, jianchapart, jianchajielun) "
        "SELECT 'CS' || i, substr(?, (i % 20) + 1, 1) || '某' || (i % 997), CASE WHEN i % 2 = 0 THEN '男' ELSE '女' "
        "END, "
        "(i % 90)::text, '岁', '诊室' || (i % 10), timestamp '2024-01-01' + (i / 1000) * interval '1 day' "
        "+ (i % 600) * interval '1 minute', 30, 0, 'P' || i, 'H' || i, '肝|胆', '未见明显异常' "
        "FROM generate_series(1, ?) AS i");
    db.setLongWork(true);
    const Result<QSqlQuery> q =
        db.isSQLite() ? db.exec(sqlite, {cases, families}) : db.exec(postgres, {families, cases});
    if (!q)
        return Status::failure(q.error());
    // Statistics are refreshed so the planner sees the generated rows before timing.
    if (!db.isSQLite())
        db.exec(QStringLiteral("ANALYZE patient"));
    else
        db.exec(QStringLiteral("ANALYZE"));
    db.setLongWork(false);
    return {};
}

void measure(Database &db, const QString &engine, const QString &what, const CaseSearchCriteria &criteria)
{
    // The condition is built once; only the page and totals queries are timed, each separately,
    // over seven rounds.
    const CaseCondition where = CaseQueryBuilder(db.engine()).build(criteria).value();
    CaseSearchService service(db);
    QList<qint64> page;
    QList<qint64> totals;
    qint64 rows = 0;
    qint64 count = 0;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        const Result<CaseSearchPage> p = service.page(where, criteria.order);
        page << t.nsecsElapsed();
        t.restart();
        const Result<CaseSearchTotals> s = service.totals(where);
        totals << t.nsecsElapsed();
        // The first failure is printed and ends this measurement, with no timing line.
        if (!p || !s) {
            QTextStream(stderr) << engine << " " << what << ": " << (p ? s.error() : p.error()) << Qt::endl;
            return;
        }
        rows = p.value().rows.size();
        count = s.value().count;
    }
    // After sorting, index 3 of the seven samples is the median.
    std::sort(page.begin(), page.end());
    std::sort(totals.begin(), totals.end());
    QTextStream(stdout) << engine << "  " << what << ": first page " << rows << " rows in "
                        << QString::number(page.at(3) / 1e6, 'f', 1) << " ms (median of 7), count " << count
                        << " and fee sum in " << QString::number(totals.at(3) / 1e6, 'f', 1) << " ms" << Qt::endl;
}

void run(const QString &engine, const LinkFile &link, const QString &station, int cases)
{
    auto opened = Database::open(link, station, QStringLiteral("bench-") + engine);
    if (!opened || !Migrations::migrate(*opened.value())) {
        QTextStream(stderr) << engine << ": cannot open or migrate" << Qt::endl;
        return;
    }
    Database &db = *opened.value();
    const Result<QVariant> existing = db.scalar(QStringLiteral("SELECT COUNT(*) FROM patient"));
    // Rows are generated only when the table holds fewer than `cases`; when the count query fails,
    // generation is skipped.
    if (existing && existing.value().toInt() < cases) {
        QElapsedTimer t;
        t.start();
        const Status made = generate(db, cases);
        if (!made) {
            QTextStream(stderr) << engine << ": " << made.error() << Qt::endl;
            return;
        }
        QTextStream(stdout) << engine << "  " << cases << " cases generated in " << t.elapsed() << " ms" << Qt::endl;
    }
    const QStringList rooms{QStringLiteral("诊室1"), QStringLiteral("诊室2"), QStringLiteral("诊室3")};
    CaseSearchCriteria base;
    base.rooms = rooms;
    base.order = CaseSearchCriteria::Order::Descending;

    CaseSearchCriteria byNumber = base;
    // The middle case number; with 1 000 000 it is 500001, whose i % 10 = 1 falls in 诊室1, one of
    // the rooms searched.
    byNumber.field(Field::CaseNumber) = {true, QStringLiteral("cs%1").arg(cases / 2 + 1)};
    measure(db, engine, QStringLiteral("case number"), byNumber);

    CaseSearchCriteria byPatientId = base;
    // A number of a room searched (rooms are "诊室" + i % 10), so the page has its row.
    byPatientId.field(Field::PatientId) = {true, QStringLiteral("P%1").arg(cases / 3 / 10 * 10 + 1)};
    measure(db, engine, QStringLiteral("patient id"), byPatientId);

    CaseSearchCriteria byDates = base;
    byDates.dateOn = true;
    // At 1 000 cases a day from 2024-01-01 this week is days 425–431, i from 425 000 to 431 999,
    // so smaller runs find no rows.
    byDates.dateFrom = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
    byDates.dateTo = QDateTime(QDate(2025, 3, 7), QTime(23, 59, 59));
    measure(db, engine, QStringLiteral("one week of exam dates"), byDates);

    CaseSearchCriteria byName = base;
    // "李" names fall on i % 20 == 2, so in room 2: the page fills.
    byName.field(Field::Name) = {true, QStringLiteral("李某1")};
    measure(db, engine, QStringLiteral("name anywhere"), byName);

    CaseQueryBuilder builder(db.engine());
    CaseSearchService service(db);
    // Full name and name prefix are each timed over seven rounds, capped at 200 rows; rows is −1
    // when the query fails.
    for (const bool prefix : {false, true}) {
        HistoryCriteria h;
        h.name = prefix ? QStringLiteral("张某99") : QStringLiteral("张某996");
        h.namePrefix = prefix;
        h.sex = QStringLiteral("男");
        QList<qint64> times;
        qsizetype rows = 0;
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer t;
            t.start();
            const auto r = service.history(builder.history(h), 200);
            times << t.nsecsElapsed();
            rows = r ? r.value().size() : -1;
        }
        std::sort(times.begin(), times.end());
        QTextStream(stdout) << engine << "  history by " << (prefix ? "name prefix" : "name") << " and sex: " << rows
                            << " rows in " << QString::number(times.at(3) / 1e6, 'f', 1) << " ms" << Qt::endl;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Default one million; an argument that is not a number gives 0.
    const int cases = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    // The workstation opens only a database file that exists.
    QFile(QDir(dir.path()).filePath(QStringLiteral("bench.db"))).open(QIODevice::WriteOnly);
    run(QStringLiteral("SQLite"), LinkFile::sqlite(QDir(dir.path()).filePath(QStringLiteral("bench.db"))), dir.path(),
        cases);
    const QString pg = qEnvironmentVariable("USWS_TEST_PG");
    // PostgreSQL runs second, and only when USWS_TEST_PG is set and parses.
    if (!pg.isEmpty()) {
        const Result<LinkFile> link = LinkFile::parse(pg);
        if (link)
            run(QStringLiteral("PostgreSQL"), link.value(), dir.path(), cases);
    }
    return 0;
}
