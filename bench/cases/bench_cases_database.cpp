// Timing of the database operations a station runs often: the new-case
// insert, the lock-status query, the room release, and one password check.
// Runs on SQLite in a temporary folder and, when USWS_TEST_PG names a
// server, on PostgreSQL too.
//
//   build/bench/cases/bench_cases_database [rows]

#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "cases/Migrations.h"
#include "cases/StoredProcedures.h"
#include "users/PasswordHash.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace usws;

namespace {

// Prints the total in milliseconds and the mean in microseconds. A count of 0 prints 0 each
// instead of dividing by zero.
void report(const QString &engine, const QString &what, int count, qint64 ns)
{
    QTextStream(stdout) << engine << "  " << what << ": " << count << " in " << ns / 1000000 << " ms, "
                        << (count ? ns / count / 1000 : 0) << " us each" << Qt::endl;
}

void run(const QString &engine, const LinkFile &link, const QString &station, int rows)
{
    // Migrations run before any timing, so the tables exist even on a fresh SQLite file.
    auto opened = Database::open(link, station, QStringLiteral("bench-") + engine);
    if (!opened || !Migrations::migrate(*opened.value())) {
        QTextStream(stderr) << engine << ": cannot open or migrate" << Qt::endl;
        return;
    }
    Database &db = *opened.value();
    // Rows left by an earlier run are removed first, so the BENCH- numbers are free. The same
    // delete ends the run.
    db.exec(QStringLiteral("DELETE FROM patient WHERE csid LIKE 'BENCH-%'"));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rows; ++i) {
        // Each insert runs in its own transaction, so the figure includes one commit per row. A
        // failed insert turns into a failure status for that transaction.
        db.transaction([&]() -> Status {
            const Result<qint64> id = db.insertReturningId(
                QStringLiteral("INSERT INTO patient (csid, name, WorkRoomName, baogaoriqi, money, lock) "
                               "VALUES (?, ?, ?, ?, 0, 0) RETURNING id"),
                {QStringLiteral("BENCH-%1").arg(i), QStringLiteral("测试"), QStringLiteral("一诊室"),
                 QDateTime::currentDateTime()});
            return id ? Status() : Status::failure(id.error());
        });
    }
    report(engine, QStringLiteral("new-case insert"), rows, t.nsecsElapsed());
    t.restart();
    // Looks up each inserted csid once, using the same BENCH-i numbering as the inserts.
    for (int i = 0; i < rows; ++i)
        db.exec(QStringLiteral("SELECT capReportstatus, WeriteReportStatus, LastEditRoom, LastEditDate FROM patient "
                               "WHERE csid = ?"),
                {QStringLiteral("BENCH-%1").arg(i)});
    report(engine, QStringLiteral("lock-status query"), rows, t.nsecsElapsed());
    t.restart();
    // The room release runs a fixed 100 times, whatever rows is.
    for (int i = 0; i < 100; ++i)
        StoredProcedures::sp_cleareCapAndWriteStatus(db, QStringLiteral("一诊室"));
    report(engine, QStringLiteral("room release"), 100, t.nsecsElapsed());
    db.exec(QStringLiteral("DELETE FROM patient WHERE csid LIKE 'BENCH-%'"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // rows defaults to 500. A non-number gives 0, which skips every per-row loop and prints 0 us
    // each.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    QTemporaryDir dir;
    run(QStringLiteral("SQLite"), LinkFile::sqlite(QDir(dir.path()).filePath(QStringLiteral("bench.db"))), dir.path(),
        rows);
    // PostgreSQL runs only when USWS_TEST_PG is set and parses as a link. Otherwise that engine is
    // skipped without a message.
    const QString pg = qEnvironmentVariable("USWS_TEST_PG");
    if (!pg.isEmpty()) {
        const Result<LinkFile> link = LinkFile::parse(pg);
        if (link)
            run(QStringLiteral("PostgreSQL"), link.value(), dir.path(), rows);
    }
    // The hash is made outside the timer. A single verify is timed, so the figure is one sample,
    // not an average.
    const QString stored = PasswordHash::hash(QStringLiteral("pw"));
    QElapsedTimer t;
    t.start();
    PasswordHash::verify(QStringLiteral("pw"), stored);
    report(QStringLiteral("-"), QStringLiteral("password check (310000 iterations)"), 1, t.nsecsElapsed());
    return 0;
}
