#pragma once

#include <QList>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

namespace usws {

// One entry of a frame's content: a block or a child frame (a table).
struct FrameItem
{
    QTextBlock block;
    QTextFrame *frame = nullptr;
};

// The content of `frame` in order, without the empty blocks QTextDocument
// keeps around tables for itself (before a table at the start, after a table
// at the end). Those are no lines of the text, so neither the RTF nor the
// plain text carries them.
QList<FrameItem> frameItems(const QTextFrame *frame);

// The content of a table cell in order.
QList<FrameItem> cellItems(const QTextTableCell &cell);

} // namespace usws
