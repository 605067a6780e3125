#include "SearchTestSupport.h"

#include "search/ExamItemBinding.h"
#include "search/ExamPartCatalogue.h"

#include <QtTest>

using namespace usws;
using namespace usws::test;

// Exam parts, their groups and the binding of requested items to cases, on
// one engine.
class TstSearchExamParts : public QObject
{
    Q_OBJECT
public:
    explicit TstSearchExamParts(Engine engine)
        : m_engine(engine)
    {
        setObjectName(QStringLiteral("TstSearchExamParts_") + engineName(engine));
    }

private:
    Engine m_engine;
    std::unique_ptr<SearchDepartment> m_dept;
    qint64 m_liver = 0;
    qint64 m_gall = 0;

    qint64 addPart(const QString &name, double fee, const QString &code, const QString &cls, int order)
    {
        return m_dept->db
            ->insertReturningId(QStringLiteral("INSERT INTO 脏器列表1 (脏器, 费用, icode, className, DisPlayIndex) "
                                               "VALUES (?, ?, ?, ?, ?) RETURNING zid"),
                                {name, fee, code, cls, order})
            .valueOr(0);
    }

    QString lastGroup()
    {
        return m_dept->db->scalar(QStringLiteral("SELECT 部位 FROM 组合 WHERE 组合 = '上次组合'")).value().toString();
    }

private Q_SLOTS:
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

    void lastGroupRowExists() { QCOMPARE(lastGroup(), QString()); }

    void partsInDisplayOrderAndByClass()
    {
        ExamPartCatalogue cat(*m_dept->db);
        QStringList names;
        const QList<ExamPart> parts = cat.parts().value();
        for (const ExamPart &p : parts)
            names << p.name;
        QCOMPARE(names, (QStringList{"胆", "肝", "甲状腺"}));
        QCOMPARE(cat.parts(QStringLiteral("浅表")).value().size(), 1);
        const QStringList classes = cat.classNames().value();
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
        QTest::newRow("liver and gall bladder") << "肝|胆"
                                                << "肝|胆" << 2 << 50.0 << "A01";
        QTest::newRow("a part not in the catalogue counts without fee") << "肝|脾"
                                                                        << "肝|脾" << 2 << 30.0 << "A01";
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
        QVERIFY2(s, qPrintable(s.error()));
        QCOMPARE(s.value().partText, text);
        QCOMPARE(s.value().count, count);
        QCOMPARE(s.value().fee, fee);
        QCOMPARE(s.value().itemCodes, codes);
    }

    void confirmKeepsTheSelectionSortedByName()
    {
        ExamPartCatalogue cat(*m_dept->db);
        QVERIFY(cat.confirm(QStringLiteral("肝|胆")));
        // Sorted by name, then the zids.
        QStringList sorted{QStringLiteral("肝"), QStringLiteral("胆")};
        std::sort(sorted.begin(), sorted.end());
        const QString expected = sorted.first() == QStringLiteral("肝")
                                     ? QStringLiteral("%1,%2").arg(m_liver).arg(m_gall)
                                     : QStringLiteral("%1,%2").arg(m_gall).arg(m_liver);
        QCOMPARE(lastGroup(), expected);
        QVERIFY(cat.resetLast());
        QCOMPARE(lastGroup(), QString());
        const Result<ExamPartSelection> none = cat.confirm(QString());
        QVERIFY(!none);
        QCOMPARE(none.error(), QStringLiteral("没有选择检查部位!\r  请返回新选择检查部位!"));
    }

    void groups()
    {
        ExamPartCatalogue cat(*m_dept->db);
        QCOMPARE(cat.addGroup(QStringLiteral(" "), {}, 0).error(), QStringLiteral("组合名称为空!"));
        QVERIFY(cat.addGroup(QStringLiteral("肝胆"), {QStringLiteral("肝"), QStringLiteral("胆")}, 45));
        QCOMPARE(cat.addGroup(QStringLiteral("肝胆"), {}, 0).error(), QStringLiteral("该组合已存在!"));
        QCOMPARE(cat.addGroup(QStringLiteral("上次组合"), {}, 0).error(), QStringLiteral("该组合已存在!"));
        QCOMPARE(cat.groupNames().value(), QStringList{QStringLiteral("肝胆")});
        ExamPartGroup g = cat.group(QStringLiteral("肝胆")).value();
        QCOMPARE(g.zids.size(), 2);
        QVERIFY(g.zids.contains(m_liver) && g.zids.contains(m_gall));
        QCOMPARE(g.fee, 45.0);
        QCOMPARE(cat.renameGroup(QString(), QStringLiteral("x"), {}, 0).error(), QStringLiteral("请选择要修改的组合"));
        QVERIFY(cat.renameGroup(QStringLiteral("肝胆"), QStringLiteral("肝"), {QStringLiteral("肝")}, 30));
        g = cat.group(QStringLiteral("肝")).value();
        QCOMPARE(g.zids, QList<qint64>{m_liver});
        QVERIFY(cat.deleteGroup(QStringLiteral("肝")));
        QVERIFY(cat.groupNames().value().isEmpty());
        QVERIFY(!cat.deleteGroup(QStringLiteral("上次组合")));
    }

    void itemsBindToOneCase()
    {
        SearchDepartment &d = *m_dept;
        d.addCase(QStringLiteral("C-A"), {{"name", "甲"}, {"WorkRoomName", "一诊室"}});
        d.addCase(QStringLiteral("C-B"), {{"name", "乙"}, {"WorkRoomName", "二诊室"}});
        ExamItemBinding binding(*d.db);
        const QString key = QStringLiteral("K-1");
        QVERIFY(binding.createSelfItems(
            {QStringLiteral("A01"), QStringLiteral("B01")}, key, QStringLiteral("C-A"), QStringLiteral("C-A"),
            [](const QString &c) { return c + QStringLiteral("项"); },
            [](const QString &c) { return c == QLatin1String("A01") ? 30.0 : 40.0; }));
        // Creating again adds nothing.
        QVERIFY(binding.createSelfItems({QStringLiteral("A01")}, key, QStringLiteral("C-A"), QStringLiteral("C-A"), {},
                                        {}));
        QList<ExamItem> items = binding.items(key).value();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].accnu, QStringLiteral("C-A"));
        const ExamItemSummary s = ExamItemBinding::summary(items);
        QCOMPARE(s.names, QStringLiteral("A01项|B01项"));
        QCOMPARE(s.itemIds, QStringLiteral("A01|B01"));
        QCOMPARE(s.count, 2);
        QCOMPARE(s.fee, 70.0);

        // Case B sees that the item belongs to case A and names it.
        const ExamItemBinding::Holder h = binding.otherHolder(items[0], key, QStringLiteral("C-B")).value();
        QVERIFY(h.isOther());
        QCOMPARE(h.name, QStringLiteral("甲"));
        QCOMPARE(ExamItemBinding::conflictQuestion(h.csid, h.name, h.room),
                 QStringLiteral(
                     "当前项目已被另一病例记录使用\r\n\r\n【超声号】: C-A\r\n【姓名】:甲\r\n【诊室】:一诊室\r\n\r\n"
                     "你确定要更改为当前报告使用此项目吗？\r\nY-是，更改为当前报告使用 \r\nN-否，不更改!"));
        QVERIFY(!binding.otherHolder(items[0], key, QStringLiteral("c-a")).value().isOther());

        // B may not release A's binding; after moving it, A may not release it.
        QVERIFY(!binding.unbind(items[0], key, QStringLiteral("C-B")).value());
        QVERIFY(binding.bind(items[0], key, QStringLiteral("C-B")).value());
        QVERIFY(!binding.unbind(items[0], key, QStringLiteral("C-A")).value());
        QCOMPARE(binding.items(key).value()[0].accnu, QStringLiteral("C-B"));
        QVERIFY(binding.unbind(items[0], key, QStringLiteral("C-B")).value());
        QCOMPARE(binding.items(key).value()[0].accnu, QString());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstSearchExamParts test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_search_examparts.moc"
