#pragma once

#include "RtfContent.h"

#include <QString>

class QTextDocument;

namespace usws {

// Puts RtfContent into a QTextDocument: paragraphs become blocks, list
// items join lists by level, and consecutive table rows become one QTextTable
// laid on the grid of all their cell boundaries, with merged cells joined.
class RtfDocumentBuilder
{
public:
    static constexpr int MaxColumns = 64;

    // Replaces the content of `document` (its default font and other settings stay).
    static void build(const RtfContent &content, QTextDocument *document);

    // Holds `image` as a resource of `document`; returns the name an image
    // format refers to it by.
    static QString addImage(QTextDocument *document, const QImage &image);
};

} // namespace usws
