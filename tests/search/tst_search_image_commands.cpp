/*
 * Drives the image commands of CaseSearchWindow from the window down to the files, against a
 * SQLite department holding two cases in one room. The commands are download from a mounted share,
 * upload request, copy to the picture buffer and batch export. ports() wires the window to
 * recording fakes: transfer requests go to m_requests, messages and questions to m_prompt, buffer
 * openings to m_buffersShown. Each test then checks what was sent, told and written. initTestCase
 * builds the share, the local root and a link that leads out of the share, once for the whole
 * class; init clears the recorders before every test. copyWhileAFileStalls holds one file copy
 * open with StalledCopy to test responsiveness, refusal of a second job and how the job ends.
 */
#include "SearchTestSupport.h"

#include "capture/buffer/PictureBuffer.h"
#include "capture/buffer/StalledCopy.h"
#include "output/CaseReport.h"
#include "output/ReportFormatStore.h"
#include "search/ui/CaseResultModel.h"
#include "search/ui/CaseSearchWindow.h"
#include "shell/support/RecordingPrompt.h"
#include "support/TestFiles.h"
#include "users/ui/LoginPrompts.h"
#include "users/ui/RightsGate.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <thread>

using namespace usws;
using namespace usws::testing;
using namespace usws::test;

namespace {

using testing::RecordingPrompt;

// Where the rights gate tells its refusals.
class RecordingLoginPrompts final : public LoginPrompts
{
public:
    // Holds a reference to the caller's list, which must outlive this object. Each inform()
    // appends "caption|text", the same form the tests compare m_prompt.told with.
    explicit RecordingLoginPrompts(QStringList &told)
        : m_told(told)
    {}
    void inform(QWidget *, const QString &caption, const QString &text) override
    {
        m_told << caption + QLatin1Char('|') + text;
    }
    // Every question is answered no, and no secret is given.
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    bool askSecret(QWidget *, const QString &, const QString &, QString &) override { return false; }

private:
    QStringList &m_told;
};

// Sets each right from allRights() to the same value, so one flag yields a user with every right
// or with none.
LoggedInUser userWith(bool allRightsOn)
{
    LoggedInUser u;
    u.UserName = QStringLiteral("管理员");
    u.StaffNumber = QStringLiteral("9001");
    for (Right r : allRights())
        u.set(r, allRightsOn);
    return u;
}

// Data-row choices for copyWhileAFileStalls: which command is started, and how the stalled copy is
// ended.
enum class Command { Download, BatchExport };
enum class WhileStalled { Release, Cancel, Close };

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(WhileStalled)

// The image commands of the search grid's pop-up and "批量导出", from the
// window down to the files: a local root, a mounted server share, a buffer.
class TstSearchImageCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SearchDepartment> m_dept;
    LoggedInUser m_user = userWith(true);
    RecordingPrompt m_prompt;
    QString m_local;
    QString m_share;
    QString m_buffer;
    QStringList m_requests;
    // When false, the fake transfer sender returns a failure, so the upload error message can be
    // checked.
    bool m_linkUp = true;
    int m_buffersShown = 0;

    // Builds a fresh set of ports on each call, so a test can change its copy (clear the mount,
    // swap the copier or folder) without touching the others. Reports are rendered from the
    // shipped a4 format with a fixed print time, and the folder chooser always answers the
    // department's "export" directory.
    CaseSearchWindow::Ports ports()
    {
        CaseSearchWindow::Ports p;
        p.db = m_dept->db.get();
        p.user = &m_user;
        p.prompt = &m_prompt;
        p.room = QStringLiteral("一诊室");
        p.localImageRoot = m_local;
        p.serverImageRoot = QStringLiteral("\\\\srv\\images");
        p.serverMount = m_share;
        p.bufferFolder = m_buffer;
        // Records every request line. Its success depends only on m_linkUp, not on the line's
        // content.
        p.sendTransferRequest = [this](const QString &request) -> Status {
            m_requests << request;
            return m_linkUp ? Status{} : Status::failure(QStringLiteral("文件传输模块未启用"));
        };
        p.showBuffer = [this] { ++m_buffersShown; };
        const QString formats = m_dept->dir.filePath(QStringLiteral("reportformat"));
        p.buildReport = [formats](const QVariantMap &row) -> Result<RenderedReport> {
            const Result<CaseReport> r = CaseReport::build(QDir(formats).filePath(QStringLiteral("a4.rptml")), {}, row,
                                                           QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
            if (!r)
                return Result<RenderedReport>::failure(r.error());
            return r.value().pages;
        };
        p.chooseFolder = [this](const QString &) { return m_dept->dir.filePath(QStringLiteral("export")); };
        return p;
    }

    // The window with every case of the room found, the first selected.
    std::unique_ptr<CaseSearchWindow> searched(CaseSearchWindow::Ports p)
    {
        auto w = std::make_unique<CaseSearchWindow>(std::move(p));
        w->runSearch();
        return w;
    }

    // Waits for the files of a download or export to be written.
    static bool copyEnds(CaseSearchWindow &w)
    {
        // Gives up after 10 s, so a hung copy fails the check instead of the whole run.
        return QTest::qWaitFor([&w] { return !w.isCopying(); }, 10000);
    }

    // Reads the case's database id, which the upload request carries in angle brackets.
    qint64 idOf(const QString &csid) { return m_dept->field(csid, QStringLiteral("id")).toLongLong(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_dept = std::make_unique<SearchDepartment>(Engine::SQLite);
        USWS_REQUIRE_DB(m_dept->database);
        QVERIFY(m_dept->ready());
        QVERIFY(ReportFormatStore(m_dept->dir.filePath(QStringLiteral("reportformat"))).restoreShipped());
        m_local = m_dept->dir.filePath(QStringLiteral("local"));
        m_share = m_dept->dir.filePath(QStringLiteral("share"));
        m_buffer = m_dept->dir.filePath(QStringLiteral("houtaiCap"));
        QDir().mkpath(m_local);
        SearchDepartment &d = *m_dept;
        // Both cases belong to the room set in ports(), so runSearch finds both. The tests take
        // CS1 as row 0 and CS2 as row 1.
        QVERIFY(d.addCase("CS1", {{"name", "张三"}, {"WorkRoomName", "一诊室"}, {"imagepath", "\\cs\\1"}}));
        QVERIFY(d.addCase("CS2", {{"name", "李四"}, {"WorkRoomName", "一诊室"}, {"imagepath", "\\out\\2"}}));
        // CS1 lies on the server; this station has one of its stills, edited.
        writePicture(m_share + QStringLiteral("/cs/1/c100000001.jpg"));
        writePicture(m_share + QStringLiteral("/cs/1/rpt1.jpg"));
        // The share copy is red and the local copy blue, so a pixel check later shows whether a
        // download overwrote the local file.
        writePicture(m_share + QStringLiteral("/cs/1/c100000002.jpg"), Qt::red);
        writePicture(m_local + QStringLiteral("/cs/1/c100000002.jpg"), Qt::blue);
        // CS2's folder on the share is a link that leads out of it.
        writePicture(m_dept->dir.filePath(QStringLiteral("private/2/c1.jpg")));
        QDir().mkpath(m_share + QStringLiteral("/out"));
        // CS2's imagepath resolves through this link, whose target lies outside the share.
        QVERIFY(QFile::link(m_dept->dir.filePath(QStringLiteral("private/2")), m_share + QStringLiteral("/out/2")));
    }

    void init()
    {
        m_prompt.asked.clear();
        m_prompt.told.clear();
        m_requests.clear();
        m_linkUp = true;
        m_buffersShown = 0;
    }

    void downloadCopiesMissingFilesFromTheShare()
    {
        auto w = searched(ports());
        w->selectRow(0);
        w->downloadImages();
        // A download request is "DW^", then the server folder in backslash form, then '|', then
        // the local folder.
        QCOMPARE(m_requests,
                 QStringList{QStringLiteral("DW^\\\\srv\\images\\cs\\1|") + m_local + QStringLiteral("/cs/1")});
        QVERIFY(copyEnds(*w));
        // Only the two files missing locally are counted, yet all three names are present
        // afterwards.
        QCOMPARE(m_prompt.told, QStringList{QStringLiteral("病案管理|已下载 2 个文件。")});
        QCOMPARE(filesBelow(m_local + QStringLiteral("/cs/1")),
                 (QStringList{"c100000001.jpg", "c100000002.jpg", "rpt1.jpg"}));
        // The station's own copy stays as it was.
        QCOMPARE(QImage(m_local + QStringLiteral("/cs/1/c100000002.jpg")).pixelColor(5, 5).blue() > 200, true);
        QCOMPARE(w->pictureCount(), 3);
    }

    void downloadRefusesAFolderOutsideTheShare()
    {
        auto w = searched(ports());
        w->selectRow(1);
        // CS2's folder leaves the share through the link, so the download is refused with a
        // message and nothing appears under the local root.
        w->downloadImages();
        QCOMPARE(m_prompt.told.size(), 1);
        QVERIFY2(m_prompt.told.first().startsWith(QStringLiteral("病案管理|存储路径超出存储根目录")),
                 qPrintable(m_prompt.told.first()));
        QVERIFY(!QFileInfo::exists(m_local + QStringLiteral("/out/2/c1.jpg")));
    }

    void downloadWithoutMountSaysSo()
    {
        CaseSearchWindow::Ports p = ports();
        // Only the mount is cleared; the rest of the ports stay as built, and the window reports
        // that no mount is set.
        p.serverMount.clear();
        auto w = searched(p);
        w->selectRow(0);
        w->downloadImages();
        QCOMPARE(m_prompt.told, QStringList{QStringLiteral(
                                    "病案管理|没有设置服务器图像目录在本机的挂载位置，无法从共享目录下载图像!")});
    }

    void uploadSendsOrSaysWhyNot()
    {
        auto w = searched(ports());
        w->selectRow(0);
        w->uploadImages();
        // An upload request is "UP^<id>", then the local folder, then '|', then the server folder
        // in backslash form.
        QCOMPARE(m_requests, QStringList{QStringLiteral("UP^<%1>").arg(idOf(QStringLiteral("CS1"))) + m_local +
                                         QStringLiteral("/cs/1|\\\\srv\\images\\cs\\1")});
        QCOMPARE(m_prompt.told, QStringList{QStringLiteral("病案管理|已发送上传图像请求。")});
        // From here the sender fails, and the window must pass its error text on to the user.
        m_linkUp = false;
        m_prompt.told.clear();
        w->uploadImages();
        QCOMPARE(m_prompt.told, QStringList{QStringLiteral("病案管理|上传图像请求未能发送: 文件传输模块未启用")});
    }

    void saveToBufferAsksToOpenIt()
    {
        auto w = searched(ports());
        w->selectRow(0);
        w->saveToBuffer();
        // The copy to the buffer ends in the background, so the question and the call to
        // showBuffer are checked only after copyEnds.
        QVERIFY(copyEnds(*w));
        QCOMPARE(m_prompt.asked, QStringList{QStringLiteral("复制图像到后台|") + PictureBuffer::copiedQuestion()});
        QCOMPARE(m_buffersShown, 1);
        QCOMPARE(PictureBuffer(m_buffer).pictures().size(), 2);
    }

    void batchExportOfTheChosenCases()
    {
        // With no rights the gate refuses before a folder is chosen, so no export directory is
        // created. The refusal reaches m_prompt.told through RecordingLoginPrompts.
        m_user = userWith(false);
        RecordingLoginPrompts gate(m_prompt.told);
        setRightsPrompts(&gate);
        auto w = searched(ports());
        w->grid()->selectAll();
        w->batchExport();
        QVERIFY2(m_prompt.told.value(0).endsWith(QStringLiteral("|    您没有权限来执行此操作！")),
                 qPrintable(m_prompt.told.value(0)));
        QVERIFY(!QFileInfo::exists(m_dept->dir.filePath(QStringLiteral("export"))));

        // The gate prompts are reset before the local gate object goes out of scope. The size
        // check shows the refusal was told only once.
        setRightsPrompts(nullptr);
        QCOMPARE(m_prompt.told.size(), 1);
        m_user = userWith(true);
        m_prompt.told.clear();
        w->grid()->selectAll();
        w->batchExport();
        QVERIFY(copyEnds(*w));
        const QString out = m_dept->dir.filePath(QStringLiteral("export"));
        // Each case gets a folder named after its csid with a PDF report inside; only CS1 also
        // gets pictures.
        QCOMPARE(filesBelow(out), (QStringList{"CS1/CS1.pdf", "CS1/c100000001.jpg", "CS1/c100000002.jpg",
                                               "CS1/rpt1.jpg", "CS2/CS2.pdf"}));
        QCOMPARE(m_prompt.told, QStringList{QStringLiteral("病案管理|已导出 2 个病例, 共 5 个文件到 ") + out});
    }

    void copyWhileAFileStalls_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<WhileStalled>("action");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("told");
        // A fresh local root is used here, so a completed download counts all three share files.
        const QString downloaded = QStringLiteral("病案管理|已下载 3 个文件。");
        const QStringList allPictures{"c100000001.jpg", "c100000002.jpg", "rpt1.jpg"};
        QTest::newRow("download finishes")
            << Command::Download << WhileStalled::Release << allPictures << QStringList{downloaded};
        // The file in progress ends whole; the next is never begun.
        QTest::newRow("download cancelled")
            << Command::Download << WhileStalled::Cancel << QStringList{"c100000001.jpg", "c100000002.jpg"}
            << QStringList{QStringLiteral("病案管理|已取消下载, 已下载 2 个文件。")};
        // Closing the window tells nothing, but the stalled file still ends whole.
        QTest::newRow("download window closed") << Command::Download << WhileStalled::Close
                                                << QStringList{"c100000001.jpg", "c100000002.jpg"} << QStringList{};
        const QString exported = QStringLiteral("病案管理|已导出 2 个病例, 共 5 个文件到 ");
        QTest::newRow("export finishes") << Command::BatchExport << WhileStalled::Release
                                         << QStringList{"CS1/CS1.pdf", "CS1/c100000001.jpg", "CS1/c100000002.jpg",
                                                        "CS1/rpt1.jpg", "CS2/CS2.pdf"}
                                         << QStringList{exported};
        // The export writes CS1's PDF, then rpt1, then the stills, and stalls on the first still.
        // A cancel then keeps those three files, counts no finished case and never starts the
        // second still or CS2.
        QTest::newRow("export cancelled")
            << Command::BatchExport << WhileStalled::Cancel
            << QStringList{"CS1/CS1.pdf", "CS1/c100000001.jpg", "CS1/rpt1.jpg"}
            << QStringList{QStringLiteral("病案管理|已取消。已导出 0 个病例, 共 3 个文件到 ")};
        QTest::newRow("export window closed")
            << Command::BatchExport << WhileStalled::Close
            << QStringList{"CS1/CS1.pdf", "CS1/c100000001.jpg", "CS1/rpt1.jpg"} << QStringList{};
    }

    // One file of the share hangs: the window goes on working, refuses a
    // second copy, and whatever ends the job leaves only whole files.
    void copyWhileAFileStalls()
    {
        QFETCH(Command, command);
        QFETCH(WhileStalled, action);
        QFETCH(QStringList, written);
        QFETCH(QStringList, told);
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("local"));
        const QString out = dir.filePath(QStringLiteral("export"));
        StalledCopy stall;
        CaseSearchWindow::Ports p = ports();
        p.localImageRoot = local;
        p.chooseFolder = [out](const QString &) { return out; };
        p.copyFile = stall.copier();
        if (command == Command::BatchExport) {
            // Export reads pictures from the local folder, so CS1's share folder is copied there
            // first with the plain folder copy, which bypasses the staller.
            QVERIFY(FolderCopy::copyFolderContents(m_share + QStringLiteral("/cs/1"), local + QStringLiteral("/cs/1")));
            stall.stallOn = QStringLiteral("c100000001.jpg");
        } else {
            stall.stallOn = QStringLiteral("c100000002.jpg");
        }
        // Download writes into the case's local folder, export into the chosen output folder.
        const QString written_to = command == Command::Download ? local + QStringLiteral("/cs/1") : out;
        // The output folder is only known per run, so it is appended to the expected export
        // message.
        if (command == Command::BatchExport && !told.isEmpty())
            told.first() += out;

        auto w = searched(p);
        w->selectRow(0);
        if (command == Command::Download) {
            w->downloadImages();
        } else {
            w->grid()->selectAll();
            w->batchExport();
        }
        // A failing check must not leave the worker hanging in the destructor.
        const auto unstall = qScopeGuard([&stall] { stall.released.release(10); });
        int ticks = 0;
        QTimer timer;
        // The 5 ms timer must keep ticking while the copy is stalled, which shows the copy is not
        // blocking the GUI event loop.
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(5);
        QVERIFY(QTest::qWaitFor([&stall] { return stall.entered.tryAcquire(); }, 10000));
        const int stalledAt = ticks;
        QTRY_VERIFY(ticks >= stalledAt + 5);
        QVERIFY(w->isCopying());
        auto *progress = w->findChild<QProgressDialog *>();
        QVERIFY(progress);
        QTRY_VERIFY(progress->isVisible());
        // A second copy is refused while this one runs, before it asks or sends anything.
        const int requests = int(m_requests.size());
        w->downloadImages();
        w->batchExport();
        QCOMPARE(m_requests.size(), requests);
        QVERIFY(m_prompt.told.isEmpty());

        switch (action) {
        case WhileStalled::Release:
            stall.released.release();
            QVERIFY(copyEnds(*w));
            break;
        case WhileStalled::Cancel:
            // Presses the progress dialog's button to cancel the job.
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
            QVERIFY(w->isCopying()); // until the stalled file has ended
            stall.released.release();
            QVERIFY(copyEnds(*w));
            break;
        case WhileStalled::Close: {
            // The release comes from another thread after 100 ms, so close() and destruction
            // happen while the file is still stalled. The file check afterwards shows the stalled
            // file was still finished.
            std::thread later([&stall] {
                QThread::msleep(100);
                stall.released.release();
            });
            w->close();
            w.reset();
            later.join();
            break;
        }
        }
        // A short wait lets any queued message or dialog teardown land before the checks.
        QTest::qWait(20);
        QCOMPARE(m_prompt.told, told);
        QCOMPARE(filesBelow(written_to), written);
        // When the window survives, no progress dialog is left once the job has ended.
        if (w)
            QVERIFY(!w->findChild<QProgressDialog *>());
    }
};

QTEST_MAIN(TstSearchImageCommands)
#include "tst_search_image_commands.moc"
