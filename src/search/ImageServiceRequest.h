#pragma once

#include "core/Result.h"

#include <QString>

namespace usws {

// The one-line requests of the file-transfer link to the image service. The
// line is split by the peer at "^" and "|" and ends at "~", so a value that
// holds one of them would shift or end the fields the service acts on: such
// a value (a folder name, an id taken from the database) is refused rather
// than sent, and rather than cut, since a cut path names another folder.
namespace ImageServiceRequest {

// The characters that delimit the line.
inline QString delimiters()
{
    return QStringLiteral("~^|");
}

// `value` as one field of a request; refused when it is empty after
// trimming or holds a delimiter or a line break.
Result<QString> field(const QString &value);

// "UP^<" + case id + ">" + local folder + "|" + server folder: copy the
// local case folder to the server (without the terminator, which the link
// adds).
Result<QString> upload(qint64 caseId, const QString &localFolder, const QString &serverFolder);

// "DW^" + server folder + "|" + local folder: copy the server's case folder
// to this station.
Result<QString> download(const QString &serverFolder, const QString &localFolder);

} // namespace ImageServiceRequest
} // namespace usws
