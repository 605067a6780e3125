#pragma once

#include "Result.h"

#include <QString>

namespace usws {

// Converts the paths stored in the database and sent to peers (Windows form,
// backslashes, relative to a storage root) to local paths and back. Refuses
// any stored path that is absolute, steps up with "..", or would resolve
// outside the root: such a value must not make the program touch other files.
class PathMapper
{
public:
    explicit PathMapper(QString localRoot);

    QString root() const { return m_root; }

    Result<QString> toLocal(const QString &stored) const;
    // A local path below the root in stored form ("2026\\12\\14\\cs-1").
    Result<QString> toStored(const QString &localPath) const;

    // The checks alone, for values about to be stored.
    static Status checkStored(const QString &stored);

private:
    QString m_root;
};

} // namespace usws
