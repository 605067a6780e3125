#pragma once

#include <QString>

class QTextDocument;

namespace usws::test {

// A canonical text description of a document's content and formatting, in
// the terms the RTF codec carries (effective font, size in half points,
// styles, colours, paragraph attributes in twips, bullets, table grid, cell
// spans, cell backgrounds and borders). Two documents that read the same in a
// report editor give the same digest.
QString documentDigest(const QTextDocument &document);

} // namespace usws::test
