/*
 * Reads database link files. decode turns the raw bytes into text, read picks the initialisation
 * line, splitPairs breaks it into lower-cased key/value pairs, and parse fills a LinkFile for
 * SQLite or PostgreSQL, rejecting anything incomplete. The sqlite and postgres factories build the
 * same object from settings, and toInitString writes it back in a form splitPairs can read again,
 * with quoteIfNeeded guarding the values. describe gives the same fields without the password.
 */
#include "LinkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace usws {

namespace {

// Splits "k=v;k2="quoted;value";" into lower-cased keys and values. Values may
// be quoted with double or single quotes so that they can hold ';'; a doubled
// quote inside stands for one.
QHash<QString, QString> splitPairs(const QString &text)
{
    // " Provider=SQLite; Data Source='a;b' " yields provider=SQLite and data source=a;b. A later
    // duplicate key replaces an earlier one, unquoted values are trimmed, quoted ones are kept
    // exactly, and text with no further '=' ends the scan.
    QHash<QString, QString> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text.at(i).isSpace() || text.at(i) == QLatin1Char(';')))
            ++i;
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
            const QChar quote = text.at(i++);
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i++);
            }
            // Anything after the closing quote, up to the next ';', is dropped.
            while (i < n && text.at(i) != QLatin1Char(';'))
                ++i;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }
        if (!key.isEmpty())
            pairs.insert(key, value);
    }
    return pairs;
}

QString quoteIfNeeded(const QString &value)
{
    // Values holding a ';' or a double quote, or with blanks at either end, are quoted: a"b
    // becomes "a""b", which splitPairs turns back into a"b.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && value.trimmed() == value)
        return value;
    QString q = value;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QString LinkFile::decode(const QByteArray &bytes)
{
    // A UTF-16LE or UTF-8 byte-order mark is stripped before decoding; text with no mark that
    // fails the zero-byte test is read as UTF-8.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // UTF-16LE without a mark: ASCII text leaves every second byte zero.
    if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0)
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    return QString::fromUtf8(bytes);
}

Result<LinkFile> LinkFile::read(const QString &path)
{
    if (path.trimmed().isEmpty())
        return Result<LinkFile>::failure(QStringLiteral("no link file named"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<LinkFile>::failure(QStringLiteral("cannot read link file %1: %2").arg(path, file.errorString()));
    const QString text = decode(file.readAll());
    // A data-link file starts with "[oledb]" and a comment line; the first
    // other line is the initialisation string.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Trimming also drops the '\r' of CRLF endings. Bracketed section headers and ';' comment
    // lines are skipped, and only the first remaining line is parsed, even when parsing it fails.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char(';')))
            continue;
        return parse(line);
    }
    return Result<LinkFile>::failure(QStringLiteral("link file %1 holds no initialisation string").arg(path));
}

Result<LinkFile> LinkFile::parse(const QString &initString)
{
    const QHash<QString, QString> pairs = splitPairs(initString);
    const QString provider = pairs.value(QStringLiteral("provider"));
    LinkFile link;
    // The provider name matches in any letter case; an empty or any other provider fails.
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        link.m_provider = Provider::SQLite;
    } else if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        link.m_provider = Provider::PostgreSQL;
    } else {
        return Result<LinkFile>::failure(
            QStringLiteral("unsupported database provider \"%1\" (SQLite or PostgreSQL)").arg(provider));
    }
    link.m_dataSource = pairs.value(QStringLiteral("data source"));
    link.m_catalog = pairs.value(QStringLiteral("initial catalog"));
    link.m_user = pairs.value(QStringLiteral("user id"));
    link.m_password = pairs.value(QStringLiteral("password"));
    if (link.m_dataSource.isEmpty())
        return Result<LinkFile>::failure(QStringLiteral("link file names no Data Source"));
    // Port is optional and stays 5432 when absent; when present it must be an integer from 1 to
    // 65535.
    if (pairs.contains(QStringLiteral("port"))) {
        bool ok = false;
        const int port = pairs.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return Result<LinkFile>::failure(QStringLiteral("link file port is not a port number"));
        link.m_port = port;
    }
    // Only PostgreSQL needs a catalog; for SQLite, Data Source alone names the file.
    if (link.m_provider == Provider::PostgreSQL && link.m_catalog.isEmpty())
        return Result<LinkFile>::failure(QStringLiteral("link file names no Initial Catalog"));
    return link;
}

LinkFile LinkFile::sqlite(const QString &file)
{
    LinkFile link;
    link.m_provider = Provider::SQLite;
    link.m_dataSource = file;
    return link;
}

LinkFile LinkFile::postgres(const QString &host, int port, const QString &database, const QString &user,
                            const QString &password)
{
    LinkFile link;
    link.m_provider = Provider::PostgreSQL;
    link.m_dataSource = host;
    link.m_port = port;
    link.m_catalog = database;
    link.m_user = user;
    link.m_password = password;
    return link;
}

QString LinkFile::sqliteFile(const QString &stationDir) const
{
    QString name = m_dataSource;
    // Backslashes become slashes first, so a name such as data\cases.db resolves against the
    // station: stationDir /st gives /st/data/cases.db.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isAbsolute())
        return QDir::cleanPath(name);
    return QDir::cleanPath(QDir(stationDir).filePath(name));
}

QString LinkFile::toInitString() const
{
    if (m_provider == Provider::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=%1").arg(quoteIfNeeded(m_dataSource));
    // Port is always written, even at its default. The keys are mixed-case because parse
    // lower-cases them when reading.
    QString s = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                    .arg(quoteIfNeeded(m_dataSource))
                    .arg(m_port)
                    .arg(quoteIfNeeded(m_catalog), quoteIfNeeded(m_user));
    // An empty password is left out entirely rather than written as an empty Password= pair.
    if (!m_password.isEmpty())
        s += QStringLiteral(";Password=") + quoteIfNeeded(m_password);
    return s;
}

QString LinkFile::describe() const
{
    if (m_provider == Provider::SQLite)
        return QStringLiteral("SQLite %1").arg(m_dataSource);
    // Values appear unquoted, and the password is never included.
    return QStringLiteral("PostgreSQL %1:%2/%3 user %4").arg(m_dataSource).arg(m_port).arg(m_catalog, m_user);
}

} // namespace usws
