#pragma once

#include "core/Result.h"

#include <QString>

namespace usws {

// Connects the server share at start. No shell and no file: `gio mount` gets
// an argument list and the credentials on its standard input, so neither the
// password nor any character of the path can reach a command line or a file.
class ShareMount
{
public:
    // "\\\\server\\share\\dir" or "smb://server/share" -> "smb://server/share/dir".
    static QString toSmbUrl(const QString &sharePath);

    // Runs `program mount <url>` (program is "gio" outside tests). Logs only
    // success or failure.
    static Status mount(const QString &sharePath, const QString &user, const QString &password,
                        const QString &program = QStringLiteral("gio"), int timeoutMs = 20000);
};

} // namespace usws
