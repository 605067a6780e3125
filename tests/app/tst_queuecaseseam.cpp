#include "app/Application.h"
#include "support/CaseStation.h"

#include "cases/CaseFormFields.h"
#include "cases/CaseSession.h"
#include "cases/ui/CaseFormModule.h"
#include "cases/ui/CaseFormPage.h"
#include "cases/ui/CasesModule.h"
#include "cases/ui/TodayListPage.h"
#include "output/ReportFormatStore.h"
#include "output/ui/ReportPreviewWindow.h"
#include "output/ui/ReportPrintModule.h"
#include "queue/ui/QueueModule.h"

#include <QAction>
#include <QDateTime>
#include <QtTest>

using namespace usws;
using namespace usws::test;
using testing::CaseStation;

Q_DECLARE_METATYPE(usws::ArrivalAction)

namespace F = usws::CaseFormFields;

namespace {

CaseStation::Options seamOptions(Engine engine)
{
    CaseStation::Options o;
    o.engine = engine;
    o.caseForm = true;
    return o;
}

// The case form, cases and print modules as the main window joins them, and
// the queue's seam made from them by the program's own composition.
struct SeamStation : CaseStation
{
    explicit SeamStation(Engine engine)
        : CaseStation(seamOptions(engine))
    {
        ReportFormatStore(path(QStringLiteral("reportformat"))).restoreShipped();
        auto p = std::make_unique<ReportPrintModule>(*dm, *cases, user);
        printing = p.get();
        addModule(std::move(p));
        seam = queueCaseSeam(*form, *cases, *printing);
    }

    // Saves the open case as "孙八" and starts another: the first case is
    // the one the queue then brings back.
    qint64 leaveACaseBehind()
    {
        const qint64 first = caseId();
        type(F::Name, QStringLiteral("孙八"));
        if (!form->save())
            return 0;
        window().command(QStringLiteral("新病例(采集+写报告)"))->trigger();
        return caseId() != first ? first : 0;
    }

    ReportPrintModule *printing = nullptr;
    QueueCaseSeam seam;
};

void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("PostgreSQL") << Engine::PostgreSQL;
}

} // namespace

class TestQueueCaseSeam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Before an entry is taken in, the form saves what was typed into the
    // open case; nothing typed saves nothing and asks nothing.
    void saveOpenCaseSavesTheForm_data() { addEngines(); }
    void saveOpenCaseSavesTheForm()
    {
        QFETCH(Engine, engine);
        SeamStation st(engine);
        USWS_REQUIRE_STATION(st);
        QVERIFY(st.showAndWaitForFirstCase());
        const qint64 id = st.caseId();
        QVERIFY(st.seam.saveOpenCase().ok());
        QVERIFY(st.prompt.shown.isEmpty());

        st.type(F::Name, QStringLiteral("钱七"));
        QVERIFY(st.seam.saveOpenCase().ok());
        QCOMPARE(st.column(id, QStringLiteral("name")).toString(), QStringLiteral("钱七"));
        QVERIFY(st.prompt.shown.isEmpty());
    }

    // A save that fails asks whether to drop the edits: "否" stops the
    // arrival and keeps what was typed, "是" lets it go on.
    void failedSaveStopsTheArrival_data() { addEngines(); }
    void failedSaveStopsTheArrival()
    {
        QFETCH(Engine, engine);
        SeamStation st(engine);
        USWS_REQUIRE_STATION(st);
        QVERIFY(st.showAndWaitForFirstCase());
        const qint64 id = st.caseId();
        // Another station took the case over meanwhile.
        QVERIFY(st.dm->mainconnect()->execAffected(
            QStringLiteral("UPDATE patient SET DOCuser = ?, LockStation = ?, LockLeaseAt = ? WHERE id = ?"),
            {QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"), QDateTime::currentDateTime(), id}));
        st.type(F::Name, QStringLiteral("钱七"));
        st.prompt.clear();
        st.prompt.answer = false;
        QVERIFY(!st.seam.saveOpenCase().ok());
        QCOMPARE(st.prompt.asked, QStringList{QStringLiteral("病例保存|保存失败，是否放弃修改？")});
        QCOMPARE(st.page()->value(F::Name), QStringLiteral("钱七"));
        QCOMPARE(st.column(id, QStringLiteral("name")).toString(), QStringLiteral("未命名"));

        st.prompt.answer = true;
        QVERIFY(st.seam.saveOpenCase().ok());
        QCOMPARE(st.column(id, QStringLiteral("name")).toString(), QStringLiteral("未命名"));
    }

    // The arrived case opens in the form for a report; a capture-only
    // arrival leaves the form on its case. Either way today's list is read
    // again.
    void openArrivedCase_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<ArrivalAction>("action");
        QTest::addColumn<bool>("opened");
        for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
            const QByteArray engine = engineName(e).toLatin1();
            QTest::newRow(engine + " capture and report") << e << ArrivalAction::CaptureAndReport << true;
            QTest::newRow(engine + " report only") << e << ArrivalAction::ReportOnly << true;
            QTest::newRow(engine + " capture only") << e << ArrivalAction::CaptureOnly << false;
        }
    }
    void openArrivedCase()
    {
        QFETCH(Engine, engine);
        QFETCH(ArrivalAction, action);
        QFETCH(bool, opened);
        SeamStation st(engine);
        USWS_REQUIRE_STATION(st);
        QVERIFY(st.showAndWaitForFirstCase());
        const qint64 arrived = st.leaveACaseBehind();
        QVERIFY(arrived > 0);
        const qint64 open = st.caseId();
        QCOMPARE(st.page()->value(F::Name), QStringLiteral("未命名"));
        st.form->todayList()->setRows({});

        ArrivalOutcome out;
        out.caseId = arrived;
        st.seam.openArrivedCase(out, action);
        QCOMPARE(st.caseId(), opened ? arrived : open);
        QCOMPARE(st.page()->value(F::Name), opened ? QStringLiteral("孙八") : QStringLiteral("未命名"));
        QList<qint64> listed;
        for (const TodayListRow &row : st.form->todayList()->rows())
            listed << row.id;
        QVERIFY(listed.contains(arrived));
        QVERIFY(listed.contains(open));
    }

    // The report page is the print module's preview; the reporting doctor
    // is the form's box.
    void reportPageAndDoctor_data() { addEngines(); }
    void reportPageAndDoctor()
    {
        QFETCH(Engine, engine);
        SeamStation st(engine);
        USWS_REQUIRE_STATION(st);
        QVERIFY(st.showAndWaitForFirstCase());
        QVERIFY(!st.seam.reportPageShowing());
        st.type(F::Name, QStringLiteral("张三"));
        ReportPreviewWindow *preview = st.printing->openPreview();
        QVERIFY2(preview, qPrintable(st.prompt.shown.join(QLatin1Char('\n'))));
        QVERIFY(st.seam.reportPageShowing());
        preview->close();
        QVERIFY(!st.seam.reportPageShowing());

        st.type(F::ReportingDoctor, QStringLiteral("王医生"));
        QCOMPARE(st.seam.reportingDoctor(), QStringLiteral("王医生"));
        st.type(F::ReportingDoctor, QString());
        QCOMPARE(st.seam.reportingDoctor(), QString());
    }
};

QTEST_MAIN(TestQueueCaseSeam)
#include "tst_queuecaseseam.moc"
