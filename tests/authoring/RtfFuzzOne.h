#pragma once

#include <QByteArray>
#include <QString>

namespace usws::test {

// Reads `data` as RTF, writes the document back, reads that again and takes
// the plain texts. Used by the mutation test and the libFuzzer target; any
// crash, sanitizer report or endless loop is a fault of the codec, and so is
// our own RTF giving back another text (false, with the reason in `why`).
bool fuzzOne(const QByteArray &data, QString *why);

} // namespace usws::test
