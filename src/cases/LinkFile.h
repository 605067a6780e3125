#pragma once

#include "core/Result.h"

#include <QString>

namespace usws {

// A database link file: an initialisation string of "key=value;" pairs, as the
// ".udl" files of the department are written (UTF-16LE with a byte-order mark,
// or UTF-8). Two providers are understood:
//   Provider=SQLite;Data Source=<file>   (a relative file lies in the station)
//   Provider=PostgreSQL;Data Source=<host>;Port=<n>;Initial Catalog=<db>;
//            User ID=<user>;Password=<pw>
// The password may be left out; libpq then takes it from ~/.pgpass or
// PGPASSFILE. The password is never part of any text meant for the log.
class LinkFile
{
public:
    enum class Provider { SQLite, PostgreSQL };

    static Result<LinkFile> read(const QString &path);
    static Result<LinkFile> parse(const QString &initString);
    // Text of a link file: UTF-16LE (with or without BOM) or UTF-8.
    static QString decode(const QByteArray &bytes);

    static LinkFile sqlite(const QString &file);
    static LinkFile postgres(const QString &host, int port, const QString &database, const QString &user,
                             const QString &password);

    Provider provider() const { return m_provider; }
    QString dataSource() const { return m_dataSource; }
    int port() const { return m_port; }
    QString catalog() const { return m_catalog; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // For SQLite: the database file, a relative name taken against the station.
    QString sqliteFile(const QString &stationDir) const;

    // The initialisation string (with password) as a link file holds it.
    QString toInitString() const;
    // Provider, host, port, database and user: what the log may show.
    QString describe() const;

private:
    Provider m_provider = Provider::SQLite;
    QString m_dataSource;
    int m_port = 5432;
    QString m_catalog;
    QString m_user;
    QString m_password;
};

} // namespace usws
