#pragma once

#include <QDateTime>
#include <QString>

namespace usws {

// Formats a date-time with the pattern language that stations store in their
// settings ("yyyy-mm-dd", "yyyy\\mm\\dd\\hhnnss", "hhmmss"): "mm" is the month,
// except directly after an hour ("hh" or "h"), where it is minutes; "nn" is
// always minutes; "zzz" milliseconds; text in quotes is copied. Never hand
// such a pattern to Qt's own formatting, where "mm" always means minutes.
QString formatLegacyDateTime(const QDateTime &when, const QString &pattern);

} // namespace usws
