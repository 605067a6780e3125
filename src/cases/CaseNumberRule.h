#pragma once

#include "core/Result.h"

#include <QDateTime>
#include <QString>

namespace usws {

class ConfigStore;

// The case-number rule of this station, kept in "/config/超声号": prefix,
// separator, date pattern (legacy pattern language, see LegacyDateFormat.h)
// and a running 32-bit counter that is never reset automatically.
//
// A number is Prefix + Separator + date + Separator + counter. The prefix is
// also the first folder level of the case folders and the number becomes part
// of file names, so the fields are restricted to characters that are safe in
// both places.
struct CaseNumberRule
{
    QString Prefix = QStringLiteral("cs");
    QString Separator = QStringLiteral("-");
    QString DateFormat = QStringLiteral("yyyy-mm-dd");
    int Counter = 0;
    // "超声号自动加1": whether the form shows the generated number.
    bool AutoIncrement = true;

    // Reads the rule; a counter that is not an integer reads as 0 (logged).
    static CaseNumberRule load(ConfigStore &params);
    // Writes the four fields and saves config.xml.
    Status save(ConfigStore &params) const;
    // Writes the counter alone and saves config.xml.
    Status saveCounter(ConfigStore &params) const;

    // Prefix (at most 32) and separator (at most 4): letters, digits, "-" and
    // "_" only (the separator may be empty). Date pattern (at most 32): none
    // of / \\ * ? < > | " nor control characters nor "..".
    static Status checkPrefix(const QString &text);
    static Status checkSeparator(const QString &text);
    static Status checkDateFormat(const QString &text);
    Status validate() const;

    // The number for `counter` at `when`, without the duplicate suffix.
    QString numberFor(const QDateTime &when, int counter) const;
    // The number with the suffix a clash gets: "_" + the time "hhmmss".
    static QString withTimeSuffix(const QString &number, const QDateTime &when);
    // The next counter value (wraps to 1 past the largest 32-bit value).
    static int nextCounter(int counter);
};

} // namespace usws
