/*
 * Tests the case image commands and the batch export without a window. TstSearchImages checks how
 * ImageServiceRequest builds and refuses request lines, and how CaseImageTransfer maps an
 * imagepath to local, mounted and server-text folders. It also checks FolderCopy's rule of copying
 * only missing files and never overwriting, and the export folder names. TstSearchBatchExport runs
 * CaseBatchExport on real search results for each database engine, with reports rendered from the
 * shipped format. main runs the first class once and the second once per engine.
 */
#include "SearchTestSupport.h"

#include "capture/buffer/FolderCopy.h"
#include "output/CaseReport.h"
#include "output/ReportFormatStore.h"
#include "search/CaseBatchExport.h"
#include "search/CaseImageTransfer.h"
#include "search/CaseQueryBuilder.h"
#include "search/CaseSearchService.h"
#include "search/ImageServiceRequest.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtTest>

using namespace usws;
using namespace usws::testing;
using namespace usws::test;

// The image commands of the case search without a window: the request lines
// to the image service, where a case folder lies here and on the server
// share, the copies that never replace a file, and the picture buffer.
class TstSearchImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Each line is the kind, '^', the case id in angle brackets for uploads, then both folders
        // trimmed and joined by '|'. A blank folder, or a '^', '|', '~' or line break inside one,
        // is refused, since those characters give the line its structure.
        QTest::addColumn<QString>("expected"); // "" = refused

        QTest::newRow("upload") << "UP"
                                << "/srv/st/images/cs/12"
                                << "\\\\srv\\images\\cs\\12"
                                << "UP^<12>/srv/st/images/cs/12|\\\\srv\\images\\cs\\12";
        QTest::newRow("download") << "DW"
                                  << "\\\\srv\\images\\cs\\12"
                                  << "/srv/st/images/cs/12"
                                  << "DW^\\\\srv\\images\\cs\\12|/srv/st/images/cs/12";
        QTest::newRow("blanks trimmed") << "DW"
                                        << " \\\\srv\\a "
                                        << " /b "
                                        << "DW^\\\\srv\\a|/b";
        QTest::newRow("caret in folder") << "UP"
                                         << "/img/a^FU"
                                         << "\\\\srv\\a"
                                         << "";
        QTest::newRow("bar in server folder") << "UP"
                                              << "/img/a"
                                              << "\\\\srv\\a|/etc"
                                              << "";
        QTest::newRow("tilde ends the line") << "DW"
                                             << "\\\\srv\\a~DW^x"
                                             << "/img/a"
                                             << "";
        QTest::newRow("line break") << "DW"
                                    << "\\\\srv\\a"
                                    << "/img/a\nUP^<1>"
                                    << "";
        QTest::newRow("empty folder") << "UP"
                                      << "  "
                                      << "\\\\srv\\a"
                                      << "";
    }

    void requestLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        // Uploads take case id 12 in every row; downloads carry no id.
        const Result<QString> line = kind == QLatin1String("UP") ? ImageServiceRequest::upload(12, first, second)
                                                                 : ImageServiceRequest::download(first, second);
        // A refusal compares as an empty string and must still carry a non-empty error message.
        QCOMPARE(line ? line.value() : QString(), expected);
        if (!line)
            QVERIFY(!line.error().isEmpty());
    }

    void caseFolders_data()
    {
        QTest::addColumn<QString>("imagepath");
        QTest::addColumn<QString>("local");  // relative to the local root; "" = refused
        QTest::addColumn<QString>("server"); // relative to the mount; "" = refused
        QTest::addColumn<QString>("serverText");

        // Backslashes become relative paths: doubled separators collapse and a leading server root
        // is stripped, so the first three rows resolve alike. Climbing with "..", absolute,
        // drive-letter and empty paths are refused for all three results. A folder reached through
        // a link out of the mount is refused only for the mounted folder; the local folder and the
        // server text still resolve.
        QTest::newRow("sub-path") << "\\cs\\2026\\1"
                                  << "cs/2026/1"
                                  << "cs/2026/1"
                                  << "\\\\srv\\images\\cs\\2026\\1";
        QTest::newRow("doubled backslashes") << "\\\\cs\\\\2026\\\\1"
                                             << "cs/2026/1"
                                             << "cs/2026/1"
                                             << "\\\\srv\\images\\cs\\2026\\1";
        QTest::newRow("with the server root") << "\\\\srv\\images\\cs\\7"
                                              << "cs/7"
                                              << "cs/7"
                                              << "\\\\srv\\images\\cs\\7";
        QTest::newRow("climbs out") << "\\cs\\..\\..\\etc"
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << ""
                                  << ""
                                  << "";
        QTest::newRow("drive") << "C:\\Windows"
                               << ""
                               << ""
                               << "";
        QTest::newRow("link out of the share") << "\\out\\x"
                                               << "out/x"
                                               << ""
                                               << "\\\\srv\\images\\out\\x";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }

    void caseFolders()
    {
        QFETCH(QString, imagepath);
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(QString, serverText);
        QTemporaryDir dir;
        const QString localRoot = dir.filePath(QStringLiteral("local"));
        const QString mount = dir.filePath(QStringLiteral("share"));
        QDir().mkpath(localRoot);
        QDir().mkpath(mount);
        QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
        // A link inside the share that leads out of it.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), mount + QStringLiteral("/out")));
        // The three fields are the local root, the server root as text, and the local mount of the
        // share.
        const CaseImageTransfer t({localRoot, QStringLiteral("\\\\srv\\images"), mount});
        const Result<QString> l = t.localFolder(imagepath);
        QCOMPARE(l ? QDir(localRoot).relativeFilePath(l.value()) : QString(), local);
        const Result<QString> s = t.serverFolder(imagepath);
        QCOMPARE(s ? QDir(mount).relativeFilePath(s.value()) : QString(), server);
        const Result<QString> text = t.serverText(imagepath);
        QCOMPARE(text ? text.value() : QString(), serverText);
        // The request carries the same two folders, or is not made.
        const Result<QString> up = t.uploadRequest(5, imagepath);
        // An upload request exists exactly when the local folder resolves, even in the linked-out
        // case where serverFolder is refused. It is built from that local folder and the server
        // text.
        QCOMPARE(bool(up), !local.isEmpty());
        if (up)
            QCOMPARE(up.value(), QStringLiteral("UP^<5>") + l.value() + QLatin1Char('|') + serverText);
    }

    void noMountNoShareCopy()
    {
        // With an empty mount no share folder can be resolved, and the error states why.
        const CaseImageTransfer t({QStringLiteral("/tmp"), QStringLiteral("\\\\srv\\images"), {}});
        const Result<QString> s = t.serverFolder(QStringLiteral("\\cs\\1"));
        QVERIFY(!s);
        QCOMPARE(s.error(), QStringLiteral("没有设置服务器图像目录在本机的挂载位置，无法从共享目录下载图像!"));
    }

    void downloadCopiesOnlyWhatIsMissing()
    {
        QTemporaryDir dir;
        const QString server = dir.filePath(QStringLiteral("share/cs/1"));
        const QString local = dir.filePath(QStringLiteral("local/cs/1"));
        writeFile(server + QStringLiteral("/c1.jpg"), "server c1");
        writeFile(server + QStringLiteral("/rpt1.jpg"), "server rpt1");
        writeFile(server + QStringLiteral("/out/m.txt"), "measures");
        writeFile(server + QStringLiteral("/.part-1-x.jpg"), "half");
        writeFile(dir.filePath(QStringLiteral("secret/key.txt")), "secret");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret")), server + QStringLiteral("/linked")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret/key.txt")), server + QStringLiteral("/key.txt")));
        writeFile(local + QStringLiteral("/c1.jpg"), "edited here");

        // The result lists relative paths, sorted, of files absent locally, looking into
        // subfolders. The dot-named partial file and both links into "secret" are left out, and
        // c1.jpg is skipped because a local copy exists.
        const QStringList missing = FolderCopy::missingFiles(server, local);
        QCOMPARE(missing, (QStringList{QStringLiteral("out/m.txt"), QStringLiteral("rpt1.jpg")}));
        for (const QString &rel : missing) {
            // The bool is true when the file was written, false when the target already existed.
            const Result<bool> done = FolderCopy::copyNewFile(QDir(server).filePath(rel), QDir(local).filePath(rel));
            QVERIFY2(done && done.value(), qPrintable(done ? rel : done.error()));
        }
        QCOMPARE(readFile(local + QStringLiteral("/rpt1.jpg")), QByteArray("server rpt1"));
        QCOMPARE(readFile(local + QStringLiteral("/out/m.txt")), QByteArray("measures"));
        // The local picture is never replaced, not even when asked directly.
        const Result<bool> again =
            FolderCopy::copyNewFile(server + QStringLiteral("/c1.jpg"), local + QStringLiteral("/c1.jpg"));
        // Success with false: the existing target is left byte for byte.
        QVERIFY(again && !again.value());
        QCOMPARE(readFile(local + QStringLiteral("/c1.jpg")), QByteArray("edited here"));
        QCOMPARE(filesBelow(local),
                 (QStringList{QStringLiteral("c1.jpg"), QStringLiteral("out/m.txt"), QStringLiteral("rpt1.jpg")}));
        // Once the missing files are copied, a second scan finds nothing left to copy.
        QVERIFY(FolderCopy::missingFiles(server, local).isEmpty());
    }

    void failedCopyLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("local/c1.jpg"));
        // A missing source is a failure and leaves nothing in the target folder, not even the
        // folder's partial file.
        const Result<bool> gone = FolderCopy::copyNewFile(dir.filePath(QStringLiteral("gone.jpg")), target);
        QVERIFY(!gone);
        QVERIFY(filesBelow(dir.filePath(QStringLiteral("local"))).isEmpty());
        // A finished temporary file that meets an existing name is dropped.
        writeFile(target, "first");
        // The temporary name starts with a dot, the form missingFiles skips. Committing it onto an
        // existing target returns false and keeps the target's bytes.
        const QString temp = FolderCopy::temporaryNameFor(target);
        writeFile(temp, "second");
        QVERIFY(QFileInfo(temp).fileName().startsWith(QLatin1Char('.')));
        const Result<bool> kept = FolderCopy::commitNewFile(temp, target);
        QVERIFY(kept && !kept.value());
        QCOMPARE(readFile(target), QByteArray("first"));
        QCOMPARE(filesBelow(dir.filePath(QStringLiteral("local"))), QStringList{QStringLiteral("c1.jpg")});
    }

    void exportFolderNames_data()
    {
        QTest::addColumn<QString>("csid");
        QTest::addColumn<QString>("folder");
        // Each '/', '\\' and reserved character becomes '_' one for one. ".." gets its first dot
        // replaced, so it cannot climb. An empty csid falls back to "id" plus the row id, here
        // id7.
        QTest::newRow("plain") << "CS20261214001"
                               << "CS20261214001";
        QTest::newRow("separators") << "a/b\\c"
                                    << "a_b_c";
        QTest::newRow("climbs") << ".."
                                << "_.";
        QTest::newRow("reserved") << "x:*?\"<>|"
                                  << "x_______";
        QTest::newRow("empty") << ""
                               << "id7";
    }

    void exportFolderNames()
    {
        QFETCH(QString, csid);
        QFETCH(QString, folder);
        QCOMPARE(CaseBatchExport::folderName({{"csid", csid}, {"id", 7}}), folder);
    }
};

// "批量导出" on one engine: the cases come from the search, their reports are
// laid out by the report engine and their pictures are copied.
class TstSearchBatchExport : public QObject
{
    Q_OBJECT
public:
    explicit TstSearchBatchExport(Engine engine)
        : m_engine(engine)
    {
        // The engine goes into the object name, so the two runs can be told apart in the output.
        setObjectName(QStringLiteral("TstSearchBatchExport_") + engineName(engine));
    }

private:
    Engine m_engine;
    std::unique_ptr<SearchDepartment> m_dept;
    QString m_root;
    QString m_formats;

    // Searches the one room in ascending order, so CS1 comes before CS/2. A failed page yields an
    // empty list, which the size checks then catch.
    QList<QVariantMap> rows()
    {
        CaseSearchCriteria c;
        c.rooms = {QStringLiteral("一诊室")};
        const Result<CaseCondition> where = CaseQueryBuilder(m_dept->db->engine()).build(c);
        const Result<CaseSearchPage> page =
            CaseSearchService(*m_dept->db).page(where.value(), CaseSearchCriteria::Order::Ascending);
        return page ? page.value().rows : QList<QVariantMap>{};
    }

    CaseBatchExport exporter(const QString &target)
    {
        // Reports use the shipped a4 format with a fixed print time, so every run renders the same
        // content.
        return CaseBatchExport(target, [this](const QVariantMap &row) -> Result<RenderedReport> {
            const Result<CaseReport> r = CaseReport::build(QDir(m_formats).filePath(QStringLiteral("a4.rptml")), {},
                                                           row, QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
            if (!r)
                return Result<RenderedReport>::failure(r.error());
            return r.value().pages;
        });
    }

    QString folderOf(const QVariantMap &row)
    {
        // Resolves imagepath under m_root only, with no server side. CS/2 has no imagepath, so its
        // folder comes back empty and only its report is exported.
        const Result<QString> f = CaseImageTransfer({m_root, {}, {}}).localFolder(row.value("imagepath").toString());
        return f ? f.value() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dept = std::make_unique<SearchDepartment>(m_engine);
        USWS_REQUIRE_DB(m_dept->database);
        QVERIFY(m_dept->ready());
        m_root = m_dept->dir.filePath(QStringLiteral("images"));
        m_formats = m_dept->dir.filePath(QStringLiteral("reportformat"));
        QVERIFY(ReportFormatStore(m_formats).restoreShipped());
        SearchDepartment &d = *m_dept;
        QVERIFY(d.addCase("CS1", {{"name", "张三"},
                                  {"sex", "男"},
                                  {"WorkRoomName", "一诊室"},
                                  {"imagepath", "\\cs\\1"},
                                  {"jinchasuojian", "肝脏增大"},
                                  {"jianchajielun", "脂肪肝"}}));
        // The slash in this csid tests folder-name cleaning: it exports under CS_2.
        QVERIFY(d.addCase("CS/2", {{"name", "李四"}, {"sex", "女"}, {"WorkRoomName", "一诊室"}}));
        writePicture(m_root + QStringLiteral("/cs/1/RPT1.jpg"));
        writePicture(m_root + QStringLiteral("/cs/1/c100000001.jpg"), Qt::red);
        writePicture(m_root + QStringLiteral("/cs/1/c100000002.jpg"), Qt::blue);
    }

    void exportsReportsAndPictures()
    {
        const QList<QVariantMap> found = rows();
        QCOMPARE(found.size(), 2);
        QTemporaryDir out;
        const CaseBatchExport e = exporter(out.path());
        const CaseBatchExport::CaseOutcome first = e.exportCase(found.at(0), folderOf(found.at(0)));
        QVERIFY2(first.problems.isEmpty(), qPrintable(first.problems.join('\n')));
        // Four files for CS1: the PDF and its three pictures.
        QCOMPARE(first.written.size(), 4);
        const CaseBatchExport::CaseOutcome second = e.exportCase(found.at(1), folderOf(found.at(1)));
        QVERIFY2(second.problems.isEmpty(), qPrintable(second.problems.join('\n')));
        QCOMPARE(filesBelow(out.path()), (QStringList{"CS1/CS1.pdf", "CS1/RPT1.jpg", "CS1/c100000001.jpg",
                                                      "CS1/c100000002.jpg", "CS_2/CS_2.pdf"}));
        // The "%PDF-" header and a size above 1000 bytes show a real rendered document, not an
        // empty file.
        QCOMPARE(readFile(out.filePath("CS1/CS1.pdf")).left(5), QByteArray("%PDF-"));
        QVERIFY(QFileInfo(out.filePath("CS1/CS1.pdf")).size() > 1000);
        QCOMPARE(QImage(out.filePath("CS1/c100000001.jpg")).size(), QSize(64, 48));

        // A second export keeps what is there, byte for byte.
        writeFile(out.filePath("CS1/c100000002.jpg"), "changed by the user");
        const CaseBatchExport::CaseOutcome again = e.exportCase(found.at(0), folderOf(found.at(0)));
        // All four files already exist, so none is written and each counts as kept.
        QVERIFY(again.written.isEmpty());
        QCOMPARE(again.kept.size(), 4);
        QCOMPARE(readFile(out.filePath("CS1/c100000002.jpg")), QByteArray("changed by the user"));
    }

    void cancelLeavesOnlyWholeFiles()
    {
        const QList<QVariantMap> found = rows();
        QTemporaryDir out;
        int asked = 0;
        const CaseBatchExport::CaseOutcome o =
            exporter(out.path()).exportCase(found.at(0), folderOf(found.at(0)), [&asked] { return ++asked > 1; });
        QVERIFY(o.cancelled);
        QCOMPARE(filesBelow(out.path()), (QStringList{"CS1/CS1.pdf", "CS1/RPT1.jpg"}));
    }

    void reportFailureIsReported()
    {
        const QList<QVariantMap> found = rows();
        QTemporaryDir out;
        const CaseBatchExport e(out.path(), [](const QVariantMap &) {
            return Result<RenderedReport>::failure(QStringLiteral("没有报告格式"));
        });
        const CaseBatchExport::CaseOutcome o = e.exportCase(found.at(0), folderOf(found.at(0)));
        // A report failure is recorded with the csid in front, and the three pictures are still
        // copied while no PDF is created.
        QCOMPARE(o.problems, QStringList{QStringLiteral("CS1: 没有报告格式")});
        QCOMPARE(o.written.size(), 3);
        QVERIFY(!QFileInfo::exists(out.filePath("CS1/CS1.pdf")));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TstSearchImages images;
    int status = QTest::qExec(&images, argc, argv);
    // Results are OR-ed together, so any failing run on any engine gives a non-zero exit status.
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstSearchBatchExport test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_search_images.moc"
