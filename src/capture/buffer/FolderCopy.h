#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

#include <functional>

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

// How one file is copied; copyNewFile unless a caller needs another.
using CopyFile = std::function<Result<bool>(const QString &from, const QString &to)>;

struct CopyOutcome
{
    int copied = 0;
    int total = 0; // files that were missing
    QStringList problems;
    bool cancelled = false;
};

// Every file of `source` and its sub-folders that `target` lacks, one after
// another; a file that fails is reported and the others still come. Asks
// `cancelled` before each file, so a cancel never leaves half a file, and
// tells `progress` (files done, files missing) after each.
CopyOutcome copyMissing(const QString &source, const QString &target, const std::function<bool()> &cancelled = {},
                        const std::function<void(int done, int total)> &progress = {}, const CopyFile &copy = {});

// Every file of `source` and its sub-folders that `target` lacks; files that
// are there stay. Returns how many were copied; `cancelled` is asked before
// each file, and those copied stay.
Result<int> copyFolderContents(const QString &source, const QString &target,
                               const std::function<bool()> &cancelled = {});

} // namespace FolderCopy
} // namespace usws
