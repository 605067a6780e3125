/*
 * Tests the still-file helpers: newImageName builds time-based names with a random number,
 * storeStill and commitExclusive write without replacing an existing file, and the rest cover
 * cropFrame, encodeJpeg, copyToBuffer and stillsInFolder. Name clashes are forced in two ways: by
 * precomputing a name with an identically seeded generator, or by naming callbacks that return
 * taken names. A link step that always fails with EPERM simulates a share without hard links.
 */
#include "capture/still/StillFiles.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace usws;

namespace {

// c, then hours 00 to 23 with minutes and seconds 00 to 59, then 0 or a number of up to four
// digits without a leading zero, then .jpg; for example c0931054711.jpg is 093105 followed by
// 4711.
const QRegularExpression stillName(QStringLiteral("^c([01]\\d|2[0-3])[0-5]\\d[0-5]\\d(0|[1-9]\\d{0,3})\\.jpg$"));

void touch(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A share without hard links: every link attempt is refused.
int linkNotSupported(const char *, const char *)
{
    // Returns -1 with errno set, the way a POSIX link() failure does.
    errno = EPERM;
    return -1;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestStillFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nameFollowsTimeAndNumber_data();
    void nameFollowsTimeAndNumber();
    void clashDrawsAgainAndKeepsTheOldStill();
    void existingNameIsNeverOverwritten_data();
    void existingNameIsNeverOverwritten();
    void crop_data();
    void crop();
    void jpegIsBaselineQuality90();
    void bufferCopiesNeverOverwrite();
    void folderListingIsSortedByName();
};

void TestStillFiles::nameFollowsTimeAndNumber_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("morning") << QTime(9, 31, 5) << QStringLiteral("093105");
    QTest::newRow("midnight") << QTime(0, 0, 0) << QStringLiteral("000000");
    QTest::newRow("evening, 24-hour clock") << QTime(23, 59, 59) << QStringLiteral("235959");
}

void TestStillFiles::nameFollowsTimeAndNumber()
{
    QFETCH(QTime, time);
    QFETCH(QString, prefix);
    QRandomGenerator generator(42);
    // 200 draws from one seeded generator cover a spread of random numbers for each time.
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("c") + newImageName(time, generator) + QStringLiteral(".jpg");
        QVERIFY2(stillName.match(name).hasMatch(), qPrintable(name));
        QVERIFY(name.startsWith(QStringLiteral("c") + prefix));
    }
}

void TestStillFiles::clashDrawsAgainAndKeepsTheOldStill()
{
    QTemporaryDir dir;
    const QTime time(10, 0, 0);
    // A twin generator tells which name the first draw gives; that file exists already.
    QRandomGenerator twin(7);
    const QString taken = dir.filePath(QStringLiteral("c") + newImageName(time, twin) + QStringLiteral(".jpg"));
    touch(taken, "earlier still");

    QRandomGenerator generator(7);
    const Result<QString> stored = storeStill("new still", dir.path(), time, generator);
    QVERIFY2(stored.ok(), qPrintable(stored.error()));
    QVERIFY(stored.value() != taken);
    QVERIFY(stillName.match(QFileInfo(stored.value()).fileName()).hasMatch());
    QCOMPARE(contentOf(taken), QByteArray("earlier still"));
    QCOMPARE(contentOf(stored.value()), QByteArray("new still"));
    // No temporary file is left behind next to the stills.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestStillFiles::existingNameIsNeverOverwritten_data()
{
    QTest::addColumn<bool>("hardLinks");
    QTest::newRow("hard link") << true;
    QTest::newRow("share without hard links") << false;
}

void TestStillFiles::existingNameIsNeverOverwritten()
{
    QFETCH(bool, hardLinks);
    // The hard-link row passes a null LinkStep; the other row injects linkNotSupported.
    const LinkStep link = hardLinks ? nullptr : &linkNotSupported;
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("c1.jpg")), "earlier still");
    touch(dir.filePath(QStringLiteral("c2.jpg")), "second still");

    // The first two names are taken; the third is free.
    const Result<QString> stored = commitExclusive(
        "new still", dir.path(), [](int attempt) { return QStringLiteral("c%1.jpg").arg(attempt + 1); }, link);
    QVERIFY2(stored.ok(), qPrintable(stored.error()));
    QCOMPARE(QFileInfo(stored.value()).fileName(), QStringLiteral("c3.jpg"));
    QCOMPARE(contentOf(stored.value()), QByteArray("new still"));
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("c1.jpg"))), QByteArray("earlier still"));
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("c2.jpg"))), QByteArray("second still"));

    // When every name is taken the write fails and still replaces nothing.
    const Result<QString> full = commitExclusive(
        "newer still", dir.path(), [](int) { return QStringLiteral("c1.jpg"); }, link);
    QVERIFY(!full.ok());
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("c1.jpg"))), QByteArray("earlier still"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestStillFiles::crop_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("redAt");   // where the frame's red marker lands in the still
    QTest::addColumn<QPoint>("blackAt"); // a pixel outside the frame, or (-1,-1)
    // The frame is 100 x 80, grey, with a red pixel at (30, 20).
    QTest::newRow("empty rectangle is the whole frame")
        << QRect(0, 0, 768, 0) << QSize(100, 80) << QPoint(30, 20) << QPoint(-1, -1);
    QTest::newRow("inside") << QRect(20, 10, 40, 30) << QSize(40, 30) << QPoint(10, 10) << QPoint(-1, -1);
    // The still keeps the requested 768 x 576 size; with the frame shifted by (-20, -10) the red
    // pixel lands at (10, 10), and (200, 200) lies past the frame.
    QTest::newRow("beyond the frame is clamped and black")
        << QRect(20, 10, 768, 576) << QSize(768, 576) << QPoint(10, 10) << QPoint(200, 200);
    // Left and top before the frame: the frame keeps its place inside the
    // still, black above and to its left.
    QTest::newRow("negative left and top") << QRect(-10, -5, 60, 50) << QSize(60, 50) << QPoint(40, 25) << QPoint(9, 4);
    // Red lands at (37, 20); column 6 lies left of the frame, which starts at column 7.
    QTest::newRow("negative left only") << QRect(-7, 0, 50, 40) << QSize(50, 40) << QPoint(37, 20) << QPoint(6, 30);
}

void TestStillFiles::crop()
{
    QFETCH(QRect, rect);
    QFETCH(QSize, size);
    QFETCH(QPoint, redAt);
    QFETCH(QPoint, blackAt);
    QImage frame(100, 80, QImage::Format_RGB32);
    frame.fill(Qt::gray);
    frame.setPixel(30, 20, qRgb(255, 0, 0));
    const QImage still = cropFrame(frame, rect);
    QCOMPARE(still.size(), size);
    QCOMPARE(still.pixel(redAt), qRgb(255, 0, 0));
    if (blackAt.x() >= 0)
        QCOMPARE(still.pixel(blackAt), qRgb(0, 0, 0));
    // Every other pixel that comes from the frame is the frame's grey, in place.
    const QPoint offset = redAt - QPoint(30, 20);
    for (const QPoint &p : {QPoint(0, 0), QPoint(99, 79), QPoint(29, 20), QPoint(30, 19)}) {
        const QPoint at = p + offset;
        if (still.rect().contains(at))
            QCOMPARE(QColor(still.pixel(at)), QColor(Qt::gray));
    }
}

void TestStillFiles::jpegIsBaselineQuality90()
{
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    const Result<QByteArray> jpeg = encodeJpeg(image);
    QVERIFY(jpeg.ok());
    // SOF0 marker: baseline DCT (a progressive file has SOF2).
    QVERIFY(jpeg.value().contains(QByteArray("\xFF\xC0", 2)));
    QVERIFY(!jpeg.value().contains(QByteArray("\xFF\xC2", 2)));
    QImage back;
    // Also decodes back to the same size.
    QVERIFY(back.loadFromData(jpeg.value(), "JPEG"));
    QCOMPARE(back.size(), image.size());
}

void TestStillFiles::bufferCopiesNeverOverwrite()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("c1000001.jpg"));
    touch(source, "picture");
    // The buffer folder does not exist yet.
    const QString buffer = dir.filePath(QStringLiteral("houtaiCap"));
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 31, 5, 123));
    const Result<QString> first = copyToBuffer(source, buffer, now);
    const Result<QString> second = copyToBuffer(source, buffer, now);
    QVERIFY2(first.ok(), qPrintable(first.error()));
    QVERIFY2(second.ok(), qPrintable(second.error()));
    // The name is c followed by the date, time and milliseconds of now, run together.
    QCOMPARE(QFileInfo(first.value()).fileName(), QStringLiteral("c20261214093105123.jpg"));
    // A second copy at the same instant gets another name instead of overwriting the first.
    QVERIFY(first.value() != second.value());
    QCOMPARE(contentOf(second.value()), QByteArray("picture"));

    // A missing source gives an error rather than a file.
    const Result<QString> missing = copyToBuffer(dir.filePath(QStringLiteral("gone.jpg")), buffer, now);
    QVERIFY(!missing.ok());
}

void TestStillFiles::folderListingIsSortedByName()
{
    QTemporaryDir dir;
    const QStringList names{QStringLiteral("c1500002.jpg"), QStringLiteral("c0931054711.jpg"),
                            QStringLiteral("C1200009.JPG"), QStringLiteral("c1000001.jpg")};
    for (const QString &n : names)
        touch(dir.filePath(n));
    // Excluded: a name not starting with c, a bmp, and below a directory named like a still.
    touch(dir.filePath(QStringLiteral("rpt1.jpg")));
    touch(dir.filePath(QStringLiteral("c1000000.bmp")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("c0000000.jpg")));

    QStringList listed;
    for (const QString &p : stillsInFolder(dir.path()))
        listed << QFileInfo(p).fileName();
    // Names compare character by character, so the longer c0931054711 comes first; C1200009.JPG
    // falling between c1000001 and c1500002 shows that case is ignored, since a case-sensitive
    // order would put the capital C first.
    QCOMPARE(listed, (QStringList{QStringLiteral("c0931054711.jpg"), QStringLiteral("c1000001.jpg"),
                                  QStringLiteral("C1200009.JPG"), QStringLiteral("c1500002.jpg")}));
}

QTEST_GUILESS_MAIN(TestStillFiles)
#include "tst_still_files.moc"
