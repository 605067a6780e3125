#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace usws {

// Starts an outside program configured by an administrator: only an existing
// executable file, with an argument list (never a shell), in its own folder.
// An empty path does nothing and is not an error.
Status startExternalProgram(const QString &program, const QStringList &arguments = {});

} // namespace usws
