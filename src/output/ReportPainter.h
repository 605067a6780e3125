#pragma once

#include "RenderedReport.h"
#include "core/Result.h"

#include <QImage>

class QPainter;
class QPagedPaintDevice;

namespace usws {

// Paints a laid-out report. Every device gets the same items, scaled from
// template units to its resolution: the screen preview, the printer, PDF and
// the page picture.
class ReportPainter final
{
public:
    // Paints one page with `painter` already open on a device; the page's
    // top-left corner is at the painter's origin and one unit is
    // `deviceDpi` / 96 device pixels.
    static void paintPage(QPainter &painter, const RenderedPage &page, double deviceDpi);

    // Paints every page (or `pages` when given, 0-based) on a paged device
    // whose margins are 0: a QPdfWriter, or a QPrinter in full-page mode.
    static Status paint(QPagedPaintDevice &device, const RenderedReport &report, const QList<int> &pages = {});

    // One page as a white picture at `dpi` dots per inch.
    static QImage pageImage(const RenderedReport &report, int page, double dpi);

    // The page picture: page 1 as JPEG (quality 90) at `dpi`, written
    // atomically; a failed write leaves any earlier file as it was.
    static Status writePageJpeg(const RenderedReport &report, const QString &path, double dpi = 200);
    // Every page into one PDF (300 dpi), written atomically.
    static Status writePdf(const RenderedReport &report, const QString &path);
    // A picture file in the format its suffix names (jpg, bmp, tif).
    static Status writeImage(const RenderedReport &report, int page, const QString &path, double dpi = 200);

    // Sets a paged device to the report's paper, orientation and zero margins.
    static void preparePageLayout(QPagedPaintDevice &device, const RenderedReport &report);
};

} // namespace usws
