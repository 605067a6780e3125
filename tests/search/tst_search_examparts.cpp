/*
 * Runs the exam-part tests once per database engine against a seeded SearchDepartment. The tests
 * cover catalogue listing and maintenance, confirming a part selection, named part groups, binding
 * requested items to cases, per-case confirmation, money parsing, category lists and their
 * defaults, fee notices, and catalogue sync. initTestCase seeds three parts whose zids, fees and
 * codes the later slots rely on. Qt runs the private slots in declaration order, and several slots
 * read rows left by earlier ones, such as the 上次组合 text, the cases and the extra parts, so
 * reordering them changes the results. main ORs the results of the two runs.
 */
#include "SearchTestSupport.h"

#include "core/ConfigStore.h"
#include "search/ExamCatalogueSync.h"
#include "search/ExamCategoryLists.h"
#include "search/ExamFeeConfirmation.h"
#include "search/ExamItemBinding.h"
#include "search/ExamPartCatalogue.h"
#include "search/ExamPartConfirmation.h"

#include <QUuid>

#include <QtTest>

using namespace usws;
using namespace usws::test;

// Exam parts, their groups and the binding of requested items to cases, on
// one engine.
class TstSearchExamParts : public QObject
{
    Q_OBJECT
public:
    // Suffixes the object name with the engine's name so the SQLite and PostgreSQL runs can be
    // told apart in the test output.
    explicit TstSearchExamParts(Engine engine)
        : m_engine(engine)
    {
        setObjectName(QStringLiteral("TstSearchExamParts_") + engineName(engine));
    }

private:
    Engine m_engine;
    // Owned here; created in initTestCase and reset in cleanupTestCase, so every slot in between
    // shares one department and its rows.
    std::unique_ptr<SearchDepartment> m_dept;
    // zids of the seeded 肝 and 胆 parts, 0 until initTestCase inserts them; groups and the
    // last-group text are checked against them.
    qint64 m_liver = 0;
    qint64 m_gall = 0;

    // Inserts straight into 脏器列表1 without going through the catalogue, and returns the new zid
    // from RETURNING, or 0 when the insert fails, so callers check for a value above 0.
    qint64 addPart(const QString &name, double fee, const QString &code, const QString &cls, int order)
    {
        return m_dept->db
            ->insertReturningId(QStringLiteral("INSERT INTO 脏器列表1 (脏器, 费用, icode, className, DisPlayIndex) "
                                               "VALUES (?, ?, ?, ?, ?) RETURNING zid"),
                                {name, fee, code, cls, order})
            .valueOr(0);
    }

    // Reads the 部位 text of the 上次组合 row in 组合, which the catalogue's confirm writes and resetLast
    // clears.
    QString lastGroup()
    {
        return m_dept->db->scalar(QStringLiteral("SELECT 部位 FROM 组合 WHERE 组合 = '上次组合'")).value().toString();
    }

private Q_SLOTS:
    // Seeds 肝 (display 2, code A01), 胆 (display 1, no code) and 甲状腺 (display 3, code B01); the
    // missing code on 胆 is why confirmations containing it add no item code.
    void initTestCase()
    {
        m_dept = std::make_unique<SearchDepartment>(m_engine);
        USWS_REQUIRE_DB(m_dept->database);
        QVERIFY(m_dept->ready());
        m_liver = addPart(QStringLiteral("肝"), 30, QStringLiteral("A01"), QStringLiteral("腹部"), 2);
        m_gall = addPart(QStringLiteral("胆"), 20, QString(), QStringLiteral("腹部"), 1);
        QVERIFY(addPart(QStringLiteral("甲状腺"), 40, QStringLiteral("B01"), QStringLiteral("浅表"), 3) > 0);
        QVERIFY(m_liver > 0 && m_gall > 0);
    }

    void cleanupTestCase() { m_dept.reset(); }

    // A fresh department already reads back an empty parts text for 上次组合, before any confirm runs.
    void lastGroupRowExists() { QCOMPARE(lastGroup(), QString()); }

    void partsInDisplayOrderAndByClass()
    {
        ExamPartCatalogue cat(*m_dept->db);
        QStringList names;
        const QList<ExamPart> parts = cat.parts().value();
        for (const ExamPart &p : parts)
            names << p.name;
        // Listed by DisPlayIndex, not by insertion order: 胆 1, 肝 2, 甲状腺 3.
        QCOMPARE(names, (QStringList{"胆", "肝", "甲状腺"}));
        QCOMPARE(cat.parts(QStringLiteral("浅表")).value().size(), 1);
        const QStringList classes = cat.classNames().value();
        // The two real classes plus 所有, which comes last.
        QCOMPARE(classes.size(), 3);
        QVERIFY(classes.contains(QStringLiteral("腹部")) && classes.contains(QStringLiteral("浅表")));
        QCOMPARE(classes.last(), QStringLiteral("所有"));
    }

    void confirmWritesTextCountFeeAndCodes_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("codes");
        // Fee is summed over known parts: 肝 30 + 胆 20 = 50; only 肝 has a code, so the codes are
        // just A01.
        QTest::newRow("liver and gall bladder") << "肝|胆"
                                                << "肝|胆" << 2 << 50.0 << "A01";
        // 脾 is not in the catalogue: it still counts toward the 2 parts but adds no fee, so the
        // total stays at 肝's 30.
        QTest::newRow("a part not in the catalogue counts without fee") << "肝|脾"
                                                                        << "肝|脾" << 2 << 30.0 << "A01";
        // Leading, doubled and trailing separators give empty pieces that are dropped; codes
        // follow the selection order, B01 then A01, and the fee is 40 + 30 = 70.
        QTest::newRow("empty pieces are dropped") << "|甲状腺||肝|"
                                                  << "甲状腺|肝" << 2 << 70.0 << "B01|A01";
    }

    void confirmWritesTextCountFeeAndCodes()
    {
        QFETCH(QString, selection);
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(double, fee);
        QFETCH(QString, codes);
        ExamPartCatalogue cat(*m_dept->db);
        const Result<ExamPartSelection> s = cat.confirm(selection);
        // QVERIFY2 prints the refusal text if the confirm fails.
        QVERIFY2(s, qPrintable(s.error()));
        QCOMPARE(s.value().partText, text);
        QCOMPARE(s.value().count, count);
        QCOMPARE(s.value().fee, fee);
        QCOMPARE(s.value().itemCodes, codes);
    }

    // Besides returning the selection, confirm records the chosen zids in the 上次组合 row, ordered by
    // part name.
    void confirmKeepsTheSelectionSortedByName()
    {
        ExamPartCatalogue cat(*m_dept->db);
        QVERIFY(cat.confirm(QStringLiteral("肝|胆")));
        // Sorted by name, then the zids.
        QStringList sorted{QStringLiteral("肝"), QStringLiteral("胆")};
        // The expected order comes from sorting the two names at run time with QString's ordering,
        // so the test does not hard-code which name sorts first.
        std::sort(sorted.begin(), sorted.end());
        const QString expected = sorted.first() == QStringLiteral("肝")
                                     ? QStringLiteral("%1,%2").arg(m_liver).arg(m_gall)
                                     : QStringLiteral("%1,%2").arg(m_gall).arg(m_liver);
        QCOMPARE(lastGroup(), expected);
        QVERIFY(cat.resetLast());
        QCOMPARE(lastGroup(), QString());
        // An empty selection is refused with the prompt text, and nothing is confirmed.
        const Result<ExamPartSelection> none = cat.confirm(QString());
        QVERIFY(!none);
        QCOMPARE(none.error(), QStringLiteral("没有选择检查部位!\r  请返回新选择检查部位!"));
    }

    void groups()
    {
        ExamPartCatalogue cat(*m_dept->db);
        // A name of only a space counts as empty.
        QCOMPARE(cat.addGroup(QStringLiteral(" "), {}, 0).error(), QStringLiteral("组合名称为空!"));
        QVERIFY(cat.addGroup(QStringLiteral("肝胆"), {QStringLiteral("肝"), QStringLiteral("胆")}, 45));
        QCOMPARE(cat.addGroup(QStringLiteral("肝胆"), {}, 0).error(), QStringLiteral("该组合已存在!"));
        // 上次组合 is reserved: adding it is reported as a duplicate, it never appears in groupNames,
        // and deleteGroup refuses it below.
        QCOMPARE(cat.addGroup(QStringLiteral("上次组合"), {}, 0).error(), QStringLiteral("该组合已存在!"));
        QCOMPARE(cat.groupNames().value(), QStringList{QStringLiteral("肝胆")});
        // The group stores the zids of the named parts and its own fee of 45, not the sum of the
        // part fees.
        ExamPartGroup g = cat.group(QStringLiteral("肝胆")).value();
        QCOMPARE(g.zids.size(), 2);
        QVERIFY(g.zids.contains(m_liver) && g.zids.contains(m_gall));
        QCOMPARE(g.fee, 45.0);
        QCOMPARE(cat.renameGroup(QString(), QStringLiteral("x"), {}, 0).error(), QStringLiteral("请选择要修改的组合"));
        // The old name comes first; renaming to 肝 with only 肝 in the list replaces the group's
        // zids as well as its name and fee.
        QVERIFY(cat.renameGroup(QStringLiteral("肝胆"), QStringLiteral("肝"), {QStringLiteral("肝")}, 30));
        g = cat.group(QStringLiteral("肝")).value();
        QCOMPARE(g.zids, QList<qint64>{m_liver});
        QVERIFY(cat.deleteGroup(QStringLiteral("肝")));
        QVERIFY(cat.groupNames().value().isEmpty());
        QVERIFY(!cat.deleteGroup(QStringLiteral("上次组合")));
    }

    // Two cases in different rooms compete for the items created under one request key.
    void itemsBindToOneCase()
    {
        SearchDepartment &d = *m_dept;
        d.addCase(QStringLiteral("C-A"), {{"name", "甲"}, {"WorkRoomName", "一诊室"}});
        d.addCase(QStringLiteral("C-B"), {{"name", "乙"}, {"WorkRoomName", "二诊室"}});
        ExamItemBinding binding(*d.db);
        const QString key = QStringLiteral("K-1");
        // Creates one item per code under key K-1, bound to C-A; the two lambdas supply each
        // item's name (code + 项) and its fee (A01 30, otherwise 40).
        QVERIFY(binding.createSelfItems(
            {QStringLiteral("A01"), QStringLiteral("B01")}, key, QStringLiteral("C-A"), QStringLiteral("C-A"),
            [](const QString &c) { return c + QStringLiteral("项"); },
            [](const QString &c) { return c == QLatin1String("A01") ? 30.0 : 40.0; }));
        // Creating again adds nothing.
        QVERIFY(binding.createSelfItems({QStringLiteral("A01")}, key, QStringLiteral("C-A"), QStringLiteral("C-A"), {},
                                        {}));
        // The second call with an already present code left the count at 2.
        QList<ExamItem> items = binding.items(key).value();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].accnu, QStringLiteral("C-A"));
        // Joins names and item ids with "|" and sums fees: 30 + 40 = 70.
        const ExamItemSummary s = ExamItemBinding::summary(items);
        QCOMPARE(s.names, QStringLiteral("A01项|B01项"));
        QCOMPARE(s.itemIds, QStringLiteral("A01|B01"));
        QCOMPARE(s.count, 2);
        QCOMPARE(s.fee, 70.0);

        // Case B sees that the item belongs to case A and names it.
        const ExamItemBinding::Holder h = binding.otherHolder(items[0], key, QStringLiteral("C-B")).value();
        // Seen from C-B, the item is held by another case, and the holder's case number, name and
        // room fill the conflict prompt.
        QVERIFY(h.isOther());
        QCOMPARE(h.name, QStringLiteral("甲"));
        QCOMPARE(ExamItemBinding::conflictQuestion(h.csid, h.name, h.room),
                 QStringLiteral(
                     "当前项目已被另一病例记录使用\r\n\r\n【超声号】: C-A\r\n【姓名】:甲\r\n【诊室】:一诊室\r\n\r\n"
                     "你确定要更改为当前报告使用此项目吗？\r\nY-是，更改为当前报告使用 \r\nN-否，不更改!"));
        // Case numbers match without regard to letter case, so c-a is the holder itself, not
        // another case.
        QVERIFY(!binding.otherHolder(items[0], key, QStringLiteral("c-a")).value().isOther());

        // B may not release A's binding; after moving it, A may not release it.
        QVERIFY(!binding.unbind(items[0], key, QStringLiteral("C-B")).value());
        // Only the current holder may unbind; bind moves the item to C-B, after which C-A can no
        // longer release it and only C-B's unbind clears accnu to empty.
        QVERIFY(binding.bind(items[0], key, QStringLiteral("C-B")).value());
        QVERIFY(!binding.unbind(items[0], key, QStringLiteral("C-A")).value());
        QCOMPARE(binding.items(key).value()[0].accnu, QStringLiteral("C-B"));
        QVERIFY(binding.unbind(items[0], key, QStringLiteral("C-B")).value());
        QCOMPARE(binding.items(key).value()[0].accnu, QString());

        // A bind from what the doctor saw: refused once another case took it.
        QVERIFY(binding.bindFrom(items[0], key, QStringLiteral("C-A"), QString()).value());
        // The fourth argument is the holder the doctor saw. C-A takes the free item because the
        // doctor saw no holder; C-B is then refused because C-A now holds it.
        QVERIFY(!binding.bindFrom(items[0], key, QStringLiteral("C-B"), QString()).value());
        QCOMPARE(binding.items(key).value()[0].accnu, QStringLiteral("C-A"));
        // Seeing c-a, which matches C-A without regard to case, lets C-B take the item over; the
        // final unbind leaves it free for later slots.
        QVERIFY(binding.bindFrom(items[0], key, QStringLiteral("C-B"), QStringLiteral("c-a")).value());
        QCOMPARE(binding.items(key).value()[0].accnu, QStringLiteral("C-B"));
        QVERIFY(binding.unbind(items[0], key, QStringLiteral("C-B")).value());
    }

    void catalogueMaintenance()
    {
        ExamPartCatalogue cat(*m_dept->db);
        // A 常见病变 row whose zid serves as the template id for the kidney part below.
        const qint64 tree = m_dept->db
                                ->insertReturningId(QStringLiteral("INSERT INTO 常见病变 (fid, 疾病名称) VALUES (0, "
                                                                   "'正常肾脏') RETURNING zid"),
                                                    {})
                                .valueOr(0);
        QVERIFY(tree > 0);
        ExamPart p;
        p.name = QStringLiteral(" 肾 ");
        p.fee = 35;
        p.icode = QStringLiteral("K01");
        p.className = QStringLiteral("泌尿");
        p.displayIndex = 7;
        // The name is trimmed on add: " 肾 " is stored as 肾, and the second add of the same part is
        // refused as a duplicate.
        QVERIFY(cat.addPart(p));
        QCOMPARE(cat.addPart(p).error(), QStringLiteral("该部位已存在!"));
        p.name = QString();
        QCOMPARE(cat.addPart(p).error(), QStringLiteral("部位名称为空!"));
        ExamPart kidney;
        const QList<ExamPart> urinary = cat.parts(QStringLiteral("泌尿")).value();
        QCOMPARE(urinary.size(), 1);
        kidney = urinary.first();
        QCOMPARE(kidney.name, QStringLiteral("肾"));
        QCOMPARE(kidney.fee, 35.0);
        // DefaultMod holds the template zid as text, which templateName resolves to that row's
        // 疾病名称.
        QVERIFY(m_dept->db->exec(QStringLiteral("UPDATE 脏器列表1 SET DefaultMod = ? WHERE zid = ?"),
                                 {QString::number(tree), kidney.zid}));
        QCOMPARE(cat.templateName(QString::number(tree)).value(), QStringLiteral("正常肾脏"));
        // An id that matches no template gives an empty name, not an error.
        QCOMPARE(cat.templateName(QStringLiteral("x")).value(), QString());

        kidney.name = QStringLiteral("肝");
        // Renaming to a name another part already has is refused, but changing the part's own name
        // and fee is allowed.
        QCOMPARE(cat.updatePart(kidney).error(), QStringLiteral("该部位已存在!"));
        kidney.name = QStringLiteral("双肾");
        kidney.fee = 40;
        QVERIFY(cat.updatePart(kidney));
        // feeOf looks fees up by part name, so the renamed part answers under 双肾.
        QCOMPARE(cat.feeOf({QStringLiteral("双肾")}).value(), 40.0);
        ExamPart gone = kidney;
        gone.zid = 999999;
        gone.name = QStringLiteral("无此部位");
        // An update whose zid matches no row is refused as no part chosen.
        QCOMPARE(cat.updatePart(gone).error(), QStringLiteral("请选择要修改的部位!"));
        QVERIFY(cat.deletePart(kidney.zid));
        QVERIFY(cat.parts(QStringLiteral("泌尿")).value().isEmpty());
    }

    void confirmationForACase()
    {
        SearchDepartment &d = *m_dept;
        d.addCase(QStringLiteral("C-N"), {{"name", "丙"}});
        // Takes two database handles; both are the same database here.
        ExamPartConfirmation confirmation(*d.db, *d.db);
        ExamPartCatalogue cat(*d.db);
        // Gives 上次组合 a known value so the refused confirmations below can be shown to leave it
        // untouched.
        QVERIFY(cat.confirm(QStringLiteral("甲状腺")));
        const QString lastBefore = lastGroup();

        // Refusals come before anything is stored.
        Result<ExamPartCaseFields> f =
            confirmation.confirm(QStringLiteral("||"), QStringLiteral("10"), {"C-N", {}, {}});
        // "||" has only empty pieces, so it counts as no selection.
        QCOMPARE(f.error(), QStringLiteral("没有选择检查部位!\r  请返回新选择检查部位!"));
        // "1O" ends in the letter O, not a zero, so the fee is refused.
        f = confirmation.confirm(QStringLiteral("肝"), QStringLiteral("1O"), {"C-N", {}, {}});
        QCOMPARE(f.error(), QStringLiteral("费用必须是数字!"));
        QCOMPARE(lastGroup(), lastBefore);

        // Without a key: a new one, the case number as request form.
        f = confirmation.confirm(QStringLiteral("肝|胆"), QStringLiteral("￥45"), {"C-N", {}, "HIS-9"});
        // With no key given, a new UUID key is made, and the items take the case number C-N as
        // their studyId rather than the HIS form HIS-9.
        QVERIFY2(f, qPrintable(f.error()));
        QCOMPARE(f.value().partText, QStringLiteral("肝|胆"));
        QCOMPARE(f.value().count, 2);
        // The typed "￥45" is reformatted with two decimals; each item's own fee (30 below) comes
        // from the catalogue, not from the typed total.
        QCOMPARE(f.value().feeText, QStringLiteral("45.00"));
        QCOMPARE(f.value().itemCodes, QStringLiteral("A01"));
        QVERIFY(f.value().newKey);
        QVERIFY(!QUuid::fromString(f.value().mergedKey).isNull());
        ExamItemBinding binding(*d.db);
        QList<ExamItem> items = binding.items(f.value().mergedKey).value();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].studyId, QStringLiteral("C-N"));
        QCOMPARE(items[0].itemId, QStringLiteral("A01"));
        QCOMPARE(items[0].name, QStringLiteral("肝"));
        QCOMPARE(items[0].fee, 30.0);
        QCOMPARE(items[0].accnu, QStringLiteral("C-N"));

        // With a key: the HIS request form, no second key, one item per code.
        const QString key = f.value().mergedKey;
        // With the earlier key passed in, no new key is made, items take HIS-9 as studyId, and an
        // empty fee text becomes 0.00.
        f = confirmation.confirm(QStringLiteral("肝|甲状腺"), QString(), {"C-N", key, "HIS-9"});
        QVERIFY2(f, qPrintable(f.error()));
        QVERIFY(!f.value().newKey);
        QCOMPARE(f.value().mergedKey, key);
        QCOMPARE(f.value().feeText, QStringLiteral("0.00"));
        items = binding.items(key).value();
        // 1 earlier A01 item + one item each for A01 and B01 = 3; the same code is added again
        // under the new form.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[1].studyId, QStringLiteral("HIS-9"));

        // Parts without codes create no items, but the case still gets a key.
        f = confirmation.confirm(QStringLiteral("胆"), QStringLiteral("20"), {"C-N", {}, {}});
        // 胆 has no code, so no item is created, yet a new key is still issued.
        QVERIFY(f);
        QVERIFY(f.value().newKey);
        QCOMPARE(f.value().itemCodes, QString());
        QVERIFY(binding.items(f.value().mergedKey).value().isEmpty());
    }

    void parseMoney_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // An empty text is accepted as 0, not refused.
        QTest::newRow("empty is nothing") << "" << true << 0.0;
        QTest::newRow("whole") << "50" << true << 50.0;
        QTest::newRow("cents") << " 12.50 " << true << 12.5;
        // Surrounding spaces and a leading ￥ sign are accepted.
        QTest::newRow("currency sign") << "￥8" << true << 8.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        // A sign, letters, a second point and numerals written in characters are all refused.
        QTest::newRow("negative") << "-5" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("Chinese numerals") << "四十" << false << 0.0;
    }

    void parseMoney()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const Result<double> r = ExamPartConfirmation::parseMoney(text);
        QCOMPARE(bool(r), ok);
        // The value is only compared for accepted texts; for refusals only the failure is checked.
        if (ok)
            QCOMPARE(r.value(), value);
    }

    void categoryListsAndDefaults()
    {
        using K = ExamCategoryLists::Kind;
        // Each Kind is a separate name list; Class starts empty for this department.
        ExamCategoryLists lists(*m_dept->db);
        QVERIFY(lists.names(K::Class).value().isEmpty());
        // Names are trimmed; adding a name already present, even with extra spaces, still succeeds
        // but lists it once, while a blank name is refused.
        QVERIFY(lists.add(K::Class, QStringLiteral(" 彩色超声 ")));
        QVERIFY(lists.add(K::Class, QStringLiteral("黑白超声")));
        QVERIFY(lists.add(K::Class, QStringLiteral("彩色超声")));
        QVERIFY(!lists.add(K::Class, QStringLiteral("  ")));
        QVERIFY(lists.add(K::Route, QStringLiteral("经阴道")));
        QCOMPARE(lists.names(K::Class).value(), (QStringList{"彩色超声", "黑白超声"}));
        QCOMPARE(lists.names(K::Route).value(), QStringList{"经阴道"});
        QVERIFY(lists.names(K::Method).value().isEmpty());
        // New name first, then the old one.
        QVERIFY(lists.rename(K::Class, QStringLiteral("三维超声"), QStringLiteral("黑白超声")));
        QVERIFY(lists.remove(K::Class, QStringLiteral("彩色超声")));
        QCOMPARE(lists.names(K::Class).value(), QStringList{"三维超声"});
        // A quote in a name is only a name.
        QVERIFY(lists.add(K::Method, QStringLiteral("O'Brien')--")));
        // The name with a quote and a comment marker is stored and read back unchanged as a bound
        // value.
        QCOMPARE(lists.names(K::Method).value(), QStringList{"O'Brien')--"});

        // The temporary directory and the config file in it are removed when the slot ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.xml"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config/>\n");
        f.close();
        ConfigStore params;
        QVERIFY(params.loadFromFile(file));
        // With an empty <config/>, each kind falls back to its built-in default.
        QCOMPARE(ExamCategoryLists::defaultName(params, K::Class), QStringLiteral("彩色超声"));
        QCOMPARE(ExamCategoryLists::defaultName(params, K::Method), QStringLiteral("彩色多谱勒"));
        QCOMPARE(ExamCategoryLists::defaultName(params, K::Route), QStringLiteral("经体表"));
        // setDefaultName writes through to the file: a second ConfigStore loading it reads 经阴道
        // under /config/默认, key 检查途径.
        QVERIFY(ExamCategoryLists::setDefaultName(params, K::Route, QStringLiteral("经阴道")));
        ConfigStore again;
        QVERIFY(again.loadFromFile(file));
        QCOMPARE(again.readString(QStringLiteral("/config/默认"), QStringLiteral("检查途径"), {}),
                 QStringLiteral("经阴道"));
    }

    void requestType_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("type");
        // 门诊 gives M; 住院 and 体检 give Z; any other source, including empty, falls back to M.
        QTest::newRow("outpatient") << "门诊"
                                    << "M";
        QTest::newRow("inpatient") << "住院"
                                   << "Z";
        QTest::newRow("check-up") << "体检"
                                  << "Z";
        QTest::newRow("other") << "绿色通道"
                               << "M";
        QTest::newRow("none") << ""
                              << "M";
    }

    void requestType()
    {
        QFETCH(QString, source);
        QFETCH(QString, type);
        QCOMPARE(ExamFeeConfirmation::requestType(source), type);
    }

    void feeNotices()
    {
        SearchDepartment &d = *m_dept;
        // 门诊 becomes SQDTYPE:M in the notice, and Ris_PatientId becomes its PATIENTID.
        d.addCase(QStringLiteral("cs-F"), {{"name", "丁"}, {"patientsource", "门诊"}, {"Ris_PatientId", "Pid-7"}});
        // QVERIFY inside the lambda only returns from the lambda on failure; the failure is still
        // recorded for the slot.
        const auto addItem = [&d](const QString &study, const QString &item, const QString &accnu) {
            QVERIFY(d.db->exec(QStringLiteral("INSERT INTO Inteface_item (Studyid, itemid, itemname, accnu, hbSQDid) "
                                              "VALUES (?, ?, 'x', ?, 'KF')"),
                               {study, item, accnu}));
        };
        addItem(QStringLiteral("S-1"), QStringLiteral("i1"), QStringLiteral("CS-F"));
        addItem(QStringLiteral("S-1"), QStringLiteral("i^2"), QStringLiteral("cs-F"));
        // Only cs-G belongs to another case; CS-F and cs-F both match the confirmed cs-f without
        // regard to case.
        addItem(QStringLiteral("S-1"), QStringLiteral("i3"), QStringLiteral("cs-G"));
        addItem(QStringLiteral("S-1"), QStringLiteral("i4"), QStringLiteral("cs-F"));
        ExamFeeConfirmation fees(*d.db);
        QStringList sent;
        int calls = 0;
        // Counts every notice handed to the link, fails the one for i4, and keeps the text of
        // those sent.
        const auto sender = [&](const QString &notice) {
            ++calls;
            if (notice.contains(QStringLiteral("ITEMID:i4")))
                return Status::failure(QStringLiteral("link down"));
            sent << notice;
            return Status();
        };
        // Confirms the three items of cs-f with department D01, doctor 9001 and the name usws; one
        // notice is sent per item through sender.
        const Result<FeeConfirmationOutcome> out = fees.confirm(QStringLiteral("cs-f"), QStringLiteral("D01"),
                                                                QStringLiteral("9001"), QStringLiteral("usws"), sender);
        QVERIFY2(out, qPrintable(out.error()));
        // The item with a "^" in its id is refused before it reaches the link.
        QCOMPARE(calls, 2);
        QCOMPARE(out.value().sent, 1);
        // Failures keep item order and read "id: reason". The one sent notice joins capitalised
        // field names and values with "^", keeps UACCNU as passed (cs-f), and takes SQDID from the
        // item's Studyid.
        QCOMPARE(out.value().failures.size(), 2);
        QVERIFY(out.value().failures[0].startsWith(QStringLiteral("i^2: ")));
        QCOMPARE(out.value().failures[1], QStringLiteral("i4: link down"));
        // Values keep their case; the field names are capitals.
        QCOMPARE(sent, QStringList{QStringLiteral("WB^FUNTAG:1^SQDTYPE:M^PATIENTID:Pid-7^SQDID:S-1^ITEMID:i1^"
                                                  "SQDSTATUS:1^DEPTCODE:D01^DOCCODE:9001^UACCNU:cs-f^IDBNAME:usws")});
        // A case with no bound items is refused outright, before any notice is built.
        const Result<FeeConfirmationOutcome> none = fees.confirm(QStringLiteral("cs-none"), {}, {}, {}, sender);
        QCOMPARE(none.error(), QStringLiteral("当前病例没有绑定的检查项目!"));
    }

    void catalogueSync()
    {
        SearchDepartment &d = *m_dept;
        // Records a failure with the driver's error text if a statement fails; the slot continues
        // either way.
        const auto exec = [&d](const QString &sql, const QVariantList &v) {
            const Result<QSqlQuery> q = d.db->exec(sql, v);
            QVERIFY2(q, qPrintable(q.error()));
        };
        // H01 exists as 心脏 and is renamed and repriced; N01 is new; X01
        // has fee lines but no item that names it.
        QVERIFY(addPart(QStringLiteral("心脏"), 10, QStringLiteral("H01"), QStringLiteral("心脏"), 9) > 0);
        // H01's item carries the name 心脏彩超 and no fph; the Z99 item carries 乳腺彩超 with fph N01, and
        // the new part takes that name and the N01 code.
        exec(QStringLiteral("INSERT INTO Inteface_item (Studyid, itemid, itemname, fph) VALUES (?, ?, ?, ?)"),
             {QStringLiteral("S-9"), QStringLiteral("H01"), QStringLiteral("心脏彩超"), QString()});
        exec(QStringLiteral("INSERT INTO Inteface_item (Studyid, itemid, itemname, fph) VALUES (?, ?, ?, ?)"),
             {QStringLiteral("S-9"), QStringLiteral("Z99"), QStringLiteral("乳腺彩超"), QStringLiteral("N01")});
        // Fee lines summed per item id: H01 60 + 5.5 = 65.5, N01 80, X01 1.
        for (const auto &[item, money] :
             {std::pair{"H01", 60.0}, std::pair{"H01", 5.5}, std::pair{"N01", 80.0}, std::pair{"X01", 1.0}})
            exec(QStringLiteral("INSERT INTO Interface_Free (studyid, itemid, freemoney) VALUES ('S-9', ?, ?)"),
                 {QString::fromLatin1(item), money});
        const int before = d.db->scalar(QStringLiteral("SELECT COUNT(*) FROM 脏器列表1")).value().toInt();
        const Result<CatalogueSyncOutcome> out = ExamCatalogueSync(*d.db, *d.db).run();
        QVERIFY2(out, qPrintable(out.error()));
        // N01 is added, H01 is updated, and X01 is skipped because no item names it.
        QCOMPARE(out.value().added, 1);
        QCOMPARE(out.value().updated, 1);
        QCOMPARE(out.value().skipped, 1);
        QCOMPARE(d.db->scalar(QStringLiteral("SELECT COUNT(*) FROM 脏器列表1")).value().toInt(), before + 1);
        ExamPartCatalogue cat(*d.db);
        const QList<ExamPart> parts = cat.parts().value();
        // The added part comes last in display order, after 心脏 at 9, with code N01 and the 80 from
        // its fee line.
        QCOMPARE(parts.last().name, QStringLiteral("乳腺彩超"));
        QCOMPARE(parts.last().icode, QStringLiteral("N01"));
        QCOMPARE(parts.last().fee, 80.0);
        // The H01 part now answers under its new name with 65.5, and the old name 心脏 gives 0.
        QCOMPARE(cat.feeOf({QStringLiteral("心脏彩超")}).value(), 65.5);
        QCOMPARE(cat.feeOf({QStringLiteral("心脏")}).value(), 0.0);
        // Running again changes nothing more.
        const Result<CatalogueSyncOutcome> again = ExamCatalogueSync(*d.db, *d.db).run();
        // A second run finds nothing new to add, so the part count stays at before + 1.
        QCOMPARE(again.value().added, 0);
        QCOMPARE(d.db->scalar(QStringLiteral("SELECT COUNT(*) FROM 脏器列表1")).value().toInt(), before + 1);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    // Each engine gets its own test object and department; a nonzero result from either run makes
    // the exit status nonzero.
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstSearchExamParts test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_search_examparts.moc"
