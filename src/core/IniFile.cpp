/*
 * Reads INI text into a flat list of section, key and value entries in file order, after decoding
 * the bytes as UTF-8, GB18030 or, last, Latin-1. Each lookup scans the whole list with
 * case-insensitive comparison, and boolValue builds on hasKey and value.
 */
#include "IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace usws {

QString decodeLegacyText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // The UTF-8 byte order mark is removed before any decoder runs, so it never ends up in the
    // text.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    // Decoding the whole buffer at once means one invalid sequence sets hasError and moves to
    // GB18030; Latin-1 is used only when that codec is unavailable.
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb.decode(data);
    return QString::fromLatin1(data);
}

IniFile IniFile::load(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an IniFile whose exists() is false; an empty readable
    // file reports true.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(f.readAll());
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    ini.m_exists = true;
    QString section;
    // Splitting at LF alone also handles CRLF files, because trimmed() removes each line's
    // trailing CR.
    const QStringList lines = decodeLegacyText(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines with no '=' or starting with it, such as "=x", are skipped; keys before any header
        // get an empty section name.
        if (eq <= 0)
            continue;
        ini.m_entries.append({section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return ini;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    // The first occurrence wins, as the Windows profile functions read it.
    for (const Entry &e : m_entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return fallback;
}

bool IniFile::boolValue(const QString &section, const QString &key, bool fallback) const
{
    if (!hasKey(section, key))
        return fallback;
    const QString v = value(section, key);
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : fallback;
}

} // namespace usws
