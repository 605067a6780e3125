/*
 * Creates throwaway databases for tests that run once per engine, plus two helpers that hand the
 * same database to another connection. The FreshDatabase constructor does all the work. For SQLite
 * it makes an empty file in the given folder. For PostgreSQL it parses the admin link from the
 * environment and creates a uniquely named database over a short-lived admin connection, and the
 * destructor drops that database again. Callers check ok() and notConfigured(), normally through
 * USWS_REQUIRE_DB, before they use link().
 */
#pragma once

// Fresh databases for tests that run on both engines. SQLite databases live
// in the test's temporary folder; PostgreSQL databases are created on the
// server named by USWS_TEST_PG (started by scripts/start-test-postgres.sh)
// and dropped again afterwards.

#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "cases/Migrations.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTest>

namespace usws::test {

enum class Engine { SQLite, PostgreSQL };

inline QString engineName(Engine e)
{
    return e == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

// Only a case-insensitive "true" counts; an unset CI or any other value means a local run, where a
// missing server is skipped rather than failed.
inline bool underCi()
{
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

class FreshDatabase
{
public:
    // A PostgreSQL failure leaves m_link default-constructed and m_ok false, so link() is only
    // meaningful after ok() returns true.
    FreshDatabase(Engine engine, const QString &folder)
        : m_engine(engine)
    {
        if (engine == Engine::SQLite) {
            // The workstation opens only a database file that exists (the
            // database tool makes it); an empty file is an empty database.
            const QString file = QDir(folder).filePath(QStringLiteral("case.db"));
            QFile made(file);
            // Append creates the file when it is absent and leaves an existing file's contents
            // alone; for SQLite, ok() depends on nothing but this open.
            m_ok = made.open(QIODevice::WriteOnly | QIODevice::Append);
            if (!m_ok)
                m_error = made.errorString();
            m_link = LinkFile::sqlite(file);
            return;
        }
        const QString admin = qEnvironmentVariable("USWS_TEST_PG");
        if (admin.isEmpty()) {
            m_error = QStringLiteral("USWS_TEST_PG is not set: start the server with scripts/start-test-postgres.sh");
            // Only a missing variable sets notConfigured; a bad link or a failed CREATE leaves it
            // false, so those cases fail even outside CI.
            m_notConfigured = true;
            return;
        }
        const Result<LinkFile> adminLink = LinkFile::parse(admin);
        if (!adminLink) {
            m_error = adminLink.error();
            return;
        }
        // The counter is shared by every instance in the process, and the pid separates parallel
        // test processes; for example, the third database made by process 4242 is named
        // usws_t_4242_2.
        static QAtomicInt counter;
        m_name =
            QStringLiteral("usws_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
        // adminExec reads both m_adminLink and m_name, so both must be set before the first call.
        m_adminLink = adminLink.value();
        const Status made = adminExec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        if (!made) {
            m_error = made.error();
            return;
        }
        // The test link reuses the admin host, port and credentials but names the new database as
        // its catalog.
        m_link = LinkFile::postgres(m_adminLink.dataSource(), m_adminLink.port(), m_name, m_adminLink.user(),
                                    m_adminLink.password());
        m_ok = true;
    }

    ~FreshDatabase()
    {
        // m_ok is true for PostgreSQL only after CREATE succeeded, so nothing is dropped that was
        // never made; FORCE ends connections still open to it, and a failed drop is ignored.
        if (m_engine == Engine::PostgreSQL && m_ok)
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }

    bool ok() const { return m_ok; }
    bool notConfigured() const { return m_notConfigured; }
    QString error() const { return m_error; }
    const LinkFile &link() const { return m_link; }

private:
    // Connects to the admin link's own catalog rather than the test database, so DROP can run
    // while the test database is unused; the connection name includes m_name so that instances
    // alive at the same time do not share a connection.
    Status adminExec(const QString &sql)
    {
        const QString conn = QStringLiteral("admin-%1").arg(m_name);
        Status status;
        {
            // The handle lives in its own scope so that it is destroyed before removeDatabase,
            // which Qt requires for a connection that is no longer in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
            db.setHostName(m_adminLink.dataSource());
            db.setPort(m_adminLink.port());
            db.setDatabaseName(m_adminLink.catalog());
            db.setUserName(m_adminLink.user());
            db.setPassword(m_adminLink.password());
            // Bounds the wait for a server that is not running to a few seconds.
            db.setConnectOptions(QStringLiteral("connect_timeout=5"));
            if (!db.open()) {
                status = Status::failure(QStringLiteral("cannot reach the test PostgreSQL server: ") +
                                         db.lastError().text());
            } else {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    status = Status::failure(q.lastError().text());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        return status;
    }

    Engine m_engine;
    LinkFile m_link;
    LinkFile m_adminLink;
    QString m_name;
    QString m_error;
    bool m_ok = false;
    bool m_notConfigured = false;
};

// Writes a link file (UTF-8) for `link`.
inline bool writeLinkFile(const QString &path, const LinkFile &link)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Writes a fixed header, then the init string, with CRLF line ends.
    f.write("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n");
    f.write(link.toInitString().toUtf8());
    f.write("\r\n");
    return true;
}

// A second connection to the test's database, migrated, as another station
// or thread opens it; null (and a warning) when it cannot be opened.
inline std::unique_ptr<Database> openMigrated(const LinkFile &link, const QString &dir, const QString &name)
{
    // Opens and then migrates; a failure at either step is logged with qWarning and yields null,
    // so callers test the pointer.
    Result<std::unique_ptr<Database>> db = Database::open(link, dir, name);
    if (!db) {
        qWarning() << db.error();
        return nullptr;
    }
    const Status m = Migrations::migrate(*db.value());
    if (!m) {
        qWarning() << m.error();
        return nullptr;
    }
    return std::move(db.value());
}

} // namespace usws::test

// Skips (outside CI) or fails (under CI=true) when the database is missing.
#define USWS_REQUIRE_DB(fresh)                                                                                         \
    do {                                                                                                               \
        if (!(fresh).ok()) {                                                                                           \
            if ((fresh).notConfigured() && !usws::test::underCi())                                                     \
                QSKIP(qPrintable((fresh).error()));                                                                    \
            QFAIL(qPrintable((fresh).error()));                                                                        \
        }                                                                                                              \
    } while (false)
