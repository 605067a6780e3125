#pragma once

#include <QColor>
#include <QImage>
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
    // A picture the document can show; `text` is then empty and `format`
    // holds the size it is shown at (QTextImageFormat).
    QImage image;
};

enum class RtfListKind { None, Bullet, Numbered };

// The number a word processor showed before a numbered list item, parsed:
// "1." "(2)" "b)" "iv.". The letters of "i", "v", "x" read as letters and as
// roman numerals both; the builder takes the one that continues the list.
struct RtfListNumber
{
    QString prefix;
    QString suffix;
    int decimal = 0;    // > 0 for digits
    int letters = 0;    // > 0 for one letter (a = 1)
    int roman = 0;      // > 0 for a roman numeral
    bool upper = false; // upper-case letters or numerals
};

struct RtfParagraph
{
    QTextBlockFormat format;
    QTextCharFormat markFormat; // format of the paragraph mark (empty lines keep their size)
    QList<RtfRun> runs;
    RtfListKind list = RtfListKind::None;
    int listLevel = 0;    // 0 for the first level
    RtfListNumber number; // for numbered items
    QString numberText;   // the number as shown, kept as text when no list can show it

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
    int gapTwips = -1; // \trgaph: half the space between cells; -1 when not given
    Qt::Alignment alignment = Qt::AlignLeft;
};

using RtfItem = std::variant<RtfParagraph, RtfRow>;

struct RtfContent
{
    QList<RtfItem> items;
};

} // namespace usws
