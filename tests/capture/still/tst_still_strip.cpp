/*
 * Tests CapturedStrip on its own, with no station or video. writeStill fills temporary folders
 * with plain-coloured JPEGs. reloadStrip or addStill turns those files into thumbnails, which are
 * then checked for order, captions, pixmaps and grid position. Other tests cover capacity, marking
 * and restoring, buffer copies, the column rule, print-box assignment and the scroll position
 * after opening a case. captionsOf reduces the strip to file names, so order can be compared as a
 * list.
 */
#include "capture/still/ui/CapturedStrip.h"
#include "capture/still/ui/StripThumbnail.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

namespace {

// Creates the folder if needed and writes a 320x240 JPEG of one colour at quality 90, then returns
// its full path for later checks.
QString writeStill(const QString &folder, const QString &name, QColor colour)
{
    QDir().mkpath(folder);
    QImage image(320, 240, QImage::Format_RGB888);
    image.fill(colour);
    const QString path = QDir(folder).filePath(name);
    image.save(path, "JPEG", 90);
    return path;
}

// Returns the strip's file names in thumbnail order, dropping the folder so lists can be compared
// directly.
QStringList captionsOf(const CapturedStrip &strip)
{
    QStringList out;
    for (int i = 0; i < strip.count(); ++i)
        out << QFileInfo(strip.thumbnail(i)->Caption()).fileName();
    return out;
}

} // namespace

class TestStillStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rebuildsInCaptureOrder();
    void capacityRefusesAndFolderRaisesIt();
    void markAndRestore();
    void restoreOfVanishedFileSaysSo();
    void bufferCopiesAreKept();
    void columns_data();
    void columns();
    void oneThumbnailPerPrintBox();
    void scrolledToTheNewestAfterOpeningAndShowing_data();
    void scrolledToTheNewestAfterOpeningAndShowing();
};

// reloadStrip must take only the c-prefixed stills, order them by name, and number, caption and
// lay them out in that order.
void TestStillStrip::rebuildsInCaptureOrder()
{
    QTemporaryDir dir;
    // Written out of order; names carry the time of day.
    writeStill(dir.path(), QStringLiteral("c1015002.jpg"), Qt::red);
    writeStill(dir.path(), QStringLiteral("c0931054711.jpg"), Qt::green);
    writeStill(dir.path(), QStringLiteral("c1000007.jpg"), Qt::blue);
    // rpt1.jpg does not start with c, so it is not counted: reloadStrip returns 3 for four files.
    writeStill(dir.path(), QStringLiteral("rpt1.jpg"), Qt::white);

    CapturedStrip strip;
    strip.resize(400, 300);
    // The spy's last emission must carry the final count, 3, after the rebuild.
    QSignalSpy counts(&strip, &CapturedStrip::countChanged);
    QCOMPARE(strip.reloadStrip(dir.path()), 3);
    QCOMPARE(captionsOf(strip), (QStringList{QStringLiteral("c0931054711.jpg"), QStringLiteral("c1000007.jpg"),
                                             QStringLiteral("c1015002.jpg")}));
    QCOMPARE(counts.last().first().toInt(), 3);
    StripThumbnail *third = strip.thumbnail(2);
    QCOMPARE(third->NumCaption(), QStringLiteral("第 3 幅"));
    QCOMPARE(third->toolTip(), QStringLiteral("第 3 幅,未打印"));
    // Only the small picture is kept.
    QCOMPARE(third->pixmap().size(), QSize(120, 90));
    // Grid: 400 px of viewport minus the scroll bar give 3 columns; the third sits at column 2.
    QCOMPARE(third->pos(), QPoint(2 * 122, 0));

    // Opening another case replaces everything.
    QTemporaryDir other;
    writeStill(other.path(), QStringLiteral("c1100001.jpg"), Qt::gray);
    QCOMPARE(strip.reloadStrip(other.path()), 1);
    QCOMPARE(captionsOf(strip), QStringList{QStringLiteral("c1100001.jpg")});
}

// Capacity covers all thumbnails, marked or not, and reloading a folder that holds more stills
// raises the capacity to fit them.
void TestStillStrip::capacityRefusesAndFolderRaisesIt()
{
    QTemporaryDir dir;
    CapturedStrip strip;
    strip.setCapacity(2);
    QImage thumb(120, 90, QImage::Format_RGB888);
    thumb.fill(Qt::red);
    QVERIFY(strip.addStill(writeStill(dir.path(), QStringLiteral("c1000001.jpg"), Qt::red), thumb).ok());
    QVERIFY(strip.addStill(writeStill(dir.path(), QStringLiteral("c1000002.jpg"), Qt::red), thumb).ok());
    // A marked thumbnail still counts against the capacity.
    strip.markDeleted(0);
    QVERIFY(strip.isFull());
    // The third file is never written; the refusal comes from the capacity check.
    const Result<StripThumbnail *> third = strip.addStill(dir.filePath(QStringLiteral("c1000003.jpg")), thumb);
    QVERIFY(!third.ok());
    QCOMPARE(third.error(), QStringLiteral("采集缓冲区已满!"));
    QCOMPARE(strip.count(), 2);

    // A case with more stills than the capacity shows them all and keeps the larger capacity.
    for (int i = 3; i <= 5; ++i)
        writeStill(dir.path(), QStringLiteral("c100000%1.jpg").arg(i), Qt::red);
    // Five c-prefixed files exceed the capacity of 2, so the capacity becomes 5 and the strip is
    // full again.
    QCOMPARE(strip.reloadStrip(dir.path()), 5);
    QCOMPARE(strip.capacity(), 5);
    QVERIFY(strip.isFull());
}

// Marking swaps the pixmap and lists the path for deletion without removing the file; restoring
// undoes both.
void TestStillStrip::markAndRestore()
{
    QTemporaryDir dir;
    writeStill(dir.path(), QStringLiteral("c1000001.jpg"), Qt::red);
    const QString second = writeStill(dir.path(), QStringLiteral("c1000002.jpg"), Qt::green);
    CapturedStrip strip;
    strip.reloadStrip(dir.path());
    const QImage before = strip.thumbnail(1)->pixmap().toImage();

    strip.markDeleted(1);
    QVERIFY(strip.thumbnail(1)->isMarkedDeleted());
    QCOMPARE(strip.markedForDeletion(), QStringList{second});
    QVERIFY(strip.thumbnail(1)->pixmap().toImage() != before);
    // The file stays until the case is saved.
    QVERIFY(QFile::exists(second));

    QVERIFY(strip.restore(1).ok());
    QVERIFY(!strip.thumbnail(1)->isMarkedDeleted());
    QVERIFY(strip.markedForDeletion().isEmpty());
    // Pixel (60, 45) is the centre of the 120x90 thumbnail; a strong green there shows the
    // original picture is back.
    QCOMPARE(strip.thumbnail(1)->pixmap().toImage().pixelColor(60, 45).green() > 100, true);
}

// If the marked file is gone, restore must fail, and its error must name the missing path.
void TestStillStrip::restoreOfVanishedFileSaysSo()
{
    QTemporaryDir dir;
    const QString path = writeStill(dir.path(), QStringLiteral("c1000001.jpg"), Qt::red);
    CapturedStrip strip;
    strip.reloadStrip(dir.path());
    strip.markDeleted(0);
    QVERIFY(QFile::remove(path));
    const Status restored = strip.restore(0);
    QVERIFY(!restored.ok());
    QVERIFY(restored.error().contains(path));
}

// Each saveToBuffer call writes a new file in the buffer folder, even for the same thumbnail, and
// leaves the case's still in place.
void TestStillStrip::bufferCopiesAreKept()
{
    QTemporaryDir dir;
    const QString still = writeStill(dir.filePath(QStringLiteral("case")), QStringLiteral("c1000001.jpg"), Qt::red);
    CapturedStrip strip;
    strip.setBufferFolder(dir.filePath(QStringLiteral("houtaiCap")));
    strip.reloadStrip(dir.filePath(QStringLiteral("case")));
    const Result<QString> a = strip.saveToBuffer(0);
    const Result<QString> b = strip.saveToBuffer(0);
    QVERIFY2(a.ok(), qPrintable(a.error()));
    QVERIFY2(b.ok(), qPrintable(b.error()));
    QVERIFY(a.value() != b.value());
    QCOMPARE(QDir(dir.filePath(QStringLiteral("houtaiCap"))).entryList(QDir::Files).size(), 2);
    // The buffer file name must be c, then 17 digits, then .jpg.
    QVERIFY(QFileInfo(a.value()).fileName().contains(QRegularExpression(QStringLiteral("^c\\d{17}\\.jpg$"))));
    QVERIFY(QFile::exists(still));
}

// The row names use 120 px per column: 640/120 = 5.33 gives 5, a half goes to the even neighbour
// (5.5 gives 6, 4.5 gives 4), and a narrow width still gives one column.
void TestStillStrip::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("640: 5.33 -> 5") << 640 << 5;
    QTest::newRow("660: 5.5 -> even 6") << 660 << 6;
    QTest::newRow("540: 4.5 -> even 4") << 540 << 4;
    QTest::newRow("narrow still shows one") << 30 << 1;
}

void TestStillStrip::columns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(CapturedStrip::columnsFor(width), columns);
}

// A print box holds one thumbnail: giving box 1 to thumbnail 1 takes it from thumbnail 0, and
// another box does not disturb box 1.
void TestStillStrip::oneThumbnailPerPrintBox()
{
    QTemporaryDir dir;
    writeStill(dir.path(), QStringLiteral("c1000001.jpg"), Qt::red);
    const QString second = writeStill(dir.path(), QStringLiteral("c1000002.jpg"), Qt::green);
    CapturedStrip strip;
    strip.reloadStrip(dir.path());
    // No sender has been set yet, so sending must fail.
    QVERIFY(!strip.sendToPrintBox(0, 1)); // no print boxes yet
    QStringList received;
    strip.setPrintBoxSender([&](int box, const QString &path) {
        received << QString::number(box) + QLatin1Char(':') + path;
        return true;
    });
    QVERIFY(strip.sendToPrintBox(0, 1));
    QVERIFY(strip.sendToPrintBox(1, 1));
    QCOMPARE(received.last(), QStringLiteral("1:") + second);
    // Thumbnail 0 went to box 1 first, but box 1 then moved to thumbnail 1, so thumbnail 0 is back
    // to the not-printed caption.
    QCOMPARE(strip.thumbnail(0)->PrintCaption(), QStringLiteral("未打印"));
    QCOMPARE(strip.thumbnail(0)->toolTip(), QStringLiteral("第 1 幅,未打印"));
    QCOMPARE(strip.thumbnail(1)->toolTip(), QStringLiteral("第 2 幅,打印[1]"));
    // Another box leaves the first box's thumbnail alone.
    QVERIFY(strip.sendToPrintBox(0, 2));
    QCOMPARE(strip.thumbnail(1)->PrintCaption(), QStringLiteral("打印[1]"));
    QCOMPARE(strip.thumbnail(0)->PrintCaption(), QStringLiteral("打印[2]"));
}

// The strip must end scrolled to the newest thumbnail, whether its tab was in front when the case
// opened or was raised later.
void TestStillStrip::scrolledToTheNewestAfterOpeningAndShowing_data()
{
    QTest::addColumn<bool>("openedWhileHidden");
    QTest::newRow("strip's tab in front") << false;
    QTest::newRow("another tab in front") << true;
}

// Thirty stills in a 280 px wide tab make a strip much taller than its viewport, so the scroll
// position matters.
void TestStillStrip::scrolledToTheNewestAfterOpeningAndShowing()
{
    QFETCH(bool, openedWhileHidden);
    QTemporaryDir dir;
    for (int i = 0; i < 30; ++i)
        writeStill(dir.path(), QStringLiteral("c10%1.jpg").arg(i, 4, 10, QLatin1Char('0')), Qt::darkCyan);

    // The right-hand panel: the strip on "已采图像" beside another page.
    QTabWidget tabs;
    // addTab reparents both pages to the tab widget, which deletes them when it goes out of scope.
    auto *strip = new CapturedStrip;
    auto *other = new QWidget;
    tabs.addTab(other, QStringLiteral("报告"));
    tabs.addTab(strip, QStringLiteral("已采图像"));
    tabs.resize(280, 400);
    tabs.setCurrentWidget(openedWhileHidden ? other : static_cast<QWidget *>(strip));
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));

    QCOMPARE(strip->reloadStrip(dir.path()), 30);
    QScrollBar *bar = strip->verticalScrollBar();
    if (openedWhileHidden) {
        // The wait lets any scrolling that happens while the strip is hidden run out before its
        // tab is shown.
        QTest::qWait(200);
        tabs.setCurrentWidget(strip);
    }
    // 30 thumbnails in 2 columns are 15 rows of 92 px: far more than 400 px.
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    // The newest thumbnail is in view.
    const QRect last = strip->thumbnail(29)->geometry().translated(0, -bar->value());
    QVERIFY(strip->viewport()->rect().contains(last));

    // The user scrolls up, looks at another page and comes back: at the end again.
    bar->setValue(0);
    tabs.setCurrentWidget(other);
    QTest::qWait(50);
    tabs.setCurrentWidget(strip);
    QTRY_COMPARE(bar->value(), bar->maximum());
    // This shows the end is really below the top, so the comparison above is not 0 == 0.
    QVERIFY(bar->value() > 0);
}

QTEST_MAIN(TestStillStrip)
#include "tst_still_strip.moc"
