#include "capture/buffer/ui/BufferTile.h"
#include "capture/buffer/ui/BufferWindow.h"
#include "shell/support/RecordingPrompt.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

namespace {

using testing::RecordingPrompt;

void writePicture(const QString &path, const QSize &size = QSize(80, 60))
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QVERIFY(img.save(path, "JPG"));
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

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

    BufferWindow::Ports ports()
    {
        BufferWindow::Ports p;
        p.folder = m_buffer;
        p.prompt = &m_prompt;
        p.caseFolder = [this] { return m_case; };
        p.afterLoad = [this](const QString &folder) { m_loadedInto << folder; };
        return p;
    }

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
        const int columns = w.columns();
        for (int i = 0; i < w.tileCount(); ++i) {
            BufferTile *t = w.tiles().at(i);
            QVERIFY(t->hasPicture());
            QCOMPARE(t->size(), QSize(137, 137));
            QCOMPARE(t->pos(), QPoint((i % columns) * 139, (i / columns) * 139));
        }
        QCOMPARE(w.tiles().at(6)->toolTip(), QStringLiteral("第 7 幅"));
        QDir(m_buffer).removeRecursively();
        w.reload();
        QCOMPARE(w.tileCount(), 0);
        QCOMPARE(w.title(), QStringLiteral("缓冲区图片 共( 0 幅)"));
    }

    void pictureKeepsItsShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("rect");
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
        QTest::mouseClick(w.tiles().at(1), Qt::LeftButton);
        QVERIFY(w.tiles().at(1)->isChosen());
        QTest::mouseClick(w.tiles().at(1), Qt::LeftButton);
        QVERIFY(!w.tiles().at(1)->isChosen());
        w.chooseAll();
        w.chooseNone();
        QTest::mouseClick(w.tiles().at(0), Qt::LeftButton);
        w.deleteChosen();
        QCOMPARE(w.tileCount(), 2);
        QCOMPARE(filesIn(m_buffer), (QStringList{"bz1.jpg", "c20261214100000001.jpg", "c20261214100000002.jpg"}));
    }

    void clearAsksFirst()
    {
        fillBuffer(2);
        BufferWindow w(ports());
        w.reload();
        m_prompt.answer = false;
        w.clearAll();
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
        writePicture(m_case + QStringLiteral("/c1000001.jpg"));
        BufferWindow w(ports());
        w.show();
        w.reload();
        w.setDeleteOnLoad(deleteOnLoad);
        QTest::mouseClick(w.tiles().at(0), Qt::LeftButton);
        QTest::mouseClick(w.tiles().at(2), Qt::LeftButton);
        w.loadChosen();
        QCOMPARE(m_loadedInto, QStringList{m_case});
        QVERIFY(!w.isVisible());
        QCOMPARE(filesIn(m_case).size(), 3);
        QCOMPARE(filesIn(m_buffer).size(), deleteOnLoad ? 2 : 4);
    }

    void loadNothingStillCloses()
    {
        fillBuffer(2);
        BufferWindow w(ports());
        w.show();
        w.reload();
        w.loadChosen();
        QCOMPARE(m_loadedInto, QStringList{m_case});
        QVERIFY(!w.isVisible());
        QCOMPARE(filesIn(m_case).size(), 0);
    }

    void noOpenCaseKeepsTheWindow()
    {
        fillBuffer(1);
        m_case.clear();
        BufferWindow w(ports());
        w.show();
        w.reload();
        w.chooseAll();
        w.loadChosen();
        QVERIFY(w.isVisible());
        QCOMPARE(m_prompt.told, QStringList{QStringLiteral("后台图像|没有打开的病例，无法载入图片!")});
        QCOMPARE(filesIn(m_buffer).size(), 2);
    }
};

QTEST_MAIN(TstBufferWindow)
#include "tst_buffer_window.moc"
