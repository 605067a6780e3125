// The six print pictures: moving, gaps, the picture list and the rptN.jpg files.

#include "output/PrintBoxSet.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace usws;

namespace {

// A uniform image of one colour, so any pixel can be checked.
QImage flat(QColor colour)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestPrintBoxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // filled lists the box numbers given a picture; list is their rptN.jpg names in ascending
    // order joined by ";". gaps reports only the first empty box below the last filled one; for
    // example, box 6 alone gives [1], not 1 to 5.
    void pictureListAndGaps_data()
    {
        QTest::addColumn<QList<int>>("filled");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("gaps");
        QTest::newRow("none") << QList<int>{} << "" << QList<int>{};
        QTest::newRow("one and three") << QList<int>{1, 3} << "rpt1.jpg;rpt3.jpg" << QList<int>{2};
        QTest::newRow("one two four") << QList<int>{1, 2, 4} << "rpt1.jpg;rpt2.jpg;rpt4.jpg" << QList<int>{3};
        QTest::newRow("only six") << QList<int>{6} << "rpt6.jpg" << QList<int>{1};
        QTest::newRow("first three") << QList<int>{1, 2, 3} << "rpt1.jpg;rpt2.jpg;rpt3.jpg" << QList<int>{};
    }
    void pictureListAndGaps()
    {
        QFETCH(QList<int>, filled);
        QFETCH(QString, list);
        QFETCH(QList<int>, gaps);
        PrintBoxSet boxes;
        for (int b : filled)
            boxes.setPicture(b, flat(Qt::red));
        QCOMPARE(boxes.reportPictureList(), list);
        QCOMPARE(boxes.gaps(), gaps);
    }

    // The box number is placed inside the brackets of the message.
    void gapText()
    {
        QCOMPARE(PrintBoxSet::gapText(3), QStringLiteral("报告图片[3]为空,请重新选择要打印的图片,尽量不要为空!"));
    }

    // Dragging box 2 onto box 5 moves the picture; onto itself changes nothing.
    void moveBetweenBoxes()
    {
        // The spy is created after setPicture, so it counts only signals from move.
        PrintBoxSet boxes;
        boxes.setPicture(2, flat(Qt::blue), QStringLiteral("c1.jpg"));
        QSignalSpy spy(&boxes, &PrintBoxSet::changed);
        // A move onto the same box emits nothing.
        boxes.move(2, 2);
        QCOMPARE(spy.count(), 0);
        boxes.move(2, 5);
        QVERIFY(boxes.isEmpty(2));
        QCOMPARE(boxes.picture(5).pixelColor(1, 1), QColor(Qt::blue));
        QCOMPARE(boxes.source(5), QStringLiteral("c1.jpg"));
        // A real move emits changed twice.
        QCOMPARE(spy.count(), 2);
    }

    // Saving writes the filled boxes and deletes stale files of empty boxes;
    // a gap refuses the save and leaves every file alone.
    void saveAndLoad()
    {
        QTemporaryDir dir;
        PrintBoxSet boxes;
        boxes.setPicture(1, flat(Qt::red));
        boxes.setPicture(2, flat(Qt::green));
        QFile stale(dir.filePath(QStringLiteral("rpt3.jpg")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("old");
        stale.close();
        // With true, the same files also appear under out/, as the loop checks. The stale rpt3.jpg
        // belongs to an empty box and is removed.
        QVERIFY(boxes.save(dir.path(), true));
        for (const QString &sub : {QString(), QStringLiteral("out/")}) {
            QVERIFY(QFile::exists(dir.filePath(sub + QStringLiteral("rpt1.jpg"))));
            QVERIFY(QFile::exists(dir.filePath(sub + QStringLiteral("rpt2.jpg"))));
            QVERIFY(!QFile::exists(dir.filePath(sub + QStringLiteral("rpt3.jpg"))));
        }

        boxes.setPicture(4, flat(Qt::blue));
        // Box 4 is filled while box 3 is empty, so the save is refused with the gap text for 3 and
        // writes nothing, not even rpt4.jpg.
        const Status refused = boxes.save(dir.path(), false);
        QVERIFY(!refused);
        QCOMPARE(refused.error(), PrintBoxSet::gapText(3));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("rpt4.jpg"))));

        // load replaces the whole set: the picture put in box 6 beforehand is gone, since the list
        // holds only the two loaded files.
        PrintBoxSet opened;
        opened.setPicture(6, flat(Qt::black));
        opened.load(dir.path());
        QCOMPARE(opened.reportPictureList(), QStringLiteral("rpt1.jpg;rpt2.jpg"));
        const QColor c = opened.picture(2).pixelColor(80, 60);
        // JPEG is lossy, so the green box is checked with thresholds rather than an exact colour.
        QVERIFY(c.green() > 200 && c.red() < 60);
    }

    void unreadableFileIsRefused()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("x.jpg")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no picture");
        f.close();
        PrintBoxSet boxes;
        // A file that does not decode as a picture is refused and the box stays empty.
        QVERIFY(!boxes.loadFile(1, f.fileName()));
        QVERIFY(boxes.isEmpty(1));
        // Box 7 is outside 1 to 6 and is refused as well.
        QVERIFY(!boxes.loadFile(7, f.fileName()));
    }
};

QTEST_MAIN(TestPrintBoxes)
#include "tst_output_printboxes.moc"
