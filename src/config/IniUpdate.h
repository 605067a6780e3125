#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

#include <utility>

namespace usws {

// Writes keys into an INI file that other programs read (the HIS component's
// "config.ini", the worklist module's "DcmTool\Quorvel.ini"): every other
// line stays as it was, sections and keys match without regard to letter
// case, a missing file or section is created. The file is replaced
// atomically; a failure is returned with the system's reason.
class IniUpdate
{
public:
    struct Entry
    {
        QString section;
        QString key;
        QString value;
    };
    static Status write(const QString &path, const QList<Entry> &entries);
};

} // namespace usws
