#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <variant>

namespace usws {

// What the RTF reader found, before it becomes a QTextDocument: paragraphs and
// table rows in document order. Lengths are in twips as RTF gives them.

struct RtfRun
{
    QString text;
    QTextCharFormat format;
};

struct RtfParagraph
{
    QTextBlockFormat format;
    QTextCharFormat markFormat; // format of the paragraph mark (empty lines keep their size)
    QList<RtfRun> runs;
    bool bullet = false;

    bool isEmpty() const { return runs.isEmpty(); }
};

struct RtfBorder
{
    bool present = false;
    int widthTwips = 0;
};

struct RtfCell
{
    QList<RtfParagraph> paragraphs;
    int rightTwips = 0;
    bool mergeFirst = false;  // \clmgf
    bool mergeNext = false;   // \clmrg: joins the cell on its left
    bool vmergeFirst = false; // \clvmgf
    bool vmergeNext = false;  // \clvmrg: joins the cell above
    Qt::Alignment verticalAlignment = Qt::AlignTop;
    QColor background;
    RtfBorder borders[4]; // top, left, bottom, right
};

struct RtfRow
{
    QList<RtfCell> cells;
    int leftTwips = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

using RtfItem = std::variant<RtfParagraph, RtfRow>;

struct RtfContent
{
    QList<RtfItem> items;
};

} // namespace usws
