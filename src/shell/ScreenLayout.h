#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace usws {

// Geometry of the page "新病人" for the eight screen layouts: where the video
// and demonstration panels sit, how high the bottom pages are, how wide the
// print-image area is and where its six boxes go.
class ScreenLayout
{
public:
    // "1440_900" and so on; any other size gives layout 0.
    static int layoutFor(const QSize &screen);
    static QString sizeText(const QSize &screen);

    struct Input
    {
        int mainpageWidth = 0;     // current width of the left page control
        QSize vpanel;              // current size of the video host
        QSize video;               // configured video size W x H
        int titleHeight = 20;      // height of the title bar "打印图片"
        int imgAllPanelHeight = 0; // current height of the print-image area
    };

    struct Geometry
    {
        int mainpageWidth = -1; // -1: unchanged
        QRect video;
        QRect demo;
        int bottomHeight = 0;
        int imgAllPanelWidth = 0;
        QList<QRect> boxes; // six print-image boxes, relative to the print-image area
    };

    // The table's geometry, with impossible values clamped: nothing is placed
    // left of or above its panel, the print area is wide enough for its box
    // columns, the page is wide enough for video and print area together, and
    // the bottom pages keep a usable height.
    static Geometry compute(int layout, const Input &in);

    // The geometry as the page really is: on a page narrower or lower than
    // the table assumes (a 1024x768 screen, the splitter dragged left), the
    // video and demonstration panels shrink, keeping their proportions, so
    // that they never run under the print area or the bottom pages. On a page
    // large enough the table's geometry is returned unchanged.
    static Geometry fitInto(Geometry g, const QSize &page);

    // The narrowest page that still shows a usable video beside the print area.
    static int minimumPageWidth(const Geometry &g);

    static constexpr int MinVideoWidth = 320;

    static constexpr int MinBottomHeight = 100;
};

} // namespace usws
