/*
 * Drives the case search window and the case history window against one SQLite department seeded
 * with three cases and a folder of files, reading what the user would see through the windows'
 * accessors. Each slot builds a fresh window from searchPorts() or its own Ports. The callbacks in
 * those ports record opened ids, printed rows and quoted text in test members, so the test can
 * check what the window handed out. All slots share the department, so cases added or deleted in
 * one slot stay for the later ones. The shared RecordingPrompt collects every message and
 * question, and slots clear its lists before comparing them.
 */
#include "SearchTestSupport.h"

#include "output/CaseReport.h"
#include "output/ListReport.h"
#include "output/ReportFormatStore.h"
#include "search/CaseSearchService.h"
#include "search/ui/CaseHistoryWindow.h"
#include "search/ui/CaseResultModel.h"
#include "search/ui/CaseSearchWindow.h"
#include "shell/support/RecordingPrompt.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace usws;
using namespace usws::testing;
using namespace usws::test;

namespace {

using testing::RecordingPrompt;

// Finds a child widget by accessible name, the label text the user sees, rather than by object
// name. Value fields carry their label with a 值 suffix. Returns the first match in findChildren
// order, or nullptr when none matches.
template <typename T> T *byName(QWidget *window, const QString &name)
{
    for (T *w : window->findChildren<T *>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}

// Sets each Right listed by allRights() on the test user, so no command in these tests depends on
// a missing permission.
LoggedInUser admin()
{
    LoggedInUser u;
    u.UserName = QStringLiteral("管理员");
    u.StaffNumber = QStringLiteral("9001");
    for (Right r : allRights())
        u.set(r, true);
    return u;
}

} // namespace

// The search and history windows on a SQLite station: what the user sees
// after each command.
class TstSearchWindows : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every slot, so rows added or deleted by one slot
    // remain for the next.
    std::unique_ptr<SearchDepartment> m_dept;
    LoggedInUser m_user = admin();
    // Messages land in told and questions in asked; answer sets what every question returns, as
    // openAndDelete uses.
    RecordingPrompt m_prompt;
    // Local image root; a case's imagepath resolves beneath it, so CS1's imagepath \cs\1 maps to
    // <root>/cs/1, where initTestCase writes its files.
    QString m_root;
    // Ids passed to the openCase callback, checked by openAndDelete.
    QList<qint64> m_opened;

    // Ports for a window standing in the first room and allowed both rooms. criteriaFile points at
    // Select.ini in the department directory, so windows built from these ports share saved
    // criteria; slots that want a clean start clear it.
    CaseSearchWindow::Ports searchPorts()
    {
        CaseSearchWindow::Ports p;
        p.db = m_dept->db.get();
        p.user = &m_user;
        p.prompt = &m_prompt;
        p.room = QStringLiteral("一诊室");
        p.allowedRooms = {QStringLiteral("一诊室"), QStringLiteral("二诊室")};
        p.criteriaFile = m_dept->dir.filePath(QStringLiteral("Select.ini"));
        p.localImageRoot = m_root;
        // Records the id and reports success.
        p.openCase = [this](qint64 id) {
            m_opened << id;
            return true;
        };
        // Ignores the dialog's other arguments and places the suggested name in the department
        // directory, so exports land at a known path with no dialog.
        p.saveFileName = [this](const QString &, const QString &, const QString &suggested) {
            return m_dept->dir.filePath(suggested);
        };
        return p;
    }

    // The checkbox label contains four spaces to match the window's label, and the value field is
    // found by that label plus 值.
    void tickName(CaseSearchWindow &w, const QString &name)
    {
        byName<QCheckBox>(&w, QStringLiteral("姓    名:"))->setChecked(true);
        byName<QLineEdit>(&w, QStringLiteral("姓    名:值"))->setText(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dept = std::make_unique<SearchDepartment>(Engine::SQLite);
        USWS_REQUIRE_DB(m_dept->database);
        QVERIFY(m_dept->ready());
        m_root = m_dept->dir.filePath(QStringLiteral("images"));
        SearchDepartment &d = *m_dept;
        // CS1 and CS2 share name and sex, so a name search over all rooms and the history window
        // both find two cases; their money, 100 and 50, sums to the 150 checked later.
        QVERIFY(d.addCase("CS1", {{"name", "张三"},
                                  {"sex", "男"},
                                  {"age", "40"},
                                  {"ageunit", "岁"},
                                  {"money", 100},
                                  {"WorkRoomName", "一诊室"},
                                  {"imagepath", "\\cs\\1"},
                                  {"jianchajielun", "脂肪肝"},
                                  {"jinchasuojian", "肝脏增大"},
                                  {"baogaoriqi", "2026-12-01 09:00:00"},
                                  {"rep_format", "a4.rptml"}}));
        // Second room and a later report time than CS1, so the history window lists it first.
        QVERIFY(d.addCase("CS2", {{"name", "张三"},
                                  {"sex", "男"},
                                  {"money", 50},
                                  {"WorkRoomName", "二诊室"},
                                  {"baogaoriqi", "2026-12-08 09:00:00"}}));
        QVERIFY(d.addCase("CS3", {{"name", "李四"}, {"sex", "女"}, {"WorkRoomName", "一诊室"}}));
        // Two pictures whose extensions differ only in letter case, plus a text file that the
        // history copy still takes along.
        writePicture(m_root + QStringLiteral("/cs/1/RPT1.jpg"));
        writePicture(m_root + QStringLiteral("/cs/1/c20261201090000.JPG"));
        writeFile(m_root + QStringLiteral("/cs/1/notes.txt"));
    }

    void searchShowsRowsTotalsSummaryAndPictures()
    {
        // Built with criteriaFile set, so the criteria used here are stored in Select.ini and read
        // back by the windows below.
        CaseSearchWindow w(searchPorts());
        tickName(w, QStringLiteral("张"));
        // All stations lets CS2 in the second room match as well, giving two rows.
        byName<QComboBox>(&w, QStringLiteral("请选择要查询的不同站点"))->setCurrentText(QStringLiteral("所有站点"));
        byName<QPushButton>(&w, QStringLiteral("查询"))->click();
        QCOMPARE(w.results()->rowCount(), 2);
        QCOMPARE(w.countText(), QStringLiteral("共查询到2条符合条件的记录! "));
        // 100 from CS1 plus 50 from CS2.
        QCOMPARE(w.moneyText(), QStringLiteral("共计收费: ￥150 元"));
        // The summary describes the first row, CS1, with age 40 and its unit joined into one
        // field; on failure the whole summary is printed.
        QVERIFY2(
            w.summaryText().startsWith(QStringLiteral("【检查号】:CS1\n【姓名】:张三\n【性别】:男\n【年龄】:40岁")),
            qPrintable(w.summaryText()));
        // RPT1.jpg and the captured picture, whatever their letter case.
        QCOMPARE(w.pictureCount(), 2);
        // A successful search tells the user nothing.
        QVERIFY(m_prompt.told.isEmpty());

        // The criteria come back in the next window.
        CaseSearchWindow again(searchPorts());
        QCOMPARE(again.criteria().field(CaseSearchCriteria::Field::Name).value, QStringLiteral("张"));
        // Clearing removes the saved criteria, so the next window starts with the name criterion
        // off.
        byName<QPushButton>(&again, QStringLiteral("清除已保存条件"))->click();
        CaseSearchWindow cleared(searchPorts());
        QVERIFY(!cleared.criteria().field(CaseSearchCriteria::Field::Name).on);
    }

    // "打印报表" hands every row of the result to the list report, and the
    // shipped list template prints them as the search read them.
    void listReportPrintsEveryRow()
    {
        const QString formats = m_dept->dir.filePath(QStringLiteral("reportformat"));
        // Writes the shipped templates into this folder, including the list template named by
        // ListReport::templateName().
        QVERIFY(ReportFormatStore(formats).restoreShipped());
        CaseSearchWindow::Ports ports = searchPorts();
        // With no criteria file this window shares no saved criteria with the other slots.
        ports.criteriaFile.clear();
        QList<QVariantMap> printed;
        // Captures the rows instead of printing; printed lives past the window, so the reference
        // stays valid.
        ports.printList = [&](const QList<QVariantMap> &rows) { printed = rows; };
        CaseSearchWindow w(std::move(ports));
        tickName(w, QStringLiteral("张"));
        byName<QComboBox>(&w, QStringLiteral("请选择要查询的不同站点"))->setCurrentText(QStringLiteral("所有站点"));
        byName<QPushButton>(&w, QStringLiteral("查询"))->click();
        QCOMPARE(w.results()->rowCount(), 2);
        byName<QPushButton>(&w, QStringLiteral("打印报表"))->click();
        QCOMPARE(printed.size(), 2);

        // A fixed title and print time leave the rendered text depending only on the rows.
        const Result<RenderedReport> list =
            ListReport::build(QDir(formats).filePath(ListReport::templateName()), printed, QStringLiteral("[测试]医院"),
                              QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        QVERIFY2(list, qPrintable(list ? QString() : list.error()));
        QStringList texts;
        // Flattens every text run on every page into one string, so the check need not know the
        // layout.
        for (const RenderedPage &page : list.value().pages) {
            for (const PageItem &item : page.items) {
                for (const TextRun &run : item.runs)
                    texts << run.text;
            }
        }
        const QString all = texts.join(QLatin1Char('|'));
        QVERIFY2(all.contains(QStringLiteral("张三")) && all.contains(QStringLiteral("CS1")), qPrintable(all));
    }

    void refusalsAreShown()
    {
        CaseSearchWindow::Ports ports = searchPorts();
        // With neither a room nor allowed rooms there is no station to search, so runSearch
        // refuses with a message and the model stays empty.
        ports.room.clear();
        ports.allowedRooms.clear();
        ports.criteriaFile.clear();
        CaseSearchWindow w(ports);
        // Cleared after construction, so only what runSearch tells is compared.
        m_prompt.told.clear();
        w.runSearch();
        QCOMPARE(m_prompt.told, QStringList{QStringLiteral("病案管理|请选择要查询的站点!")});
        QCOMPARE(w.results()->rowCount(), 0);
    }

    void largeResultsArriveInPages()
    {
        SearchDepartment &d = *m_dept;
        // All 450 inserts run in one transaction; returning an empty Status counts as success.
        QVERIFY(d.db->transaction([&]() -> Status {
            for (int i = 0; i < 450; ++i)
                d.addCase(QStringLiteral("BULK%1").arg(i), {{"name", "批量"}, {"WorkRoomName", "一诊室"}});
            return {};
        }));
        CaseSearchWindow::Ports ports = searchPorts();
        ports.criteriaFile.clear();
        CaseSearchWindow w(ports);
        tickName(w, QStringLiteral("批量"));
        w.runSearch();
        // The count covers all 450 matches while the model holds only the first DefaultPageSize
        // rows.
        QCOMPARE(w.countText(), QStringLiteral("共查询到450条符合条件的记录! "));
        QCOMPARE(w.results()->rowCount(), CaseSearchService::DefaultPageSize);
        // Qt's lazy-loading calls: each fetchMore adds a page until canFetchMore turns false. The
        // invalid index is the root of this flat model.
        while (w.results()->canFetchMore({}))
            w.results()->fetchMore({});
        QCOMPARE(w.results()->rowCount(), 450);
        // The final page ends with the last case inserted.
        QCOMPARE(w.results()->row(449).value(QStringLiteral("csid")).toString(), QStringLiteral("BULK449"));

        // The whole result goes to the workbook, not only the rows shown.
        CaseSearchWindow fresh(ports);
        tickName(fresh, QStringLiteral("批量"));
        fresh.runSearch();
        fresh.exportToExcel();
        // The suggested name 病案管理.xlsx is placed in the department directory by saveFileName; a
        // size over 1000 bytes is taken as a workbook with content.
        const QFileInfo book(d.dir.filePath(QStringLiteral("病案管理.xlsx")));
        QVERIFY(book.size() > 1000);
        QVERIFY(m_prompt.told.last().contains(QStringLiteral("已导出到")));
    }

    void openAndDelete()
    {
        CaseSearchWindow::Ports ports = searchPorts();
        ports.criteriaFile.clear();
        CaseSearchWindow w(ports);
        byName<QCheckBox>(&w, QStringLiteral("超 声 号:"))->setChecked(true);
        // Lower-case cs3 finds CS3, so case numbers match regardless of letter case.
        byName<QLineEdit>(&w, QStringLiteral("超 声 号:值"))->setText(QStringLiteral("cs3"));
        w.runSearch();
        QCOMPARE(w.results()->rowCount(), 1);
        // id is the database row id handed to openCase, not the case number csid.
        const qint64 id = w.results()->row(0).value(QStringLiteral("id")).toLongLong();
        m_opened.clear();
        w.openSelected();
        QCOMPARE(m_opened, QList<qint64>{id});

        m_prompt.asked.clear();
        // With answer false the question is asked, naming the patient between 〖〗, and the row
        // stays.
        m_prompt.answer = false;
        w.deleteSelected();
        QCOMPARE(m_prompt.asked, QStringList{QStringLiteral("病案管理|真的要删除〖李四〗吗!")});
        QCOMPARE(w.results()->rowCount(), 1);
        m_prompt.answer = true;
        w.deleteSelected();
        QCOMPARE(w.results()->rowCount(), 0);
        // After a yes the row leaves the model and the database; field() gives null for a case
        // that no longer exists.
        QVERIFY(m_dept->field(QStringLiteral("CS3"), QStringLiteral("id")).isNull());
    }

    void pacsAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("csid");
        QTest::addColumn<QString>("url");
        QTest::newRow("http") << "http://pacs.local/view?id="
                              << " CS 1/2 "
                              << "http://pacs.local/view?id=CS%201%2F2";
        QTest::newRow("https") << "https://pacs/v/"
                               << "A&B"
                               << "https://pacs/v/A%26B";
        QTest::newRow("a local file") << "file:///etc/"
                                      << "passwd"
                                      << "";
        QTest::newRow("a script") << "javascript:alert("
                                  << "1"
                                  << "";
        QTest::newRow("a program") << "/usr/bin/xterm -e "
                                   << "CS1"
                                   << "";
        QTest::newRow("no case number") << "http://pacs/"
                                        << "  "
                                        << "";
    }

    void pacsAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, csid);
        QFETCH(QString, url);
        const QUrl u = CaseHistoryWindow::pacsUrl(base, csid);
        // An invalid URL is compared as the empty string, so refused rows expect an empty url.
        QCOMPARE(u.isValid() ? u.toString(QUrl::FullyEncoded) : QString(), url);
    }

    void historyPreviewsAndExportsTheReport()
    {
        const QString formats = m_dept->dir.filePath(QStringLiteral("reportformat"));
        QVERIFY(ReportFormatStore(formats).restoreShipped());
        CaseHistoryWindow::Ports ports;
        ports.db = m_dept->db.get();
        ports.prompt = &m_prompt;
        ports.localImageRoot = m_root;
        // Folder that quoting with pictures copies the case's files into.
        ports.bufferFolder = m_dept->dir.filePath(QStringLiteral("houtaiCap"));
        // Renders with a4.rptml, the template CS1 names in rep_format, at a fixed time; a
        // failure's text is passed on unchanged.
        ports.buildReport = [&](const QVariantMap &row) -> Result<RenderedReport> {
            const Result<CaseReport> r = CaseReport::build(QDir(formats).filePath(QStringLiteral("a4.rptml")), {}, row,
                                                           QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
            if (!r)
                return Result<RenderedReport>::failure(r.error());
            return r.value().pages;
        };
        QString quoted;
        // Joins both texts with | so one comparison checks both and their order.
        ports.quoteReport = [&](const QString &f, const QString &c) { quoted = f + QLatin1Char('|') + c; };
        // Constructed with name and sex; it lists both matching cases, newest first.
        CaseHistoryWindow w(ports, QStringLiteral("张三"), QStringLiteral("男"));
        QCOMPARE(w.rowCount(), 2);
        w.selectRow(1); // CS1, the older case
        QCOMPARE(w.imageCount(), 1);
        w.previewSelected();
        QVERIFY(w.hasPreview());
        const QString out = m_dept->dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);

        // Each export returns the files it wrote; a PDF is recognised by its five-byte signature.
        const Result<QStringList> pdf = w.exportPreview(CaseReportExport::Format::Pdf, out + QStringLiteral("/r.pdf"));
        QVERIFY2(pdf, qPrintable(pdf.error()));
        QFile pdfFile(pdf.value().first());
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        QVERIFY(pdfFile.read(5) == "%PDF-");
        // 210 mm and 297 mm at 150 dots per 25.4 mm give 1240.2 and 1753.9 pixels, hence 1240x1754
        // with two pixels' slack for rounding.
        for (const auto &[format, suffix] : {std::pair{CaseReportExport::Format::Jpg, QStringLiteral("jpg")},
                                             std::pair{CaseReportExport::Format::Bmp, QStringLiteral("bmp")},
                                             std::pair{CaseReportExport::Format::Tiff, QStringLiteral("tif")}}) {
            const Result<QStringList> files = w.exportPreview(format, out + QStringLiteral("/r.") + suffix);
            QVERIFY2(files, qPrintable(files.error()));
            const QImage img(files.value().first());
            QVERIFY2(!img.isNull(), qPrintable(suffix));
            // A4 at 150 dpi.
            QVERIFY2(qAbs(img.width() - 1240) <= 2 && qAbs(img.height() - 1754) <= 2,
                     qPrintable(QStringLiteral("%1: %2x%3").arg(suffix).arg(img.width()).arg(img.height())));
        }
        // HTML export writes two files: the page, and an image of it over 1000 pixels wide.
        const Result<QStringList> html =
            w.exportPreview(CaseReportExport::Format::Html, out + QStringLiteral("/r.html"));
        QVERIFY(html);
        QCOMPARE(html.value().size(), 2);
        QVERIFY(QImage(html.value().at(1)).width() > 1000);
        // The Word format is written as an .odt file.
        const Result<QStringList> odt = w.exportPreview(CaseReportExport::Format::Word, out + QStringLiteral("/r.odt"));
        QVERIFY2(odt, qPrintable(odt.error()));
        QVERIFY(QFileInfo(odt.value().first()).size() > 10000);

        // The callback receives CS1's findings text first and its conclusion second.
        w.quoteSelected();
        QCOMPARE(quoted, QStringLiteral("肝脏增大|脂肪肝"));

        // With the pictures: copied on the worker, then the question, then
        // the window closes.
        auto *copyImages = byName<QCheckBox>(&w, QStringLiteral("引用报告时自动将图像引用到后台"));
        QVERIFY(copyImages);
        copyImages->setChecked(true);
        m_prompt.asked.clear();
        // Shown so that the window closing can be seen through isVisible.
        w.show();
        w.quoteSelected();
        // The copy runs on a worker, so quoteSelected returns while isCopying is still true.
        QVERIFY(w.isCopying());
        w.quoteSelected(); // dropped while the first copies
        // Keeps the event loop running until the worker finishes and its result is handled.
        QTRY_VERIFY(!w.isCopying());
        // Only the first quote asked its question; the dropped one asked nothing.
        QCOMPARE(m_prompt.asked.size(), 1);
        QVERIFY(!w.isVisible());
        // All three files, the text file included, arrive under their original names and letter
        // case.
        QCOMPARE(QDir(ports.bufferFolder).entryList(QDir::Files, QDir::Name),
                 (QStringList{"RPT1.jpg", "c20261201090000.JPG", "notes.txt"}));
    }
};

QTEST_MAIN(TstSearchWindows)
#include "tst_search_windows.moc"
