/*
 * Wraps one named Qt SQL connection to SQLite or PostgreSQL. Every statement passes through
 * ensureUsable, a statement-guard arm and disarm, and shared failure bookkeeping. A failure that
 * leaves the libpq connection bad, or that the guard had to cut, marks the connection broken. The
 * next statement outside a transaction then reopens it from the link before running. transaction()
 * counts nesting depth so that inner calls join the outer one. bindable converts values so that
 * date-times and flags reach both engines in the same text and integer form.
 */
#include "Database.h"

#include "StatementGuard.h"
#include "core/AppLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <libpq-fe.h>

namespace usws {

namespace {

const char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// Prefers the driver's own message and falls back to Qt's combined text when the driver gives
// none.
QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

// The first words of a statement, enough to tell which one failed.
QString statementHead(const QString &sql)
{
    const QString simplified = sql.simplified();
    // Whitespace is collapsed first. A 200-character statement becomes its first 80 characters
    // plus "...", 83 in all.
    return simplified.size() > 80 ? simplified.left(80) + QStringLiteral("...") : simplified;
}

// The driver's handle names the client library's connection by its typedef
// or by the struct behind it.
bool isPgConnection(const QVariant &handle)
{
    // With any other type name, callers treat the handle as unknown: no socket for the guard, and
    // never reported bad.
    return qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0;
}

} // namespace

Result<std::unique_ptr<Database>> Database::open(const LinkFile &link, const QString &stationDir,
                                                 const QString &connectionName)
{
    std::unique_ptr<Database> db(new Database);
    db->m_link = link;
    db->m_stationDir = stationDir;
    db->m_connectionName = connectionName;
    // Every provider other than SQLite is opened as PostgreSQL.
    db->m_engine = link.provider() == LinkFile::Provider::SQLite ? Engine::SQLite : Engine::PostgreSQL;
    const Status opened = db->openConnection();
    if (!opened)
        return Result<std::unique_ptr<Database>>::failure(opened.error());
    return Result<std::unique_ptr<Database>>(std::move(db));
}

Status Database::openConnection()
{
    // Dropping a registration of the same name lets reopen register it again with fresh settings.
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    const QString driver = isSQLite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return Status::failure(QStringLiteral("database driver %1 is not installed").arg(driver));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connectionName);
    if (isSQLite()) {
        const QString file = m_link.sqliteFile(m_stationDir);
        // A missing folder is reported by name before the driver is asked to open the file.
        if (!QFileInfo(file).absoluteDir().exists())
            return Status::failure(QStringLiteral("folder of database file %1 does not exist").arg(file));
        db.setDatabaseName(file);
        // A writer that finds the file locked waits up to SqliteBusyMs before failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyMs));
    } else {
        db.setHostName(m_link.dataSource());
        db.setPort(m_link.port());
        db.setDatabaseName(m_link.catalog());
        db.setUserName(m_link.user());
        if (!m_link.password().isEmpty())
            db.setPassword(m_link.password());
        // A server that does not answer, or a path that dies, is noticed
        // within seconds rather than at the kernel's default of hours.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=5;"
                                            "keepalives_interval=2;keepalives_count=2")
                                 .arg(ConnectTimeoutSeconds));
    }
    if (!db.open()) {
        const QString why = errorText(db.lastError());
        // The handle is emptied before removeDatabase, because Qt does not cleanly remove a
        // connection while a QSqlDatabase copy of it is still alive.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return Status::failure(QStringLiteral("cannot open %1: %2").arg(m_link.describe(), why));
    }
    if (!isSQLite()) {
        // Schema statements that find their object present say so as notices.
        // A statement or a lock wait that runs long is ended by the server.
        QSqlQuery q(db);
        // The first setting that fails returns before m_broken is cleared.
        for (const QString &setting : {QStringLiteral("SET client_min_messages TO warning"),
                                       QStringLiteral("SET statement_timeout = %1").arg(StatementTimeoutMs),
                                       QStringLiteral("SET lock_timeout = %1").arg(LockTimeoutMs)}) {
            if (!q.exec(setting))
                return Status::failure(QStringLiteral("cannot set %1: %2").arg(setting, errorText(q.lastError())));
        }
        q.finish();
    }
    m_broken = false;
    if (isSQLite()) {
        // Several processes of one station may share the file: readers must
        // not block the writer.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return Status::failure(QStringLiteral("cannot switch to WAL: %1").arg(errorText(q.lastError())));
        q.finish();
    }
    return {};
}

Database::~Database()
{
    {
        // The inner scope ends the QSqlDatabase copy before the name is removed.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Gives -1 for SQLite, a closed connection or an unrecognised handle. Guarded then arms nothing.
int Database::socketDescriptor() const
{
    if (isSQLite())
        return -1;
    const QSqlDatabase db = handle();
    if (!db.isOpen() || !db.driver())
        return -1;
    const QVariant h = db.driver()->handle();
    if (!isPgConnection(h))
        return -1;
    // The variant's data holds a PGconn pointer, which is read out here.
    auto *conn = *static_cast<PGconn *const *>(h.data());
    return conn ? PQsocket(conn) : -1;
}

// On PostgreSQL a closed connection or a missing driver counts as bad. SQLite never does.
bool Database::connectionBad() const
{
    if (isSQLite())
        return false;
    const QSqlDatabase db = handle();
    if (!db.isOpen() || !db.driver())
        return true;
    const QVariant h = db.driver()->handle();
    if (!isPgConnection(h))
        return false;
    auto *conn = *static_cast<PGconn *const *>(h.data());
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

void Database::close()
{
    m_failedInTransaction.clear();
    m_transactionDepth = 0;
    // m_closed makes ensureUsable refuse every statement until reopen clears it.
    m_closed = true;
    QSqlDatabase db = handle();
    if (db.isOpen())
        db.close();
}

Status Database::ensureUsable()
{
    if (m_closed)
        return Status::failure(QStringLiteral("connection %1 is closed").arg(m_connectionName));
    // Inside a transaction the connection is never reopened, since reopening would drop the open
    // transaction.
    if (m_transactionDepth > 0 || !m_broken)
        return {};
    // The server restarted or the path was cut since the last statement:
    // open again before this one rather than fail every command from now on.
    appLog(QStringLiteral("数据连接"), QStringLiteral("%1: connection lost, reopening").arg(m_connectionName));
    const Status reopened = reopen();
    if (!reopened) {
        m_broken = true;
        return Status::failure(QStringLiteral("connection lost: %1").arg(reopened.error()));
    }
    return {};
}

Database::Guarded::Guarded(Database &db)
{
    const int fd = db.socketDescriptor();
    // Nothing is armed without a socket or with m_guardMs at 0, as under setLongWork(true). A
    // ticket of 0 means unarmed.
    if (fd >= 0 && db.m_guardMs > 0)
        m_ticket = StatementGuard::instance().arm(fd, std::chrono::milliseconds(db.m_guardMs));
}

Database::Guarded::~Guarded()
{
    finish();
}

bool Database::Guarded::finish()
{
    if (m_ticket != 0) {
        // The ticket is cleared, so the destructor's call after an explicit finish does not disarm
        // twice and returns the saved result.
        m_fired = StatementGuard::instance().disarm(m_ticket) || m_fired;
        m_ticket = 0;
    }
    return m_fired;
}

// Example: with m_guardMs at 7000, a cut statement reports "no answer within 7000 ms, connection
// cut: " followed by the driver text.
QString Database::noteFailure(const QString &text, bool guardFired)
{
    if (connectionBad())
        m_broken = true;
    if (guardFired) {
        m_broken = true;
        return QStringLiteral("no answer within %1 ms, connection cut: %2").arg(m_guardMs).arg(text);
    }
    return text;
}

void Database::setLongWork(bool on)
{
    // Turning long work on sets both the guard and statement_timeout to 0, which PostgreSQL takes
    // as no limit. Turning it off restores 7000 ms and 5000 ms. The result of the SET is not
    // checked, and lock_timeout is left unchanged.
    m_guardMs = on ? 0 : GuardMs;
    if (isSQLite() || !isOpen())
        return;
    QSqlQuery q(handle());
    q.exec(QStringLiteral("SET statement_timeout = %1").arg(on ? 0 : StatementTimeoutMs));
    q.finish();
}

QSqlDatabase Database::handle() const
{
    // The false argument looks the connection up without opening it.
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    return handle().isOpen();
}

Status Database::reopen()
{
    // All failure state is reset before opening, so a successful reopen starts clean.
    m_failedInTransaction.clear();
    m_broken = false;
    m_closed = false;
    {
        QSqlDatabase db = handle();
        if (db.isOpen())
            db.close();
    }
    m_transactionDepth = 0;
    return openConnection();
}

QVariant Database::bindable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // An invalid date-time binds as a null of string type, which stores NULL.
        return dt.isValid() ? QVariant(dateTimeText(dt)) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(dateTimeText(d.startOfDay())) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::Bool:
        // Flags bind as 1 or 0, so "flag=1" matches on both engines.
        return QVariant(value.toBool() ? 1 : 0);
    default:
        return value;
    }
}

QString Database::dateTimeText(const QDateTime &value)
{
    // The value is converted to local time first, so a UTC value is stored as local wall-clock
    // text.
    return value.toLocalTime().toString(QLatin1String(kDateTimeFormat));
}

QDateTime Database::toDateTime(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    const QString text = stored.toString().trimmed();
    // The first 19 characters match the stored format and drop any fraction or zone suffix. ISO
    // forms are tried next, and a text matching none of them gives an invalid value.
    QDateTime dt = QDateTime::fromString(text.left(19), QLatin1String(kDateTimeFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt;
}

bool Database::isDuplicateKey(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // The driver's native codes are checked first. SQLite's message text covers drivers that
    // report no code.
    if (code == QLatin1String("23505") || code == QLatin1String("2067") || code == QLatin1String("1555"))
        return true;
    return error.databaseText().contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive);
}

Result<QSqlQuery> Database::run(QSqlQuery &query, const QString &sql)
{
    Guarded guard(*this);
    const bool ok = query.exec();
    // The guard is finished right after exec, so only the call itself is timed.
    const bool fired = guard.finish();
    if (!ok) {
        const QSqlError error = query.lastError();
        QString text = noteFailure(QStringLiteral("%1 [%2]").arg(errorText(error), statementHead(sql)), fired);
        if (isDuplicateKey(error))
            text.prepend(QStringLiteral("duplicate key: "));
        if (m_transactionDepth > 0)
            m_failedInTransaction.append(std::move(query));
        return Result<QSqlQuery>::failure(text);
    }
    return Result<QSqlQuery>(std::move(query));
}

Result<QSqlQuery> Database::exec(const QString &sql, const QVariantList &values)
{
    if (const Status usable = ensureUsable(); !usable)
        return Result<QSqlQuery>::failure(usable.error());
    QSqlQuery query(handle());
    query.setForwardOnly(true);
    if (values.isEmpty()) {
        // Statements without values run directly: PostgreSQL cannot prepare
        // schema statements.
        Guarded guard(*this);
        const bool ok = query.exec(sql);
        const bool fired = guard.finish();
        if (!ok) {
            const QSqlError error = query.lastError();
            QString text = noteFailure(QStringLiteral("%1 [%2]").arg(errorText(error), statementHead(sql)), fired);
            if (isDuplicateKey(error))
                text.prepend(QStringLiteral("duplicate key: "));
            return Result<QSqlQuery>::failure(text);
        }
        return Result<QSqlQuery>(std::move(query));
    }
    if (!query.prepare(sql))
        return Result<QSqlQuery>::failure(
            noteFailure(QStringLiteral("%1 [%2]").arg(errorText(query.lastError()), statementHead(sql)), false));
    for (const QVariant &v : values)
        query.addBindValue(bindable(v));
    return run(query, sql);
}

Result<QSqlQuery> Database::execNamed(const QString &sql, const QVariantMap &values)
{
    if (const Status usable = ensureUsable(); !usable)
        return Result<QSqlQuery>::failure(usable.error());
    QSqlQuery query(handle());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return Result<QSqlQuery>::failure(
            noteFailure(QStringLiteral("%1 [%2]").arg(errorText(query.lastError()), statementHead(sql)), false));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), bindable(it.value()));
    return run(query, sql);
}

Result<QVariant> Database::scalar(const QString &sql, const QVariantList &values)
{
    Result<QSqlQuery> q = exec(sql, values);
    if (!q)
        return Result<QVariant>::failure(q.error());
    QVariant v;
    // An empty result leaves v invalid rather than failing. finish releases the result set.
    if (q.value().next())
        v = q.value().value(0);
    q.value().finish();
    return v;
}

Result<int> Database::execAffected(const QString &sql, const QVariantList &values)
{
    Result<QSqlQuery> q = exec(sql, values);
    if (!q)
        return Result<int>::failure(q.error());
    // numRowsAffected gives -1 when the driver cannot tell.
    const int rows = q.value().numRowsAffected();
    q.value().finish();
    return rows;
}

namespace {
Result<qint64> readReturnedId(Result<QSqlQuery> &q)
{
    if (!q)
        return Result<qint64>::failure(q.error());
    // An INSERT that returned no row, or a key that does not convert to an integer, fails with its
    // own message.
    if (!q.value().next())
        return Result<qint64>::failure(QStringLiteral("insert returned no key"));
    bool ok = false;
    const qint64 id = q.value().value(0).toLongLong(&ok);
    q.value().finish();
    if (!ok)
        return Result<qint64>::failure(QStringLiteral("insert returned no numeric key"));
    return id;
}
} // namespace

Result<qint64> Database::insertReturningId(const QString &sql, const QVariantList &values)
{
    Result<QSqlQuery> q = exec(sql, values);
    return readReturnedId(q);
}

Result<qint64> Database::insertReturningIdNamed(const QString &sql, const QVariantMap &values)
{
    Result<QSqlQuery> q = execNamed(sql, values);
    return readReturnedId(q);
}

Result<QStringList> Database::column(const QString &sql, const QVariantList &values)
{
    Result<QSqlQuery> q = exec(sql, values);
    if (!q)
        return Result<QStringList>::failure(q.error());
    QStringList list;
    while (q.value().next())
        list.append(q.value().value(0).toString());
    q.value().finish();
    return list;
}

Status Database::transaction(const std::function<Status()> &work)
{
    // Nested calls only count depth. An inner failure does not roll back here: it returns to the
    // outer work, whose result decides.
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        const Status s = work();
        --m_transactionDepth;
        return s;
    }
    if (const Status usable = ensureUsable(); !usable)
        return usable;
    QSqlDatabase db = handle();
    bool begun = false;
    QString why;
    {
        Guarded guard(*this);
        // BEGIN IMMEDIATE takes the write lock at once, so a waiting writer blocks on the busy
        // time-out here.
        if (isSQLite()) {
            QSqlQuery q(db);
            begun = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            if (!begun)
                why = errorText(q.lastError());
        } else {
            begun = db.transaction();
            if (!begun)
                why = errorText(db.lastError());
        }
        if (!begun)
            why = noteFailure(why, guard.finish());
    }
    if (!begun)
        return Status::failure(QStringLiteral("cannot begin transaction: %1").arg(why));
    m_transactionDepth = 1;
    const Status s = work();
    // Depth is reset before rollback or commit, so a later statement may reopen a broken
    // connection again.
    m_transactionDepth = 0;
    if (!s) {
        if (isSQLite()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
        } else {
            db.rollback();
        }
        m_failedInTransaction.clear();
        return s;
    }
    m_failedInTransaction.clear();
    bool committed = false;
    Guarded guard(*this);
    if (isSQLite()) {
        QSqlQuery q(db);
        committed = q.exec(QStringLiteral("COMMIT"));
        if (!committed) {
            why = errorText(q.lastError());
            QSqlQuery r(db);
            // After a failed COMMIT an explicit ROLLBACK ends any transaction still open on the
            // connection.
            r.exec(QStringLiteral("ROLLBACK"));
        }
    } else {
        committed = db.commit();
        if (!committed) {
            why = errorText(db.lastError());
            db.rollback();
        }
    }
    if (!committed)
        return Status::failure(QStringLiteral("cannot commit: %1").arg(noteFailure(why, guard.finish())));
    return {};
}

Status Database::ping()
{
    // Goes through scalar, so a broken connection is reopened first and a dead one reports its
    // failure.
    Result<QVariant> v = scalar(QStringLiteral("SELECT 1"));
    if (!v)
        return Status::failure(v.error());
    return {};
}

QString Database::databaseName()
{
    // SQLite gives only the file name. PostgreSQL asks the server and falls back to the link's
    // catalogue if the query fails.
    if (isSQLite())
        return QFileInfo(handle().databaseName()).fileName();
    Result<QVariant> v = scalar(QStringLiteral("SELECT current_database()"));
    return v ? v.value().toString() : m_link.catalog();
}

} // namespace usws
