/*
 * Walks the pattern left to right, treating each run of one repeated letter (case ignored) as a
 * single specifier and appending the matching field. Quoted text is copied without its quotes, and
 * any other run is copied as it stands. A flag set by an hour run makes a following m run print
 * minutes instead of the month.
 */
#include "LegacyDateFormat.h"

#include <QLocale>

namespace usws {

namespace {

int runLength(const QString &p, qsizetype at)
{
    // Counts the characters from at that repeat the same letter, ignoring case, e.g. "yyYY-" at 0
    // gives 4.
    const QChar c = p.at(at).toLower();
    qsizetype n = at;
    while (n < p.size() && p.at(n).toLower() == c)
        ++n;
    return int(n - at);
}

QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString formatLegacyDateTime(const QDateTime &when, const QString &pattern)
{
    const QDate d = when.date();
    const QTime t = when.time();
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote copies the rest of the pattern, and an empty pair "''" adds
            // nothing.
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const int n = runLength(pattern, i);
        bool hour = false;
        if (lc == QLatin1Char('y')) {
            // One or two letters print the last two digits, more print four: year 2024 gives 24
            // for "yy" and 2024 for "yyyy".
            out += n <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
        } else if (lc == QLatin1Char('m')) {
            // After an hour, mm gives padded minutes and longer runs are capped at two digits;
            // otherwise three letters give the short month name, four the long one, and five or
            // more the short one again.
            const int len = std::min(n, 2);
            if (afterHour)
                out += len == 2 ? pad(t.minute(), 2) : QString::number(t.minute());
            else if (n >= 4)
                out += QLocale::c().monthName(d.month(), n == 4 ? QLocale::LongFormat : QLocale::ShortFormat);
            else if (n == 3)
                out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
            else
                out += len == 2 ? pad(d.month(), 2) : QString::number(d.month());
        } else if (lc == QLatin1Char('d')) {
            if (n >= 4)
                out += QLocale::c().dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += QLocale::c().dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 2 ? pad(d.day(), 2) : QString::number(d.day());
        } else if (lc == QLatin1Char('h')) {
            // Hours come from QTime and run 0 to 23; a single h gives no padding.
            out += n >= 2 ? pad(t.hour(), 2) : QString::number(t.hour());
            hour = true;
        } else if (lc == QLatin1Char('n')) {
            out += n >= 2 ? pad(t.minute(), 2) : QString::number(t.minute());
        } else if (lc == QLatin1Char('s')) {
            out += n >= 2 ? pad(t.second(), 2) : QString::number(t.second());
        } else if (lc == QLatin1Char('z')) {
            out += n >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
        } else {
            out += pattern.mid(i, n);
        }
        // Separators keep the hour context ("hh:mm" is minutes); any other
        // specifier ends it.
        if (hour)
            afterHour = true;
        else if (lc.isLetter())
            afterHour = false;
        i += n;
    }
    return out;
}

} // namespace usws
