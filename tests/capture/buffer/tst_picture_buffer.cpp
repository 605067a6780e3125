/*
 * Checks the buffer folder without a GUI. It covers the layout helpers for columns, tile positions
 * and the title, what pictures() lists, that remove() touches only files inside the folder, and
 * that loadInto, addStills and addCaseFolder leave existing files as they are. FileJobRunner is
 * driven with a StalledCopy whose two semaphores tell the test when the copier has reached the
 * chosen file and hold it there until released. Cancel, release and destruction can therefore each
 * be tried mid-file. writeFile, readFile and filesBelow come from the test support files.
 */
#include "capture/buffer/FileJobRunner.h"
#include "capture/buffer/FolderCopy.h"
#include "capture/buffer/PictureBuffer.h"
#include "capture/buffer/StalledCopy.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <thread>

using namespace usws;
using namespace usws::testing;

namespace {

QStringList names(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << QFileInfo(p).fileName();
    return out;
}

// Release finishes the stalled file, Cancel asks the job to stop first, and Destroy deletes the
// runner during the stall.
enum class WhileStalled { Release, Cancel, Destroy };

} // namespace

Q_DECLARE_METATYPE(WhileStalled)

// The picture buffer's folder: what it lists, how the tiles are laid out,
// and the writes into and out of it, none of which may replace a still.
class TstPictureBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The expected values fit n tiles of 137 px with 2 px gaps, which need 139n − 2 px. 420
        // holds three (415), 693 holds exactly five, and 672 falls short of the 693 that five
        // need.
        QTest::newRow("seven stills in 420") << 420 << 3;
        // 4.9 tiles wide: the fifth would be cut off at the edge.
        QTest::newRow("almost five") << 672 << 4;
        QTest::newRow("exactly five") << 693 << 5;
        QTest::newRow("one tile") << 137 << 1;
        // Any width below one tile, including zero before layout, still gives one column.
        QTest::newRow("narrower than a tile") << 60 << 1;
        QTest::newRow("no width yet") << 0 << 1;
    }

    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(PictureBuffer::columnsFor(width), columns);
    }

    void sevenStillsInThreeRows()
    {
        const int columns = PictureBuffer::columnsFor(420);
        // Positions are (index % columns, index / columns) times 139, so with three columns index
        // 6 is in row 2 at (0, 278).
        QCOMPARE(PictureBuffer::tilePosition(0, columns), QPoint(0, 0));
        QCOMPARE(PictureBuffer::tilePosition(2, columns), QPoint(278, 0));
        QCOMPARE(PictureBuffer::tilePosition(3, columns), QPoint(0, 139));
        QCOMPARE(PictureBuffer::tilePosition(6, columns), QPoint(0, 278));
        QCOMPARE(PictureBuffer::titleText(7), QStringLiteral("缓冲区图片 共( 7 幅)"));
        QCOMPARE(PictureBuffer::titleText(0), QStringLiteral("缓冲区图片 共( 0 幅)"));
    }

    void listsStillsWithoutMarkedCopies()
    {
        QTemporaryDir dir;
        const PictureBuffer buffer(dir.filePath(QStringLiteral("houtaiCap")));
        QVERIFY(buffer.ensureFolder());
        // Only .jpg files are expected. Names containing lowercase bz are left out, yet BZ2.jpg
        // stays, so that match is case-sensitive. The .txt file, the .bmp file and a folder named
        // sub.jpg are skipped too.
        for (const char *name : {"c2.jpg", "c1.jpg", "bz1.jpg", "rpt1bz.jpg", "BZ2.jpg", "notes.txt", "c3.bmp"})
            writeFile(QDir(buffer.folder()).filePath(QString::fromLatin1(name)), "x");
        QDir().mkpath(QDir(buffer.folder()).filePath(QStringLiteral("sub.jpg")));
        // The expected order puts BZ2.jpg before c1.jpg, uppercase first.
        QCOMPARE(names(buffer.pictures()), (QStringList{"BZ2.jpg", "c1.jpg", "c2.jpg"}));
    }

    void removesOnlyItsOwnFiles()
    {
        QTemporaryDir dir;
        const PictureBuffer buffer(dir.filePath(QStringLiteral("houtaiCap")));
        const QString own = QDir(buffer.folder()).filePath(QStringLiteral("c1.jpg"));
        const QString outside = dir.filePath(QStringLiteral("case/c1.jpg"));
        writeFile(own, "x");
        writeFile(outside, "y");
        // Reaches the outside file through .., and must be refused just like the plain outside
        // path.
        const QString climbing = buffer.folder() + QStringLiteral("/../case/c1.jpg");
        // Of the four paths, only the one inside the folder is removed; the missing file is not
        // counted.
        QCOMPARE(buffer.remove({own, outside, climbing, dir.filePath(QStringLiteral("gone.jpg"))}), 1);
        QVERIFY(!QFileInfo::exists(own));
        QCOMPARE(readFile(outside), QByteArray("y"));
    }

    void loadsIntoTheCaseAsNewStills()
    {
        QTemporaryDir dir;
        const PictureBuffer buffer(dir.filePath(QStringLiteral("houtaiCap")));
        const QString a = QDir(buffer.folder()).filePath(QStringLiteral("c20261214100000001.jpg"));
        const QString b = QDir(buffer.folder()).filePath(QStringLiteral("c20261214100000002.jpg"));
        writeFile(a, "A");
        writeFile(b, "B");
        const QString folder = dir.filePath(QStringLiteral("case"));
        writeFile(folder + QStringLiteral("/c1000001.jpg"), "own still");
        // Seeded, so the new names come out the same on every run.
        QRandomGenerator generator(1);
        const Result<QStringList> loaded = buffer.loadInto({a, b}, folder, QTime(10, 0), generator);
        QVERIFY2(loaded, qPrintable(loaded.error()));
        QCOMPARE(loaded.value().size(), 2);
        QStringList contents;
        for (const QString &p : loaded.value()) {
            // New names follow the case's c100000 pattern with one to four more digits.
            QVERIFY2(
                QRegularExpression(QStringLiteral("^c100000\\d{1,4}\\.jpg$")).match(QFileInfo(p).fileName()).hasMatch(),
                qPrintable(p));
            contents << QString::fromLatin1(readFile(p));
        }
        // Returned paths keep the order of the sources, A then B.
        QCOMPARE(contents, (QStringList{"A", "B"}));
        QCOMPARE(readFile(folder + QStringLiteral("/c1000001.jpg")), QByteArray("own still"));
        // Two new stills sit beside the case's own still, and none replaced it.
        QCOMPARE(filesBelow(folder).size(), 3);
        // The buffer keeps them until the user deletes them.
        QCOMPARE(buffer.pictures().size(), 2);
        // An empty target folder makes loadInto fail.
        QVERIFY(!buffer.loadInto({a}, QString(), QTime(10, 0), generator));
    }

    void twoQuickSavesKeepBoth()
    {
        QTemporaryDir dir;
        const PictureBuffer buffer(dir.filePath(QStringLiteral("houtaiCap")));
        const QString folder = dir.filePath(QStringLiteral("case"));
        writeFile(folder + QStringLiteral("/c1.jpg"), "one");
        writeFile(folder + QStringLiteral("/C2.JPG"), "two");
        writeFile(folder + QStringLiteral("/rpt1.jpg"), "report");
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 0, 0));
        for (int round = 0; round < 2; ++round) {
            // c1.jpg and C2.JPG both count, so that match ignores case, while rpt1.jpg is left
            // out: two stills per round.
            const Result<int> n = buffer.addStills(folder, now);
            QVERIFY2(n, qPrintable(n.error()));
            QCOMPARE(n.value(), 2);
        }
        const QStringList files = filesBelow(buffer.folder());
        // Both rounds use the same time, yet four files exist. The names differ only in the
        // three-digit suffix after the stamp, so the second round overwrote nothing.
        QCOMPARE(files.size(), 4);
        QStringList contents;
        for (const QString &f : files) {
            QVERIFY2(QRegularExpression(QStringLiteral("^c20261214100000\\d{3}\\.jpg$")).match(f).hasMatch(),
                     qPrintable(f));
            contents << QString::fromLatin1(readFile(QDir(buffer.folder()).filePath(f)));
        }
        contents.sort();
        QCOMPARE(contents, (QStringList{"one", "one", "two", "two"}));
        // A missing source folder is an error, not zero stills.
        QVERIFY(!buffer.addStills(dir.filePath(QStringLiteral("none")), now));
    }

    void copyJobWhileAFileStalls_data()
    {
        QTest::addColumn<WhileStalled>("action");
        QTest::addColumn<QStringList>("copied");
        QTest::addColumn<QList<bool>>("finished");
        const QStringList all{"a.jpg", "b.jpg", "sub/c.jpg"};
        const QStringList upToStalled{"a.jpg", "b.jpg"};
        // When released, all three files are copied and finished(false) is emitted once.
        QTest::newRow("released") << WhileStalled::Release << all << QList<bool>{false};
        // The stalled file still ends whole; the next one never starts.
        QTest::newRow("cancelled") << WhileStalled::Cancel << upToStalled << QList<bool>{true};
        // The owner goes away: it waits for the file, and nothing is told.
        QTest::newRow("owner destroyed") << WhileStalled::Destroy << upToStalled << QList<bool>{};
    }

    // A copy from a share that hangs on one file: the event loop goes on,
    // and whatever ends the job leaves only whole files under their names.
    void copyJobWhileAFileStalls()
    {
        QFETCH(WhileStalled, action);
        QFETCH(QStringList, copied);
        QFETCH(QList<bool>, finished);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("share"));
        const QString target = dir.filePath(QStringLiteral("local"));
        writeFile(source + QStringLiteral("/a.jpg"), "a");
        // b.jpg is 3 MiB, so the closing size check shows the stalled file was written whole.
        writeFile(source + QStringLiteral("/b.jpg"), QByteArray(3 << 20, 'b'));
        writeFile(source + QStringLiteral("/sub/c.jpg"), "c");
        StalledCopy stall;
        stall.stallOn = QStringLiteral("b.jpg");

        auto runner = std::make_unique<FileJobRunner>();
        QList<bool> ended;
        QList<int> progress;
        connect(runner.get(), &FileJobRunner::finished, this, [&ended](bool cancelled) { ended << cancelled; });
        connect(runner.get(), &FileJobRunner::progress, this,
                [&progress](int value, int maximum) { progress << value << maximum; });
        // Shared, so the job on the worker and the test both hold the outcome.
        auto outcome = std::make_shared<FolderCopy::CopyOutcome>();
        QVERIFY(runner->start([&stall, outcome, source, target](FileJobControl &control) {
            *outcome = FolderCopy::copyMissing(
                source, target, [&control] { return control.cancelled(); },
                [&control](int done, int total) { control.progress(done, total); }, stall.copier());
        }));
        // A failing check must not leave the worker hanging in the destructor.
        const auto unstall = qScopeGuard([&stall] { stall.released.release(10); });

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(5);
        // The copier releases entered on reaching b.jpg, so from here on the worker sits inside
        // the stalled copy.
        QVERIFY(QTest::qWaitFor([&stall] { return stall.entered.tryAcquire(); }, 10000));
        const int stalledAt = ticks;
        // Five more ticks show that the event loop still runs while the worker is held.
        QTRY_VERIFY(ticks >= stalledAt + 5);
        QVERIFY(runner->isRunning());
        QVERIFY(ended.isEmpty());
        // At the stall, one of the three files is done.
        QCOMPARE(progress, (QList<int>{1, 3}));
        // One job at a time.
        QVERIFY(!runner->start([](FileJobControl &) { QFAIL("a second job ran"); }));

        switch (action) {
        case WhileStalled::Release:
            // Progress goes on to 2/3 and 3/3, and all three files are counted.
            stall.released.release();
            QTRY_COMPARE(ended.size(), 1);
            QCOMPARE(progress, (QList<int>{1, 3, 2, 3, 3, 3}));
            QCOMPARE(outcome->copied, 3);
            break;
        case WhileStalled::Cancel:
            // Cancel is set before the release, so the copier finishes b.jpg and the cancelled
            // check stops it before sub/c.jpg.
            runner->cancel();
            stall.released.release();
            QTRY_COMPARE(ended.size(), 1);
            QVERIFY(outcome->cancelled);
            QCOMPARE(outcome->copied, 2);
            break;
        case WhileStalled::Destroy: {
            std::thread later([&stall] {
                QThread::msleep(100);
                stall.released.release();
            });
            // Blocks until the held file ends, 100 ms later from the other thread; finished is
            // never emitted.
            runner.reset();
            later.join();
            break;
        }
        }
        // Gives any queued finished signal time to arrive before ended is compared.
        QTest::qWait(20);
        QCOMPARE(ended, finished);
        QVERIFY(!runner || !runner->isRunning());
        // In every case the target holds no partial or extra file.
        QCOMPARE(filesBelow(target), copied);
        QCOMPARE(QFileInfo(target + QStringLiteral("/b.jpg")).size(), qint64(3 << 20));
    }

    // Each step is prepared on the owner's thread (where the database is)
    // and its files are written on another.
    void stepsArePreparedHereAndRunOnTheWorker()
    {
        FileJobRunner runner;
        QList<QThread *> prepared;
        QList<QThread *> ran;
        QList<bool> ended;
        connect(&runner, &FileJobRunner::finished, this, [&ended](bool cancelled) { ended << cancelled; });
        // This start overload calls the lambda once per index on the calling thread. An empty Work
        // skips that step, so index 1 writes nothing.
        QVERIFY(runner.start(3, [&](int index) -> FileJobRunner::Work {
            prepared << QThread::currentThread();
            if (index == 1)
                return {}; // nothing to write for this one
            return [&ran](FileJobControl &) { ran << QThread::currentThread(); };
        }));
        QTRY_COMPARE(ended, QList<bool>{false});
        // All three preparations ran on the test thread, while the two steps ran elsewhere.
        QCOMPARE(prepared, QList<QThread *>(3, QThread::currentThread()));
        QCOMPARE(ran.size(), 2);
        QVERIFY(!ran.contains(QThread::currentThread()));

        // A job cancelled before its first step prepares nothing.
        prepared.clear();
        QVERIFY(runner.start(2, [&](int) -> FileJobRunner::Work {
            prepared << QThread::currentThread();
            return {};
        }));
        // Cancelled before the test returns to the event loop, so no step gets prepared and
        // finished(true) follows.
        runner.cancel();
        QTRY_COMPARE(ended, (QList<bool>{false, true}));
        QVERIFY(prepared.isEmpty());
    }

    void caseFolderKeepsWhatTheBufferHolds()
    {
        QTemporaryDir dir;
        const PictureBuffer buffer(dir.filePath(QStringLiteral("houtaiCap")));
        const QString folder = dir.filePath(QStringLiteral("case"));
        writeFile(folder + QStringLiteral("/c1.jpg"), "case c1");
        writeFile(folder + QStringLiteral("/rpt1bz.jpg"), "marked");
        writeFile(folder + QStringLiteral("/out/m.txt"), "measures");
        writeFile(QDir(buffer.folder()).filePath(QStringLiteral("c1.jpg")), "older c1");
        // Copies the whole case tree, marked file and subfolder included, but keeps the buffer's
        // own c1.jpg: two files are added.
        const Result<int> n = buffer.addCaseFolder(folder);
        QVERIFY2(n, qPrintable(n.error()));
        QCOMPARE(n.value(), 2);
        QCOMPARE(filesBelow(buffer.folder()), (QStringList{"c1.jpg", "out/m.txt", "rpt1bz.jpg"}));
        QCOMPARE(readFile(QDir(buffer.folder()).filePath(QStringLiteral("c1.jpg"))), QByteArray("older c1"));
        // The listing still skips rpt1bz.jpg and the .txt file.
        QCOMPARE(names(buffer.pictures()), QStringList{"c1.jpg"});
    }
};

QTEST_GUILESS_MAIN(TstPictureBuffer)
#include "tst_picture_buffer.moc"
