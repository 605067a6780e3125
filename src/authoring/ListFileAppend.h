#pragma once

#include <QString>

namespace usws {

// Appending a selected text as one more line of a list file (the smart
// phrase library, the custom symbols). The file keeps its encoding: UTF-8
// when it is UTF-8, else GB18030 as older tools wrote it.
enum class ListAppendResult {
    Appended,
    EmptyText,   // nothing selected: the caller shows "selstring=空"
    FileMissing, // nothing happens and nothing is shown
    Failed,      // read or write error: swallowed by the caller
};

ListAppendResult appendLineToListFile(const QString &path, const QString &text);

} // namespace usws
