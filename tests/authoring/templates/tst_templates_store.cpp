// The template store on both engines: schema step, tree, default templates of
// exam parts, the editor's writes and the mass repairs.

#include "cases/DbTestSupport.h"

#include "authoring/RtfCodec.h"
#include "authoring/templates/TemplateDocuments.h"
#include "authoring/templates/TemplateSeed.h"
#include "authoring/templates/TemplateStore.h"
#include "cases/Migrations.h"
#include "core/AppLog.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace usws;
using namespace usws::test;

namespace {

// Gives each test its own temporary folder, a fresh database for one engine, the application log
// moved into that folder and a migrated connection; if any step fails, db stays null and
// REQUIRE_STORE stops the test.
struct StoreFixture
{
    explicit StoreFixture(Engine engine)
        : database(engine, dir.path())
    {
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        if (!database.ok())
            return;
        Result<std::unique_ptr<Database>> opened = Database::open(database.link(), dir.path(), QStringLiteral("tpl"));
        if (!opened) {
            qWarning() << opened.error();
            return;
        }
        db = std::move(opened.value());
        // A failed migration drops the connection so no test runs on a half-built schema.
        const Status migrated = Migrations::migrate(*db);
        if (!migrated) {
            qWarning() << migrated.error();
            db.reset();
        }
    }

    // -1 stands for a failed addNode, so callers can check ids with > 0.
    int add(int parent, const QString &name, const QString &findings = {}, const QString &conclusion = {})
    {
        const Result<int> zid = TemplateStore(*db).addNode(parent, name, findings, conclusion);
        return zid ? zid.value() : -1;
    }
    // Writes the exam part row with raw SQL rather than through TemplateStore, so any DefaultMod
    // value can be planted: text, number or NULL. QVERIFY2 here only returns from this helper; the
    // calling test goes on.
    void addPart(const QString &part, const QVariant &defaultMod, int order = 0)
    {
        const Result<int> r =
            db->execAffected(QStringLiteral("INSERT INTO 脏器列表1 (脏器, DisPlayIndex, DefaultMod) VALUES (?, ?, ?)"),
                             {part, order, defaultMod});
        QVERIFY2(r, qPrintable(r.error()));
    }
    // -1 marks a failed query, apart from any real count.
    int count(const QString &sql, const QVariantList &values = {})
    {
        const Result<QVariant> v = db->scalar(sql, values);
        return v ? v.value().toInt() : -1;
    }
    QString logText() const
    {
        // Reads today's log file; when it can't be opened, readAll gives an empty string.
        QFile f(AppLog::instance().filePathFor(QDate::currentDate()));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Declared first so the folder exists when the constructor builds database from its path:
    // members are built in declaration order, and moving this below database would pass the path
    // of an unbuilt object.
    QTemporaryDir dir;
    FreshDatabase database;
    std::unique_ptr<Database> db;
};

// Encodes plain text as RTF with the codec, the form the template columns hold.
QString rtf(const QString &text)
{
    QTextDocument d;
    d.setPlainText(text);
    return RtfCodec::writeText(d);
}

QStringList names(const QList<TemplateNode> &nodes)
{
    QStringList out;
    for (const TemplateNode &n : nodes)
        out << n.name;
    return out;
}

} // namespace

// Runs USWS_REQUIRE_DB on the fixture's database, then fails the test when open or migration left
// db null.
#define REQUIRE_STORE(fx)                                                                                              \
    USWS_REQUIRE_DB((fx).database);                                                                                    \
    QVERIFY((fx).db)

// Holds the engine under test; main builds one instance per engine and runs all slots for each.
class TemplateStoreTest : public QObject
{
    Q_OBJECT
public:
    explicit TemplateStoreTest(Engine engine)
        : m_engine(engine)
    {}

private:
    Engine m_engine;

private Q_SLOTS:
    void initTestCase() { qInfo() << "engine:" << engineName(m_engine); }

    void schemaStepFiveCreatesTheTables()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        QCOMPARE(fx.count(QStringLiteral("SELECT COUNT(*) FROM usws_schema_version WHERE version = 5")), 1);
        // A second start changes nothing.
        QVERIFY(Migrations::migrate(*fx.db));
        QCOMPARE(fx.count(QStringLiteral("SELECT COUNT(*) FROM usws_schema_version WHERE version = 5")), 1);
        QVERIFY(fx.add(0, QStringLiteral("肝脏")) > 0);
        // The single row's fid reads back as 0, the root parent add was given.
        QCOMPARE(fx.count(QStringLiteral("SELECT fid FROM 常见病变")), 0);
    }

    void treeLevelsAreSortedAndKnowTheirChildren()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        const int spleen = fx.add(0, QStringLiteral("脾脏"));
        const int liver = fx.add(0, QStringLiteral("肝脏"));
        fx.add(0, QStringLiteral("甲状腺"));
        fx.add(0, QStringLiteral("胆囊"));
        fx.add(0, QStringLiteral("Abdomen"));
        fx.add(liver, QStringLiteral("脂肪肝"));
        fx.add(liver, QStringLiteral("肝囊肿"));
        fx.add(liver, QStringLiteral("肝血管瘤 10"));
        fx.add(liver, QStringLiteral("肝血管瘤 9"));
        // A row naming itself as parent neither shows below itself nor loops.
        QVERIFY(fx.db->execAffected(QStringLiteral("UPDATE 常见病变 SET fid = zid WHERE zid = ?"), {spleen}));

        TemplateStore store(*fx.db);
        // Pinyin order, Chinese captions before Latin ones.
        const Result<QList<TemplateNode>> top = store.children(0);
        QVERIFY2(top, qPrintable(top.error()));
        // 脾脏 is absent: after the update its fid is its own zid, not 0.
        QCOMPARE(names(top.value()), (QStringList{QStringLiteral("胆囊"), QStringLiteral("肝脏"),
                                                  QStringLiteral("甲状腺"), QStringLiteral("Abdomen")}));
        // hasChildren is set for the liver alone, the only top node given children.
        for (const TemplateNode &n : top.value())
            QCOMPARE(n.hasChildren, n.zid == liver);
        const Result<QList<TemplateNode>> below = store.children(liver);
        QVERIFY(below);
        // "9" comes before "10", so the numbers inside captions compare by value.
        QCOMPARE(names(below.value()), (QStringList{QStringLiteral("肝囊肿"), QStringLiteral("肝血管瘤 9"),
                                                    QStringLiteral("肝血管瘤 10"), QStringLiteral("脂肪肝")}));
        QVERIFY(store.children(spleen).value().isEmpty());
    }

    void rowReadsNullTextsAsEmpty()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        // A raw insert with only fid and name leaves findings and conclusion NULL, which row()
        // must turn into empty strings.
        QVERIFY(fx.db->execAffected(QStringLiteral("INSERT INTO 常见病变 (fid, 疾病名称) VALUES (0, ?)"),
                                    {QStringLiteral("空模板")}));
        TemplateStore store(*fx.db);
        const int zid = store.children(0).value().first().zid;
        const Result<std::optional<TemplateRow>> row = store.row(zid);
        QVERIFY(row && row.value());
        QCOMPARE(row.value()->name, QStringLiteral("空模板"));
        QVERIFY(row.value()->findings.isEmpty());
        QVERIFY(row.value()->conclusion.isEmpty());
        // An id with no row gives an empty optional rather than an error.
        QVERIFY(!store.row(zid + 100).value());
    }

    void defaultTemplateIsParsedAndBound_data()
    {
        // "%1" stands for the liver template's zid, filled in by the test once the row exists;
        // only a value that is a number after trimming blanks should find it.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("found");
        QTest::newRow("number") << QVariant(QStringLiteral("%1")) << true;
        QTest::newRow("number with blanks") << QVariant(QStringLiteral(" %1 ")) << true;
        QTest::newRow("minus one") << QVariant(QStringLiteral("-1")) << false;
        QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << false;
        // A typed null QVariant stores SQL NULL in DefaultMod.
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString)) << false;
        QTest::newRow("injected condition") << QVariant(QStringLiteral("0 or 1=1")) << false;
        QTest::newRow("injected statement") << QVariant(QStringLiteral("0; delete from 常见病变")) << false;
    }

    void defaultTemplateIsParsedAndBound()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, found);
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        const int liver = fx.add(0, QStringLiteral("肝脏正常"), QStringLiteral("肝脏形态正常"));
        fx.add(0, QStringLiteral("胆囊正常"), QStringLiteral("胆囊未见异常"));
        fx.addPart(QStringLiteral("肝脏"),
                   stored.toString().contains(QLatin1String("%1")) ? QVariant(stored.toString().arg(liver)) : stored);
        TemplateStore store(*fx.db);
        const Result<std::optional<int>> id = store.defaultTemplateOf(QStringLiteral("肝脏"));
        QVERIFY(id);
        QCOMPARE(bool(id.value()), found);
        if (found)
            QCOMPARE(*id.value(), liver);
        const QList<TemplateRow> rows = store.defaultTemplates({QStringLiteral("肝脏")});
        // defaultTemplates leaves out parts with no usable default instead of failing.
        QCOMPARE(rows.size(), found ? 1 : 0);
        // Whatever the column holds, it never runs as SQL.
        QCOMPARE(fx.count(QStringLiteral("SELECT COUNT(*) FROM 常见病变")), 2);
        // Only the injected condition holds "=", and its rejection must show in the log.
        if (stored.toString().contains(QLatin1Char('=')))
            QVERIFY(fx.logText().contains(QStringLiteral("is not a number")));
    }

    void defaultTemplatesOfSeveralPartsArriveWhole()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        const int liver = fx.add(0, QStringLiteral("肝脏正常"), rtf(QStringLiteral("肝脏形态正常")),
                                 rtf(QStringLiteral("肝脏未见异常")));
        const int gall = fx.add(0, QStringLiteral("胆囊正常"), QStringLiteral("胆囊大小正常"), QString());
        const int spleen = fx.add(0, QStringLiteral("脾脏正常"), rtf(QStringLiteral("脾脏厚度正常")),
                                  rtf(QStringLiteral("脾脏未见异常")));
        fx.addPart(QStringLiteral("肝脏"), QString::number(liver), 1);
        fx.addPart(QStringLiteral("胆囊"), QString::number(gall), 2);
        fx.addPart(QStringLiteral("脾脏"), QString::number(spleen), 3);
        fx.addPart(QStringLiteral("甲状腺"), QStringLiteral("-1"), 4);

        TemplateStore store(*fx.db);
        // The split gives five parts: 甲状腺 links -1 and 未知部位 has no row, so three templates come
        // back.
        const QStringList parts = TemplateDocuments::splitExamParts(QStringLiteral("脾脏|甲状腺|肝脏|胆囊|未知部位"));
        const QList<TemplateRow> rows = store.defaultTemplates(parts);
        QCOMPARE(rows.size(), 3);
        QTextDocument findings;
        QTextDocument conclusion;
        for (const TemplateRow &row : rows) {
            QTextDocument part;
            TemplateDocuments::load(&part, row.findings);
            TemplateDocuments::append(&findings, part);
            TemplateDocuments::load(&part, row.conclusion);
            // 胆囊 has an empty conclusion, skipped so no blank paragraph lands between the other
            // two.
            if (!part.isEmpty())
                TemplateDocuments::append(&conclusion, part);
        }
        // Findings follow the order of the requested parts, not DisPlayIndex, and the plain-text
        // 胆囊 findings join the RTF ones.
        QCOMPARE(findings.toPlainText(), QStringLiteral("脾脏厚度正常\n肝脏形态正常\n胆囊大小正常"));
        QCOMPARE(conclusion.toPlainText(), QStringLiteral("脾脏未见异常\n肝脏未见异常"));
    }

    void addChangeAndDeleteWithTheChildCheck()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        TemplateStore store(*fx.db);
        const int top = fx.add(0, QStringLiteral("腹部"));
        const int child = fx.add(top, QStringLiteral("肝脏正常"), rtf(QStringLiteral("肝脏[大|小]")));
        QVERIFY(top > 0 && child > 0);
        QCOMPARE(store.row(child).value()->fid, top);

        TemplateRow changed = *store.row(child).value();
        changed.name = QStringLiteral("肝脏未见异常");
        changed.conclusion = rtf(QStringLiteral("肝脏未见明显异常"));
        changed.organ = QStringLiteral("肝脏");
        // organ is written together with the name and conclusion, as the read-back shows.
        QVERIFY(store.update(changed));
        const TemplateRow back = *store.row(child).value();
        QCOMPARE(back.name, QStringLiteral("肝脏未见异常"));
        QCOMPARE(back.organ, QStringLiteral("肝脏"));
        QCOMPARE(back.conclusion, changed.conclusion);
        // A zid with no row makes update fail instead of inserting one.
        changed.zid = child + 1000;
        QVERIFY(!store.update(changed));

        // The parent's children were never loaded in any tree: still refused.
        QCOMPARE(store.childCount(top).value(), 1);
        QCOMPARE(store.remove(top).value(), TemplateStore::RemoveOutcome::HasChildren);
        QCOMPARE(fx.count(QStringLiteral("SELECT COUNT(*) FROM 常见病变")), 2);
        QCOMPARE(store.remove(child).value(), TemplateStore::RemoveOutcome::Removed);
        // A second removal of the same row reports NotFound rather than an error.
        QCOMPARE(store.remove(child).value(), TemplateStore::RemoveOutcome::NotFound);
        QCOMPARE(store.remove(top).value(), TemplateStore::RemoveOutcome::Removed);
        // A parent deleted meanwhile takes no new child.
        QVERIFY(!store.addNode(top, QStringLiteral("孤儿"), QString(), QString()));
        QCOMPARE(fx.count(QStringLiteral("SELECT COUNT(*) FROM 常见病变")), 0);
    }

    void linkingAPartReplacesItsDefault()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        const int a = fx.add(0, QStringLiteral("肝脏正常甲"));
        const int b = fx.add(0, QStringLiteral("肝脏正常乙"));
        fx.addPart(QStringLiteral("胆囊"), QStringLiteral("-1"), 2);
        fx.addPart(QStringLiteral("肝脏"), QString::number(a), 1);
        TemplateStore store(*fx.db);
        // organs() lists parts by DisPlayIndex: 肝脏 (1) before 胆囊 (2), though they were inserted
        // the other way round.
        QCOMPARE(store.organs().value(), (QStringList{QStringLiteral("肝脏"), QStringLiteral("胆囊")}));
        QCOMPARE(store.organLinkedTo(a).value(), QStringLiteral("肝脏"));
        QVERIFY(store.linkOrgan(QStringLiteral("肝脏"), b));
        QCOMPARE(*store.defaultTemplateOf(QStringLiteral("肝脏")).value(), b);
        // Linking b takes the part away from a, so a is linked to no part.
        QCOMPARE(store.organLinkedTo(a).value(), QString());
        // -1 clears the part's default.
        QVERIFY(store.linkOrgan(QStringLiteral("肝脏"), -1));
        QVERIFY(!store.defaultTemplateOf(QStringLiteral("肝脏")).value());
        // A part with no row can't be linked.
        QVERIFY(!store.linkOrgan(QStringLiteral("不存在的部位"), b));
    }

    void lineBreaksAreRemovedFromDecodedTexts()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        QTextDocument twoParagraphs;
        twoParagraphs.setPlainText(QStringLiteral("肝脏形态正常\nLiver"));
        const int rtfRow = fx.add(0, QStringLiteral("甲"), RtfCodec::writeText(twoParagraphs), QString());
        const int plainRow =
            fx.add(0, QStringLiteral("乙"), QStringLiteral("胆囊\r\n未见异常"), QStringLiteral("无异常"));
        fx.add(0, QStringLiteral("丙"), QStringLiteral("无换行"), QString());
        TemplateStore store(*fx.db);
        const Result<int> changed = store.removeLineBreaks();
        QVERIFY2(changed, qPrintable(changed.error()));
        // Two rows change: the RTF findings and the CRLF findings; 丙 and the conclusion 无异常 hold
        // no break.
        QCOMPARE(changed.value(), 2);
        QTextDocument d;
        TemplateDocuments::load(&d, store.row(rtfRow).value()->findings);
        // The stored RTF still loads and reads as one line, so the break was removed from the
        // decoded text, not the RTF source.
        QCOMPARE(d.toPlainText(), QStringLiteral("肝脏形态正常Liver"));
        QCOMPARE(store.row(plainRow).value()->findings, QStringLiteral("胆囊未见异常"));
        QCOMPARE(store.row(plainRow).value()->conclusion, QStringLiteral("无异常"));
    }

    void autoFixBringsUnreachableRowsBack()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        const int top = fx.add(0, QStringLiteral("腹部"));
        const int kept = fx.add(top, QStringLiteral("肝脏"));
        const int a = fx.add(0, QStringLiteral("循环甲"));
        const int b = fx.add(0, QStringLiteral("循环乙"));
        const int orphan = fx.add(0, QStringLiteral(" 孤儿 "));
        // a and b become each other's parent, a cycle that no walk from the root reaches.
        QVERIFY(fx.db->execAffected(QStringLiteral("UPDATE 常见病变 SET fid = ? WHERE zid = ?"), {b, a}));
        QVERIFY(fx.db->execAffected(QStringLiteral("UPDATE 常见病变 SET fid = ? WHERE zid = ?"), {a, b}));
        // orphan gets parent 9999; with a and b this gives the three rows the repair reattaches.
        QVERIFY(fx.db->execAffected(QStringLiteral("UPDATE 常见病变 SET fid = ? WHERE zid = ?"), {9999, orphan}));
        fx.addPart(QStringLiteral("肝脏"), QString::number(kept));
        fx.addPart(QStringLiteral("脾脏"), QStringLiteral("9999"));
        fx.addPart(QStringLiteral("胆囊"), QStringLiteral("abc"));
        fx.addPart(QStringLiteral("肾脏"), QStringLiteral("-1"));

        TemplateStore store(*fx.db);
        const Result<TemplateRepair> repair = store.sp_modAutoFix();
        QVERIFY2(repair, qPrintable(repair.error()));
        QCOMPARE(repair.value().reattached, 3);
        QCOMPARE(repair.value().renamed, 1);
        // Cleared defaults are 脾脏's 9999 and 胆囊's "abc"; 肾脏's -1 is left alone, and 肝脏's id points
        // to a live row.
        QCOMPARE(repair.value().defaultsCleared, 2);
        // The top level now holds 腹部 and the three reattached rows, while kept stays under top.
        QCOMPARE(names(store.children(0).value()).size(), 4);
        QCOMPARE(store.row(kept).value()->fid, top);
        // renamed counts this row, whose blanks were trimmed.
        QCOMPARE(store.row(orphan).value()->name, QStringLiteral("孤儿"));
        QCOMPARE(*store.defaultTemplateOf(QStringLiteral("肝脏")).value(), kept);
        QVERIFY(!store.defaultTemplateOf(QStringLiteral("脾脏")).value());
    }

    void demoTemplatesSeedOnce()
    {
        StoreFixture fx(m_engine);
        REQUIRE_STORE(fx);
        const QString seed = QStringLiteral(USWS_SOURCE_DIR "/station/seed/demo-templates.json");
        const Status first = TemplateSeed::applyFile(*fx.db, seed);
        QVERIFY2(first, qPrintable(first.error()));
        const int templates = fx.count(QStringLiteral("SELECT COUNT(*) FROM 常见病变"));
        const int parts = fx.count(QStringLiteral("SELECT COUNT(*) FROM 脏器列表1"));
        QVERIFY(templates > 5 && parts > 2);
        // A second application adds no rows, so the counts match the first.
        QVERIFY(TemplateSeed::applyFile(*fx.db, seed));
        QCOMPARE(fx.count(QStringLiteral("SELECT COUNT(*) FROM 常见病变")), templates);
        QCOMPARE(fx.count(QStringLiteral("SELECT COUNT(*) FROM 脏器列表1")), parts);
        // Every exam part of the demonstration has a normal template to send.
        TemplateStore store(*fx.db);
        const QStringList organs = store.organs().value();
        QCOMPARE(store.defaultTemplates(organs).size(), organs.size());
    }
};

// OR-ing the qExec results makes the process fail when either engine has a failure; one
// QGuiApplication serves both runs.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    int status = 0;
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TemplateStoreTest test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_templates_store.moc"
