#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace usws {

// Copies between case folders, the server share and the picture buffer that
// never replace a file that is there and never show half a file: each file
// is written under a hidden temporary name in its target folder and takes
// its real name only when complete.
namespace FolderCopy {

// The files below `source` that `target` lacks, as relative paths with "/"
// in name order. Links are not followed; hidden files (temporaries of copies
// in progress) are left out.
QStringList missingFiles(const QString &source, const QString &target);

// Copies `from` to `to`, creating the folder of `to`. An existing `to` is
// never replaced: false then, true when copied.
Result<bool> copyNewFile(const QString &from, const QString &to);

// Gives the finished temporary file `temp` the name `to` unless that exists
// (false, and `temp` is removed).
Result<bool> commitNewFile(const QString &temp, const QString &to);

// A hidden temporary name in the folder of `to`.
QString temporaryNameFor(const QString &to);

// Every file of `source` and its sub-folders that `target` lacks; files that
// are there stay. Returns how many were copied.
Result<int> copyFolderContents(const QString &source, const QString &target);

} // namespace FolderCopy
} // namespace usws
