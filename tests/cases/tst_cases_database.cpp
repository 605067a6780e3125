// The case database on both engines: schema and migrations, the data
// module's operations, the room-status procedure, concurrency and the start
// failures. The whole class runs once on SQLite and once on PostgreSQL.

#include "DbTestSupport.h"

#include "cases/CaseDesignations.h"
#include "cases/DemoSeed.h"
#include "cases/Migrations.h"
#include "cases/Schema.h"
#include "cases/StationDatabase.h"
#include "cases/StoredProcedures.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "core/StationPaths.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

using namespace usws;
using namespace usws::test;

namespace {

// A station folder with config.xml settings in memory and a link file to a
// fresh database.
struct StationFixture
{
    // Members are built in declaration order, so dir exists before station and database take its
    // path. StationPaths points at the temporary folder, and FreshDatabase prepares an empty
    // database for the chosen engine in that folder.
    explicit StationFixture(Engine engine)
        : station(dir.path())
        , database(engine, dir.path())
    {
        // Loads the settings into memory, so the later writeString calls change only this
        // in-memory copy, which each StationDatabase is given.
        params.loadFromFile(station.configFile());
        // AppLog is one shared instance, so each fixture points it at a cslog folder of its own;
        // logText then reads only what this test logged.
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        if (database.ok()) {
            // Written only when the database could be prepared; otherwise no main.udl exists. Each
            // test checks fx.database with USWS_REQUIRE_DB before using it.
            writeLinkFile(station.file(QStringLiteral("main.udl")), database.link());
            // Stores only the file name; the link file itself sits in the station folder, next to
            // config.xml.
            params.writeString(QStringLiteral("/config/DataBase"), QStringLiteral("MainDBLinkFile"),
                               QStringLiteral("main.udl"));
        }
    }

    // Reads today's log file as UTF-8. If nothing was logged yet, the open fails and readAll
    // yields an empty string, so contains() checks fail instead of crashing.
    QString logText() const
    {
        QFile f(AppLog::instance().filePathFor(QDate::currentDate()));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Must stay the first member, because station and database are built from its path.
    QTemporaryDir dir;
    StationPaths station;
    ConfigStore params;
    FreshDatabase database;
};

// Every table and column name, for comparing two states of a schema.
QStringList schemaSnapshot(Database &db)
{
    // On failure of the main query, out stays empty.
    QStringList out;
    // SQLite lists the names of tables, views and indexes, skipping internal sqlite_ objects.
    // PostgreSQL lists "table.column" pairs of the current schema, and its index names are
    // appended below.
    const Result<QStringList> tables =
        db.isSQLite()
            ? db.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view','index') "
                                       "AND name NOT LIKE 'sqlite_%' ORDER BY name"))
            : db.column(QStringLiteral("SELECT table_name || '.' || column_name FROM information_schema.columns "
                                       "WHERE table_schema = current_schema() ORDER BY 1"));
    if (tables)
        out = tables.value();
    if (!db.isSQLite()) {
        const Result<QStringList> idx = db.column(
            QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() ORDER BY 1"));
        if (idx)
            out += idx.value();
    }
    return out;
}

// Returns the first column of the first row as an int, or -1 when the query fails, so a broken
// query never matches an expected count of zero or more. Some callers use it to read a single
// value rather than a count.
int countRows(Database &db, const QString &sql, const QVariantList &values = {})
{
    const Result<QVariant> v = db.scalar(sql, values);
    return v ? v.value().toInt() : -1;
}

// Fills every column that newCaseInsertRoundTrips reads back; only csid and name vary between
// calls. The image path keeps its backslashes, so the round trip also shows they are stored
// unchanged.
NewCaseRow sampleCase(const QString &csid, const QString &name = QStringLiteral("张三"))
{
    NewCaseRow row;
    row.csid = csid;
    row.name = name;
    row.sex = QStringLiteral("男");
    row.age = QStringLiteral("42");
    row.ageunit = QStringLiteral("岁");
    row.imagepath = QStringLiteral("\\US\\2024\\03\\05\\080910123");
    row.workRoomName = QStringLiteral("一诊室");
    row.baogaoriqi = QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10));
    row.jianchadoc = QStringLiteral("演示医生甲");
    row.baogaodoc = QStringLiteral("演示医生乙");
    row.shebeixinghao = QStringLiteral("DEMO-1");
    return row;
}

} // namespace

// Each private slot is a test function that QTest runs against m_engine. main builds one instance
// per engine, so every test runs on SQLite and then on PostgreSQL.
class TstCasesDatabase : public QObject
{
    Q_OBJECT
public:
    explicit TstCasesDatabase(Engine engine)
        : m_engine(engine)
    {}

private:
    Engine m_engine;

    // Starts a StationDatabase the way the station does. When start fails, it prints the error
    // with the whole log and returns null, so the caller's QVERIFY(stationDb) fails with that
    // context already printed.
    std::unique_ptr<StationDatabase> startedStationDatabase(StationFixture &fx)
    {
        auto stationDb = std::make_unique<StationDatabase>(fx.params, fx.station);
        const Status s = stationDb->create(false);
        if (!s)
            qWarning() << "create failed:" << s.error() << fx.logText();
        return s ? std::move(stationDb) : nullptr;
    }

private Q_SLOTS:
    // Prints the engine, so the output of the two runs can be told apart.
    void initTestCase() { qInfo() << "engine:" << engineName(m_engine); }

    void schemaIsCreatedOnceAndKeptOnSecondStart()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        QStringList first;
        {
            // Scoped, so this first StationDatabase is destroyed before the second start below.
            auto stationDb = startedStationDatabase(fx);
            QVERIFY(stationDb);
            Database &db = *stationDb->mainconnect();
            // A fresh start must create every listed table and view on this engine, including the
            // tables with Chinese names.
            for (const char *name : {"patient", "csdoctor", "vusermanger", "usis_role", "shenqingdoc", "临床诊断",
                                     "辅助诊断", "设备型号", "ExFieldItemLst", "ServerImagePath", "JcResult", "tmpcap"})
                QVERIFY2(Schema::hasTable(db, QString::fromUtf8(name)), name);
            for (const char *col : {"csid", "capReportstatus", "WeriteReportStatus", "sqdTag", "ExFiedNvarchar4",
                                    "rtf_suoJian", "LastEditDate", "money", "lock"})
                QVERIFY2(Schema::hasColumn(db, QStringLiteral("patient"), QString::fromUtf8(col)), col);
            // After a first start, the recorded schema version equals the newest step.
            QCOMPARE(Migrations::currentVersion(db).value(), Migrations::latestVersion());
            first = schemaSnapshot(db);
            // The snapshot must not be empty; a failed snapshot query would make the comparison on
            // a later line pass trivially.
            QVERIFY(first.size() > 20);
            // A row written before the restart, which deviceModels must still return after it.
            QVERIFY(
                db.execAffected(QStringLiteral("INSERT INTO 设备型号 (设备型号) VALUES (?)"), {QStringLiteral("X")}));
        }
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        Database &db = *stationDb->mainconnect();
        // Same objects after the second start, so no step changed the schema again.
        QCOMPARE(schemaSnapshot(db), first);
        // One version row per step, which shows the second start recorded nothing again.
        QCOMPARE(countRows(db, QStringLiteral("SELECT COUNT(*) FROM usws_schema_version")), Migrations::steps().size());
        QCOMPARE(stationDb->deviceModels().value(), QStringList{QStringLiteral("X")});
    }

    void migrationStepRunsOnceAndKeepsData()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        // A raw connection named "mig", without StationDatabase, so migrate can be called directly
        // with a custom step list.
        auto opened = Database::open(fx.database.link(), fx.station.root(), QStringLiteral("mig"));
        QVERIFY2(opened, qPrintable(opened.error()));
        Database &db = *opened.value();
        QVERIFY(Migrations::migrate(db));
        // An existing row that must survive the later step that adds a column.
        QVERIFY(db.execAffected(QStringLiteral("INSERT INTO patient (csid, name) VALUES (?, ?)"),
                                {QStringLiteral("A1"), QStringLiteral("旧病例")}));

        int runs = 0;
        // A copy of the real steps plus one test step numbered just past the newest, which counts
        // its runs in runs.
        QList<Migrations::Step> steps = Migrations::steps();
        const int next = Migrations::latestVersion() + 1;
        steps.append({next, QStringLiteral("test column"), [&runs](Database &d) {
                          ++runs;
                          return Schema::addColumn(d, QStringLiteral("patient"),
                                                   Schema::text(QStringLiteral("TestExtra"), 20));
                      }});
        QVERIFY(Migrations::migrate(db, steps));
        // The second migrate finds next already recorded and skips the step, so runs stays at 1.
        QVERIFY(Migrations::migrate(db, steps));
        QCOMPARE(runs, 1);
        QCOMPARE(Migrations::currentVersion(db).value(), next);
        QVERIFY(Schema::hasColumn(db, QStringLiteral("patient"), QStringLiteral("TestExtra")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM patient WHERE csid = ?"), {QStringLiteral("A1")})
                     .value()
                     .toString(),
                 QStringLiteral("旧病例"));

        // A failing step leaves neither its changes nor its version record.
        steps.append({next + 1, QStringLiteral("broken"), [](Database &d) {
                          // Adds the Half column first and then fails, so the check below shows
                          // the column change is undone together with the failed step.
                          const Status s =
                              Schema::addColumn(d, QStringLiteral("patient"), Schema::text(QStringLiteral("Half"), 20));
                          if (!s)
                              return s;
                          return Status::failure(QStringLiteral("step fails on purpose"));
                      }});
        // Only step next + 1 is pending here, because next was recorded above.
        QVERIFY(!Migrations::migrate(db, steps));
        QCOMPARE(Migrations::currentVersion(db).value(), next);
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("patient"), QStringLiteral("Half")));
    }

    // Names and values with quotes, SQL-like text and empty strings. They are stored and read back
    // exactly only if they are passed as bound values and never pasted into the statement text.
    void settingsReadWrite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("plain") << "科室代码"
                               << "0301"
                               << "0302";
        QTest::newRow("quotes") << "申请单路径"
                                << "D:\\scan's \"forms\""
                                << "it''s";
        QTest::newRow("injection-text") << "x'; DELETE FROM ExFieldItemLst; --"
                                        << "a' OR '1'='1"
                                        << "";
        QTest::newRow("chinese-and-empty") << "阴阳性默认值"
                                           << ""
                                           << "阴性";
    }

    void settingsReadWrite()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, second);
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        // A neighbouring setting that the writes to name must leave untouched.
        QVERIFY(stationDb->writeSetting(QStringLiteral("other"), QStringLiteral("keep")));
        // A name never written reads as an empty string, not as an error.
        QCOMPARE(stationDb->readSetting(name), QString());
        QVERIFY(stationDb->writeSetting(name, first));
        QCOMPARE(stationDb->readSetting(name), first);
        QVERIFY(stationDb->writeSetting(name, second));
        QCOMPARE(stationDb->readSetting(name), second);
        // Two writes to the same name leave one row, so the second write updated the first instead
        // of adding a row.
        QCOMPARE(countRows(*stationDb->mainconnect(),
                           QStringLiteral("SELECT COUNT(*) FROM ExFieldItemLst WHERE ExFieldName = ?"), {name}),
                 1);
        QCOMPARE(stationDb->readSetting(QStringLiteral("other")), QStringLiteral("keep"));
        // Stores an item name next to the value; the quote in it must survive the round trip.
        QVERIFY(stationDb->writeSettingItem(name, second, QStringLiteral("项目'名")));
        QCOMPARE(stationDb->readSettingItemName(name), QStringLiteral("项目'名"));
    }

    void startSettings()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        {
            auto stationDb = startedStationDatabase(fx);
            QVERIFY(stationDb);
            // Defaults on a fresh database: name column 1, exam part width 15, default result 阳性.
            QCOMPARE(stationDb->settings().todayListNameColumn, 1);
            QCOMPARE(stationDb->settings().examPartWidth, 15);
            QCOMPARE(stationDb->positiveNegativeDefault(), QStringLiteral("阳性"));
            // Not a number: after the restart the width stays at the default 15, and the log
            // mentions the setting.
            QVERIFY(stationDb->writeSetting(QStringLiteral("检查部位宽度"), QStringLiteral("abc")));
            QVERIFY(stationDb->writeSetting(QStringLiteral("工作列表检查部位宽度"), QStringLiteral("22")));
            QVERIFY(stationDb->writeSetting(QStringLiteral("当日列表姓名列所在序号"), QStringLiteral("3")));
            QVERIFY(stationDb->writeSetting(QStringLiteral("打印时部位为空时警告提示"), QStringLiteral("是")));
            QVERIFY(stationDb->writeSetting(QStringLiteral("阴阳性默认值"), QStringLiteral("阴性")));
            // The value becomes the program path and the item name becomes its caption, as checked
            // after the restart.
            QVERIFY(stationDb->writeSettingItem(QStringLiteral("外部程序一"), QStringLiteral("/opt/tool/run"),
                                                QStringLiteral("心电查看")));
        }
        // A new start rereads the settings written by the first instance.
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        const DbSettings &s = stationDb->settings();
        QCOMPARE(s.examPartWidth, 15);
        QVERIFY(fx.logText().contains(QStringLiteral("检查部位宽度")));
        QCOMPARE(s.workListExamPartWidth, 22);
        QCOMPARE(s.todayListNameColumn, 3);
        QVERIFY(s.warnEmptyPartOnPrint);
        QCOMPARE(s.externalProgram1.caption, QStringLiteral("心电查看"));
        QCOMPARE(s.externalProgram1.path, QStringLiteral("/opt/tool/run"));
        // The second external program was never written, so its path is empty.
        QCOMPARE(s.externalProgram2.path, QString());
        QCOMPARE(stationDb->positiveNegativeDefault(), QStringLiteral("阴性"));
    }

    // Case numbers and names with Chinese text, quotes, SQL-like text and an empty name.
    void newCaseInsertRoundTrips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("csid");
        QTest::newRow("chinese") << "王小明"
                                 << "US20240305-0001";
        QTest::newRow("quotes") << "O'Brien \"Jr\""
                                << "US'0002";
        QTest::newRow("injection") << "x'); DROP TABLE patient; --"
                                   << "US0003;--";
        QTest::newRow("empty-name") << ""
                                    << "未命名";
    }

    void newCaseInsertRoundTrips()
    {
        QFETCH(QString, name);
        QFETCH(QString, csid);
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        // Inserted first, so the id of the second insert must be larger.
        const Result<qint64> first = stationDb->insertNewCase(sampleCase(QStringLiteral("FIRST")));
        QVERIFY2(first, qPrintable(first.error()));
        const NewCaseRow row = sampleCase(csid, name);
        const Result<qint64> id = stationDb->insertNewCase(row);
        QVERIFY2(id, qPrintable(id.error()));
        QVERIFY(id.value() > first.value());

        // Reads the new row back by the id returned from insertNewCase.
        Result<QSqlQuery> q = stationDb->mainconnect()->exec(
            QStringLiteral("SELECT csid, name, sex, age, ageunit, imagepath, WorkRoomName, baogaoriqi, jianchadoc, "
                           "baogaodoc, shebeixinghao, money, lock FROM patient WHERE id = ?"),
            {id.value()});
        QVERIFY(q);
        QVERIFY(q.value().next());
        QCOMPARE(q.value().value(0).toString(), csid);
        QCOMPARE(q.value().value(1).toString(), name);
        QCOMPARE(q.value().value(2).toString(), row.sex);
        QCOMPARE(q.value().value(3).toString(), row.age);
        QCOMPARE(q.value().value(4).toString(), row.ageunit);
        QCOMPARE(q.value().value(5).toString(), row.imagepath);
        QCOMPARE(q.value().value(6).toString(), row.workRoomName);
        // Compared through Database::toDateTime, because the two engines return the stored
        // timestamp as different kinds of value.
        QCOMPARE(Database::toDateTime(q.value().value(7)), row.baogaoriqi);
        QCOMPARE(q.value().value(8).toString(), row.jianchadoc);
        QCOMPARE(q.value().value(9).toString(), row.baogaodoc);
        QCOMPARE(q.value().value(10).toString(), row.shebeixinghao);
        // money and lock are never set by sampleCase, so they must come back as 0 from the insert.
        QCOMPARE(q.value().value(11).toDouble(), 0.0);
        QCOMPARE(q.value().value(12).toInt(), 0);
        // Ends the open result before the next statement runs on the same connection.
        q.value().finish();
        // Both sampleCase rows share the same report time, so both fall in the one-day range below
        // and the count is 2.
        QCOMPARE(countRows(*stationDb->mainconnect(), QStringLiteral("SELECT COUNT(*) FROM patient")), 2);
        // Date ranges compare as values on both engines.
        QCOMPARE(countRows(*stationDb->mainconnect(),
                           QStringLiteral("SELECT COUNT(*) FROM patient WHERE baogaoriqi >= ? AND baogaoriqi < ?"),
                           {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QDateTime(QDate(2024, 3, 6), QTime(0, 0))}),
                 2);
    }

    void duplicateCaseNumberIsAnError()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        QVERIFY(stationDb->insertNewCase(sampleCase(QStringLiteral("DUP-1"))));
        // Same case number, other name: the insert must fail.
        const Result<qint64> again =
            stationDb->insertNewCase(sampleCase(QStringLiteral("DUP-1"), QStringLiteral("李四")));
        QVERIFY(!again);
        // The engine's unique-key error is reported with the text "duplicate key" on both engines.
        QVERIFY2(again.error().contains(QStringLiteral("duplicate key")), qPrintable(again.error()));
        // Only the first DUP-1 row remains, so the failed insert left nothing behind.
        QCOMPARE(countRows(*stationDb->mainconnect(), QStringLiteral("SELECT COUNT(*) FROM patient WHERE csid = ?"),
                           {QStringLiteral("DUP-1")}),
                 1);
        // The connection stays usable after the failed transaction.
        QVERIFY(stationDb->insertNewCase(sampleCase(QStringLiteral("DUP-2"))));
    }

    // A case is locked when either the capture flag or the writing flag is 1. A missing case
    // number is reported as unlocked with empty text, not as an error.
    void lockStatus_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("write");
        QTest::addColumn<bool>("locked");
        QTest::newRow("absent case number") << false << 0 << 0 << false;
        QTest::newRow("present, free") << true << 0 << 0 << false;
        QTest::newRow("capturing") << true << 1 << 0 << true;
        QTest::newRow("writing") << true << 0 << 1 << true;
        QTest::newRow("both") << true << 1 << 1 << true;
    }

    void lockStatus()
    {
        QFETCH(bool, present);
        QFETCH(int, cap);
        QFETCH(int, write);
        QFETCH(bool, locked);
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        if (present) {
            // The quote in the case number makes lockStatus bind it as a value.
            QVERIFY(stationDb->insertNewCase(sampleCase(QStringLiteral("L'1"))));
            // Sets both flags, the editing room and the edit time directly, the way another
            // station would.
            QVERIFY(stationDb->mainconnect()->execAffected(
                QStringLiteral("UPDATE patient SET capReportstatus = ?, WeriteReportStatus = ?, LastEditRoom = ?, "
                               "LastEditDate = ? WHERE csid = ?"),
                {cap, write, QStringLiteral("二诊室"), QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)),
                 QStringLiteral("L'1")}));
        }
        const Result<CaseLockStatus> status = stationDb->lockStatus(QStringLiteral("L'1"));
        QVERIFY2(status, qPrintable(status.error()));
        QCOMPARE(status.value().locked, locked);
        // The message names the last editing room and the last edit time in year-month-day
        // hour:minute:second form.
        QCOMPARE(status.value().text,
                 locked ? QStringLiteral("要打开的病人被锁定，锁信信息-诊室：二诊室 ,最后修改时间:2024-03-05 08:09:10")
                        : QString());
    }

    void roomStatusProcedureClearsOnlyThisRoom()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        Database &db = *stationDb->mainconnect();
        // One case per row, with the room that designates it and the flags it sets.
        struct Row
        {
            const char *csid;
            const char *room;
            bool cap;
            bool write;
        };
        // R5's room starts with 一诊室 and adds a quote and a comment marker. Clearing 一诊室 must treat
        // it as another room, so the room name must be matched exactly and as a bound value.
        const Row rows[] = {{"R1", "一诊室", true, false},
                            {"R2", "一诊室", false, true},
                            {"R3", "一诊室", false, false},
                            {"R4", "二诊室", true, true},
                            {"R5", "一诊室'; --", true, true}};
        for (const Row &r : rows) {
            const Result<qint64> id = stationDb->insertNewCase(sampleCase(QString::fromUtf8(r.csid)));
            QVERIFY(id);
            // Each case gets its designation and flags from its room; R3 sets no flag.
            QVERIFY(CaseDesignations::designate(db, QString::fromUtf8(r.room), id.value(), r.cap, r.write));
        }
        const QString flagged =
            QStringLiteral("SELECT COUNT(*) FROM patient WHERE capReportstatus = 1 OR WeriteReportStatus = 1");
        // R1, R2, R4 and R5 carry a flag; R3 does not.
        QCOMPARE(countRows(db, flagged), 4);
        const Result<int> released = StoredProcedures::sp_cleareCapAndWriteStatus(db, QStringLiteral("一诊室"));
        QVERIFY2(released, qPrintable(released.error()));
        // Two releases for 一诊室 are R1 and R2; R3 had no flag, and R5 belongs to another room.
        QCOMPARE(released.value(), 2);
        // R4 and R5 keep their flags.
        QCOMPARE(countRows(db, flagged), 2);
        // R4 of 二诊室 still has both flags, so their sum is 2.
        QCOMPARE(countRows(db,
                           QStringLiteral("SELECT capReportstatus + WeriteReportStatus FROM patient WHERE csid = ?"),
                           {QStringLiteral("R4")}),
                 2);
        // The data module's call for the same release. It also writes the 清除诊室工作状态 line to the
        // log, and it leaves only R5 flagged.
        QVERIFY(stationDb->clearRoomStatus(QStringLiteral("二诊室")));
        QVERIFY(fx.logText().contains(QStringLiteral("清除诊室工作状态")));
        QCOMPARE(countRows(db, flagged), 1);
        // A room with nothing designated releases nothing.
        QCOMPARE(StoredProcedures::sp_cleareCapAndWriteStatus(db, QStringLiteral("三诊室")).value(), 0);

        // Flags set by a station that only marks its last editing room are
        // released too, but never a case another room designates.
        QVERIFY(db.execAffected(QStringLiteral("UPDATE patient SET capReportstatus = 1, WeriteReportStatus = 1, "
                                               "LastEditRoom = ? WHERE csid IN (?, ?)"),
                                {QStringLiteral("三诊室"), QStringLiteral("R3"), QStringLiteral("R5")}));
        // One release: R3. R5 keeps both flags because its own room still designates it.
        QCOMPARE(StoredProcedures::sp_cleareCapAndWriteStatus(db, QStringLiteral("三诊室")).value(), 1);
        QCOMPARE(countRows(db,
                           QStringLiteral("SELECT capReportstatus + WeriteReportStatus FROM patient WHERE csid = ?"),
                           {QStringLiteral("R3")}),
                 0);
        QCOMPARE(countRows(db,
                           QStringLiteral("SELECT capReportstatus + WeriteReportStatus FROM patient WHERE csid = ?"),
                           {QStringLiteral("R5")}),
                 2);
    }

    // Two threads each start their own StationDatabase on the same database, which was never
    // started before. They insert, designate and release cases at the same time.
    void twoStationsWorkConcurrently()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        constexpr int perStation = 25;
        // One error list per thread, so the threads never write to the same list.
        QStringList errors[2];
        auto work = [&](int station) {
            // Each thread builds its own settings and StationDatabase, because a Qt SQL connection
            // may only be used in the thread that created it.
            ConfigStore params;
            params.loadFromFile(fx.station.configFile());
            params.writeString(QStringLiteral("/config/DataBase"), QStringLiteral("MainDBLinkFile"),
                               QStringLiteral("main.udl"));
            StationDatabase stationDb(params, fx.station);
            // Both threads start on a database that has no schema yet, so they run the migrations
            // at the same time. The version count at the end shows each step was recorded once.
            const Status created = stationDb.create(false);
            if (!created) {
                errors[station] << created.error() << fx.logText();
                return;
            }
            const QString room = station == 0 ? QStringLiteral("一诊室") : QStringLiteral("二诊室");
            for (int i = 0; i < perStation; ++i) {
                // Case numbers such as C0-3 and C1-3 never clash between the two threads.
                NewCaseRow row = sampleCase(QStringLiteral("C%1-%2").arg(station).arg(i));
                row.workRoomName = room;
                const Result<qint64> id = stationDb.insertNewCase(row);
                if (!id)
                    errors[station] << id.error();
                if (id) {
                    const Status mark =
                        CaseDesignations::designate(*stationDb.mainconnect(), room, id.value(), true, true);
                    if (!mark)
                        errors[station] << mark.error();
                }
                // Releases its room after every designation, so no capture flag may remain once
                // both threads finish.
                const Status cleared = stationDb.clearRoomStatus(room);
                if (!cleared)
                    errors[station] << cleared.error();
            }
        };
        // QThread::create runs work with the station index as its argument.
        std::unique_ptr<QThread> a(QThread::create(work, 0));
        std::unique_ptr<QThread> b(QThread::create(work, 1));
        a->start();
        b->start();
        // wait returns false if the thread has not finished within 120000 ms, which fails the test
        // instead of hanging it.
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0].join(u'\n')));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1].join(u'\n')));

        // A new connection on the main thread, opened after both threads have ended, for the final
        // counts.
        auto opened = Database::open(fx.database.link(), fx.station.root(), QStringLiteral("check"));
        QVERIFY(opened);
        Database &db = *opened.value();
        // 2 × 25 = 50 rows, with no duplicate case numbers or ids.
        QCOMPARE(countRows(db, QStringLiteral("SELECT COUNT(*) FROM patient")), 2 * perStation);
        QCOMPARE(countRows(db, QStringLiteral("SELECT COUNT(DISTINCT csid) FROM patient")), 2 * perStation);
        QCOMPARE(countRows(db, QStringLiteral("SELECT COUNT(DISTINCT id) FROM patient")), 2 * perStation);
        QCOMPARE(countRows(db, QStringLiteral("SELECT COUNT(*) FROM patient WHERE capReportstatus = 1")), 0);
        QCOMPARE(countRows(db, QStringLiteral("SELECT COUNT(*) FROM usws_schema_version")), Migrations::steps().size());
    }

    void firstShowingLists()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        Database &db = *stationDb->mainconnect();
        // Inserted in reverse display order, so the expected list shows doctorNames sorts the
        // doctors rather than keeping insert order.
        QVERIFY(db.execAffected(QStringLiteral("INSERT INTO csdoctor (姓名, 工号, 密码, displayIndex) VALUES "
                                               "(?, 2, 'secret-b', 2), (?, 1, 'secret-a', 1)"),
                                {QStringLiteral("乙医生"), QStringLiteral("甲医生")}));
        for (const char *v : {"肝囊肿", "胆结石"})
            QVERIFY(
                db.execAffected(QStringLiteral("INSERT INTO 临床诊断 (临床诊断) VALUES (?)"), {QString::fromUtf8(v)}));
        QVERIFY(
            db.execAffected(QStringLiteral("INSERT INTO 辅助诊断 (辅助诊断) VALUES (?)"), {QStringLiteral("复查")}));
        QVERIFY(
            db.execAffected(QStringLiteral("INSERT INTO 设备型号 (设备型号) VALUES (?)"), {QStringLiteral("DEMO-2")}));
        QCOMPARE(stationDb->doctorNames().value(), (QStringList{QStringLiteral("甲医生"), QStringLiteral("乙医生")}));
        QCOMPARE(stationDb->clinicalDiagnoses().value(),
                 (QStringList{QStringLiteral("肝囊肿"), QStringLiteral("胆结石")}));
        QCOMPARE(stationDb->auxiliaryDiagnoses().value(), QStringList{QStringLiteral("复查")});
        QCOMPARE(stationDb->deviceModels().value(), QStringList{QStringLiteral("DEMO-2")});
        // The view of users carries rights, never passwords.
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("vusermanger"), QStringLiteral("密码")));
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("vusermanger"), QStringLiteral("SecondPwd")));
        QVERIFY(Schema::hasColumn(db, QStringLiteral("vusermanger"), QStringLiteral("B_SysSetup")));
        // Here countRows returns the B_SysSetup value of doctor 1, which is 0 because no right was
        // granted.
        QCOMPARE(countRows(db, QStringLiteral("SELECT B_SysSetup FROM vusermanger WHERE 工号 = ?"), {1}), 0);
    }

    // Each row is a way the main link can fail, with a text the log must contain. The
    // other-provider row carries a password that must not reach the log.
    void badMainLinkEndsStart_data()
    {
        QTest::addColumn<QString>("linkName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("logged");
        QTest::newRow("empty setting") << QString() << QByteArray() << "no link file named";
        QTest::newRow("missing file") << "nothere.udl" << QByteArray() << "cannot read link file";
        QTest::newRow("other provider")
            << "main.udl"
            << QByteArray(
                   "[oledb]\r\nProvider=SQLOLEDB.1;Password=TopSecret9;User ID=sa;Initial Catalog=cs;Data Source=.")
            << "SQLOLEDB.1";
        // A relative data source that points into a folder that does not exist under the station
        // folder.
        QTest::newRow("sqlite file missing")
            << "main.udl" << QByteArray("Provider=SQLite;Data Source=no/such/dir/x.db") << "does not exist";
    }

    void badMainLinkEndsStart()
    {
        QFETCH(QString, linkName);
        QFETCH(QByteArray, content);
        QFETCH(QString, logged);
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        // Replaces the link setting made by the fixture with the row's name, which may be empty.
        fx.params.writeString(QStringLiteral("/config/DataBase"), QStringLiteral("MainDBLinkFile"), linkName);
        // Rows without content write no file, so the named file stays missing.
        if (!content.isEmpty()) {
            QFile f(fx.station.file(linkName));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        StationDatabase stationDb(fx.params, fx.station);
        const Status s = stationDb.create(false);
        QVERIFY(!s);
        // Only a missing SQLite file adds its resolved full path, with native separators, and a
        // hint to the user. Every other case shows the short message.
        if (QTest::currentDataTag() == QLatin1String("sqlite file missing"))
            QCOMPARE(s.error(),
                     QStringLiteral("数据连接失败!\n数据库文件不存在：%1\n请检查连接文件所指的文件，或用 "
                                    "usws-dbtool init 创建数据库。")
                         .arg(QDir::toNativeSeparators(fx.station.file(QStringLiteral("no/such/dir/x.db")))));
        else
            QCOMPARE(s.error(), QStringLiteral("数据连接失败!"));
        // After a failed start the object reports itself disconnected and hands out no main
        // connection.
        QVERIFY(stationDb.isDisconnected());
        QVERIFY(!stationDb.mainconnect());
        const QString log = fx.logText();
        QVERIFY2(log.contains(logged), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("TopSecret9")));
    }

    void wrongPasswordIsNotLogged()
    {
        // SQLite links carry no password, so the test applies only to PostgreSQL.
        if (m_engine != Engine::PostgreSQL)
            QSKIP("a password only exists on PostgreSQL");
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        const LinkFile &good = fx.database.link();
        // Same server, port, catalog and user as the working link, but a wrong password containing
        // a semicolon and a double quote.
        const LinkFile bad = LinkFile::postgres(good.dataSource(), good.port(), good.catalog(), good.user(),
                                                QStringLiteral("Wrong;Pass\"word"));
        // Overwrites the fixture's main.udl with the bad link.
        QVERIFY(writeLinkFile(fx.station.file(QStringLiteral("main.udl")), bad));
        StationDatabase stationDb(fx.params, fx.station);
        const Status s = stationDb.create(false);
        QCOMPARE(s.error(), QStringLiteral("数据连接失败!"));
        const QString log = fx.logText();
        QVERIFY(log.contains(QStringLiteral("cannot open PostgreSQL")));
        QVERIFY(!log.contains(QStringLiteral("Wrong;Pass")));
        // Neither the wrong password nor the right one may appear in the log.
        QVERIFY(!log.contains(good.password()));
    }

    void templateConnection()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        {
            auto stationDb = startedStationDatabase(fx);
            QVERIFY(stationDb);
            // Without model.udl there is no template connection, no warning, and no further
            // template connection can be opened.
            QVERIFY(!stationDb->modconnect());
            QVERIFY(stationDb->startWarnings().isEmpty());
            QVERIFY(!stationDb->openTemplateConnection(QStringLiteral("ThirdModConnect")));
        }
        // A wrong model.udl: the message, and the program goes on.
        const QString modelPath = fx.station.file(QStringLiteral("model.udl"));
        {
            QFile f(modelPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A provider that is not supported in model.udl.
            f.write("Provider=Jet;Data Source=x.mdb");
        }
        {
            auto stationDb = startedStationDatabase(fx);
            QVERIFY(stationDb);
            QVERIFY(!stationDb->modconnect());
            // The start still succeeds and collects one warning that names the model.udl path.
            QCOMPARE(stationDb->startWarnings(),
                     QStringList{QStringLiteral("模板路径不正确!请检查") + QDir::toNativeSeparators(modelPath) +
                                 QStringLiteral("是否存在!")});
        }
        // A template database of its own: clinical diagnoses come from it.
        QVERIFY(writeLinkFile(modelPath, LinkFile::sqlite(QStringLiteral("templates.db"))));
        // Creates the empty database file first, because a SQLite link to a missing file fails to
        // open.
        QFile(fx.station.file(QStringLiteral("templates.db"))).open(QIODevice::WriteOnly);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        QVERIFY(stationDb->modconnect());
        QVERIFY(stationDb->startWarnings().isEmpty());
        // The insert works, so the start also created the 临床诊断 table on the template database.
        QVERIFY(stationDb->modconnect()->execAffected(QStringLiteral("INSERT INTO 临床诊断 (临床诊断) VALUES (?)"),
                                                      {QStringLiteral("模板库诊断")}));
        // Clinical diagnoses now come from the template database; the main database has none.
        QCOMPARE(stationDb->clinicalDiagnoses().value(), QStringList{QStringLiteral("模板库诊断")});
        // Further template connections see the same database.
        auto common = stationDb->openTemplateConnection(QStringLiteral("NmodConnect"));
        QVERIFY2(common, qPrintable(common.error()));
        // A further named connection sees the row inserted through modconnect.
        QCOMPARE(countRows(*common.value(), QStringLiteral("SELECT COUNT(*) FROM 临床诊断")), 1);
    }

    void reconnectAfterLostConnection()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        // Records every emission of the two signals for the counts below.
        QSignalSpy lost(stationDb.get(), &StationDatabase::connectionLost);
        QSignalSpy reconnected(stationDb.get(), &StationDatabase::reconnected);
        QVERIFY(stationDb->checkConnection());
        QCOMPARE(lost.count(), 0);

        // Closes the underlying Qt connection without StationDatabase knowing.
        stationDb->mainconnect()->handle().close();
        // checkConnection reopens the connection with the same link, emits reconnected once and
        // does not emit connectionLost.
        QVERIFY(stationDb->checkConnection());
        // Reopened at once: nothing for the user to hear about.
        QCOMPARE(lost.count(), 0);
        QCOMPARE(reconnected.count(), 1);
        QVERIFY(stationDb->insertNewCase(sampleCase(QStringLiteral("after-reconnect"))));

        // The link now points nowhere: reopening fails and says so.
        Database *held = stationDb->mainconnect(); // as a window keeps it
        // Points the setting at a link file that does not exist, so the next reopen cannot
        // succeed.
        fx.params.writeString(QStringLiteral("/config/DataBase"), QStringLiteral("MainDBLinkFile"),
                              QStringLiteral("gone.udl"));
        stationDb->mainconnect()->handle().close();
        // Now the reopen fails: connectionLost fires once, the object is marked disconnected and
        // inserts fail.
        const Status s = stationDb->checkConnection();
        QCOMPARE(s.error(), QStringLiteral("数据连接失败!"));
        QCOMPARE(lost.count(), 1);
        QVERIFY(stationDb->isDisconnected());
        QVERIFY(!stationDb->insertNewCase(sampleCase(QStringLiteral("nowhere"))));
        // The connection a window holds is the same object, closed: its
        // statements fail instead of reaching freed memory.
        QCOMPARE(stationDb->mainconnect(), held);
        // Statements on the kept connection fail with an error.
        QVERIFY(!held->exec(QStringLiteral("SELECT 姓名 FROM csdoctor")));
    }

    void caseNumbersIgnoreLetterCase()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        // The second number differs only in letter case and must be refused as a duplicate.
        QVERIFY(stationDb->insertNewCase(sampleCase(QStringLiteral("cs-2026-12-12-7"))));
        const Result<qint64> other = stationDb->insertNewCase(sampleCase(QStringLiteral("CS-2026-12-12-7")));
        QVERIFY(!other);
        QVERIFY2(other.error().startsWith(QStringLiteral("duplicate key")), qPrintable(other.error()));
    }

    void letterCaseClashIsReportedNotFatal()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto opened = Database::open(fx.database.link(), fx.station.root(), QStringLiteral("clash"));
        QVERIFY(opened);
        Database &db = *opened.value();
        // Applies only the first two steps, so the three rows below can be inserted even though
        // two of them differ only in letter case.
        QVERIFY(Migrations::migrate(db, Migrations::steps().mid(0, 2)));
        for (const char *csid : {"cs-1", "CS-1", "cs-2"})
            QVERIFY(db.exec(QStringLiteral("INSERT INTO patient (csid, name, money, lock) VALUES (?, ?, 0, 0)"),
                            {QString::fromLatin1(csid), QStringLiteral("张三")}));
        // The upgrade reports the clash and lets the station run.
        const auto stepThree = [&db] {
            // 1 once step 3 is recorded, 0 while it is not.
            return countRows(db, QStringLiteral("SELECT COUNT(*) FROM usws_schema_version WHERE version = 3"));
        };
        // The upgrade as a whole succeeds but leaves step 3 out.
        QVERIFY(Migrations::migrate(db));
        QCOMPARE(stepThree(), 0);
        const QString log = fx.logText();
        // The log names step 3 and the clashing pair, but not cs-2, which has no clash.
        QVERIFY2(log.contains(QStringLiteral("step 3")) && log.contains(QStringLiteral("CS-1")) &&
                     log.contains(QStringLiteral("cs-1")) && !log.contains(QStringLiteral("cs-2")),
                 qPrintable(log));
        // Once resolved, the next start applies it.
        QVERIFY(db.exec(QStringLiteral("UPDATE patient SET csid = ? WHERE csid = ?"),
                        {QStringLiteral("CS-1b"), QStringLiteral("CS-1")}));
        // With the clash renamed away, the same migrate call now applies step 3.
        QVERIFY(Migrations::migrate(db));
        QCOMPARE(stepThree(), 1);
    }

    void droppedConnectionIsReopenedBeforeNextCommand()
    {
        // Ending a connection from the server side is only done on PostgreSQL here.
        if (m_engine != Engine::PostgreSQL)
            QSKIP("a server that ends the connection is a PostgreSQL case");
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        Database &db = *stationDb->mainconnect();
        // The server process that serves the station's main connection.
        const qint64 pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).value().toLongLong();
        auto other = Database::open(fx.database.link(), fx.station.root(), QStringLiteral("terminator"));
        QVERIFY(other);
        // A second connection asks the server to end that process.
        QVERIFY(other.value()->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}));
        // The first command after the server dropped the connection fails and says so ...
        QVERIFY(!db.transaction([&] { return db.ping(); }));
        QVERIFY(db.isBroken());
        // ... and the next one runs on a new connection.
        QVERIFY(db.transaction([&] { return db.ping(); }));
        QVERIFY(stationDb->insertNewCase(sampleCase(QStringLiteral("after-restart"))));
    }

    // A held lock works on both engines. Pausing a process needs PostgreSQL and a server process
    // this one can signal with kill.
    void stalledServerOrHeldLockEndsTheStatement_data()
    {
        QTest::addColumn<QString>("stall");
        QTest::newRow("table lock held by another connection") << "lock";
        if (m_engine == Engine::PostgreSQL)
            QTest::newRow("server process paused") << "pause";
    }

    void stalledServerOrHeldLockEndsTheStatement()
    {
        QFETCH(QString, stall);
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        // The row that the holding connection locks.
        QVERIFY(stationDb->insertNewCase(sampleCase(QStringLiteral("held"))));
        Database &db = *stationDb->mainconnect();
        auto other = Database::open(fx.database.link(), fx.station.root(), QStringLiteral("holder"));
        QVERIFY(other);
        Database &holder = *other.value();
        qint64 paused = 0;
        // The raw Qt connection of the holder, for starting and ending its transaction by hand.
        QSqlDatabase raw = holder.handle();
        if (stall == QLatin1String("lock")) {
            // SQLite: BEGIN IMMEDIATE takes the database write lock at once. PostgreSQL: an open
            // transaction whose UPDATE keeps the row locked.
            QVERIFY(holder.isSQLite() ? QSqlQuery(raw).exec(QStringLiteral("BEGIN IMMEDIATE")) : raw.transaction());
            QVERIFY(holder.exec(QStringLiteral("UPDATE patient SET name = ? WHERE csid = ?"),
                                {QStringLiteral("x"), QStringLiteral("held")}));
        } else {
            // Stops the server process of the station's own connection, so its next statement gets
            // no answer.
            paused = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).value().toLongLong();
            QVERIFY(::kill(pid_t(paused), SIGSTOP) == 0);
        }
        QElapsedTimer waited;
        waited.start();
        // The timed statement, which must fail on its own time limit rather than wait for the
        // holder.
        const Status s = db.transaction([&]() -> Status {
            const Result<int> r = db.execAffected(QStringLiteral("UPDATE patient SET name = ? WHERE csid = ?"),
                                                  {QStringLiteral("y"), QStringLiteral("held")});
            return r ? Status() : Status::failure(r.error());
        });
        const qint64 ms = waited.elapsed();
        // Lets the server process run again, or ends the holder's transaction, before any check. A
        // failing QVERIFY returns at once and would leave the stall in place.
        if (paused)
            ::kill(pid_t(paused), SIGCONT);
        else if (holder.isSQLite())
            QSqlQuery(raw).exec(QStringLiteral("ROLLBACK"));
        else
            raw.rollback();
        // A failure, within the limits rather than after the whole stall.
        QVERIFY(!s);
        qInfo() << stall << "ended after" << ms << "ms:" << s.error();
        // The statement must end within 20000 ms.
        QVERIFY2(ms < 20000, qPrintable(QString::number(ms)));
        // The next command works again.
        QVERIFY(db.transaction([&] { return db.ping(); }));
    }

    void demoSeedAppliesOnce()
    {
        StationFixture fx(m_engine);
        USWS_REQUIRE_DB(fx.database);
        auto stationDb = startedStationDatabase(fx);
        QVERIFY(stationDb);
        Database &db = *stationDb->mainconnect();
        // The seed file is found through USWS_SOURCE_DIR, a path fixed when the program is built.
        const QString seed = QStringLiteral(USWS_SOURCE_DIR "/station/seed/demo-seed.json");
        // Applied with the station folder, which the image path checked below must lie under.
        const Status first = DemoSeed::applyFile(db, seed, fx.station.root());
        QVERIFY2(first, qPrintable(first.error()));
        const QStringList tables = {"csdoctor", "usis_role",   "临床诊断",        "辅助诊断",
                                    "设备型号", "shenqingdoc", "ServerImagePath", "ExFieldItemLst"};
        QList<int> counts;
        for (const QString &t : tables) {
            counts << countRows(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t));
            QVERIFY2(counts.last() > 0, qPrintable(t));
        }
        // A second application must change no count, so the seed adds nothing it already added.
        QVERIFY(DemoSeed::applyFile(db, seed, fx.station.root()));
        for (int i = 0; i < tables.size(); ++i)
            QCOMPARE(countRows(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(tables.at(i))), counts.at(i));
        // No account has a password until the user tool sets one.
        QCOMPARE(countRows(db, QStringLiteral("SELECT COUNT(*) FROM csdoctor WHERE 密码 IS NOT NULL")), 0);
        // The seed also names a server image root for CSServer1.
        const ServerImageRoot root = stationDb->serverImageRoot(QStringLiteral("CSServer1"));
        QVERIFY(root.found);
        QVERIFY2(root.imagePath.startsWith(fx.station.root()), qPrintable(root.imagePath));
        // The seeded accounts include at least one with system setup rights and one without.
        QVERIFY(countRows(db, QStringLiteral("SELECT COUNT(*) FROM vusermanger WHERE B_SysSetup = 1")) >= 1);
        QVERIFY(countRows(db, QStringLiteral("SELECT COUNT(*) FROM vusermanger WHERE B_SysSetup = 0")) >= 1);
    }
};

// Runs the whole test class once per engine, with the same command-line arguments for both runs.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstCasesDatabase test(engine);
        // qExec returns the number of failed tests. OR-ing the two results gives a nonzero exit
        // status when either run fails.
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_cases_database.moc"
