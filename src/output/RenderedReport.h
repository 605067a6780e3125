#pragma once

#include "ReportTemplate.h"

#include <QImage>
#include <QJsonDocument>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace usws {

// One run of text on a laid-out line: painted at its baseline point.
struct TextRun
{
    QString text;
    QPointF baseline;
    FontStyle font;
    QColor color = Qt::black;
};

// One absolutely positioned primitive of a page, in template units from the
// paper's top-left corner. A text object becomes one item per line, so that a
// long text can continue on the next page at a line boundary.
struct PageItem
{
    enum class Kind { TextLine, Picture, Line, Box };
    Kind kind = Kind::TextLine;
    QString object; // name of the template object it comes from
    QRectF rect;    // text: the line's box; picture: the object's box; box: frame
    QVector<TextRun> runs;
    QImage image;
    QString imageFile; // for the page model dump
    QRectF imageRect;  // where the picture is drawn (clipped to rect)
    QLineF line;
    double penWidth = 1.0;
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor color = Qt::black;
    QColor fill;
    bool frame[4] = {false, false, false, false};
    // Frames and fills are drawn under text and never split a band.
    bool decoration() const { return kind == Kind::Box; }
};

struct RenderedPage
{
    QVector<PageItem> items;
};

// A report laid out once into pages; every device paints these same items.
struct RenderedReport
{
    QSizeF pageSize; // units
    QString paper;
    bool landscape = false;
    QVector<RenderedPage> pages;

    // The page model as JSON (geometry rounded to 0.1 unit), for tests and
    // the designer's checks.
    QJsonDocument toJson() const;
};

} // namespace usws
