#pragma once

#include "core/Result.h"

#include <QString>

namespace usws {

// Lays out new station directories from the template shipped with the program.
class StationSetup
{
public:
    // The template folder: $USWS_STATION_TEMPLATE, the source tree's station/
    // for a build tree, or <prefix>/share/usworkstation/station.
    static QString templateDir(const QString &executableDir);

    // Copies the template into `target`. Refuses when `target` already holds a
    // station (a config.xml) or any other file, so nothing is overwritten.
    static Status initStation(const QString &templateDir, const QString &target);
};

} // namespace usws
