/*
 * Drives the buffer window offscreen against a temporary buffer folder and case folder, checking
 * tile layout, choosing, deleting, clearing and loading. Each window gets ports holding the buffer
 * path, a RecordingPrompt that records questions and messages and gives a set answer, a
 * case-folder getter read at call time, and an afterLoad hook that logs the folder loaded into.
 * init resets the case folder and the recordings before every test, while fillBuffer rebuilds the
 * buffer itself. The stall test swaps one still for a FIFO, so reading it blocks until a writer
 * arrives and a load can be caught midway.
 */
#include "capture/buffer/ui/BufferModule.h"
#include "capture/buffer/ui/BufferTile.h"
#include "capture/buffer/ui/BufferWindow.h"
#include "shell/support/FakeShell.h"
#include "shell/support/RecordingPrompt.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace usws;

namespace {

using testing::RecordingPrompt;

void writePicture(const QString &path, const QSize &size = QSize(80, 60))
{
    // Creates the parent folder first, because fillBuffer writes into a buffer folder it has just
    // removed.
    QDir().mkpath(QFileInfo(path).path());
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QVERIFY(img.save(path, "JPG"));
}

QStringList filesIn(const QString &dir)
{
    // Hidden files count too, so a stray dot-file in either folder breaks the exact lists and
    // counts the tests compare.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray jpegBytes()
{
    // A red picture encoded in memory and fed through the FIFO, so the stalled still arrives as a
    // decodable JPEG and passes the final image check.
    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    img.save(&out, "JPG");
    return bytes;
}

// Feeds a FIFO that stands for a still on a hung share: its reader waits
// in open() until this writer comes.
void feedFifo(const QString &path, const QByteArray &bytes)
{
    // Blocks until the other side opens the FIFO for reading. With empty bytes it just opens and
    // closes, which ends that reader's wait with end of file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    if (fd < 0)
        return;
    qsizetype written = 0;
    // Loops because a write to a pipe may take only part of the bytes; it stops on error or zero
    // rather than retrying.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

// Release lets the stalled read finish; Close shuts the window while the read still waits.
enum class WhileStalled { Release, Close };

} // namespace

// Needed so the enum can serve as a QTest data column.
Q_DECLARE_METATYPE(WhileStalled)

// The buffer window "后台图像" offscreen: tiles, choosing, deleting,
// clearing and loading into the open case.
class TstBufferWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingPrompt m_prompt;
    QString m_buffer;
    QString m_case;
    QStringList m_loadedInto;

    // caseFolder reads m_case each time it is called, so a test that clears m_case gets the
    // no-open-case path.
    BufferWindow::Ports ports()
    {
        BufferWindow::Ports p;
        p.folder = m_buffer;
        p.prompt = &m_prompt;
        p.caseFolder = [this] { return m_case; };
        p.afterLoad = [this](const QString &folder) { m_loadedInto << folder; };
        return p;
    }

    // Writes stills numbered from 0, whose names sort in index order while there are fewer than
    // ten, plus bz1.jpg, a marked copy the window is expected never to list. The folder therefore
    // holds one file more than the tile count.
    void fillBuffer(int stills)
    {
        QDir(m_buffer).removeRecursively();
        for (int i = 0; i < stills; ++i)
            writePicture(QDir(m_buffer).filePath(QStringLiteral("c2026121410000000%1.jpg").arg(i)));
        writePicture(QDir(m_buffer).filePath(QStringLiteral("bz1.jpg")));
    }

private Q_SLOTS:
    void init()
    {
        // m_dir outlives every test, so the buffer path is the same in each. Only fillBuffer
        // clears the buffer, while the case folder is recreated empty here.
        m_buffer = m_dir.filePath(QStringLiteral("houtaiCap"));
        m_case = m_dir.filePath(QStringLiteral("case"));
        QDir(m_case).removeRecursively();
        QDir().mkpath(m_case);
        m_prompt.asked.clear();
        m_prompt.told.clear();
        m_loadedInto.clear();
    }

    void tilesAndTitle()
    {
        fillBuffer(7);
        BufferWindow w(ports());
        w.show();
        w.reload();
        QCOMPARE(w.tileCount(), 7);
        QCOMPARE(w.title(), QStringLiteral("缓冲区图片 共( 7 幅)"));
        // Tiles are 137 px with a 139 px pitch, so with 3 columns index 4 sits at (139, 139).
        const int columns = w.columns();
        for (int i = 0; i < w.tileCount(); ++i) {
            BufferTile *t = w.tiles().at(i);
            QVERIFY(t->hasPicture());
            QCOMPARE(t->size(), QSize(137, 137));
            QCOMPARE(t->pos(), QPoint((i % columns) * 139, (i / columns) * 139));
        }
        // Tooltips count from one, so index 6 shows 7.
        QCOMPARE(w.tiles().at(6)->toolTip(), QStringLiteral("第 7 幅"));
        // Reloading after the folder vanishes must empty the window rather than keep the old
        // tiles.
        QDir(m_buffer).removeRecursively();
        w.reload();
        QCOMPARE(w.tileCount(), 0);
        QCOMPARE(w.title(), QStringLiteral("缓冲区图片 共( 0 幅)"));
    }

    void pictureKeepsItsShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("rect");
        // Wide case: 400x300 scaled to 137 wide gives a height of 102.75, rounded to 103, and (137
        // − 103) / 2 = 17 centres it vertically. Tall is the same case turned round.
        QTest::newRow("wide") << QSize(400, 300) << QRect(0, 17, 137, 103);
        QTest::newRow("tall") << QSize(300, 400) << QRect(17, 0, 103, 137);
        QTest::newRow("square") << QSize(50, 50) << QRect(0, 0, 137, 137);
    }

    void pictureKeepsItsShape()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, rect);
        QCOMPARE(BufferTile::pictureRect(size, 137), rect);
    }

    void clickChoosesAndDeleteRemovesChosen()
    {
        fillBuffer(3);
        BufferWindow w(ports());
        w.show();
        w.reload();
        // A second click on the same tile unchooses it.
        QTest::mouseClick(w.tiles().at(1), Qt::LeftButton);
        QVERIFY(w.tiles().at(1)->isChosen());
        QTest::mouseClick(w.tiles().at(1), Qt::LeftButton);
        QVERIFY(!w.tiles().at(1)->isChosen());
        // chooseAll followed by chooseNone leaves nothing chosen, so the delete below takes only
        // tile 0.
        w.chooseAll();
        w.chooseNone();
        QTest::mouseClick(w.tiles().at(0), Qt::LeftButton);
        w.deleteChosen();
        QCOMPARE(w.tileCount(), 2);
        // Still 0 is gone from disk and the marked copy is untouched.
        QCOMPARE(filesIn(m_buffer), (QStringList{"bz1.jpg", "c20261214100000001.jpg", "c20261214100000002.jpg"}));
    }

    void clearAsksFirst()
    {
        fillBuffer(2);
        BufferWindow w(ports());
        w.reload();
        // A declined question must leave every tile in place.
        m_prompt.answer = false;
        w.clearAll();
        // The prompt records the title and the text joined by a bar.
        QCOMPARE(m_prompt.asked, QStringList{QStringLiteral("清空临时图片|  清空后的临时图片不可恢复，直的要清空吗?")});
        QCOMPARE(w.tileCount(), 2);
        m_prompt.answer = true;
        w.clearAll();
        QCOMPARE(w.tileCount(), 0);
        // Only the listed stills go; the marked copy was never shown.
        QCOMPARE(filesIn(m_buffer), QStringList{"bz1.jpg"});
    }

    void loadChosen_data()
    {
        QTest::addColumn<bool>("deleteOnLoad");
        QTest::newRow("kept in the buffer") << false;
        QTest::newRow("deleted on load") << true;
    }

    void loadChosen()
    {
        QFETCH(bool, deleteOnLoad);
        fillBuffer(3);
        // The case already holds one still, so loading two chosen stills makes three.
        writePicture(m_case + QStringLiteral("/c1000001.jpg"));
        BufferWindow w(ports());
        w.show();
        w.reload();
        w.setDeleteOnLoad(deleteOnLoad);
        QTest::mouseClick(w.tiles().at(0), Qt::LeftButton);
        QTest::mouseClick(w.tiles().at(2), Qt::LeftButton);
        w.loadChosen();
        // Loading runs off the event loop, hence the wait.
        QTRY_VERIFY(!w.isLoading());
        QCOMPARE(m_loadedInto, QStringList{m_case});
        QVERIFY(!w.isVisible());
        QCOMPARE(filesIn(m_case).size(), 3);
        // The buffer starts with three stills plus bz1.jpg: four files are kept, or two once the
        // two loaded stills are deleted.
        QCOMPARE(filesIn(m_buffer).size(), deleteOnLoad ? 2 : 4);
    }

    void loadNothingStillCloses()
    {
        fillBuffer(2);
        BufferWindow w(ports());
        w.show();
        w.reload();
        w.loadChosen();
        // Checked straight after loadChosen: an empty choice finishes without waiting, still
        // reports the case folder and hides the window.
        QCOMPARE(m_loadedInto, QStringList{m_case});
        QVERIFY(!w.isVisible());
        QCOMPARE(filesIn(m_case).size(), 0);
    }

    void noOpenCaseKeepsTheWindow()
    {
        fillBuffer(1);
        // Cleared before the window exists, so caseFolder returns an empty path.
        m_case.clear();
        BufferWindow w(ports());
        w.show();
        w.reload();
        w.chooseAll();
        w.loadChosen();
        QVERIFY(w.isVisible());
        QCOMPARE(m_prompt.told, QStringList{QStringLiteral("后台图像|没有打开的病例，无法载入图片!")});
        // One still plus the marked copy, both left in the buffer.
        QCOMPARE(filesIn(m_buffer).size(), 2);
    }

    // "将当前病人图像存入后台缓冲区" copies on the worker, one copy at a
    // time, and asks to open the buffer once the files are there.
    void moduleCopiesTheCaseInTheBackground()
    {
        // The module copies into the station's houtaiCap, not into the test's m_buffer.
        QTemporaryDir station;
        WorkstationContext context;
        context.station = StationPaths(station.path());
        RecordingPrompt prompt;
        // Declines to open the buffer, so the question is only recorded.
        prompt.answer = false;
        testing::FakeShell shell(context, prompt);
        BufferModule module({[this] { return m_case; }, {}});
        module.onCreate(shell);
        writePicture(m_case + QStringLiteral("/c1.jpg"));
        writePicture(m_case + QStringLiteral("/rpt1.jpg"));
        module.copyCaseToBuffer();
        QVERIFY(module.isCopying());
        // The qWait below lets any late question arrive, so a count of one shows that this second
        // call ran no copy.
        module.copyCaseToBuffer(); // refused while the first runs
        QTRY_VERIFY(!module.isCopying());
        QTest::qWait(20);
        QCOMPARE(prompt.asked.size(), 1);
        QCOMPARE(prompt.asked.first(), QStringLiteral("复制图像到后台|") + PictureBuffer::copiedQuestion());
        // Both case files arrive, rpt1.jpg included.
        QCOMPARE(filesIn(station.filePath(QStringLiteral("houtaiCap"))), (QStringList{"c1.jpg", "rpt1.jpg"}));
        module.onClose(shell);
    }

    void loadWhileAStillStalls_data()
    {
        QTest::addColumn<WhileStalled>("action");
        QTest::addColumn<int>("inCase");
        QTest::newRow("released") << WhileStalled::Release << 3;
        // The still being read ends whole, the next never starts, and what
        // went in is shown in the case.
        QTest::newRow("window closed") << WhileStalled::Close << 2;
    }

    // The case folder's share hangs on one still: the window keeps
    // answering, and closing it waits for that still and stops there.
    void loadWhileAStillStalls()
    {
        QFETCH(WhileStalled, action);
        QFETCH(int, inCase);
        fillBuffer(3);
        auto w = std::make_unique<BufferWindow>(ports());
        w->show();
        w->reload();
        w->chooseAll();
        // The second still in name order. The first is copied before the stall, which leaves one
        // file in the case.
        const QString stalled = QDir(m_buffer).filePath(QStringLiteral("c20261214100000001.jpg"));
        QVERIFY(QFile::remove(stalled));
        // Replacing the JPEG with a FIFO makes the worker's open of it block until feedFifo
        // writes.
        QCOMPARE(::mkfifo(QFile::encodeName(stalled).constData(), 0600), 0);
        // A failing check must not leave the worker waiting for a writer.
        std::thread feeder;
        // Declared after w, so it runs before the window is destroyed, on every exit path
        // including a failed check. An unfed FIFO is opened and closed to wake the blocked reader,
        // and a started feeder is joined.
        const auto release = qScopeGuard([&] {
            if (!feeder.joinable())
                feedFifo(stalled, {});
            else
                feeder.join();
        });

        w->loadChosen();
        int ticks = 0;
        QTimer timer;
        // Ticks show the event loop keeps running during the stall: ten ticks at 5 ms need about
        // 50 ms of a free GUI thread.
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(5);
        QTRY_VERIFY(ticks >= 10);
        QVERIFY(w->isLoading());
        QVERIFY(m_loadedInto.isEmpty());
        QCOMPARE(filesIn(m_case).size(), 1);
        // Ignored while the first load runs, and the window stays open.
        w->loadChosen(); // one load at a time
        QVERIFY(w->isVisible());

        if (action == WhileStalled::Release) {
            // Writing the bytes lets the stalled read finish, and then the third still is copied,
            // giving three in the case.
            feeder = std::thread(feedFifo, stalled, jpegBytes());
            QTRY_VERIFY(!w->isLoading());
            QVERIFY(!w->isVisible());
        } else {
            // Feeds after 100 ms, so close() is already waiting when the still is released.
            feeder = std::thread([stalled] {
                QThread::msleep(100);
                feedFifo(stalled, jpegBytes());
            });
            w->close();
            // close() returned only after the stalled still ended, and the load is over without
            // the third still starting, so two stills are in the case.
            QVERIFY(!w->isLoading());
            w.reset();
        }
        // With either ending, afterLoad runs once with the case folder.
        QCOMPARE(m_loadedInto, QStringList{m_case});
        QCOMPARE(filesIn(m_case).size(), inCase);
        // Every file must decode, so no still was left cut short.
        for (const QString &f : filesIn(m_case))
            QVERIFY2(!QImage(QDir(m_case).filePath(f)).isNull(), qPrintable(f));
        // Neither ending produced a message.
        QVERIFY(m_prompt.told.isEmpty());
    }
};

QTEST_MAIN(TstBufferWindow)
#include "tst_buffer_window.moc"
