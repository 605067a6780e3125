/*
 * Runs the case search and the record commands against one seeded department, once for each
 * database engine. initTestCase fills a SearchDepartment with seven cases that every slot shares.
 * The criteria slots turn a CaseSearchCriteria into a CaseCondition with CaseQueryBuilder and read
 * rows from CaseSearchService through found(); other slots check paging, totals, history lookups,
 * criteria stored in an INI file, and the CaseRecordAdmin deletion and release commands. Slots run
 * in declaration order, so the search slots see only the seed cases; the deletion slots that
 * follow add more cases, some of them in room A.
 */
#include "SearchTestSupport.h"

#include "cases/CaseDesignations.h"
#include "search/CaseQueryBuilder.h"
#include "search/CaseRecordAdmin.h"
#include "search/CaseSearchService.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

using namespace usws;
using namespace usws::test;

using Field = CaseSearchCriteria::Field;

// Registers the criteria type with the meta-type system so QTest::addColumn and QFETCH can carry
// it through data rows.
Q_DECLARE_METATYPE(CaseSearchCriteria)

namespace {

// Room A is the default room of every search built by inRooms() and with(); nearly all seed cases
// live here.
const QString kRoomA = QStringLiteral("一诊室");
// Only CS004 is in room B, so the rows that pass both rooms can tell room filtering apart from the
// other criteria.
const QString kRoomB = QStringLiteral("二诊室");

// Builds a time on the given day of one fixed month, at the given hour (10 by default). It is used
// for exam-date limits, for the stored dates and as the moment passed to the deletion commands.
QDateTime at(int day, int hour = 10)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0));
}

// With no argument the criteria cover room A only. An explicit empty list is the "no room" refusal
// case.
CaseSearchCriteria inRooms(const QStringList &rooms = {kRoomA})
{
    CaseSearchCriteria c;
    c.rooms = rooms;
    return c;
}

// Ticks one field and gives it a value on top of a base criteria, which defaults to room A.
// Nesting calls stacks several fields, which the "and" and "or" rows rely on.
CaseSearchCriteria with(Field f, const QString &value, CaseSearchCriteria c = inRooms())
{
    c.field(f) = {true, value};
    return c;
}

// Gives a user a fixed name and staff number and turns on only the listed rights; every other
// right keeps the LoggedInUser default.
LoggedInUser userWith(std::initializer_list<Right> rights)
{
    LoggedInUser u;
    u.UserName = QStringLiteral("管理员");
    u.StaffNumber = QStringLiteral("9001");
    for (Right r : rights)
        u.set(r, true);
    return u;
}

} // namespace

// The case search on one engine: every criterion, the joins, the order, the
// totals, the stored criteria and the administrative commands.
class TstSearchCases : public QObject
{
    Q_OBJECT
public:
    // The engine chosen here decides both the fresh database that initTestCase builds and the SQL
    // dialect passed to CaseQueryBuilder.
    explicit TstSearchCases(Engine engine)
        : m_engine(engine)
    {
        // The engine name in the object name tells apart the two runs in the test output.
        setObjectName(QStringLiteral("TstSearchCases_") + engineName(engine));
    }

private:
    // Only read when initTestCase builds the department.
    Engine m_engine;
    // Created in initTestCase and released in cleanupTestCase. Between them every slot shares the
    // same database and temporary folder.
    std::unique_ptr<SearchDepartment> m_dept;

    // Returns the csids of the page that CaseSearchService gives back, in ascending order. A
    // builder refusal returns the single marker "refused" and a query error returns "failed", so
    // QCOMPARE shows which stage went wrong instead of an ordinary mismatch.
    QStringList found(const CaseSearchCriteria &criteria)
    {
        const CaseQueryBuilder builder(m_dept->db->engine());
        const Result<CaseCondition> where = builder.build(criteria);
        if (!where) {
            qWarning() << where.error();
            return {QStringLiteral("refused")};
        }
        CaseSearchService service(*m_dept->db);
        const Result<CaseSearchPage> page = service.page(where.value(), CaseSearchCriteria::Order::Ascending);
        if (!page) {
            qWarning() << page.error();
            return {QStringLiteral("failed")};
        }
        QStringList csids;
        for (const QVariantMap &row : page.value().rows)
            csids << row.value(QStringLiteral("csid")).toString();
        return csids;
    }

private Q_SLOTS:
    // Seeds the cases that the expected lists in criteria_data depend on. CS003 is the only case
    // marked for follow-up, CS004 is the only one in room B and its age is in months, CS005 has a
    // non-numeric age, and cs007 sits in a third room.
    void initTestCase()
    {
        m_dept = std::make_unique<SearchDepartment>(m_engine);
        // The department must have a working database before any case is added; ready() then
        // confirms that the migrated connection opened.
        USWS_REQUIRE_DB(m_dept->database);
        QVERIFY(m_dept->ready());
        SearchDepartment &d = *m_dept;
        // Room column name, written once because every seed case needs it.
        const auto room = QStringLiteral("WorkRoomName");
        // CS001 carries the only printed state, the inpatient number, the patient id and an
        // address with '%'. Its two conclusion words are split by one space.
        QVERIFY(d.addCase("CS001", {{"name", "张三"},
                                    {"sex", "男"},
                                    {"age", "30"},
                                    {"ageunit", "岁"},
                                    {"jianchajielun", "脂肪肝 胆囊息肉"},
                                    {"BSuiFang", 0},
                                    {"ReportState", 1},
                                    {"money", 100},
                                    {"baogaoriqi", "2026-12-01 09:00:00"},
                                    {"zhuyuannum", "Z1"},
                                    {"dizhi", "北京100%大街"},
                                    {room, kRoomA},
                                    {"Ris_PatientId", "P-1"}}));
        // CS002 has the only outpatient number and department, the only exam date between days 4
        // and 6, and ReportState 0, which counts as not printed.
        QVERIFY(d.addCase("CS002", {{"name", "张三丰"},
                                    {"sex", "男"},
                                    {"age", "5"},
                                    {"ageunit", "岁"},
                                    {"jianchajielun", "肝囊肿"},
                                    {"money", 50},
                                    {"baogaoriqi", "2026-12-05 09:00:00"},
                                    {"menzhennum", "M2"},
                                    {"songjianpart", "内科"},
                                    {room, kRoomA},
                                    {"ReportState", 0}}));
        QVERIFY(d.addCase("CS003", {{"name", "李四"},
                                    {"sex", "女"},
                                    {"age", "10"},
                                    {"ageunit", "岁"},
                                    {"jianchajielun", "胆结石"},
                                    {"BSuiFang", 1},
                                    {"money", 30},
                                    {"baogaoriqi", "2026-12-10 09:00:00"},
                                    {room, kRoomA}}));
        // The underscore in this name checks that '_' is matched as a letter and not as a LIKE
        // wildcard.
        QVERIFY(d.addCase("CS004", {{"name", "王_五"},
                                    {"sex", "女"},
                                    {"age", "8"},
                                    {"ageunit", "月"},
                                    {"money", 20},
                                    {room, kRoomB},
                                    {"yinyangxing", "阳性"}}));
        // The apostrophe in the name and the "a_b" address test quoting and literal underscores.
        // An age of "未知" must not match any numeric age range.
        QVERIFY(d.addCase("CS005", {{"name", "O'Brien"},
                                    {"sex", "男"},
                                    {"age", "未知"},
                                    {"dizhi", "a_b"},
                                    {room, kRoomA},
                                    {"yinyangxing", "阴性"},
                                    {"SQDScaned", 1}}));
        // The name "张%" and the address "aXb" are the traps: a wildcard '%' or '_' in a search
        // value would match them wrongly. The money 5.5 gives the totals a fractional part.
        QVERIFY(d.addCase(
            "CS006",
            {{"name", "张%"}, {"sex", "女"}, {"age", "45"}, {"dizhi", "aXb"}, {"money", 5.5}, {room, kRoomA}}));
        // Lower-case csid in a room the searches never list. The "or" row checks that it stays
        // hidden, and the history test finds it because it ignores rooms.
        QVERIFY(d.addCase("cs007", {{"name", "张三"}, {"sex", "男"}, {room, QStringLiteral("三诊室")}}));
    }

    // Releases the database connection, the fresh database and the temporary folder before main
    // starts the other engine.
    void cleanupTestCase() { m_dept.reset(); }

    void criteria_data()
    {
        QTest::addColumn<CaseSearchCriteria>("criteria");
        QTest::addColumn<QStringList>("expected");
        const QStringList both{kRoomA, kRoomB};

        // With no criterion ticked, room A returns its cases minus CS003, so cases marked for
        // follow-up are hidden unless followUp is set.
        QTest::newRow("no criterion: the room's cases not marked for follow-up")
            << inRooms() << QStringList{"CS001", "CS002", "CS005", "CS006"};
        QTest::newRow("two rooms") << inRooms(both) << QStringList{"CS001", "CS002", "CS004", "CS005", "CS006"};
        QTest::newRow("name anywhere") << with(Field::Name, "张") << QStringList{"CS001", "CS002", "CS006"};
        QTest::newRow("percent in a name is a letter") << with(Field::Name, "张%") << QStringList{"CS006"};
        QTest::newRow("underscore in a name is a letter")
            << with(Field::Name, "王_", inRooms(both)) << QStringList{"CS004"};
        QTest::newRow("quote in a name") << with(Field::Name, "O'Brien") << QStringList{"CS005"};
        // The quotes reach the database as a value and match no name. If they were pasted into the
        // SQL, the OR clause would return every case.
        QTest::newRow("hostile text finds nothing") << with(Field::Name, "x' OR '1'='1") << QStringList{};
        // The stored csid is "CS002", so the case-number match does not care about letter case.
        QTest::newRow("case number ignores letter case") << with(Field::CaseNumber, "cs002") << QStringList{"CS002"};
        QTest::newRow("patient id") << with(Field::PatientId, "P-1") << QStringList{"CS001"};
        QTest::newRow("inpatient number") << with(Field::PatientNumber, "Z1") << QStringList{"CS001"};
        QTest::newRow("outpatient number in the same box") << with(Field::PatientNumber, "M2") << QStringList{"CS002"};
        QTest::newRow("department") << with(Field::Department, "内") << QStringList{"CS002"};
        QTest::newRow("percent in an address") << with(Field::Address, "100%") << QStringList{"CS001"};
        QTest::newRow("underscore in an address") << with(Field::Address, "a_b") << QStringList{"CS005"};
        // A ticked field whose value is only whitespace is dropped, so the result equals the plain
        // room search. Compare this with the case-number refusal below, where an empty value is
        // rejected.
        QTest::newRow("ticked but blank adds nothing")
            << with(Field::Sex, "  ") << QStringList{"CS001", "CS002", "CS005", "CS006"};
        QTest::newRow("and") << with(Field::Sex, "男", with(Field::Name, "张")) << QStringList{"CS001", "CS002"};
        {
            CaseSearchCriteria c = with(Field::Name, "张三丰", with(Field::CaseNumber, "CS005"));
            c.join = CaseSearchCriteria::Join::Or;
            QTest::newRow("or") << c << QStringList{"CS002", "CS005"};
        }
        {
            // A case of a room this station may not see stays hidden.
            CaseSearchCriteria c = with(Field::Name, "张三", with(Field::CaseNumber, "cs007"));
            c.join = CaseSearchCriteria::Join::Or;
            // The OR applies only between the ticked fields. The room filter still applies to the
            // whole result, so cs007 in the third room stays out even though its csid matches.
            QTest::newRow("or never widens the rooms") << c << QStringList{"CS001", "CS002"};
        }
        {
            CaseSearchCriteria c = inRooms(both);
            c.ageOn = true;
            c.ageFrom = 6;
            c.ageTo = 20;
            // Nobody visible falls in 6 to 20: CS003's 10 is hidden as a follow-up case and
            // CS004's 8 is in months. Text comparison would also misplace values such as "8"
            // against "20".
            QTest::newRow("age as a number") << c << QStringList{};
            c.followUp = true;
            // Setting followUp brings CS003 back, which shows the age range itself matched it.
            QTest::newRow("age 10 lies between 6 and 20") << c << QStringList{"CS003"};
        }
        {
            CaseSearchCriteria c = inRooms(both);
            c.ageOn = true;
            c.ageFrom = 0;
            c.ageTo = 12;
            c.ageUnit = QStringLiteral("月");
            // The unit filters too: CS002's age 5 is in range but in years, so only CS004 (8
            // months) is returned.
            QTest::newRow("age in months") << c << QStringList{"CS004"};
        }
        {
            CaseSearchCriteria c = inRooms();
            c.ageOn = true;
            c.ageFrom = 40;
            c.ageTo = 0;
            // From 40 to 0 behaves like 0 to 40. CS001 (30) and CS002 (5) match, CS006 (45) is
            // out, and CS005's text age never matches.
            QTest::newRow("age limits in either order") << c << QStringList{"CS001", "CS002"};
        }
        {
            CaseSearchCriteria c = inRooms();
            c.conclusionOn = true;
            c.conclusionWords = QStringLiteral("肝  胆");
            // Words are split on runs of whitespace and any one word matches. The double space
            // yields no empty word that would match everything. CS003's "胆结石" is hidden only
            // because it is a follow-up case.
            QTest::newRow("conclusion: any word") << c << QStringList{"CS001", "CS002"};
            c.conclusionWords = QStringLiteral("   ");
            // A conclusion of whitespace alone adds no condition, just like a blank ticked field.
            QTest::newRow("conclusion: blank adds nothing") << c << QStringList{"CS001", "CS002", "CS005", "CS006"};
        }
        {
            CaseSearchCriteria c = inRooms();
            c.followUp = true;
            QTest::newRow("follow-up") << c << QStringList{"CS003"};
        }
        {
            CaseSearchCriteria c = inRooms();
            c.printed = CaseSearchCriteria::Printed::Printed;
            QTest::newRow("printed") << c << QStringList{"CS001"};
            c.printed = CaseSearchCriteria::Printed::Unprinted;
            // Cases with no ReportState at all (CS005, CS006) count as not printed together with
            // CS002's 0.
            QTest::newRow("not printed") << c << QStringList{"CS002", "CS005", "CS006"};
        }
        {
            CaseSearchCriteria c = inRooms();
            c.dateOn = true;
            c.dateFrom = at(4, 0);
            c.dateTo = at(6, 23);
            // From day 4 at 00:00 to day 6 at 23:00 holds only CS002's report time; CS001 (day 1)
            // and CS003 (day 10) fall outside.
            QTest::newRow("exam date") << c << QStringList{"CS002"};
        }
        {
            CaseSearchCriteria c = inRooms();
            c.scanOn = true;
            QTest::newRow("request form scanned") << c << QStringList{"CS005"};
        }
        {
            CaseSearchCriteria c = inRooms(both);
            c.positivityOn = true;
            c.positivity = QStringLiteral("阴性");
            QTest::newRow("negative") << c << QStringList{"CS005"};
        }
    }

    // Runs each row of criteria_data through found() against the shared seed cases.
    void criteria()
    {
        QFETCH(CaseSearchCriteria, criteria);
        QFETCH(QStringList, expected);
        QCOMPARE(found(criteria), expected);
    }

    void refusals_data()
    {
        QTest::addColumn<CaseSearchCriteria>("criteria");
        QTest::addColumn<QString>("message");
        // Each refusal comes back as an error Result whose text is the user-facing message
        // compared here.
        QTest::newRow("no room") << inRooms({}) << QStringLiteral("请选择要查询的站点!");
        // A blank patient id is refused, while a blank sex is ignored: the two fields handle blank
        // input differently.
        QTest::newRow("empty patient id") << with(Field::PatientId, " ") << QStringLiteral("查寻条件:[patientId]为空!");
        QTest::newRow("empty case number") << with(Field::CaseNumber, "") << QStringLiteral("查寻条件:[超声号]为空!");
    }

    void refusals()
    {
        QFETCH(CaseSearchCriteria, criteria);
        QFETCH(QString, message);
        const Result<CaseCondition> where = CaseQueryBuilder(m_dept->db->engine()).build(criteria);
        QVERIFY(!where);
        QCOMPARE(where.error(), message);
    }

    // Walks both rooms two rows per page, starting after id 0 and following nextAfterId until it
    // is 0. The five cases give pages of 2, 2 and 1, so exactly three pages also proves the last
    // partial page reports 0 instead of needing an empty fourth page. The cap of 10 stops a page
    // loop that never ends.
    void pagesInEitherOrder()
    {
        CaseSearchService service(*m_dept->db);
        const CaseCondition where = CaseQueryBuilder(m_dept->db->engine()).build(inRooms({kRoomA, kRoomB})).value();
        for (const auto order : {CaseSearchCriteria::Order::Ascending, CaseSearchCriteria::Order::Descending}) {
            QStringList seen;
            qint64 after = 0;
            int pages = 0;
            do {
                const Result<CaseSearchPage> p = service.page(where, order, after, 2);
                QVERIFY2(p, qPrintable(p.error()));
                for (const QVariantMap &row : p.value().rows)
                    seen << row.value(QStringLiteral("csid")).toString();
                after = p.value().nextAfterId;
                ++pages;
            } while (after != 0 && pages < 10);
            // Ascending order follows insertion order of the seed cases; descending is the exact
            // reverse.
            QStringList expected{"CS001", "CS002", "CS004", "CS005", "CS006"};
            if (order == CaseSearchCriteria::Order::Descending)
                std::reverse(expected.begin(), expected.end());
            QCOMPARE(seen, expected);
            QCOMPARE(pages, 3);
        }
    }

    // Totals cover the whole condition, not one page. The name "张" in room A matches CS001, CS002
    // and CS006, so the money is 100 + 50 + 5.5 = 155.5. A zero total prints as "0" with no
    // decimals.
    void totalsCountAndSumTheWholeResult()
    {
        CaseSearchService service(*m_dept->db);
        const CaseCondition where = CaseQueryBuilder(m_dept->db->engine()).build(with(Field::Name, "张")).value();
        const Result<CaseSearchTotals> t = service.totals(where);
        QVERIFY2(t, qPrintable(t.error()));
        QCOMPARE(t.value().count, 3);
        QCOMPARE(CaseSearchService::countText(t.value().count), QStringLiteral("共查询到3条符合条件的记录! "));
        QCOMPARE(CaseSearchService::moneyText(t.value().money), QStringLiteral("共计收费: ￥155.5 元"));
        QCOMPARE(CaseSearchService::moneyText(0), QStringLiteral("共计收费: ￥0 元"));
    }

    // History ignores the follow-up and room rules of the main search unless rooms are given. An
    // exact name plus sex first finds CS001 and cs007. With a name prefix and room A it finds
    // CS001 and CS002 (张三丰), but not CS006, whose "张%" does not start with "张三".
    void historyFindsTheSamePatient()
    {
        CaseSearchService service(*m_dept->db);
        const CaseQueryBuilder builder(m_dept->db->engine());
        HistoryCriteria h;
        h.name = QStringLiteral("张三");
        h.sex = QStringLiteral("男");
        Result<QList<QVariantMap>> rows = service.history(builder.history(h));
        QVERIFY2(rows, qPrintable(rows.error()));
        QCOMPARE(rows.value().size(), 2); // every room, newest first
        QCOMPARE(rows.value().first().value(QStringLiteral("csid")).toString(), QStringLiteral("cs007"));
        h.namePrefix = true;
        h.rooms = QStringList{kRoomA};
        rows = service.history(builder.history(h));
        QVERIFY(rows);
        QCOMPARE(rows.value().size(), 2); // 张三 and 张三丰
        // Criteria with nothing filled in return no rows instead of the whole table.
        QVERIFY(service.history(builder.history(HistoryCriteria{})).value().isEmpty());
    }

    // The values hold a space, '=' and ';', all of which mean something in INI text, so the round
    // trip checks they are stored and read back unchanged.
    void storedCriteriaComeBack()
    {
        const QString ini = m_dept->dir.filePath(QStringLiteral("Select.ini"));
        CaseSearchCriteria c = with(Field::Name, "张 三", with(Field::Address, "北京=路;1"));
        c.join = CaseSearchCriteria::Join::Or;
        c.order = CaseSearchCriteria::Order::Descending;
        c.ageOn = true;
        c.ageFrom = 3;
        c.ageTo = 9;
        c.ageUnit = QStringLiteral("月");
        c.dateOn = true;
        c.dateFrom = at(1, 8);
        c.dateTo = at(9, 17);
        c.followUp = true;
        c.printed = CaseSearchCriteria::Printed::Unprinted;
        c.conclusionOn = true;
        c.conclusionWords = QStringLiteral("肝 胆");
        {
            // The writing QSettings is closed at the end of this scope so its data reaches the
            // file before a second object reads it.
            QSettings s(ini, QSettings::IniFormat);
            c.save(s);
        }
        QSettings s(ini, QSettings::IniFormat);
        const CaseSearchCriteria back = CaseSearchCriteria::load(s);
        QCOMPARE(back.field(Field::Name).on, true);
        QCOMPARE(back.field(Field::Name).value, QStringLiteral("张 三"));
        QCOMPARE(back.field(Field::Address).value, QStringLiteral("北京=路;1"));
        QVERIFY(!back.field(Field::Sex).on);
        QCOMPARE(back.join, CaseSearchCriteria::Join::Or);
        QCOMPARE(back.order, CaseSearchCriteria::Order::Descending);
        QCOMPARE(back.ageFrom, 3);
        QCOMPARE(back.ageUnit, QStringLiteral("月"));
        QCOMPARE(back.dateFrom, at(1, 8));
        QCOMPARE(back.dateTo, at(9, 17));
        QVERIFY(back.followUp);
        QCOMPARE(back.printed, CaseSearchCriteria::Printed::Unprinted);
        QCOMPARE(back.conclusionWords, QStringLiteral("肝 胆"));
        // After clear, load returns the defaults: no field ticked and fields joined with And.
        CaseSearchCriteria::clear(s);
        const CaseSearchCriteria cleared = CaseSearchCriteria::load(s);
        QVERIFY(!cleared.field(Field::Name).on);
        QCOMPARE(cleared.join, CaseSearchCriteria::Join::And);
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("outcome");
        QTest::newRow("without the right") << "noright" << int(CaseDeletion::Outcome::NoRight);
        QTest::newRow("locked by a station") << "locked" << int(CaseDeletion::Outcome::Held);
        QTest::newRow("a room's writing case") << "designated" << int(CaseDeletion::Outcome::Held);
        QTest::newRow("deleted meanwhile") << "missing" << int(CaseDeletion::Outcome::Missing);
    }

    // Each row inserts its own room-A case under "DEL-" plus the state, then sets up one reason to
    // refuse deletion. The "noright" user has only SysSetup, not DelRecord. A lock by a named
    // doctor and a room designation both give Held. The "missing" row shifts the id by 100000,
    // past every inserted id. Each refusal must carry a message and leave the row in place; the
    // missing row's own case also stays.
    void deleteRefusals()
    {
        QFETCH(QString, state);
        QFETCH(int, outcome);
        SearchDepartment &d = *m_dept;
        const QString csid = QStringLiteral("DEL-") + state;
        qint64 id = d.addCase(csid, {{"name", "待删"}, {"WorkRoomName", kRoomA}});
        QVERIFY(id > 0);
        LoggedInUser user = userWith({Right::DelRecord});
        if (state == QLatin1String("noright"))
            user = userWith({Right::SysSetup});
        else if (state == QLatin1String("locked"))
            QVERIFY(d.db->exec(QStringLiteral("UPDATE patient SET lock = 1, DOCuser = '李医生' WHERE id = ?"), {id}));
        else if (state == QLatin1String("designated"))
            QVERIFY(CaseDesignations::designate(*d.db, kRoomB, id, false, true));
        else if (state == QLatin1String("missing"))
            id += 100000;
        CaseRecordAdmin admin(*d.db, d.dir.path(), {});
        const CaseDeletion result = admin.deleteCase(id, user, kRoomA, at(14));
        QCOMPARE(int(result.outcome), outcome);
        QVERIFY(!result.message.isEmpty());
        if (state != QLatin1String("missing"))
            QCOMPARE(d.field(csid, QStringLiteral("name")).toString(), QStringLiteral("待删"));
        if (state == QLatin1String("noright"))
            QCOMPARE(result.message, QStringLiteral("    您没有权限来执行此操作！"));
    }

    // Builds an image folder under a root plus a linked interface row, then deletes the case. The
    // backslash imagepath is taken relative to the root. The folder must move under the root's
    // ".trash" and keep its file, and the interface row's accnu must be blanked.
    void deleteMovesTheFolderToTrash()
    {
        SearchDepartment &d = *m_dept;
        const QString root = d.dir.filePath(QStringLiteral("images"));
        const QString folder = root + QStringLiteral("/cs/2026/12/14/101010123");
        QVERIFY(QDir().mkpath(folder));
        QFile pic(folder + QStringLiteral("/c1.jpg"));
        QVERIFY(pic.open(QIODevice::WriteOnly));
        pic.write("jpeg");
        pic.close();
        const qint64 id =
            d.addCase(QStringLiteral("DEL-OK"), {{"name", "删除我"}, {"imagepath", "\\cs\\2026\\12\\14\\101010123"}});
        QVERIFY(d.db->exec(QStringLiteral("INSERT INTO Inteface_item (Studyid, itemid, accnu, hbSQDid) VALUES "
                                          "('S1', 'I1', 'DEL-OK', 'K1')")));
        CaseRecordAdmin admin(*d.db, root, {});
        const CaseDeletion result = admin.deleteCase(id, userWith({Right::DelRecord}), kRoomA, at(14, 11));
        QCOMPARE(int(result.outcome), int(CaseDeletion::Outcome::Deleted));
        // After deletion the lookup finds no row, which may come back either as an invalid or as a
        // null variant.
        QVERIFY(!d.field(QStringLiteral("DEL-OK"), QStringLiteral("id")).isValid() ||
                d.field(QStringLiteral("DEL-OK"), QStringLiteral("id")).isNull());
        QVERIFY(!QFileInfo::exists(folder));
        // The root is compared in canonical form, so a temporary path that goes through a symbolic
        // link still matches.
        QVERIFY2(result.trashedFolder.startsWith(QFileInfo(root).canonicalFilePath() + QStringLiteral("/.trash/")),
                 qPrintable(result.trashedFolder));
        QVERIFY(QFileInfo::exists(result.trashedFolder + QStringLiteral("/c1.jpg")));
        QCOMPARE(d.db->scalar(QStringLiteral("SELECT accnu FROM Inteface_item WHERE itemid = 'I1'")).value().toString(),
                 QString());
    }

    void deleteNeverTouchesPathsOutsideACaseFolder_data()
    {
        QTest::addColumn<QString>("imagepath");
        QTest::newRow("the root itself") << "\\";
        QTest::newRow("leaves the root") << "..\\outside";
        QTest::newRow("absolute") << "/tmp";
        QTest::newRow("the trash") << "\\.trash";
    }

    // Each bad imagepath still lets the record be deleted, but nothing is moved to the trash. The
    // root, its ".trash" and the sibling "outside" folder, which "..\outside" would reach, must
    // all remain. The data tag keeps each row's csid distinct, and the separate root2 keeps these
    // rows apart from the earlier trash.
    void deleteNeverTouchesPathsOutsideACaseFolder()
    {
        QFETCH(QString, imagepath);
        SearchDepartment &d = *m_dept;
        const QString root = d.dir.filePath(QStringLiteral("root2"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/.trash")));
        QVERIFY(QDir().mkpath(d.dir.filePath(QStringLiteral("outside"))));
        const QString csid = QStringLiteral("BAD-%1").arg(QTest::currentDataTag());
        const qint64 id = d.addCase(csid, {{"name", "坏路径"}, {"imagepath", imagepath}});
        CaseRecordAdmin admin(*d.db, root, {});
        const CaseDeletion result = admin.deleteCase(id, userWith({Right::DelRecord}), kRoomA, at(14));
        QCOMPARE(int(result.outcome), int(CaseDeletion::Outcome::Deleted));
        QVERIFY(result.trashedFolder.isEmpty());
        QVERIFY(QFileInfo(root).isDir());
        QVERIFY(QFileInfo(root + QStringLiteral("/.trash")).isDir());
        QVERIFY(QFileInfo(d.dir.filePath(QStringLiteral("outside"))).isDir());
    }

    // Releasing the edit limit needs SysSetup: with only DelRecord the Result fails and
    // ReportState stays 1. With SysSetup it resets the state to 0. An unknown csid succeeds with
    // the value false instead of an error.
    void releaseEditLimit()
    {
        SearchDepartment &d = *m_dept;
        d.addCase(QStringLiteral("REL-1"), {{"ReportState", 1}});
        CaseRecordAdmin admin(*d.db, {}, {});
        QVERIFY(!admin.releaseEditLimit(QStringLiteral("REL-1"), userWith({Right::DelRecord}), kRoomA));
        QCOMPARE(d.field(QStringLiteral("REL-1"), QStringLiteral("ReportState")).toInt(), 1);
        const Result<bool> done = admin.releaseEditLimit(QStringLiteral("REL-1"), userWith({Right::SysSetup}), kRoomA);
        QVERIFY(done && done.value());
        QCOMPARE(d.field(QStringLiteral("REL-1"), QStringLiteral("ReportState")).toInt(), 0);
        QVERIFY(!admin.releaseEditLimit(QStringLiteral("NONE"), userWith({Right::SysSetup}), kRoomA).value());
        QCOMPARE(CaseRecordAdmin::releasedText(QStringLiteral("REL-1")),
                 QStringLiteral("超声号为REL-1的病人状态更改成功,客户端已经可以再次修改,保存,并打印!"));
    }
};

// Runs the whole test class once per engine in one application. Exit statuses are OR-ed, so a
// failure on either engine gives a non-zero result.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstSearchCases test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_search_cases.moc"
