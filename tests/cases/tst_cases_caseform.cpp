/*
 * Tests the case form logic: the form-to-column binding, save refusals and writes, station locks,
 * opening cases, the today list, empty-case cleanup and drafts. Database tests take their engine
 * from addEngines rows, and the FIXTURE macro turns each row into a Fixture holding a temporary
 * folder, a fresh database and a migrated connection, skipping or failing as USWS_REQUIRE_DB
 * decides. Rows are seeded through Fixture::insertCase and read back through field or row, so each
 * assertion checks what actually reached the patient table. The binding, release-limit, range and
 * draft tests need no database.
 */
#include "DbTestSupport.h"

#include "cases/CaseDraft.h"
#include "cases/CaseFormBinding.h"
#include "cases/CaseLock.h"
#include "cases/CaseOpenService.h"
#include "cases/CaseSaveService.h"
#include "cases/EmptyCaseCleaner.h"
#include "cases/Migrations.h"
#include "cases/TodayList.h"
#include "core/AppLog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using namespace usws::test;

namespace {

// Defaults for seeded cases and for the saving user; the station combines a host and this room,
// and tests that need a rival lock use a second host and room.
const QString kUser = QStringLiteral("李医生");
const QString kStation = QStringLiteral("host-a/一诊室");
const QString kRoom = QStringLiteral("一诊室");

// A migrated database on one engine with a few helpers.
struct Fixture
{
    // dir is declared before database, so it is constructed first and its path already exists when
    // the database file or name is made.
    explicit Fixture(Engine engine)
        : database(engine, dir.path())
    {
        // Logging goes into the temporary folder, where the takeover test later reads the log;
        // this is set even when the database is missing.
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        if (!database.ok())
            return;
        Result<std::unique_ptr<Database>> opened = Database::open(database.link(), dir.path(), QStringLiteral("t"));
        if (!opened) {
            qWarning() << opened.error();
            return;
        }
        db = std::move(opened.value());
        const Status m = Migrations::migrate(*db);
        if (!m) {
            qWarning() << m.error();
            // Resetting makes ok() false, so FIXTURE's QVERIFY fails instead of using an
            // unmigrated database.
            db.reset();
        }
    }
    bool ok() const { return db != nullptr; }

    // The defaults make a case examined by kUser in kRoom, edited now and carrying the placeholder
    // name; any key in extra replaces its default. Returns 0 when the insert fails, which tests
    // catch with id > 0.
    qint64 insertCase(const QString &csid, const QVariantMap &extra = {})
    {
        QVariantMap values{{QStringLiteral("csid"), csid},
                           {QStringLiteral("name"), QStringLiteral("未命名")},
                           {QStringLiteral("jianchadoc"), kUser},
                           {QStringLiteral("WorkRoomName"), kRoom},
                           {QStringLiteral("LastEditRoom"), kRoom},
                           {QStringLiteral("LastEditDate"), QDateTime::currentDateTime()},
                           {QStringLiteral("baogaoriqi"), QDateTime::currentDateTime()}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            values.insert(it.key(), it.value());
        QStringList names;
        QStringList marks;
        QVariantList bound;
        // One pass over the sorted map keeps the i-th column name, the i-th placeholder and the
        // i-th bound value aligned.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            bound << it.value();
        }
        const Result<qint64> id =
            db->insertReturningId(QStringLiteral("INSERT INTO patient (%1) VALUES (%2) RETURNING id")
                                      .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                  bound);
        if (!id)
            qWarning() << id.error();
        return id ? id.value() : 0;
    }
    QVariant field(qint64 id, const QString &column)
    {
        // `column` is one of the test's fixed names.
        const Result<QVariant> v = db->scalar(QStringLiteral("SELECT %1 FROM patient WHERE id = ?").arg(column), {id});
        return v ? v.value() : QVariant();
    }
    QVariantMap row(qint64 id)
    {
        Result<QSqlQuery> q = db->exec(QStringLiteral("SELECT * FROM patient WHERE id = ?"), {id});
        if (!q || !q.value().next())
            return {};
        // Produces the same column map the open service returns, which is what
        // CaseFormBinding::load expects.
        return CaseOpenService::rowMap(q.value().record());
    }

    QTemporaryDir dir;
    FreshDatabase database;
    std::unique_ptr<Database> db;
};

// Grants every right that a save checks; saves record staffNumber as DocGH, while
// disableAfterPrint stays at its default.
SaveRights allRights(const QString &user = kUser)
{
    SaveRights r;
    r.userName = user;
    r.staffNumber = QStringLiteral("7");
    r.editReport = true;
    r.changeExaminingDoctor = true;
    r.changeReviewingDoctor = true;
    return r;
}

void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("SQLite") << int(Engine::SQLite);
    QTest::newRow("PostgreSQL") << int(Engine::PostgreSQL);
}

// Needs an "engine" column from the matching _data slot. The order is fetch, build the fixture,
// skip or fail on a missing database, then require a migrated connection.
#define FIXTURE(f)                                                                                                     \
    QFETCH(int, engine);                                                                                               \
    Fixture f(static_cast<Engine>(engine));                                                                            \
    USWS_REQUIRE_DB(f.database);                                                                                       \
    QVERIFY(f.ok())

QImage picture(QColor colour)
{
    // The 32x24 size is checked again after the picture makes a JPEG round trip through the save
    // service.
    QImage img(32, 24, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

QByteArray jpeg(QColor colour)
{
    // Encodes into memory so that a picture box can carry the bytes without a file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture(colour).save(&buffer, "JPG");
    return bytes;
}

} // namespace

class TstCaseFormLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bindingReportsExactlyTheChangedFields();
    void bindingNumberClassWritesItsColumn();
    void bindingNeverWritesFieldsItDidNotLoad();

    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void saveWritesOnlyChangedColumns_data() { addEngines(); }
    void saveWritesOnlyChangedColumns();
    void failingStatementRollsBack_data() { addEngines(); }
    void failingStatementRollsBack();
    void secondStationIsRefusedByTheLock_data() { addEngines(); }
    void secondStationIsRefusedByTheLock();
    void saveByIdNeverTouchesAnotherRow_data() { addEngines(); }
    void saveByIdNeverTouchesAnotherRow();
    void printPicturesAfterCommit_data() { addEngines(); }
    void printPicturesAfterCommit();
    void releasedLimitCountsFromRelease_data();
    void releasedLimitCountsFromRelease();

    void abandonedLockIsTakenOverOnlyOnConfirmation_data() { addEngines(); }
    void abandonedLockIsTakenOverOnlyOnConfirmation();

    void todayListRange_data();
    void todayListRange();
    void todayListFilters_data() { addEngines(); }
    void todayListFilters();
    void openByNumberAndReadOnly_data() { addEngines(); }
    void openByNumberAndReadOnly();
    void lastCaseOfThisRoom_data() { addEngines(); }
    void lastCaseOfThisRoom();

    void emptyCasesKeepWrittenReports_data() { addEngines(); }
    void emptyCasesKeepWrittenReports();
    void draftRoundTrip();
};

// Loading sets the baseline, so nothing has changed yet, and the exam date is shown as
// seconds-precision text. Setting the same text is not a change, and clearing a field counts as
// changed and writes an empty string. columns() is keyed by database column names, not by form
// field names.
void TstCaseFormLogic::bindingReportsExactlyTheChangedFields()
{
    CaseFormBinding b;
    b.load({{QStringLiteral("name"), QStringLiteral("张三")},
            {QStringLiteral("telnum"), QStringLiteral("123")},
            {QStringLiteral("bednum"), QStringLiteral("5")},
            {QStringLiteral("csid"), QStringLiteral("cs-1")},
            {QStringLiteral("baogaoriqi"), QDateTime(QDate(2026, 12, 14), QTime(9, 30))}});
    QVERIFY(!b.hasChanges());
    QCOMPARE(b.value(CaseFormFields::ExamDate), QStringLiteral("2026-12-14 09:30:00"));
    b.setValue(CaseFormFields::Name, QStringLiteral("张三丰"));
    b.setValue(CaseFormFields::Telephone, QString());
    b.setValue(CaseFormFields::Bed, QStringLiteral("5")); // same text: no change
    QCOMPARE(b.changedFields(), (QStringList{CaseFormFields::Name, CaseFormFields::Telephone}));
    const QVariantMap cols = b.columns();
    QCOMPARE(cols.keys(), (QStringList{QStringLiteral("name"), QStringLiteral("telnum")}));
    QCOMPARE(cols.value(QStringLiteral("telnum")).toString(), QString());

    // Typing the old text back undoes the change.
    b.setValue(CaseFormFields::Name, QStringLiteral("张三"));
    QCOMPARE(b.changedFields(), QStringList{CaseFormFields::Telephone});
    // Makes the current values the new baseline.
    b.acceptChanges();
    QVERIFY(!b.hasChanges());
}

// The number class is derived from patientsource, so the inpatient source shows the inpatient
// number. Switching the class puts the number into that class's own column, writes a single space
// to the former class's column and changes patientsource to match.
void TstCaseFormLogic::bindingNumberClassWritesItsColumn()
{
    CaseFormBinding b;
    b.load({{QStringLiteral("patientsource"), QStringLiteral("住院")},
            {QStringLiteral("zhuyuannum"), QStringLiteral("Z100")},
            {QStringLiteral("menzhennum"), QStringLiteral("M1")}});
    QCOMPARE(b.value(CaseFormFields::NumberClass), QStringLiteral("住院号"));
    QCOMPARE(b.value(CaseFormFields::Number), QStringLiteral("Z100"));
    b.setValue(CaseFormFields::NumberClass, QStringLiteral("体检号"));
    b.setValue(CaseFormFields::Number, QStringLiteral("T7"));
    const QVariantMap cols = b.columns();
    QCOMPARE(cols.value(QStringLiteral("tiJianNum")).toString(), QStringLiteral("T7"));
    QCOMPARE(cols.value(QStringLiteral("zhuyuannum")).toString(), QStringLiteral(" "));
    QCOMPARE(cols.value(QStringLiteral("patientsource")).toString(), QStringLiteral("体检"));
}

void TstCaseFormLogic::bindingNeverWritesFieldsItDidNotLoad()
{
    // Clearing fields that were never loaded yields no columns, because empty matches absent; a
    // non-empty value does write the column.
    CaseFormBinding b;
    // A partial row: only the name was loaded.
    b.load({{QStringLiteral("name"), QStringLiteral("王五")}});
    b.setValue(CaseFormFields::Address, QString());
    b.setValue(CaseFormFields::Telephone, QString());
    QVERIFY(b.columns().isEmpty());
    b.setValue(CaseFormFields::Address, QStringLiteral("北京路1号"));
    QCOMPARE(b.columns().keys(), QStringList{QStringLiteral("dizhi")});
}

// Each row pairs a situation with the expected refusal and the exact message text shown to the
// user; the changedoc row expects the same NoRight refusal and message as the noright row.
void TstCaseFormLogic::refusalsWriteNothing_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("message");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const QByteArray n = engineName(e).toLatin1();
        QTest::newRow(n + " no right") << int(e) << "noright" << int(SaveRefusal::NoRight)
                                       << QStringLiteral("    您没有权限来执行此操作！");
        QTest::newRow(n + " other doctor") << int(e) << "doctor" << int(SaveRefusal::NotExaminingDoctor)
                                           << QStringLiteral("当前登录用户:李医生与检查医生：王医生不相符!无修改权限!");
        QTest::newRow(n + " locked") << int(e) << "locked" << int(SaveRefusal::Locked)
                                     << QStringLiteral("当前病人已被其它用户打开，当前编辑内容不允许被保存!");
        QTest::newRow(n + " released") << int(e) << "released" << int(SaveRefusal::Released)
                                       << QStringLiteral(
                                              "系统检测到此病人报告发布后，再次尝试修改报告！\r\n不符合120分钟后"
                                              "禁止修改报告的规则设定\r\n\r\n是否继续？");
        QTest::newRow(n + " unnamed second save")
            << int(e) << "unnamed" << int(SaveRefusal::Unnamed)
            << QStringLiteral("  因患者姓名=\"未命名\",此病例数据无法保存! \r\n点\"确定\"后,修改病例内容后再保存!");
        QTest::newRow(n + " picture gap") << int(e) << "gap" << int(SaveRefusal::PictureGap)
                                          << QStringLiteral("报告图片[2]为空,请重新选择要打印的图片,尽量不要为空!");
        QTest::newRow(n + " examining doctor changed without right")
            << int(e) << "changedoc" << int(SaveRefusal::NoRight) << QStringLiteral("    您没有权限来执行此操作！");
    }
}

// Every row seeds telnum as "123" and asks to change it to "999". Afterwards telnum is still "123"
// and DocGH is still empty, which shows the refusal wrote nothing.
void TstCaseFormLogic::refusalsWriteNothing()
{
    FIXTURE(f);
    QFETCH(QString, situation);
    QFETCH(int, refusal);
    QFETCH(QString, message);
    const QDateTime now = QDateTime::currentDateTime();
    QVariantMap extra{{QStringLiteral("telnum"), QStringLiteral("123")}};
    SaveRights rights = allRights();
    CaseSaveRequest req;
    req.now = now;
    // Every row sends the placeholder name, but only the unnamed row adds a forced autosave, one
    // earlier save and a patient number, and only that row expects Unnamed.
    req.patientName = QStringLiteral("未命名");
    req.columns = {{QStringLiteral("telnum"), QStringLiteral("999")}};
    if (situation == QLatin1String("noright"))
        rights.editReport = false;
    if (situation == QLatin1String("doctor"))
        extra.insert(QStringLiteral("jianchadoc"), QStringLiteral("王医生"));
    if (situation == QLatin1String("released")) {
        // Released 121 minutes before now, one minute past the 120-minute limit that the message
        // cites.
        rights.disableAfterPrint = true;
        extra.insert(QStringLiteral("ReportState"), 1);
        extra.insert(QStringLiteral("ReleasedAt"), now.addSecs(-121 * 60));
    }
    if (situation == QLatin1String("unnamed")) {
        req.forceAutoSave = true;
        req.previousSaves = 1;
        req.patientNumber = QStringLiteral("M1");
    }
    if (situation == QLatin1String("gap")) {
        // Of six boxes, boxes 0 and 2 are filled and box 1 is empty between them; the message
        // reports this gap as picture [2], counting from one.
        req.pictures = QList<PrintPictureBox>(6);
        req.pictures[0].filled = true;
        req.pictures[2].filled = true;
    }
    if (situation == QLatin1String("changedoc")) {
        rights.changeExaminingDoctor = false;
        req.columns.insert(QStringLiteral("jianchadoc"), QStringLiteral("王医生"));
    }
    const qint64 id = f.insertCase(QStringLiteral("cs-1"), extra);
    QVERIFY(id > 0);
    // Built in every row, but it takes the lock only in the locked row.
    CaseLock otherLock(*f.db, QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"));
    if (situation == QLatin1String("locked"))
        QVERIFY(otherLock.take(id, now).value());
    CaseLock lock(*f.db, kUser, kStation);
    req.caseId = id;
    const CaseSaveOutcome out = CaseSaveService(*f.db, lock, rights, kRoom).save(req);
    QCOMPARE(int(out.refusal), refusal);
    QCOMPARE(out.message, message);
    QCOMPARE(f.field(id, QStringLiteral("telnum")).toString(), QStringLiteral("123"));
    QVERIFY(f.field(id, QStringLiteral("DocGH")).toString().isEmpty());
}

// Only name and telnum change, so every other seeded column, including the integer partnum and the
// real money, must survive the save. The save also writes the report conclusion, DocGH, the room,
// this station's lock and Ris_PatientId copied from csid, and it records the department and doctor
// pair in shenqingdoc.
void TstCaseFormLogic::saveWritesOnlyChangedColumns()
{
    FIXTURE(f);
    const qint64 id = f.insertCase(QStringLiteral("cs-2"), {{QStringLiteral("telnum"), QStringLiteral("123")},
                                                            {QStringLiteral("bednum"), QStringLiteral("8")},
                                                            {QStringLiteral("dizhi"), QStringLiteral("南京路")},
                                                            {QStringLiteral("partnum"), 2},
                                                            {QStringLiteral("money"), 80.5}});
    CaseFormBinding b;
    b.load(f.row(id));
    b.setValue(CaseFormFields::Name, QStringLiteral("赵六"));
    b.setValue(CaseFormFields::Telephone, QString()); // cleared on purpose
    CaseLock lock(*f.db, kUser, kStation);
    CaseSaveRequest req;
    req.caseId = id;
    req.columns = b.columns();
    req.changedFields = b.changedFields();
    req.patientName = b.value(CaseFormFields::Name);
    req.department = QStringLiteral("内科");
    req.requestingDoctor = QStringLiteral("孙医生");
    // The plain conclusion text, the fourth value, is what later reads back from jianchajielun.
    req.texts = ReportTexts{QStringLiteral("{\\rtf1 肝}"), QStringLiteral("肝"), QStringLiteral("{\\rtf1 正常}"),
                            QStringLiteral("正常"), QString()};
    const CaseSaveOutcome out = CaseSaveService(*f.db, lock, allRights(), kRoom).save(req);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(f.field(id, QStringLiteral("name")).toString(), QStringLiteral("赵六"));
    QCOMPARE(f.field(id, QStringLiteral("telnum")).toString(), QString());
    QCOMPARE(f.field(id, QStringLiteral("bednum")).toString(), QStringLiteral("8"));
    QCOMPARE(f.field(id, QStringLiteral("dizhi")).toString(), QStringLiteral("南京路"));
    QCOMPARE(f.field(id, QStringLiteral("partnum")).toInt(), 2);
    QCOMPARE(f.field(id, QStringLiteral("money")).toDouble(), 80.5);
    QCOMPARE(f.field(id, QStringLiteral("jianchajielun")).toString(), QStringLiteral("正常"));
    QCOMPARE(f.field(id, QStringLiteral("DocGH")).toString(), QStringLiteral("7"));
    QCOMPARE(f.field(id, QStringLiteral("LastEditRoom")).toString(), kRoom);
    // Saving leaves the case locked by this station.
    QCOMPARE(f.field(id, QStringLiteral("lock")).toInt(), 1);
    QCOMPARE(f.field(id, QStringLiteral("LockStation")).toString(), kStation);
    QCOMPARE(f.field(id, QStringLiteral("Ris_PatientId")).toString(), QStringLiteral("cs-2"));
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT COUNT(*) FROM shenqingdoc WHERE 科室名称 = ? AND 姓名 = ?"),
                          {QStringLiteral("内科"), QStringLiteral("孙医生")})
                 .value()
                 .toInt(),
             1);
    // A second save does not add the pair twice.
    QVERIFY(CaseSaveService(*f.db, lock, allRights(), kRoom).save(req).ok());
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT COUNT(*) FROM shenqingdoc")).value().toInt(), 1);
}

void TstCaseFormLogic::failingStatementRollsBack()
{
    FIXTURE(f);
    const qint64 id = f.insertCase(QStringLiteral("cs-3"));
    // With shenqingdoc gone, recording the department and doctor pair fails partway through the
    // save.
    QVERIFY(f.db->exec(QStringLiteral("DROP TABLE shenqingdoc")));
    CaseLock lock(*f.db, kUser, kStation);
    CaseSaveRequest req;
    req.caseId = id;
    req.columns = {{QStringLiteral("name"), QStringLiteral("钱七")}};
    req.department = QStringLiteral("外科");
    req.requestingDoctor = QStringLiteral("周医生");
    const CaseSaveOutcome out = CaseSaveService(*f.db, lock, allRights(), kRoom).save(req);
    QCOMPARE(out.refusal, SaveRefusal::Failed);
    QVERIFY(out.message.startsWith(QStringLiteral("病例保存失败，输入的内容仍保留在窗口中，请稍后再保存！")));
    // The name update and the lock taken in the same save are undone as well, so the name is still
    // the placeholder and lock is 0.
    QCOMPARE(f.field(id, QStringLiteral("name")).toString(), QStringLiteral("未命名"));
    QCOMPARE(f.field(id, QStringLiteral("lock")).toInt(), 0);
}

void TstCaseFormLogic::secondStationIsRefusedByTheLock()
{
    FIXTURE(f);
    const qint64 id = f.insertCase(QStringLiteral("cs-4"));
    const QDateTime now = QDateTime::currentDateTime();
    // Same user, two stations: the station decides.
    CaseLock a(*f.db, kUser, kStation);
    CaseLock b(*f.db, kUser, QStringLiteral("host-b/二诊室"));
    QVERIFY(a.take(id, now).value());
    CaseSaveRequest req;
    req.caseId = id;
    req.now = now;
    req.columns = {{QStringLiteral("name"), QStringLiteral("站B")}};
    QCOMPARE(CaseSaveService(*f.db, b, allRights(), QStringLiteral("二诊室")).save(req).refusal, SaveRefusal::Locked);
    req.columns = {{QStringLiteral("name"), QStringLiteral("站A")}};
    QVERIFY(CaseSaveService(*f.db, a, allRights(), kRoom).save(req).ok());
    QCOMPARE(f.field(id, QStringLiteral("name")).toString(), QStringLiteral("站A"));
}

void TstCaseFormLogic::saveByIdNeverTouchesAnotherRow()
{
    FIXTURE(f);
    const qint64 first = f.insertCase(QStringLiteral("cs-5"), {{QStringLiteral("name"), QStringLiteral("甲")}});
    // The second csid begins with the first one, so a match by csid prefix would reach both rows;
    // only the row whose id was sent may change.
    const qint64 second = f.insertCase(QStringLiteral("cs-5_101010"), {{QStringLiteral("name"), QStringLiteral("乙")}});
    CaseLock lock(*f.db, kUser, kStation);
    CaseSaveRequest req;
    req.caseId = second;
    req.columns = {{QStringLiteral("name"), QStringLiteral("乙二")}};
    QVERIFY(CaseSaveService(*f.db, lock, allRights(), kRoom).save(req).ok());
    QCOMPARE(f.field(first, QStringLiteral("name")).toString(), QStringLiteral("甲"));
    QCOMPARE(f.field(second, QStringLiteral("name")).toString(), QStringLiteral("乙二"));
}

void TstCaseFormLogic::printPicturesAfterCommit()
{
    FIXTURE(f);
    const qint64 id = f.insertCase(QStringLiteral("cs-6"));
    // Box n corresponds to rpt(n+1).jpg, as the assertions below show: box 0 carries new bytes,
    // and box 1 is empty with its second flag set, which clears rpt2.jpg.
    const QString folder = f.dir.filePath(QStringLiteral("case6"));
    QDir().mkpath(folder);
    // An old rpt2.jpg the user cleared, and an rpt3.jpg the form never showed.
    QVERIFY(picture(Qt::red).save(QDir(folder).filePath(QStringLiteral("rpt2.jpg"))));
    QVERIFY(picture(Qt::red).save(QDir(folder).filePath(QStringLiteral("rpt3.jpg"))));
    CaseLock lock(*f.db, kUser, kStation);
    CaseSaveRequest req;
    req.caseId = id;
    req.imageFolder = folder;
    req.pictures = QList<PrintPictureBox>(6);
    req.pictures[0] = PrintPictureBox{true, true, jpeg(Qt::blue)};
    req.pictures[1] = PrintPictureBox{false, true, {}};
    // Refused by the lock: no file is touched.
    CaseLock other(*f.db, QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"));
    QVERIFY(other.take(id, QDateTime::currentDateTime()).value());
    // A refused save neither writes rpt1.jpg nor moves rpt2.jpg.
    QCOMPARE(CaseSaveService(*f.db, lock, allRights(), kRoom).save(req).refusal, SaveRefusal::Locked);
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("rpt1.jpg"))));
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("rpt2.jpg"))));
    QVERIFY(other.release(id));

    // Once the rival lock is released, the save writes rpt1.jpg, moves the cleared rpt2.jpg into
    // .trash and leaves rpt3.jpg, whose box is default, untouched.
    QVERIFY(CaseSaveService(*f.db, lock, allRights(), kRoom).save(req).ok());
    QImage written(QDir(folder).filePath(QStringLiteral("rpt1.jpg")));
    QCOMPARE(written.size(), QSize(32, 24));
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("rpt2.jpg"))));
    QCOMPARE(QDir(QDir(folder).filePath(QStringLiteral(".trash"))).entryList(QDir::Files).size(), 1);
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("rpt3.jpg"))));
}

void TstCaseFormLogic::releasedLimitCountsFromRelease_data()
{
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<bool>("fromRelease");
    QTest::addColumn<bool>("refused");
    QTest::newRow("121 minutes after release") << 121 << true << true;
    QTest::newRow("120 minutes after release") << 120 << true << false;
    QTest::newRow("exam long ago, released now") << 0 << true << false;
    QTest::newRow("older row without release time") << 121 << false << true;
}

// With a fixed noon as now and a 120-minute limit, the age is counted from releasedAt when there
// is one: 121 minutes is over the limit and exactly 120 is not. An exam three days old that was
// released just now is allowed. A row without a release time falls back to the exam time, 121
// minutes old, and is refused. With the first argument false, the result is never over the limit.
void TstCaseFormLogic::releasedLimitCountsFromRelease()
{
    QFETCH(int, minutesAgo);
    QFETCH(bool, fromRelease);
    QFETCH(bool, refused);
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 0));
    const QDateTime examDate = fromRelease ? now.addDays(-3) : now.addSecs(-minutesAgo * 60);
    const QDateTime releasedAt = fromRelease ? now.addSecs(-minutesAgo * 60) : QDateTime();
    QCOMPARE(CaseSaveService::releasedMinutesOverLimit(true, releasedAt, examDate, now, 120).has_value(), refused);
    QVERIFY(!CaseSaveService::releasedMinutesOverLimit(false, releasedAt, examDate, now, 120));
}

void TstCaseFormLogic::abandonedLockIsTakenOverOnlyOnConfirmation()
{
    FIXTURE(f);
    const qint64 id = f.insertCase(QStringLiteral("cs-7"));
    const QDateTime now = QDateTime::currentDateTime();
    CaseLock dead(*f.db, QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"));
    // A lock last refreshed ten minutes ago reads as Abandoned, cannot be taken by a plain take,
    // and opens the case read-only.
    QVERIFY(dead.take(id, now.addSecs(-600)).value()); // the station was killed ten minutes ago
    CaseLock mine(*f.db, kUser, kStation);
    LockHolder holder;
    QCOMPARE(mine.state(id, now, &holder).value(), LockState::Abandoned);
    QVERIFY(!mine.take(id, now).value());
    CaseOpenService open(*f.db, mine);
    Result<OpenedCase> opened = open.openById(id, now);
    QVERIFY(opened);
    QVERIFY(opened.value().readOnly);
    QCOMPARE(opened.value().lockState, LockState::Abandoned);

    // The holder comes back and refreshes before the user confirms: no takeover.
    QVERIFY(dead.refresh(id, now).value());
    OpenedCase stale = opened.value();
    // The stale OpenedCase still records Abandoned, but the takeover checks the live lock, sees
    // the fresh refresh and refuses, leaving the case read-only.
    QVERIFY(!open.takeOver(stale, now).value());
    QVERIFY(stale.readOnly);

    // It dies again; the confirmed takeover succeeds and is logged.
    QVERIFY(dead.refresh(id, now.addSecs(-900)).value());
    opened = open.openById(id, now);
    QVERIFY(open.takeOver(opened.value(), now).value());
    QVERIFY(!opened.value().readOnly);
    QCOMPARE(f.field(id, QStringLiteral("LockStation")).toString(), kStation);
    // The takeover is logged in today's file inside the folder set by the Fixture, and the entry
    // names the original station.
    QFile log(AppLog::instance().filePathFor(QDate::currentDate()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("原工作站=host-b/二诊室")));
}

void TstCaseFormLogic::todayListRange_data()
{
    QTest::addColumn<bool>("beforeAndAfter");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::newRow("today only") << false << QDate(2027, 3, 1) << QDate(2027, 3, 1);
    QTest::newRow("yesterday to tomorrow") << true << QDate(2027, 2, 28) << QDate(2027, 3, 2);
}

// Without beforeAndAfter the range is the given day only; with it, the range runs from the day
// before to the day after, crossing a month boundary here.
void TstCaseFormLogic::todayListRange()
{
    QFETCH(bool, beforeAndAfter);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    const TodayListFilter f = TodayList::defaultRange(kRoom, QDate(2027, 3, 1), beforeAndAfter);
    QCOMPARE(f.start, start);
    QCOMPARE(f.end, end);
    QCOMPARE(TodayList::countText(3), QStringLiteral("共检索到 3 例"));
}

// Cases a and b sit at the first and last second of the day and c at the next midnight, while d
// was last edited in another room. The plain range keeps a and b, newest first, and the capture
// and double-check columns are mapped for display. Filtering to unprinted cases leaves only a. The
// wider range adds c but still excludes d.
void TstCaseFormLogic::todayListFilters()
{
    FIXTURE(f);
    const QDate day(2027, 3, 1);
    f.insertCase(QStringLiteral("a"), {{QStringLiteral("LastEditDate"), QDateTime(day, QTime(0, 0, 0))},
                                       {QStringLiteral("DoubleCheck"), 1}});
    f.insertCase(QStringLiteral("b"), {{QStringLiteral("LastEditDate"), QDateTime(day, QTime(23, 59, 59))},
                                       {QStringLiteral("DoubleCheck"), 0},
                                       {QStringLiteral("capReportstatus"), 1}});
    f.insertCase(QStringLiteral("c"), {{QStringLiteral("LastEditDate"), QDateTime(day.addDays(1), QTime(0, 0, 0))}});
    f.insertCase(QStringLiteral("d"), {{QStringLiteral("LastEditDate"), QDateTime(day, QTime(10, 0))},
                                       {QStringLiteral("LastEditRoom"), QStringLiteral("二诊室")}});
    TodayListFilter filter = TodayList::defaultRange(kRoom, day, false);
    Result<QList<TodayListRow>> rows = TodayList::query(*f.db, filter);
    QVERIFY2(rows, qPrintable(rows.error()));
    QCOMPARE(rows.value().size(), 2);
    QCOMPARE(rows.value().at(0).csid, QStringLiteral("b")); // newest first
    QVERIFY(rows.value().at(0).capture);
    QCOMPARE(rows.value().at(0).doubleCheck, QStringLiteral("否"));
    filter.unprintedOnly = true;
    rows = TodayList::query(*f.db, filter);
    QCOMPARE(rows.value().size(), 1);
    QCOMPARE(rows.value().at(0).csid, QStringLiteral("a"));
    filter = TodayList::defaultRange(kRoom, day, true);
    QCOMPARE(TodayList::query(*f.db, filter).value().size(), 3);
}

void TstCaseFormLogic::openByNumberAndReadOnly()
{
    FIXTURE(f);
    const qint64 id = f.insertCase(QStringLiteral("cs-8"), {{QStringLiteral("name"), QStringLiteral("孙八")}});
    const QDateTime now = QDateTime::currentDateTime();
    CaseLock mine(*f.db, kUser, kStation);
    CaseOpenService open(*f.db, mine);
    // Opening by number looks the case up by csid; an unknown csid yields an error result rather
    // than an empty case.
    Result<OpenedCase> opened = open.openByNumber(QStringLiteral("cs-8"), now);
    QVERIFY2(opened, qPrintable(opened.error()));
    QCOMPARE(opened.value().id, id);
    QVERIFY(!opened.value().readOnly);
    QCOMPARE(opened.value().row.value(QStringLiteral("name")).toString(), QStringLiteral("孙八"));
    QVERIFY(!open.openByNumber(QStringLiteral("cs-none"), now));
    // Opening writes no room: the case keeps its place in its room's list.
    QCOMPARE(f.field(id, QStringLiteral("LastEditRoom")).toString(), kRoom);

    // A second station opens the same case read-only as HeldElsewhere and learns who holds it;
    // DOCuser shows that the first open recorded its user.
    CaseLock other(*f.db, QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"));
    CaseOpenService openElsewhere(*f.db, other);
    opened = openElsewhere.openByNumber(QStringLiteral("cs-8"), now);
    QVERIFY(opened);
    QVERIFY(opened.value().readOnly);
    QCOMPARE(opened.value().lockState, LockState::HeldElsewhere);
    QCOMPARE(opened.value().holder.user, kUser);
    QCOMPARE(f.field(id, QStringLiteral("DOCuser")).toString(), kUser);
}

void TstCaseFormLogic::lastCaseOfThisRoom()
{
    FIXTURE(f);
    const QDateTime now = QDateTime::currentDateTime();
    // r1 and r2 belong to this room and r3 to another, and r2 is locked by a rival station. The
    // last case that can be opened here is therefore r1, and a room with no cases yields 0.
    const qint64 mineOld = f.insertCase(QStringLiteral("r1"));
    const qint64 heldElsewhere = f.insertCase(QStringLiteral("r2"));
    f.insertCase(QStringLiteral("r3"), {{QStringLiteral("WorkRoomName"), QStringLiteral("二诊室")}});
    CaseLock other(*f.db, QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"));
    QVERIFY(other.take(heldElsewhere, now).value());
    CaseLock mine(*f.db, kUser, kStation);
    QCOMPARE(CaseOpenService(*f.db, mine).lastCaseOfRoom(kRoom, now).value(), mineOld);
    QCOMPARE(CaseOpenService(*f.db, mine).lastCaseOfRoom(QStringLiteral("三诊室"), now).value(), qint64(0));
}

void TstCaseFormLogic::emptyCasesKeepWrittenReports()
{
    FIXTURE(f);
    const QString root = f.dir.filePath(QStringLiteral("img"));
    const auto folderFor = [&](const QString &sub) {
        QDir().mkpath(QDir(root).filePath(sub));
        return sub;
    };
    // Only e1 is empty. e2 has a conclusion, e3 has a still image in its folder, e4 has been
    // printed, and e6's name merely contains the placeholder. e5 is left out of the ids passed to
    // run, so it must survive too.
    const qint64 untouched =
        f.insertCase(QStringLiteral("e1"), {{QStringLiteral("imagepath"), folderFor(QStringLiteral("e1"))}});
    const qint64 written =
        f.insertCase(QStringLiteral("e2"), {{QStringLiteral("imagepath"), folderFor(QStringLiteral("e2"))},
                                            {QStringLiteral("jianchajielun"), QStringLiteral("肝囊肿")}});
    const qint64 withStill =
        f.insertCase(QStringLiteral("e3"), {{QStringLiteral("imagepath"), folderFor(QStringLiteral("e3"))}});
    QVERIFY(picture(Qt::green).save(QDir(root).filePath(QStringLiteral("e3/c1.jpg"))));
    const qint64 printed =
        f.insertCase(QStringLiteral("e4"), {{QStringLiteral("imagepath"), folderFor(QStringLiteral("e4"))},
                                            {QStringLiteral("PrintedCount"), 1}});
    const qint64 earlierRun =
        f.insertCase(QStringLiteral("e5"), {{QStringLiteral("imagepath"), folderFor(QStringLiteral("e5"))}});
    const qint64 named =
        f.insertCase(QStringLiteral("e6"), {{QStringLiteral("imagepath"), folderFor(QStringLiteral("e6"))},
                                            {QStringLiteral("name"), QStringLiteral("张氏之子未命名")}});
    CaseLock lock(*f.db, kUser, kStation);
    // The resolver turns a row's imagepath subfolder into a folder under root, which is removed
    // along with the deleted case.
    EmptyCaseCleaner cleaner(*f.db, lock, [&](const QString &sub) { return QDir(root).filePath(sub); });
    const Result<QList<qint64>> deleted = cleaner.run({untouched, written, withStill, printed, named});
    QVERIFY2(deleted, qPrintable(deleted.error()));
    QCOMPARE(deleted.value(), QList<qint64>{untouched});
    QVERIFY(!QDir(QDir(root).filePath(QStringLiteral("e1"))).exists());
    for (qint64 kept : {written, withStill, printed, earlierRun, named})
        QVERIFY(f.field(kept, QStringLiteral("id")).isValid());
}

// A draft written to its standard path reads back with its case id, fields and optional texts
// intact. The file can be read by its owner but not by others, and after remove it no longer
// exists.
void TstCaseFormLogic::draftRoundTrip()
{
    QTemporaryDir dir;
    const QString path = CaseDraft::pathIn(dir.path());
    CaseDraft d;
    d.caseId = 42;
    d.csid = QStringLiteral("cs-42");
    d.written = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    d.fields = {{CaseFormFields::Name, QStringLiteral("周九")}};
    d.texts = ReportTexts{QStringLiteral("{\\rtf1 a}"), QStringLiteral("a"), {}, {}, QStringLiteral("复查")};
    QVERIFY(d.write(path));
    QVERIFY(QFileInfo(path).permissions().testFlag(QFileDevice::ReadOwner));
    QVERIFY(!QFileInfo(path).permissions().testFlag(QFileDevice::ReadOther));
    const Result<CaseDraft> back = CaseDraft::read(path);
    QVERIFY(back);
    QCOMPARE(back.value().caseId, qint64(42));
    QCOMPARE(back.value().fields.value(CaseFormFields::Name).toString(), QStringLiteral("周九"));
    QCOMPARE(back.value().texts->suggestion, QStringLiteral("复查"));
    QVERIFY(CaseDraft::remove(path));
    QVERIFY(!CaseDraft::exists(path));
}

QTEST_GUILESS_MAIN(TstCaseFormLogic)
#include "tst_cases_caseform.moc"
