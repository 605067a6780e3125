// The road of one examination through the whole program, as a doctor walks
// it: the real start-up and composition of every module (runWorkstation, the
// same function the executable runs) on a freshly laid-out demo station,
// driven through its windows by QTest. Widgets are found by their captions
// and names; nothing below the windows is called to do the work, only to
// check what the windows left in the database and the case folder.
//
// The program runs in this process rather than as a child so that QTest can
// reach its widgets: a start-up routine waits for the main window and then
// runs the test class inside the program's own event loop; at the end a
// SIGTERM takes the program's orderly way out.
//
//   tst_examination_road sqlite|postgres [QTest options]
//
// On PostgreSQL (the server named by USWS_TEST_PG) a second station shares
// the database: both create a case at the same moment, and the second one
// opening the case this window holds is refused edits.

#include "app/Application.h"
#include "capture/still/ui/StripThumbnail.h"
#include "cases/CaseFolderPaths.h"
#include "cases/CaseLock.h"
#include "cases/CaseOpenService.h"
#include "cases/CaseSaveService.h"
#include "cases/CaseSession.h"
#include "cases/Database.h"
#include "cases/DbTestSupport.h"
#include "cases/LinkFile.h"
#include "cases/NewCaseService.h"
#include "cases/StationDatabase.h"
#include "core/ConfigStore.h"
#include "core/StationPaths.h"
#include "search/ui/CaseSearchWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <unistd.h>

using namespace usws;
using namespace usws::test;

namespace {

const QString kBin = QStringLiteral(USWS_BINARY_DIR);
const QString kPassword = QStringLiteral("Road-9001");

struct RunState
{
    bool armed = false;
    bool postgres = false;
    QString station;
    QString printedPdf;
    QStringList testArgs;
    int testResult = -1;
} g_run;

// ---------------------------------------------------------------- widgets

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("mainWindow"))
            return w;
    return nullptr;
}

template <typename T> T *findNamed(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            if (T *t = qobject_cast<T *>(top))
                return t;
        if (T *t = top->findChild<T *>(name))
            return t;
    }
    return nullptr;
}

// A command of the main window's menus and tool bars, by its caption.
QAction *command(const QString &caption)
{
    QWidget *w = mainWindow();
    if (!w)
        return nullptr;
    for (QAction *a : w->findChildren<QAction *>())
        if (a->text() == caption || a->objectName() == caption)
            return a;
    return nullptr;
}

QString field(const QString &name)
{
    QWidget *w = findNamed<QWidget>(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return {};
}

void type(const QString &name, const QString &text)
{
    QWidget *w = findNamed<QWidget>(name);
    QLineEdit *edit = qobject_cast<QLineEdit *>(w);
    if (auto *c = qobject_cast<QComboBox *>(w))
        edit = c->lineEdit();
    QVERIFY2(edit, qPrintable(name));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Chinese arrives from the input method as committed text; QTest types
    // only what a keyboard has keys for.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(edit, &commit);
        }
    }
}

QTextEdit *editor(const QString &name)
{
    return findNamed<QTextEdit>(name);
}

// With USWS_E2E_SHOTS naming a folder, the run leaves pictures of the main
// window there (the README's screenshots come from such a run).
void shoot(const QString &name)
{
    const QString folder = qEnvironmentVariable("USWS_E2E_SHOTS");
    QWidget *w = mainWindow();
    if (folder.isEmpty() || !w)
        return;
    QTest::qWait(500);
    w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// ---------------------------------------------------------------- station

QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("USWS_UNATTENDED"), QStringLiteral("1"));
    e.remove(QStringLiteral("USWS_STATION"));
    return e;
}

bool runTool(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(toolEnvironment());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(kBin + program, args);
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The demo station as scripts/run-demo.sh lays it out; on PostgreSQL its
// case database is `link` instead of the embedded file.
bool layOutStation(const QString &station, const LinkFile *link)
{
    if (!runTool(QStringLiteral("/src/usworkstation"), {QStringLiteral("--init-station"), station}))
        return false;
    if (link && !writeLinkFile(QDir(station).filePath(QStringLiteral("main.udl")), *link))
        return false;
    return runTool(QStringLiteral("/src/cases/usws-dbtool"),
                   {QStringLiteral("init"), QStringLiteral("--station"), station, QStringLiteral("--seed"),
                    station + QStringLiteral("/seed/demo-seed.json")}) &&
           runTool(QStringLiteral("/src/authoring/templates/usws-templatetool"),
                   {QStringLiteral("init"), QStringLiteral("--station"), station, QStringLiteral("--seed"),
                    station + QStringLiteral("/seed/demo-templates.json")}) &&
           runTool(QStringLiteral("/src/users/usws-passwd"),
                   {QStringLiteral("--station"), station, QStringLiteral("--staff"), QStringLiteral("9001")},
                   kPassword.toUtf8() + '\n');
}

} // namespace

class TstExaminationRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstCaseIsCreatedAfterLogin();
    void caseFormIsFilled();
    void threeStillsAreCaptured();
    void templateGoesIntoFindingsAndConclusion();
    void twoStillsGoIntoThePrintBoxes();
    void saveWritesRowAndPrintPictures();
    void previewPrintsToPdfAndRecordsThePrint();
    void reopenedFromTodaysListWithTheSameData();
    void caseSearchSavesTheStillsToTheBuffer();
    void secondStationSharesTheDatabase();
    void cleanupTestCase();

private:
    QVariant column(const QString &name);
    QString caseFolder();
    QStringList stills();

    std::unique_ptr<Database> m_db;
    QString m_csid;
    qint64 m_id = 0;
    QString m_findings;
    QString m_conclusion;
};

void TstExaminationRoad::initTestCase()
{
    QVERIFY(mainWindow());
    const Result<LinkFile> link = LinkFile::read(QDir(g_run.station).filePath(QStringLiteral("main.udl")));
    QVERIFY2(link, qPrintable(link.error()));
    auto opened = Database::open(link.value(), g_run.station, QStringLiteral("road-check"));
    QVERIFY2(opened, qPrintable(opened.error()));
    m_db = std::move(opened.value());
    QCOMPARE(m_db->isSQLite(), !g_run.postgres);
}

void TstExaminationRoad::cleanupTestCase()
{
    m_db.reset();
}

QVariant TstExaminationRoad::column(const QString &name)
{
    const Result<QVariant> v =
        m_db->scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM patient WHERE id = ?"), {m_id});
    return v ? v.value() : QVariant();
}

QString TstExaminationRoad::caseFolder()
{
    const QString root = QDir(g_run.station).filePath(QStringLiteral("images"));
    const Result<QString> local = resolveStoredPath(root, {}, column(QStringLiteral("imagepath")).toString());
    return local ? local.value() : QString();
}

QStringList TstExaminationRoad::stills()
{
    return QDir(caseFolder()).entryList({QStringLiteral("c*.jpg")}, QDir::Files, QDir::Name);
}

void TstExaminationRoad::firstCaseIsCreatedAfterLogin()
{
    // Three seconds after the window first shows, the first case appears.
    QTRY_VERIFY_WITH_TIMEOUT(field(QStringLiteral("patient_cs_id")) != QLatin1String("0") &&
                                 !field(QStringLiteral("patient_cs_id")).isEmpty(),
                             20000);
    m_csid = field(QStringLiteral("patient_cs_id"));
    QVERIFY2(m_csid.startsWith(QStringLiteral("cs-")), qPrintable(m_csid));
    const Result<QVariant> id = m_db->scalar(QStringLiteral("SELECT id FROM patient WHERE csid = ?"), {m_csid});
    QVERIFY(id && id.value().isValid());
    m_id = id.value().toLongLong();
    QCOMPARE(field(QStringLiteral("patient_cs_name")), QStringLiteral("未命名"));
    QCOMPARE(column(QStringLiteral("capReportstatus")).toInt(), 1);
    QCOMPARE(column(QStringLiteral("WeriteReportStatus")).toInt(), 1);
    QCOMPARE(column(QStringLiteral("lock")).toInt(), 1);
    QCOMPARE(column(QStringLiteral("DOCuser")).toString(), QStringLiteral("演示管理员"));
    QVERIFY(QFileInfo(caseFolder()).isDir());
}

void TstExaminationRoad::caseFormIsFilled()
{
    type(QStringLiteral("patient_cs_name"), QStringLiteral("路人甲"));
    type(QStringLiteral("patient_cs_age"), QStringLiteral("46"));
    auto *sex = findNamed<QComboBox>(QStringLiteral("patient_cs_sex"));
    QVERIFY(sex);
    sex->setCurrentText(QStringLiteral("男"));
    type(QStringLiteral("patient_dizhi"), QStringLiteral("演示路1号"));
    type(QStringLiteral("patient_tel"), QStringLiteral("010-12345678"));
    QCOMPARE(field(QStringLiteral("patient_cs_name")), QStringLiteral("路人甲"));
    QCOMPARE(field(QStringLiteral("patient_cs_age")), QStringLiteral("46"));
}

void TstExaminationRoad::threeStillsAreCaptured()
{
    QAction *capture = command(QStringLiteral("前台采集"));
    QVERIFY(capture);
    QTRY_VERIFY_WITH_TIMEOUT(capture->isEnabled(), 10000);
    for (int i = 1; i <= 3; ++i) {
        capture->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(findNamed<QWidget>(QStringLiteral("StripThumbnail%1").arg(i)), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(stills().size(), i, 10000);
    }
    shoot(QStringLiteral("main-window"));
    for (const QString &name : stills()) {
        QImageReader reader(QDir(caseFolder()).filePath(name));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QVERIFY(reader.size().width() >= 640);
    }
}

void TstExaminationRoad::templateGoesIntoFindingsAndConclusion()
{
    // The report page shows the editors, the template tree and the print boxes.
    QAction *reportPage = command(QStringLiteral("报告页面"));
    QVERIFY(reportPage);
    reportPage->trigger();
    QCOMPARE(findNamed<QTabWidget>(QStringLiteral("mainpage"))->currentWidget()->objectName(),
             QStringLiteral("填写报告"));
    auto *tree = findNamed<QTreeWidget>(QStringLiteral("modtree"));
    QVERIFY(tree);
    const QList<QTreeWidgetItem *> groups = tree->findItems(QStringLiteral("演示-腹部"), Qt::MatchExactly);
    QCOMPARE(groups.size(), 1);
    // The tree reads a group's templates when it opens.
    tree->expandItem(groups.first());
    const QList<QTreeWidgetItem *> found =
        tree->findItems(QStringLiteral("肝脏正常"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    QTreeWidgetItem *item = found.first();
    if (item->parent())
        item->parent()->setExpanded(true);
    tree->scrollToItem(item);
    QTRY_VERIFY(tree->isVisible());
    const QRect at = tree->visualItemRect(item);
    QVERIFY(at.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at.center());
    QTextEdit *findings = editor(QStringLiteral("r_t"));
    QTextEdit *conclusion = editor(QStringLiteral("r_bgts"));
    QVERIFY(findings && conclusion);
    QVERIFY(findings->isVisible() && conclusion->isVisible());
    QTRY_VERIFY(findings->toPlainText().startsWith(QStringLiteral("肝脏形态")));
    QVERIFY(conclusion->toPlainText().startsWith(QStringLiteral("肝脏")));
    m_findings = findings->toPlainText();
    m_conclusion = conclusion->toPlainText();
}

void TstExaminationRoad::twoStillsGoIntoThePrintBoxes()
{
    // A drag from the strip ends in a drop on the box; the drop carries what
    // the thumbnail's drag carries.
    for (int box = 1; box <= 2; ++box) {
        auto *thumb = findNamed<StripThumbnail>(QStringLiteral("StripThumbnail%1").arg(box));
        auto *target = findNamed<QLabel>(QStringLiteral("img_rpt%1").arg(box));
        QVERIFY(thumb && target);
        QMimeData mime;
        mime.setData(StripThumbnail::mimeType(),
                     (QString::number(thumb->slot()) + QLatin1Char('\n') + thumb->Caption()).toUtf8());
        const QPointF centre = QRectF(target->rect()).center();
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QTRY_VERIFY(!target->pixmap().isNull());
    }
    shoot(QStringLiteral("report-page"));
    // Back to the video for the next steps.
    command(QStringLiteral("显示视频"))->trigger();
    QTRY_VERIFY(findNamed<QTabWidget>(QStringLiteral("mainpage"))->currentWidget()->objectName() !=
                QStringLiteral("填写报告"));
}

void TstExaminationRoad::saveWritesRowAndPrintPictures()
{
    QAction *save = command(QStringLiteral("保存"));
    QVERIFY(save && save->isEnabled());
    save->trigger();
    QTRY_COMPARE(column(QStringLiteral("name")).toString(), QStringLiteral("路人甲"));
    QCOMPARE(column(QStringLiteral("age")).toString(), QStringLiteral("46"));
    QCOMPARE(column(QStringLiteral("sex")).toString(), QStringLiteral("男"));
    QCOMPARE(column(QStringLiteral("dizhi")).toString(), QStringLiteral("演示路1号"));
    QVERIFY(column(QStringLiteral("jinchasuojian")).toString().startsWith(QStringLiteral("肝脏形态")));
    QVERIFY(column(QStringLiteral("jianchajielun")).toString().startsWith(QStringLiteral("肝脏")));
    QVERIFY(column(QStringLiteral("rtf_suoJian")).toString().startsWith(QStringLiteral("{\\rtf")));
    const QDir folder(caseFolder());
    for (const char *name : {"rpt1.jpg", "rpt2.jpg"}) {
        QImageReader reader(folder.filePath(QString::fromLatin1(name)));
        QVERIFY2(reader.canRead(), name);
    }
    QVERIFY(!folder.exists(QStringLiteral("rpt3.jpg")));
}

void TstExaminationRoad::previewPrintsToPdfAndRecordsThePrint()
{
    QAction *preview = command(QStringLiteral("打印预览"));
    QVERIFY(preview && preview->isEnabled());
    preview->trigger();
    QWidget *window = nullptr;
    QTRY_VERIFY((window = findNamed<QWidget>(QStringLiteral("repform"))) && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("报告预览"));
    QAction *print = nullptr;
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == QStringLiteral("打印"))
            print = a;
    if (!print)
        for (QAction *a : window->findChildren<QAction *>())
            qInfo() << "preview action" << a->text() << a->objectName() << window->metaObject()->className();
    QVERIFY(print);
    print->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(column(QStringLiteral("PrintedCount")).toInt(), 1, 15000);
    QCOMPARE(column(QStringLiteral("ReportState")).toInt(), 1);
    QCOMPARE(column(QStringLiteral("State")).toInt(), 0);
    QCOMPARE(column(QStringLiteral("capReportstatus")).toInt(), 0);
    QCOMPARE(column(QStringLiteral("WeriteReportStatus")).toInt(), 0);
    QFile pdf(g_run.printedPdf);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    const QString pagePicture = QDir(caseFolder()).filePath(QStringLiteral("PrtFmt.jpg"));
    if (!qEnvironmentVariableIsEmpty("USWS_E2E_SHOTS"))
        QFile::copy(pagePicture, QDir(qEnvironmentVariable("USWS_E2E_SHOTS")).filePath(QStringLiteral("PrtFmt.jpg")));
    QImageReader page(pagePicture);
    QCOMPARE(page.format(), QByteArray("jpeg"));
    // A4 at 200 dpi.
    QVERIFY2(qAbs(page.size().width() - 1654) < 20, qPrintable(QString::number(page.size().width())));
    QTRY_VERIFY(!findNamed<QWidget>(QStringLiteral("repform")) ||
                !findNamed<QWidget>(QStringLiteral("repform"))->isVisible());
}

void TstExaminationRoad::reopenedFromTodaysListWithTheSameData()
{
    QAction *newCase = command(QStringLiteral("新病例(采集+写报告)"));
    QVERIFY(newCase && newCase->isEnabled());
    newCase->trigger();
    QTRY_VERIFY(field(QStringLiteral("patient_cs_id")) != m_csid);
    QCOMPARE(field(QStringLiteral("patient_cs_name")), QStringLiteral("未命名"));
    QCOMPARE(editor(QStringLiteral("r_t"))->toPlainText(), QString());
    QTRY_VERIFY(!findNamed<QWidget>(QStringLiteral("StripThumbnail1")));

    auto *query = findNamed<QAbstractButton>(QStringLiteral("Btn_today_Select"));
    auto *grid = findNamed<QTableWidget>(QStringLiteral("DBGrid_todaylist"));
    QVERIFY(query && grid);
    query->click();
    const auto findRow = [grid]() -> QTableWidgetItem * {
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (grid->item(r, c) && grid->item(r, c)->text() == QStringLiteral("路人甲"))
                    return grid->item(r, c);
        return nullptr;
    };
    // A row not found is reported below with what the list holds.
    (void)QTest::qWaitFor([&] { return findRow() != nullptr; }, 3000);
    QTableWidgetItem *row = findRow();
    if (!row)
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                qInfo() << "today" << r << c << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    QVERIFY(row);
    grid->scrollToItem(row);
    grid->setCurrentItem(row);
    Q_EMIT grid->cellDoubleClicked(row->row(), row->column());
    QTRY_COMPARE(field(QStringLiteral("patient_cs_id")), m_csid);
    QCOMPARE(field(QStringLiteral("patient_cs_name")), QStringLiteral("路人甲"));
    QCOMPARE(field(QStringLiteral("patient_cs_age")), QStringLiteral("46"));
    QCOMPARE(field(QStringLiteral("patient_dizhi")), QStringLiteral("演示路1号"));
    QCOMPARE(editor(QStringLiteral("r_t"))->toPlainText(), m_findings);
    QCOMPARE(editor(QStringLiteral("r_bgts"))->toPlainText(), m_conclusion);
    QTRY_VERIFY(findNamed<QWidget>(QStringLiteral("StripThumbnail3")));
    QVERIFY(!findNamed<QWidget>(QStringLiteral("StripThumbnail4")));
    for (int box = 1; box <= 2; ++box)
        QTRY_VERIFY(!findNamed<QLabel>(QStringLiteral("img_rpt%1").arg(box))->pixmap().isNull());
}

void TstExaminationRoad::caseSearchSavesTheStillsToTheBuffer()
{
    // The case search "病案管理" finds the saved case, and the grid's pop-up
    // command "另存到缓冲区" copies its stills into the station's buffer and
    // opens the buffer window: the search window is wired to the buffer.
    QAction *open = command(QStringLiteral("病案管理"));
    QVERIFY(open && open->isEnabled());
    open->trigger();
    QWidget *search = nullptr;
    QTRY_VERIFY((search = findNamed<QWidget>(QStringLiteral("CaseSearchWindow"))) && search->isVisible());
    auto *query = search->findChild<QAbstractButton *>(QStringLiteral("查询"));
    auto *grid = search->findChild<QTableView *>(QStringLiteral("CaseSearchGrid"));
    QVERIFY(query && grid);
    query->click();
    const auto caseRow = [grid, this] {
        const QAbstractItemModel *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString() == m_csid)
                    return r;
        return -1;
    };
    QTRY_VERIFY(caseRow() >= 0);
    grid->selectRow(caseRow());

    const QString buffer = QDir(g_run.station).filePath(QStringLiteral("houtaiCap"));
    const QStringList before = QDir(buffer).entryList(QDir::Files);
    // The grid's pop-up command; the menu itself does not open on the
    // offscreen platform.
    auto *window = qobject_cast<CaseSearchWindow *>(search);
    QVERIFY(window);
    window->saveToBuffer();
    QTRY_COMPARE(QDir(buffer).entryList(QDir::Files).size(), before.size() + 3);
    QWidget *bufferWindow = nullptr;
    QTRY_VERIFY((bufferWindow = findNamed<QWidget>(QStringLiteral("BufferWindow"))) && bufferWindow->isVisible());
    bufferWindow->close();
    search->close();
}

namespace {

// What the second station saw.
struct SecondStation
{
    QString error;
    QString csid;
    QString folder;
    bool heldCaseReadOnly = false;
    LockState heldCaseLock = LockState::Free;
    QString holder;
    SaveRefusal saveRefusal = SaveRefusal::None;
};

// Another room's station on the same database: its own station directory,
// config.xml, data module and case session, in a thread of its own so that
// its new case is made while this window makes one.
void runSecondStation(const QString &station, std::atomic<int> *go, std::atomic<qint64> *heldCase, SecondStation *out)
{
    ConfigStore params;
    if (!params.loadFromFile(QDir(station).filePath(QStringLiteral("config.xml")))) {
        out->error = QStringLiteral("config.xml");
        return;
    }
    params.writeString(QStringLiteral("/config/WorkRoom"), QStringLiteral("WorkRoomName"), QStringLiteral("演示二室"));
    StationDatabase dm(params, StationPaths(station));
    if (const Status st = dm.create(false); !st) {
        out->error = st.error();
        return;
    }
    CaseSession session(dm, params, QStringLiteral("演示二室"));
    while (go->load() == 0)
        QThread::yieldCurrentThread();
    const Result<NewCaseOutcome> made =
        session.createCase(NewCaseKind::Full, session.drawCounter(), QStringLiteral("演示医生甲"), QString());
    if (!made) {
        out->error = made.error();
        return;
    }
    out->csid = made.value().csid;
    out->folder = made.value().paths.ImageFolder;
    while (heldCase->load() == 0)
        QThread::yieldCurrentThread();

    // The case the window holds: shown, not editable, and a save is refused.
    CaseLock lock(*dm.mainconnect(), QStringLiteral("演示医生甲"), CaseLock::stationName(QStringLiteral("演示二室")));
    CaseOpenService opener(*dm.mainconnect(), lock);
    const Result<OpenedCase> opened = opener.openById(heldCase->load(), QDateTime::currentDateTime());
    if (!opened) {
        out->error = opened.error();
        return;
    }
    out->heldCaseReadOnly = opened.value().readOnly;
    out->heldCaseLock = opened.value().lockState;
    out->holder = opened.value().holder.user;
    SaveRights rights;
    rights.userName = QStringLiteral("演示医生甲");
    rights.editReport = true;
    rights.editOtherReport = true;
    CaseSaveService saver(*dm.mainconnect(), lock, rights, QStringLiteral("演示二室"));
    CaseSaveRequest request;
    request.caseId = heldCase->load();
    request.columns = {{QStringLiteral("name"), QStringLiteral("不应写入")}};
    request.changedFields = {QStringLiteral("name")};
    request.patientName = QStringLiteral("不应写入");
    request.patientNumber = opened.value().csid;
    request.previousSaves = 1;
    request.now = QDateTime::currentDateTime();
    out->saveRefusal = saver.save(request).refusal;
}

} // namespace

void TstExaminationRoad::secondStationSharesTheDatabase()
{
    if (!g_run.postgres)
        QSKIP("two stations share a database on PostgreSQL");
    const QString second = QDir(g_run.station).filePath(QStringLiteral("../station-2"));
    QVERIFY(runTool(QStringLiteral("/src/usworkstation"), {QStringLiteral("--init-station"), second}));
    QVERIFY(writeLinkFile(QDir(second).filePath(QStringLiteral("main.udl")), m_db->link()));

    std::atomic<int> go{0};
    std::atomic<qint64> held{0};
    SecondStation seen;
    QThread *thread = QThread::create(runSecondStation, second, &go, &held, &seen);
    thread->start();
    // Both stations start a new case at the same moment, with the same
    // number rule and counters that have not met yet.
    QTest::qWait(1500);
    const QString before = field(QStringLiteral("patient_cs_id"));
    go = 1;
    command(QStringLiteral("新病例(采集+写报告)"))->trigger();
    QTRY_VERIFY(field(QStringLiteral("patient_cs_id")) != before);
    const QString mine = field(QStringLiteral("patient_cs_id"));
    const Result<QVariant> mineId = m_db->scalar(QStringLiteral("SELECT id FROM patient WHERE csid = ?"), {mine});
    QVERIFY(mineId && mineId.value().isValid());
    held = mineId.value().toLongLong();
    QVERIFY(QTest::qWaitFor([thread] { return thread->isFinished(); }, 30000));
    delete thread;
    QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));

    // Numbers and folders never collide.
    QVERIFY(!seen.csid.isEmpty());
    QVERIFY2(seen.csid.compare(mine, Qt::CaseInsensitive) != 0, qPrintable(mine + QLatin1Char(' ') + seen.csid));
    const Result<QVariant> distinct = m_db->scalar(
        QStringLiteral("SELECT COUNT(DISTINCT lower(csid)) - COUNT(*) + COUNT(DISTINCT imagepath) - COUNT(*) "
                       "FROM patient"));
    QVERIFY(distinct);
    QCOMPARE(distinct.value().toInt(), 0);
    QVERIFY(QFileInfo(seen.folder).isDir());

    // The case this window holds is refused to the other station.
    QVERIFY(seen.heldCaseReadOnly);
    QCOMPARE(int(seen.heldCaseLock), int(LockState::HeldElsewhere));
    QCOMPARE(seen.holder, QStringLiteral("演示管理员"));
    QCOMPARE(int(seen.saveRefusal), int(SaveRefusal::Locked));
    m_id = held.load();
    QCOMPARE(column(QStringLiteral("name")).toString(), QStringLiteral("未命名"));
    QCOMPARE(column(QStringLiteral("DOCuser")).toString(), QStringLiteral("演示管理员"));
    QCOMPARE(column(QStringLiteral("lock")).toInt(), 1);
}

namespace {

// Runs the test class once the main window is up, inside the program's own
// event loop, then ends the program the way a SIGTERM does.
void driveWhenShown()
{
    auto *poll = new QTimer(qApp);
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, waited] {
        QWidget *w = mainWindow();
        const bool shown = w && w->isVisible();
        if (!shown && waited->elapsed() < 60000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!shown) {
            qCritical("the main window did not appear within 60 s");
            g_run.testResult = 1;
        } else {
            TstExaminationRoad road;
            g_run.testResult = QTest::qExec(&road, g_run.testArgs);
        }
        std::raise(SIGTERM);
    });
    poll->start(100);
}

void armDriver()
{
    if (!g_run.armed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    g_run.armed = false;
    QTimer::singleShot(0, qApp, driveWhenShown);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(armDriver)

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    g_run.postgres = args.size() > 1 && args.at(1) == QLatin1String("postgres");
    if (args.size() > 1 && (args.at(1) == QLatin1String("postgres") || args.at(1) == QLatin1String("sqlite")))
        args.removeAt(1);
    g_run.testArgs = args;

    QTemporaryDir dir;
    g_run.station = dir.filePath(QStringLiteral("station"));
    g_run.printedPdf = dir.filePath(QStringLiteral("printed.pdf"));
    std::unique_ptr<FreshDatabase> shared;
    {
        // Laying out the station needs an application object of its own,
        // gone before the program makes its.
        QCoreApplication setup(argc, argv);
        if (g_run.postgres) {
            shared = std::make_unique<FreshDatabase>(Engine::PostgreSQL, dir.path());
            if (!shared->ok()) {
                if (shared->notConfigured() && !underCi()) {
                    std::fprintf(stdout, "SKIP: %s\n", qPrintable(shared->error()));
                    return 0;
                }
                std::fprintf(stderr, "FAIL: %s\n", qPrintable(shared->error()));
                return 1;
            }
        }
        if (!layOutStation(g_run.station, shared ? &shared->link() : nullptr)) {
            std::fprintf(stderr, "FAIL: cannot lay out the demo station\n");
            return 1;
        }
    }

    // The unattended login reads staff number, name and password from
    // standard input; messages go to standard error and never block.
    int login[2];
    if (::pipe(login) != 0)
        return 1;
    const QByteArray lines = QStringLiteral("9001\n演示管理员\n%1\n").arg(kPassword).toUtf8();
    if (::write(login[1], lines.constData(), size_t(lines.size())) != lines.size())
        return 1;
    ::close(login[1]);
    ::dup2(login[0], STDIN_FILENO);
    ::close(login[0]);
    // One instance per user is the rule; runs of this test side by side
    // (both engines under ctest -j) each get a runtime folder of their own.
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("USWS_UNATTENDED", "1");
    qputenv("USWS_PRINT_TO_FILE", g_run.printedPdf.toLocal8Bit());
    qunsetenv("USWS_STATION");

    QByteArray program = argv[0];
    QByteArray stationFlag = "--station";
    QByteArray station = g_run.station.toLocal8Bit();
    char *programArgs[] = {program.data(), stationFlag.data(), station.data(), nullptr};
    int programArgc = 3;
    g_run.armed = true;
    const int rc = runWorkstation(programArgc, programArgs);
    if (g_run.testResult < 0) {
        std::fprintf(stderr, "FAIL: the program ended (%d) before the road was walked\n", rc);
        return 1;
    }
    if (shared) {
        QCoreApplication teardown(argc, argv);
        shared.reset();
    }
    return g_run.testResult != 0 ? g_run.testResult : rc;
}

#include "tst_examination_road.moc"
