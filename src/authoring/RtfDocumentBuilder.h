#pragma once

#include "RtfContent.h"

class QTextDocument;

namespace usws {

// Puts RtfContent into a QTextDocument: paragraphs become blocks, bullet
// paragraphs join one list, and consecutive table rows become one QTextTable
// laid on the grid of all their cell boundaries, with merged cells joined.
class RtfDocumentBuilder
{
public:
    static constexpr int MaxColumns = 64;

    // Replaces the content of `document` (its default font and other settings stay).
    static void build(const RtfContent &content, QTextDocument *document);
};

} // namespace usws
