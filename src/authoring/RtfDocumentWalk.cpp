/*
 * Lists the children of a frame or a table cell in order, each as a child frame or a block. It
 * then removes the empty block QTextDocument keeps before a leading table or after a trailing one.
 */
#include "RtfDocumentWalk.h"

#include <QTextTable>

namespace usws {

namespace {

// Length 1 is just the block separator, so the block holds no text. A list item is never bare,
// because it shows its mark.
bool isBareBlock(const FrameItem &item)
{
    return !item.frame && item.block.isValid() && item.block.length() <= 1 && !item.block.textList();
}

QList<FrameItem> collect(QTextFrame::iterator it)
{
    QList<FrameItem> items;
    for (; !it.atEnd(); ++it) {
        FrameItem item;
        item.frame = it.currentFrame();
        if (!item.frame)
            item.block = it.currentBlock();
        items.append(item);
    }
    return items;
}

void dropStructuralBlocks(QList<FrameItem> &items)
{
    // The last block goes only when a frame comes right before it, and the first only when a frame
    // comes right after it.
    if (items.size() >= 2 && isBareBlock(items.last()) && items.at(items.size() - 2).frame)
        items.removeLast();
    if (items.size() >= 2 && isBareBlock(items.first()) && items.at(1).frame)
        items.removeFirst();
}

} // namespace

QList<FrameItem> frameItems(const QTextFrame *frame)
{
    QList<FrameItem> items = collect(frame->begin());
    dropStructuralBlocks(items);
    return items;
}

QList<FrameItem> cellItems(const QTextTableCell &cell)
{
    QList<FrameItem> items = collect(cell.begin());
    dropStructuralBlocks(items);
    return items;
}

} // namespace usws
