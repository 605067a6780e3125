#pragma once

#include "LinkFile.h"
#include "core/Result.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

namespace usws {

// One open database connection (SQLite or PostgreSQL) and the small set of
// statement helpers every repository uses. All values are bound; date-times
// travel as "yyyy-MM-dd HH:mm:ss" local wall-clock text and flags as 0/1, so
// that both engines store and compare them alike ("flag=1" works on both).
//
// A connection belongs to the thread that opened it.
class Database final
{
public:
    enum class Engine { SQLite, PostgreSQL };

    static Result<std::unique_ptr<Database>> open(const LinkFile &link, const QString &stationDir,
                                                  const QString &connectionName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Engine engine() const { return m_engine; }
    bool isSQLite() const { return m_engine == Engine::SQLite; }
    const LinkFile &link() const { return m_link; }
    QString connectionName() const { return m_connectionName; }
    QSqlDatabase handle() const;
    bool isOpen() const;

    // Runs one statement; values bind to '?' placeholders in order.
    Result<QSqlQuery> exec(const QString &sql, const QVariantList &values = {});
    // Runs one statement with ":name" placeholders.
    Result<QSqlQuery> execNamed(const QString &sql, const QVariantMap &values);
    // First column of the first row; an invalid QVariant when there is no row.
    Result<QVariant> scalar(const QString &sql, const QVariantList &values = {});
    // Rows changed by an INSERT, UPDATE or DELETE.
    Result<int> execAffected(const QString &sql, const QVariantList &values = {});
    // Runs an INSERT ... RETURNING <key> and gives the new key.
    Result<qint64> insertReturningId(const QString &sql, const QVariantList &values);
    Result<qint64> insertReturningIdNamed(const QString &sql, const QVariantMap &values);
    // First column of every row, as text.
    Result<QStringList> column(const QString &sql, const QVariantList &values = {});

    // Runs `work` as one write transaction: BEGIN IMMEDIATE on SQLite (so that
    // writers queue on the busy time-out instead of failing at commit), a
    // plain transaction on PostgreSQL. A failing `work` rolls back. Nested
    // calls join the outer transaction.
    Status transaction(const std::function<Status()> &work);
    bool inTransaction() const { return m_transactionDepth > 0; }

    // "SELECT 1" on the connection.
    Status ping();
    // Name of the database: the catalogue on PostgreSQL, the file on SQLite.
    QString databaseName();
    // Closes and opens the connection again from its link.
    Status reopen();
    // Closes the connection until reopen(); statements fail meanwhile.
    void close();
    // Whether the last failure lost the connection; the next statement
    // reopens it first.
    bool isBroken() const { return m_broken; }

    // Time limits of interactive work. The server ends a statement or a lock
    // wait that runs longer (PostgreSQL), a writer waits that long for
    // another (SQLite), and a call that gets no answer at all is cut by the
    // statement guard a little after the server's own limit.
    static constexpr int ConnectTimeoutSeconds = 3;
    static constexpr int StatementTimeoutMs = 5000;
    static constexpr int LockTimeoutMs = 3000;
    static constexpr int SqliteBusyMs = 3000;
    static constexpr int GuardMs = StatementTimeoutMs + 2000;
    // Lifts the limits for work that may take long and runs off the
    // window's thread or before the window exists (schema upgrades, tools).
    void setLongWork(bool on);

    // Value conversions between C++ and the stored form.
    static QVariant bindable(const QVariant &value);
    static QDateTime toDateTime(const QVariant &stored);
    static QString dateTimeText(const QDateTime &value);
    // Whether an error is a unique-key violation.
    static bool isDuplicateKey(const QSqlError &error);

private:
    // Arms the statement guard for one call on this connection.
    class Guarded
    {
    public:
        explicit Guarded(Database &db);
        ~Guarded();
        bool finish();

    private:
        std::uint64_t m_ticket = 0;
        bool m_fired = false;
    };

    Database() = default;
    Status openConnection();
    Status ensureUsable();
    int socketDescriptor() const;
    bool connectionBad() const;
    QString noteFailure(const QString &text, bool guardFired);
    Result<QSqlQuery> run(QSqlQuery &query, const QString &sql);

    Engine m_engine = Engine::SQLite;
    LinkFile m_link;
    QString m_stationDir;
    QString m_connectionName;
    int m_transactionDepth = 0;
    bool m_broken = false;
    bool m_closed = false;
    int m_guardMs = GuardMs;
    // Statements that failed inside a transaction live until it ends:
    // PostgreSQL refuses to free a prepared statement in an aborted
    // transaction, and a statement not freed stays on the server.
    QList<QSqlQuery> m_failedInTransaction;
};

} // namespace usws
