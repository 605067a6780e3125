#pragma once

#include <QString>

namespace usws {

// Adds the font aliases of a fontconfig file (the station's
// "fonts/cjk-aliases.conf") to the fonts this process sees. Reports and
// stored settings name faces of the old workstations ("宋体", "黑体") that
// are not installed here; the aliases map them to installed CJK faces.
// Returns false, and logs, when the file is missing or does not parse.
bool loadFontAliases(const QString &file);

// The installed face that `family` is shown in (itself when installed, the
// face its alias names otherwise).
QString shownFontFamily(const QString &family);

} // namespace usws
