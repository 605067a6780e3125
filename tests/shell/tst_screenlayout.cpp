/*
 * Checks ScreenLayout's pure arithmetic without creating widgets. layoutFor maps an exact screen
 * size to one of eight table layouts, with 0 for any size not in the table. compute turns a layout
 * number and an Input into a Geometry holding video and demo rectangles, bottom-page height,
 * print-area width and six boxes. fitInto then shrinks that Geometry to a real page. Expected
 * values are the table's pixels, adjusted where the inputs make them impossible: negative
 * positions are clamped, bottoms shortened and videos scaled.
 */
#include "shell/ScreenLayout.h"

#include <QtTest>

using namespace usws;

class TstScreenLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutForSize_data();
    void layoutForSize();
    void geometry_data();
    void geometry();
    void impossibleTableValuesAreClamped();
    void tallVideoSitsAtTop();
    void tablesBottomHeightOnATallPage();
    void boxesStayInsideThePrintArea_data();
    void boxesStayInsideThePrintArea();
    void videoShrinksToThePage_data();
    void videoShrinksToThePage();
};

// Sizes must match exactly: 1360x768, close to 1366x768, still gets layout 0, as does the larger
// unlisted 2560x1440.
void TstScreenLayout::layoutForSize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("layout");
    QTest::newRow("1024x768") << QSize(1024, 768) << 0;
    QTest::newRow("1280x1024") << QSize(1280, 1024) << 1;
    QTest::newRow("1440x900 default") << QSize(1440, 900) << 2;
    QTest::newRow("1680x1050") << QSize(1680, 1050) << 3;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 4;
    QTest::newRow("1280x800") << QSize(1280, 800) << 5;
    QTest::newRow("1366x768") << QSize(1366, 768) << 6;
    QTest::newRow("1600x900") << QSize(1600, 900) << 7;
    QTest::newRow("1360x768 not in table") << QSize(1360, 768) << 0;
    QTest::newRow("2560x1440 not in table") << QSize(2560, 1440) << 0;
}

void TstScreenLayout::layoutForSize()
{
    QFETCH(QSize, screen);
    QFETCH(int, layout);
    QCOMPARE(ScreenLayout::layoutFor(screen), layout);
}

// Every row uses the Input set in geometry(). The centred layouts 1, 2 and 7 are expected to
// report a mainpageWidth of -1, while the others report their table page width.
void TstScreenLayout::geometry_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<QRect>("video");
    QTest::addColumn<QRect>("demo");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("printWidth");
    QTest::addColumn<QRect>("firstBox");
    QTest::addColumn<QRect>("lastBox");
    // Video 640 x 480, host 1000 x 800, title 20, print area 320 high. On
    // this 800-pixel page layouts 3 and 4 shorten their bottom pages
    // (895 - 480 and 925 - 480 would hide part of the video).
    QTest::newRow("3") << 3 << 1150 << QRect(70, 0, 640, 480) << QRect(70, 0, 640, 480) << 320 << 370
                       << QRect(2, 50, 180, 135) << QRect(187, 330, 180, 135);
    // Page width 1378 and print width 600 come from the table, not the Input. Bottom is 800 - 480
    // = 320, not the table's 925 - 480.
    QTest::newRow("4") << 4 << 1378 << QRect(69, 0, 640, 480) << QRect(69, 0, 640, 480) << 320 << 600
                       << QRect(120, 30, 180, 135) << QRect(320, 310, 180, 135);
    // Layout 5 keeps its own video size of 480x369 and demo size of 480x360, whatever the 640x480
    // input.
    QTest::newRow("5 fixed video size") << 5 << 930 << QRect(85, 0, 480, 369) << QRect(85, 0, 480, 360) << 280 << 280
                                        << QRect(15, 30, 120, 90) << QRect(145, 270, 120, 90);
    // Same page width, print width and boxes as layout 5, but the video is 480x360 and the bottom
    // is 250.
    QTest::newRow("6") << 6 << 930 << QRect(85, 0, 480, 360) << QRect(85, 0, 480, 360) << 250 << 280
                       << QRect(15, 30, 120, 90) << QRect(145, 270, 120, 90);
    // Centred layouts: left = (1000 - 640 - print) / 2, bottom = 800 - 480.
    QTest::newRow("1 one column") << 1 << -1 << QRect(135, 0, 640, 480) << QRect(135, 0, 640, 480) << 320 << 90
                                  << QRect(5, 20 + 0 + 1 * 0, 80, 67) << QRect(5, 20 + 5 * 67, 80, 67);
    // Left is (1000 - 640 - 260) / 2 = 50, and the last box starts at x 132, one 120-pixel column
    // plus a 6-pixel gap after the first.
    QTest::newRow("2 spread") << 2 << -1 << QRect(50, 0, 640, 480) << QRect(50, 0, 640, 480) << 320 << 260
                              << QRect(6, 27, 120, 90) << QRect(132, 20 + 180 + 21, 120, 90);
    // The same print width as layout 2 gives the same video position, but with smaller 90x67
    // boxes.
    QTest::newRow("7 small boxes") << 7 << -1 << QRect(50, 0, 640, 480) << QRect(50, 0, 640, 480) << 320 << 260
                                   << QRect(26, 44, 90, 67) << QRect(142, 20 + 134 + 72, 90, 67);
}

// Only the first and last of the six boxes are compared, which pins the grid's two corners.
void TstScreenLayout::geometry()
{
    QFETCH(int, layout);
    QFETCH(int, pageWidth);
    QFETCH(QRect, video);
    QFETCH(QRect, demo);
    QFETCH(int, bottom);
    QFETCH(int, printWidth);
    QFETCH(QRect, firstBox);
    QFETCH(QRect, lastBox);
    ScreenLayout::Input in;
    in.mainpageWidth = 1000;
    in.vpanel = QSize(1000, 800);
    in.video = QSize(640, 480);
    in.titleHeight = 20;
    in.imgAllPanelHeight = 320;
    const ScreenLayout::Geometry g = ScreenLayout::compute(layout, in);
    QCOMPARE(g.mainpageWidth, pageWidth);
    QCOMPARE(g.video, video);
    QCOMPARE(g.demo, demo);
    QCOMPARE(g.bottomHeight, bottom);
    QCOMPARE(g.imgAllPanelWidth, printWidth);
    QCOMPARE(g.boxes.size(), 6);
    QCOMPARE(g.boxes.first(), firstBox);
    QCOMPARE(g.boxes.last(), lastBox);
}

void TstScreenLayout::impossibleTableValuesAreClamped()
{
    // Layout 0 with the default video: the table would put the video at
    // x = -16 and give the two box columns only 142 pixels.
    ScreenLayout::Input in;
    // Clamped, the video's left becomes 0 and the print area widens to 265, so two 120-pixel
    // columns fit: box 1 sits at x = 15 + 120 + 10 = 145. The page grows to 640 + 265 = 905.
    in.video = QSize(640, 480);
    const ScreenLayout::Geometry g = ScreenLayout::compute(0, in);
    QCOMPARE(g.video.left(), 0);
    QCOMPARE(g.imgAllPanelWidth, 265);
    QCOMPARE(g.mainpageWidth, 640 + 265);
    QCOMPARE(g.bottomHeight, 255);
    QCOMPARE(g.boxes.at(1), QRect(145, 30, 120, 90));
    // A small video keeps the table's page width.
    in.video = QSize(320, 240);
    QCOMPARE(ScreenLayout::compute(0, in).mainpageWidth, 750);
}

// A 700-high video in a 500-high host cannot be centred vertically, so its top is 0. The bottom
// pages take MinBottomHeight instead of 500 - 700 = -200.
void TstScreenLayout::tallVideoSitsAtTop()
{
    ScreenLayout::Input in;
    in.vpanel = QSize(800, 500);
    in.video = QSize(640, 700);
    in.imgAllPanelHeight = 100;
    const ScreenLayout::Geometry g = ScreenLayout::compute(1, in);
    QCOMPARE(g.video.top(), 0);
    QCOMPARE(g.bottomHeight, ScreenLayout::MinBottomHeight);
    // Wider than the host: left 0.
    in.video = QSize(900, 300);
    QCOMPARE(ScreenLayout::compute(1, in).video.left(), 0);
}

// On a 1000-high host the table's bottoms of 895 - 480 = 415 and 925 - 480 = 445 fit. On the
// 800-high host in geometry_data both shorten to 320.
void TstScreenLayout::tablesBottomHeightOnATallPage()
{
    ScreenLayout::Input in;
    in.vpanel = QSize(1378, 1000);
    in.video = QSize(640, 480);
    QCOMPARE(ScreenLayout::compute(3, in).bottomHeight, 895 - 480);
    QCOMPARE(ScreenLayout::compute(4, in).bottomHeight, 925 - 480);
}

// One row per layout, 0 through 7.
void TstScreenLayout::boxesStayInsideThePrintArea_data()
{
    QTest::addColumn<int>("layout");
    for (int l = 0; l < 8; ++l)
        QTest::addRow("layout %d", l) << l;
}

// compute runs twice. The first call finds the bottom height so the print area can be given
// exactly the rest of the 900-pixel host.
void TstScreenLayout::boxesStayInsideThePrintArea()
{
    QFETCH(int, layout);
    ScreenLayout::Input in;
    in.vpanel = QSize(1100, 900);
    in.video = QSize(640, 480);
    in.titleHeight = 20;
    in.imgAllPanelHeight = 900 - ScreenLayout::compute(layout, in).bottomHeight;
    const ScreenLayout::Geometry g = ScreenLayout::compute(layout, in);
    for (const QRect &box : g.boxes) {
        QVERIFY(box.left() >= 0);
        QVERIFY2(box.right() < g.imgAllPanelWidth, qPrintable(QString::number(box.right())));
        QVERIFY(box.top() >= 0);
    }
    QVERIFY(g.video.left() >= 0 && g.video.top() >= 0);
    QVERIFY(g.bottomHeight > 0);
}

void TstScreenLayout::videoShrinksToThePage_data()
{
    // Shrinking keeps the video's aspect ratio. In the first row 340 wide gives 340 * 576 / 768 =
    // 255 high.
    QTest::addColumn<int>("layout");
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QRect>("expected");
    // 1024x768: layout 0 asks for 768 + 270 pixels, the page beside the right
    // panel has about 610; the video takes the 340 left of the print area.
    QTest::newRow("1024x768 narrow page") << 0 << QSize(768, 576) << QSize(610, 600) << QRect(0, 0, 340, 255);
    // Wide enough: the table's geometry, to the pixel.
    QTest::newRow("page as the table wants") << 0 << QSize(768, 576) << QSize(1038, 900) << QRect(0, 0, 768, 576);
    // Wide but low: the height decides.
    QTest::newRow("low page") << 3 << QSize(640, 480) << QSize(1400, 500) << QRect(248, 0, 533, 400);
    // Layout 2's 260-pixel print area leaves 700 - 260 = 440 of width, and 440 * 768 / 1024 = 330
    // high.
    QTest::newRow("centred layout, narrow") << 2 << QSize(1024, 768) << QSize(700, 900) << QRect(0, 0, 440, 330);
}

// fitInto is expected to move or shrink only the video and demo, keeping the print area and boxes
// exactly as compute gave them. The last check ties minimumPageWidth to the print width plus
// MinVideoWidth.
void TstScreenLayout::videoShrinksToThePage()
{
    QFETCH(int, layout);
    QFETCH(QSize, video);
    QFETCH(QSize, page);
    QFETCH(QRect, expected);
    ScreenLayout::Input in;
    in.mainpageWidth = page.width();
    in.vpanel = page;
    in.video = video;
    in.imgAllPanelHeight = 400;
    const ScreenLayout::Geometry table = ScreenLayout::compute(layout, in);
    const ScreenLayout::Geometry g = ScreenLayout::fitInto(table, page);
    QCOMPARE(g.video, expected);
    QCOMPARE(g.demo.size(), g.video.size());
    // Never under the print area or the bottom pages.
    QVERIFY(g.video.right() < page.width() - g.imgAllPanelWidth);
    QVERIFY(g.video.bottom() < page.height() - g.bottomHeight);
    // The print area and its boxes stay as the table gives them.
    QCOMPARE(g.imgAllPanelWidth, table.imgAllPanelWidth);
    QCOMPARE(g.boxes, table.boxes);
    QVERIFY(ScreenLayout::minimumPageWidth(g) <= g.imgAllPanelWidth + ScreenLayout::MinVideoWidth);
}

// GUI-less main: ScreenLayout works only on QSize and QRect values.
QTEST_GUILESS_MAIN(TstScreenLayout)
#include "tst_screenlayout.moc"
