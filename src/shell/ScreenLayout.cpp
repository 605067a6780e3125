/*
 * Computes the geometry of the new-patient page for each layout number. layoutFor maps a screen
 * size to a table index. compute places the video and demonstration panels, the bottom height, the
 * print-area width and its six boxes from the current sizes. fitInto scales both panels down to
 * the page really available, and minimumPageWidth bounds how narrow the page may get. All of it is
 * arithmetic on Input and Geometry values, with no widgets touched.
 */
#include "shell/ScreenLayout.h"

#include <algorithm>

namespace usws {

namespace {

// Six boxes in two columns and three rows: the box size, the top-left corner of the first box, and
// the distance between column origins and between row origins.
struct Grid
{
    QSize box;
    QPoint first;
    int columnStep;
    int rowStep;
};

// Boxes come in row-major order: with first (15, 30), column step 130 and row step 105, the second
// box starts at (145, 30) and the third at (15, 135).
QList<QRect> gridBoxes(const Grid &g)
{
    QList<QRect> out;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            out.append(QRect(QPoint(g.first.x() + col * g.columnStep, g.first.y() + row * g.rowStep), g.box));
    return out;
}

// Layouts 2 and 7: two columns spread evenly over the print area.
QList<QRect> spreadBoxes(const QSize &box, int areaWidth, int areaHeight, int title)
{
    // t is the horizontal gap, used three times (left, between, right), and c is the vertical gap,
    // used four times. For a 260-wide area and 120-wide boxes, t = (260 - 240) / 3 = 6, so the
    // columns start at 6 and 132.
    const int t = std::max(0, (areaWidth - 2 * box.width()) / 3);
    const int c = std::max(0, (areaHeight - title - 3 * box.height()) / 4);
    QList<QRect> out;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            out.append(QRect(t + col * (box.width() + t), title + row * box.height() + (row + 1) * c, box.width(),
                             box.height()));
    return out;
}

int half(int v)
{
    return v / 2; // truncation toward zero
}

} // namespace

QString ScreenLayout::sizeText(const QSize &screen)
{
    return QString::number(screen.width()) + QLatin1Char('_') + QString::number(screen.height());
}

int ScreenLayout::layoutFor(const QSize &screen)
{
    static const QStringList table{QStringLiteral("1024_768"),  QStringLiteral("1280_1024"), QStringLiteral("1440_900"),
                                   QStringLiteral("1680_1050"), QStringLiteral("1920_1080"), QStringLiteral("1280_800"),
                                   QStringLiteral("1366_768"),  QStringLiteral("1600_900")};
    const qsizetype at = table.indexOf(sizeText(screen));
    return at < 0 ? 0 : int(at);
}

ScreenLayout::Geometry ScreenLayout::compute(int layout, const Input &in)
{
    Geometry g;
    const int W = in.video.width();
    const int H = in.video.height();

    // Layouts 0, 3, 4, 5, 6: a fixed page width with the video at the top,
    // centred in what the print area leaves.
    auto fixedPage = [&](int pageWidth, QSize video, QSize demo, int printWidth, const Grid &grid) {
        // needed is one past the rightmost box edge. For layout 0 the second column ends at 145 +
        // 120 - 1 = 264, so needed is 265, and the print area widens to 265 whenever W - 498 is
        // smaller.
        const QList<QRect> boxes = gridBoxes(grid);
        int needed = 0;
        for (const QRect &r : boxes)
            needed = std::max(needed, r.right() + 1);
        g.imgAllPanelWidth = std::max(printWidth, needed);
        g.mainpageWidth = std::max(pageWidth, video.width() + g.imgAllPanelWidth);
        // Centres the video in the width the print area leaves: for a page of 750, a print area of
        // 265 and a 400-wide video, left = half(85) = 42.
        const int left = std::max(0, half(g.mainpageWidth - g.imgAllPanelWidth - video.width()));
        g.video = QRect(QPoint(left, 0), video);
        g.demo = QRect(QPoint(left, 0), demo);
        g.boxes = boxes;
    };
    // Layouts 1, 2, 7: the page keeps its width; the video is centred in the
    // video host beside the print area.
    auto centred = [&](int printWidth) {
        g.imgAllPanelWidth = printWidth;
        // The bottom pages take the height the video leaves, but never less than MinBottomHeight.
        g.bottomHeight = std::max(MinBottomHeight, in.vpanel.height() - H);
        // The video is centred only when it is narrower than the host; the print width is
        // subtracted so it is centred beside the print area.
        const int left = W < in.vpanel.width() ? std::max(0, half(in.vpanel.width() - W - printWidth)) : 0;
        const int spare = in.vpanel.height() - H - g.bottomHeight;
        const int top = spare > 0 ? half(spare) : 0;
        g.video = QRect(left, top, W, H);
        g.demo = g.video;
    };

    switch (layout) {
    // Any layout number outside 1..7 is treated as layout 0.
    default:
    case 0:
        fixedPage(750, in.video, in.video, W - 498, {{120, 90}, {15, 30}, 130, 105});
        g.bottomHeight = 255;
        break;
    case 1: {
        centred(90);
        const int T = in.titleHeight;
        // Layout 1 stacks six 80x67 boxes in one column, with the leftover height split into seven
        // equal gaps. For a height of 500 and a title of 20, gap = (500 - 20 - 402) / 7 = 11, and
        // box i starts at 20 + (i - 1) * 67 + i * 11, so the first is at 31 and half(10) = 5
        // centres it in the 90-wide column.
        const int gap = std::max(0, (in.imgAllPanelHeight - T - 6 * 67) / 7);
        for (int i = 1; i <= 6; ++i)
            g.boxes.append(QRect(half(90 - 80), T + (i - 1) * 67 + i * gap, 80, 67));
        break;
    }
    case 2:
        centred(260);
        g.boxes = spreadBoxes({120, 90}, 260, in.imgAllPanelHeight, in.titleHeight);
        break;
    case 3:
        fixedPage(1150, in.video, in.video, 370, {{180, 135}, {2, 50}, 185, 140});
        g.bottomHeight = std::max(MinBottomHeight, 895 - H);
        break;
    case 4:
        fixedPage(1378, in.video, in.video, 600, {{180, 135}, {120, 30}, 200, 140});
        g.bottomHeight = std::max(MinBottomHeight, 925 - H);
        break;
    case 5:
        fixedPage(930, {480, 369}, {480, 360}, 280, {{120, 90}, {15, 30}, 130, 120});
        g.bottomHeight = 280;
        break;
    case 6:
        fixedPage(930, {480, 360}, {480, 360}, 280, {{120, 90}, {15, 30}, 130, 120});
        g.bottomHeight = 250;
        break;
    case 7:
        centred(260);
        g.boxes = spreadBoxes({90, 67}, 260, in.imgAllPanelHeight, in.titleHeight);
        break;
    }
    // The table's bottom heights assume a page tall enough for the video;
    // on a shorter page the video keeps its height and the bottom pages shrink.
    if (g.mainpageWidth > 0 && in.vpanel.height() > 0)
        g.bottomHeight = std::max(MinBottomHeight, std::min(g.bottomHeight, in.vpanel.height() - g.video.height()));
    return g;
}

ScreenLayout::Geometry ScreenLayout::fitInto(Geometry g, const QSize &page)
{
    // The room for the panels is what the print area and the bottom pages leave, clamped at zero.
    const int roomWidth = std::max(0, page.width() - g.imgAllPanelWidth);
    const int roomHeight = std::max(0, page.height() - g.bottomHeight);
    const QRect both = g.video.united(g.demo);
    // The geometry is returned unchanged when there is nothing to show or when the union of both
    // panels already ends inside the room.
    if (both.isEmpty() || (both.right() < roomWidth && both.bottom() < roomHeight))
        return g;
    // One scale for both panels, so the demonstration frame still covers the
    // video exactly.
    const double scale = std::min(double(roomWidth) / both.width(), double(roomHeight) / both.height());
    const auto shrink = [&](const QRect &r) {
        const QSize size(qRound(r.width() * scale), qRound(r.height() * scale));
        // Each panel is re-centred in the room width by its own scaled size and moved to the top.
        const int left = std::max(0, (roomWidth - size.width()) / 2);
        return QRect(QPoint(left, 0), size);
    };
    g.video = shrink(g.video);
    g.demo = shrink(g.demo);
    return g;
}

int ScreenLayout::minimumPageWidth(const Geometry &g)
{
    if (g.mainpageWidth <= 0)
        return 0;
    // The page must hold the print area plus MinVideoWidth but never more than the table's own
    // width; a geometry without a page width (-1) imposes no minimum.
    return std::min(g.mainpageWidth, g.imgAllPanelWidth + MinVideoWidth);
}

} // namespace usws
