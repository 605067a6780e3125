#pragma once

#include "Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace usws {

// The one description of the workstation's tables, views and indexes, written
// once and turned into SQL for SQLite or PostgreSQL. Migrations (see
// Migrations.h) decide when each piece is created.
namespace Schema {

enum class Type {
    Identity, // surrogate key assigned by the database; read back with RETURNING
    Text,     // text of at most `length` characters (nvarchar/varchar)
    Memo,     // unlimited text
    Flag,     // 0/1 flag; an integer on both engines so that "x=1" works everywhere
    Int,
    BigInt,
    DateTime, // local wall-clock time without zone
    Money,    // fixed point, 19 digits, 4 decimals
};

struct Column
{
    QString name;
    Type type = Type::Text;
    int length = 255;
    bool notNull = false;
    QString defaultValue; // a literal number, or empty
};

struct Table
{
    QString name;
    QList<Column> columns;
};

struct Index
{
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
};

struct View
{
    QString name;
    QString select; // portable SELECT text
};

// Shorthands for readable table descriptions.
Column text(const QString &name, int length = 255);
Column memo(const QString &name);
Column flag(const QString &name, bool defaultZero = false);
Column integer(const QString &name, const QString &defaultValue = {});
Column dateTime(const QString &name);
Column money(const QString &name);
Column identity(const QString &name);

QString columnSql(Database::Engine engine, const Column &column);
QString createTableSql(Database::Engine engine, const Table &table);
QString createIndexSql(const Index &index);

Status createTable(Database &db, const Table &table);
Status createIndex(Database &db, const Index &index);
// Replaces a view (views hold no data).
Status createView(Database &db, const View &view);
// Adds a column to an existing table unless it is already there.
Status addColumn(Database &db, const QString &table, const Column &column);
bool hasColumn(Database &db, const QString &table, const QString &column);
bool hasTable(Database &db, const QString &table);

// The rights of a user, one flag column each on usis_role and vusermanger,
// in the order of the logged-in user's record.
const QStringList &rightColumns();

// The first schema: case table, users and roles, pick lists, settings,
// storage roots, results and background-capture table.
QList<Table> baseTables();
QList<Index> baseIndexes();
QList<View> baseViews();

} // namespace Schema
} // namespace usws
