/*
 * Rewrites keys in an INI file in place: the text is read into lines, each entry replaces its
 * key's line or is inserted into its section, and everything is saved back through QSaveFile as
 * UTF-8 with CRLF line ends.
 */
#include "IniUpdate.h"

#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace usws {

namespace {

QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(u'[') && t.endsWith(u']'))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

QString keyOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(u';') || t.startsWith(u'#'))
        return {};
    const qsizetype eq = t.indexOf(u'=');
    return eq > 0 ? t.left(eq).trimmed() : QString();
}

} // namespace

Status IniUpdate::write(const QString &path, const QList<Entry> &entries)
{
    // Checked before the file is read: a line break in a value or '=' in a key would change how
    // the line parses next time, so nothing is written.
    for (const Entry &e : entries)
        if (e.value.contains(u'\n') || e.value.contains(u'\r') || e.key.contains(u'=') || e.key.isEmpty())
            return Status::failure(u"%1: 无效的值 %2"_s.arg(path, e.key));
    QStringList lines;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return Status::failure(u"%1: %2"_s.arg(path, in.errorString()));
        lines = decodeLegacyText(in.readAll()).split(u'\n');
        for (QString &l : lines)
            if (l.endsWith(u'\r'))
                l.chop(1);
        // Text ending in a line break splits into a trailing empty string; dropping it keeps each
        // rewrite from adding a blank line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    for (const Entry &e : entries) {
        qsizetype sectionAt = -1;
        qsizetype insertAt = -1;
        bool done = false;
        for (qsizetype i = 0; i < lines.size() && !done; ++i) {
            const QString s = sectionOf(lines[i]);
            if (!s.isEmpty()) {
                if (sectionAt >= 0)
                    break; // the next section: the key is not in ours
                if (s.compare(e.section, Qt::CaseInsensitive) == 0) {
                    sectionAt = i;
                    insertAt = i + 1;
                }
                continue;
            }
            if (sectionAt < 0)
                continue;
            // insertAt follows the section's last non-blank line, so a new key goes before blank
            // separators: [A], x=1, blank, [B] plus key y in A gives [A], x=1, y=..., blank, [B].
            if (!lines[i].trimmed().isEmpty())
                insertAt = i + 1;
            if (keyOf(lines[i]).compare(e.key, Qt::CaseInsensitive) == 0) {
                lines[i] = e.key + u'=' + e.value;
                done = true;
            }
        }
        if (done)
            continue;
        // Section not found: it is appended at the end with the key right after it.
        if (sectionAt < 0) {
            lines << u'[' + e.section + u']';
            insertAt = lines.size();
        }
        lines.insert(insertAt, e.key + u'=' + e.value);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return Status::failure(u"%1: %2"_s.arg(path, out.errorString()));
    const QByteArray bytes = (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
    if (out.write(bytes) != bytes.size() || !out.commit())
        return Status::failure(u"%1: %2"_s.arg(path, out.errorString()));
    return {};
}

} // namespace usws
