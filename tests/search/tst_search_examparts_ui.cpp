/*
 * Drives the exam-part window and its neighbours through real clicks on a SQLite-backed station:
 * choosing parts and writing them into the case form, refusing an empty choice or a non-numeric
 * fee, class filtering and saved part groups, fee-confirmation notices that depend on a user
 * right, opening the window on a new case when configured, binding request items to the current
 * case, simple-HIS mode, catalogue editing and catalogue sync. Each test builds its own Station in
 * a fresh QTemporaryDir, so no database state carries from one test to the next. Station seeds the
 * catalogue and lookup tables, adds ExamPartModule and calls createModules; tests then call
 * showAndWaitForFirstCase before opening any window. Questions and messages go through st.prompt:
 * answer is the yes/no reply, shown collects each message as "title|text", and whileAsking runs
 * while a question is open.
 */
#include "support/CaseStation.h"

#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CaseFormModule.h"
#include "cases/ui/CaseFormPage.h"
#include "cases/ui/CasesModule.h"
#include "cases/ui/TodayListPage.h"
#include "search/ui/ExamItemList.h"
#include "search/ui/ExamPartCatalogueDialog.h"
#include "search/ui/ExamPartModule.h"
#include "search/ui/ExamPartWindow.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUuid>
#include <QtTest>

using namespace usws;
using testing::CaseStation;
using namespace usws::test;

namespace F = usws::CaseFormFields;

namespace {

// Turns on the main window and the case form, which every test here needs. folder is the test's
// temporary directory; extraConfig is passed through unchanged, and the tests use it for XML
// fragments such as usePartWindow or B_UseEasyHisPort.
CaseStation::Options examPartOptions(const QString &folder, const QString &extraConfig)
{
    CaseStation::Options o;
    o.folder = folder;
    o.extraConfig = extraConfig;
    o.mainWindow = true;
    o.caseForm = true;
    return o;
}

// A SQLite station with the main window, the case form and the exam-part
// module, and a small part catalogue: 肝 30 (code A01), 胆 20 (no code) of
// class 腹部, 甲状腺 40 (code B01) of class 浅表.
struct Station : CaseStation
{
    // feeRight becomes Right::HisFeeChange on the station's user. The catalogue and lookup rows
    // are inserted before ExamPartModule is made. The window's combos are expected to open on 彩色超声
    // and 经体表, which are the first rows inserted into jc_class and jc_tujing.
    explicit Station(const QString &folder, bool feeRight = true, const QString &extraConfig = {})
        : CaseStation(examPartOptions(folder, extraConfig))
    {
        addPart(QStringLiteral("肝"), 30, QStringLiteral("A01"), QStringLiteral("腹部"), 1);
        addPart(QStringLiteral("胆"), 20, QString(), QStringLiteral("腹部"), 2);
        addPart(QStringLiteral("甲状腺"), 40, QStringLiteral("B01"), QStringLiteral("浅表"), 3);
        // A table name can't be a bound parameter, so it is spliced into the SQL with arg(); only
        // the fixed literals in this list ever reach it. Table names convert as Latin-1 and cnames
        // as UTF-8.
        for (const auto &[table, name] :
             {std::pair{"jc_class", "彩色超声"}, std::pair{"jc_class", "黑白超声"},
              std::pair{"jc_method", "彩色多谱勒"}, std::pair{"jc_tujing", "经体表"}, std::pair{"jc_tujing", "经阴道"}})
            dm->mainconnect()->exec(QStringLiteral("INSERT INTO %1 (cname) VALUES (?)").arg(QString::fromLatin1(table)),
                                    {QString::fromUtf8(name)});
        user.set(Right::HisFeeChange, feeRight);
        // Every yes/no question is answered yes by default; tests set this to false to check the
        // refusal paths.
        prompt.answer = true;
        // Ownership of the unique_ptr moves into addModule; parts keeps a non-owning pointer that
        // tests use to reach the window, the item list and the notice sender.
        auto e = std::make_unique<ExamPartModule>(*dm, user, *form, cases);
        parts = e.get();
        addModule(std::move(e));
        createModules();
    }

    // DisPlayIndex takes order, and the part list is expected in that order (肝 1, 胆 2, 甲状腺 3). An
    // empty code, as for 胆, gives a part with no item id.
    void addPart(const QString &name, double fee, const QString &code, const QString &cls, int order)
    {
        const Result<QSqlQuery> q = dm->mainconnect()->exec(
            QStringLiteral("INSERT INTO 脏器列表1 (脏器, 费用, icode, className, DisPlayIndex) VALUES (?, ?, ?, ?, ?)"),
            {name, fee, code, cls, order});
        // A failed insert only logs a warning, so construction goes on and the missing part
        // surfaces later as a failed comparison.
        if (!q)
            qWarning() << q.error();
    }

    // Presses the page's 部位 button the way a user would and returns whatever window the module
    // then holds. Returns nullptr without clicking when the page has no such button.
    ExamPartWindow *openWindow()
    {
        auto *b = page()->findChild<QPushButton *>(QStringLiteral("部位"));
        if (!b)
            return nullptr;
        QTest::mouseClick(b, Qt::LeftButton);
        return parts->window();
    }
    // Saves, makes another case and opens this one again from today's list.
    bool saveAndReopen()
    {
        // The id is captured before saving because the new-case command replaces CurrentCaseId.
        const qint64 id = cases->session()->CurrentCaseId;
        if (!form->save())
            return false;
        mainWindow->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
        // If the new-case command left the same case current, reopening would prove nothing, so
        // this counts as failure.
        if (cases->session()->CurrentCaseId == id)
            return false;
        form->refreshTodayList();
        TodayListPage *list = form->todayList();
        // Emitting cellDoubleClicked directly stands in for the user's double-click on the
        // matching row. If no row matches, nothing is opened and the final comparison returns
        // false.
        for (int r = 0; r < list->rows().size(); ++r) {
            if (list->rows().at(r).id == id) {
                list->grid()->setCurrentCell(r, 0);
                Q_EMIT list->grid()->cellDoubleClicked(r, 0);
            }
        }
        return cases->session()->CurrentCaseId == id;
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        // A failed query gives an invalid QVariant, which converts to 0 with toInt and to an empty
        // string with toString.
        return dm->mainconnect()->scalar(sql, values).valueOr({});
    }

    ExamPartModule *parts = nullptr;
};

// Returns item texts in display order. With tickedOnly, only Checked items are kept, so tests can
// check both the order of the whole list and the ticked subset.
QStringList entries(QListWidget *list, bool tickedOnly = false)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (!tickedOnly || list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

// A real press on the entry's row, as the doctor clicks it.
void clickEntry(QListWidget *list, const QString &name)
{
    // On failure QVERIFY2 returns from this helper only. The failure is already recorded, but the
    // calling test keeps running.
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    // The click goes to the viewport at the centre of the item's rectangle, so the view's own
    // mouse handling toggles the tick rather than a direct setCheckState call.
    const QRect r = list->visualItemRect(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

template <typename T> T *named(QWidget *w, const QString &name)
{
    // Searches children recursively by objectName and returns nullptr if none matches the name or
    // type.
    return w->findChild<T *>(name);
}

} // namespace

// The exam-part window as the doctor uses it from the case form.
class TstSearchExamPartsUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Full round trip: tick 肝 and 胆, confirm into the case form, save, switch cases, reopen, and
    // confirm again under the same merged-request key.
    void chosenPartsGoIntoTheCaseAndComeBackWithIt()
    {
        QTemporaryDir dir;
        Station st(dir.path());
        QVERIFY(st.showAndWaitForFirstCase());
        const qint64 first = st.cases->session()->CurrentCaseId;
        const QString csid = st.page()->value(F::CaseNumber);
        ExamPartWindow *w = st.openWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("检查部位"));
        QCOMPARE(entries(w->partList()), (QStringList{"肝", "胆", "甲状腺"}));
        // The class list is expected as 浅表, 腹部, with 所有 last.
        QCOMPARE(entries(w->classList()), (QStringList{"浅表", "腹部", "所有"}));
        QCOMPARE(named<QComboBox>(w, QStringLiteral("检查大类"))->currentText(), QStringLiteral("彩色超声"));
        QCOMPARE(named<QComboBox>(w, QStringLiteral("检查途径"))->currentText(), QStringLiteral("经体表"));

        clickEntry(w->partList(), QStringLiteral("肝"));
        clickEntry(w->partList(), QStringLiteral("胆"));
        QCOMPARE(w->selectionText(), QStringLiteral("肝|胆"));
        // 肝 30 plus 胆 20 gives 50.00, shown with two decimals.
        QCOMPARE(w->feeText(), QStringLiteral("50.00"));
        // A second press takes the tick away again.
        clickEntry(w->partList(), QStringLiteral("胆"));
        QCOMPARE(w->selectionText(), QStringLiteral("肝"));
        QCOMPARE(w->feeText(), QStringLiteral("30.00"));
        // 胆 is ticked again so that the confirm below carries both parts.
        clickEntry(w->partList(), QStringLiteral("胆"));

        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("确认")), Qt::LeftButton);
        // If the window stays open, the failure message lists every prompt shown, since one of
        // them is why confirm was refused.
        QVERIFY2(!w->isVisible(), qPrintable(st.prompt.shown.join(QLatin1Char('\n'))));
        CaseFormPage *page = st.page();
        QCOMPARE(page->value(F::ExamParts), QStringLiteral("肝|胆"));
        QCOMPARE(page->value(F::PartCount), QStringLiteral("2"));
        QCOMPARE(page->value(F::Fee), QStringLiteral("50.00"));
        // Only 肝 has a code in the catalogue (A01); 胆 has none.
        QCOMPARE(page->value(F::HisItemId), QStringLiteral("A01"));
        QCOMPARE(page->value(F::ExamClass), QStringLiteral("彩色超声"));
        const QString key = page->value(F::MergedRequestGuid);
        // The merged-request key must parse as a UUID and be written in braced form.
        QVERIFY2(QUuid::fromString(key).isNull() == false && key.startsWith(QLatin1Char('{')), qPrintable(key));
        QVERIFY(page->binding().isChanged(F::ExamParts));
        // The self-made request item of 肝 is bound to the case at once.
        QCOMPARE(
            st.scalar(QStringLiteral("SELECT accnu FROM Inteface_item WHERE hbSQDid = ? AND itemid = 'A01'"), {key})
                .toString(),
            csid);
        // Exactly one Inteface_item row exists, under the new key, with accnu set to this case's
        // number.
        QCOMPARE(st.scalar(QStringLiteral("SELECT COUNT(*) FROM Inteface_item")).toInt(), 1);

        // Saving writes the parts, the count and the fee into the patient row for this case id.
        QVERIFY(st.form->save());
        QCOMPARE(st.scalar(QStringLiteral("SELECT jianchapart FROM patient WHERE id = ?"), {first}).toString(),
                 QStringLiteral("肝|胆"));
        QCOMPARE(st.scalar(QStringLiteral("SELECT partnum FROM patient WHERE id = ?"), {first}).toInt(), 2);
        QCOMPARE(st.scalar(QStringLiteral("SELECT money FROM patient WHERE id = ?"), {first}).toDouble(), 50.0);

        // Another case, then the first one again from today's list.
        st.mainWindow->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
        QVERIFY(st.cases->session()->CurrentCaseId != first);
        // The new case starts with an empty parts field on the same page object.
        QCOMPARE(page->value(F::ExamParts), QString());
        st.form->refreshTodayList();
        TodayListPage *list = st.form->todayList();
        int row = -1;
        // Finds the row of the first case in today's list; the row must exist before it is
        // double-clicked.
        for (int r = 0; r < list->rows().size(); ++r)
            if (list->rows().at(r).id == first)
                row = r;
        QVERIFY(row >= 0);
        list->grid()->setCurrentCell(row, 0);
        Q_EMIT list->grid()->cellDoubleClicked(row, 0);
        QCOMPARE(st.cases->session()->CurrentCaseId, first);
        QCOMPARE(page->value(F::ExamParts), QStringLiteral("肝|胆"));
        QCOMPARE(page->value(F::PartCount), QStringLiteral("2"));
        QCOMPARE(page->value(F::Fee), QStringLiteral("50.00"));
        // The key survives save and reopen, which the second confirm below depends on.
        QCOMPARE(page->value(F::MergedRequestGuid), key);
        w = st.openWindow();
        // Reopening the window ticks parts from the case's saved selection.
        QCOMPARE(entries(w->partList(), true), (QStringList{"肝", "胆"}));
        QCOMPARE(w->selectionText(), QStringLiteral("肝|胆"));
        QCOMPARE(w->feeText(), QStringLiteral("50.00"));

        // Confirming again under the same key adds no second item.
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("确认")), Qt::LeftButton);
        // Confirming under the existing key leaves the count of Inteface_item rows at 1.
        QCOMPARE(st.scalar(QStringLiteral("SELECT COUNT(*) FROM Inteface_item")).toInt(), 1);
        QCOMPARE(page->value(F::MergedRequestGuid), key);
    }

    // 脾 is not in the catalogue, and neither an empty choice nor a non-numeric fee may change the
    // case or write request items.
    void emptyChoiceAndBadFeeLeaveTheCaseAlone()
    {
        QTemporaryDir dir;
        Station st(dir.path());
        QVERIFY(st.showAndWaitForFirstCase());
        // applyEdits writes field values straight into the page, as if the case already held them.
        st.page()->applyEdits({{F::ExamParts, QStringLiteral("脾")}, {F::Fee, QStringLiteral("12.00")}});
        ExamPartWindow *w = st.openWindow();
        // A part not in the catalogue stays in the selection but ticks nothing.
        QCOMPARE(w->selectionText(), QStringLiteral("脾"));
        QVERIFY(entries(w->partList(), true).isEmpty());
        QCOMPARE(w->feeText(), QStringLiteral("12.00"));

        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("重选")), Qt::LeftButton);
        QCOMPARE(w->selectionText(), QString());
        // After 重选 the fee reads "0", not "0.00". The class combo is cleared, but the route combo
        // keeps 经体表.
        QCOMPARE(w->feeText(), QStringLiteral("0"));
        QCOMPARE(named<QComboBox>(w, QStringLiteral("检查大类"))->currentText(), QString());
        QCOMPARE(named<QComboBox>(w, QStringLiteral("检查途径"))->currentText(), QStringLiteral("经体表"));
        // Clearing shown first makes the comparison see only the messages caused by this click.
        st.prompt.shown.clear();
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("确认")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("检查部位|没有选择检查部位!\r  请返回新选择检查部位!")});
        QVERIFY(w->isVisible());
        // With the choice refused, the case form still holds the earlier 脾.
        QCOMPARE(st.page()->value(F::ExamParts), QStringLiteral("脾"));

        clickEntry(w->partList(), QStringLiteral("甲状腺"));
        auto *fee = named<QLineEdit>(w, QStringLiteral("费用:"));
        // A fee that is not a number, typed after ticking 甲状腺.
        fee->setText(QStringLiteral("四十"));
        st.prompt.shown.clear();
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("确认")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("检查部位|费用必须是数字!")});
        QCOMPARE(st.page()->value(F::ExamParts), QStringLiteral("脾"));
        // Although 甲状腺 has code B01, the refused confirm writes no Inteface_item row.
        QCOMPARE(st.scalar(QStringLiteral("SELECT COUNT(*) FROM Inteface_item")).toInt(), 0);
    }

    // Filtering by class, then creating, choosing and deleting a saved part group.
    void classFilterAndGroups()
    {
        QTemporaryDir dir;
        Station st(dir.path());
        QVERIFY(st.showAndWaitForFirstCase());
        ExamPartWindow *w = st.openWindow();
        clickEntry(w->partList(), QStringLiteral("甲状腺"));
        // The class list keeps the selection first.
        clickEntry(w->classList(), QStringLiteral("腹部"));
        // Filtering to 腹部 keeps the ticked 甲状腺 at the top, followed by that class's parts in
        // catalogue order.
        QCOMPARE(entries(w->partList()), (QStringList{"甲状腺", "肝", "胆"}));
        QCOMPARE(entries(w->partList(), true), QStringList{"甲状腺"});
        clickEntry(w->partList(), QStringLiteral("肝"));
        QCOMPARE(w->selectionText(), QStringLiteral("甲状腺|肝"));

        auto *name = named<QLineEdit>(w, QStringLiteral("组合名称"));
        auto *groupFee = named<QLineEdit>(w, QStringLiteral("组合收费"));
        st.prompt.shown.clear();
        // With no group name yet, 增加 is refused before the fee is checked.
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("增加")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("检查部位|组合名称为空!")});
        name->setText(QStringLiteral("甲肝"));
        groupFee->setText(QStringLiteral("六十"));
        st.prompt.shown.clear();
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("增加")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("检查部位|费用必须是数字!")});
        groupFee->setText(QStringLiteral("60"));
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("增加")), Qt::LeftButton);
        QCOMPARE(entries(w->groupList()), QStringList{"甲肝"});
        st.prompt.shown.clear();
        // Adding the same group a second time is refused.
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("增加")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("检查部位|该组合已存在!")});

        // Choosing the group ticks its parts and shows its fee.
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("重选")), Qt::LeftButton);
        clickEntry(w->groupList(), QStringLiteral("甲肝"));
        QCOMPARE(entries(w->partList(), true), (QStringList{"甲状腺", "肝"}));
        QCOMPARE(w->selectionText(), QStringLiteral("甲状腺|肝"));
        // The group's own fee, 60.00, is shown rather than the parts' sum of 40 plus 30, which
        // would be 70.00.
        QCOMPARE(w->feeText(), QStringLiteral("60.00"));
        QCOMPARE(named<QComboBox>(w, QStringLiteral("检查项目名称"))->currentText(), QStringLiteral("甲肝"));

        // With the answer set to no, 删除 asks, then keeps the group.
        st.prompt.answer = false;
        st.prompt.shown.clear();
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("删除")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("删除部位组合|确实要删除该组合吗?")});
        QCOMPARE(entries(w->groupList()), QStringList{"甲肝"});
        st.prompt.answer = true;
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("删除")), Qt::LeftButton);
        QVERIFY(entries(w->groupList()).isEmpty());
    }

    // Runs the test below once with HisFeeChange and once without.
    void feeConfirmationIsForHoldersOfTheRight_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("with B_HisFeeChange") << true;
        QTest::newRow("without") << false;
    }

    // The case is made an inpatient one with Ris_PatientId p-1, and one request item (S1, A01) is
    // bound to it by accnu. The expected notice carries these values.
    void feeConfirmationIsForHoldersOfTheRight()
    {
        QFETCH(bool, right);
        QTemporaryDir dir;
        Station st(dir.path(), right);
        QVERIFY(st.showAndWaitForFirstCase());
        const QString csid = st.page()->value(F::CaseNumber);
        st.dm->mainconnect()->exec(QStringLiteral("UPDATE patient SET patientsource = '住院', Ris_PatientId = 'p-1' "
                                                  "WHERE csid = ?"),
                                   {csid});
        st.dm->mainconnect()->exec(
            QStringLiteral(
                "INSERT INTO Inteface_item (Studyid, itemid, itemname, accnu, hbSQDid) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("S1"), QStringLiteral("A01"), QStringLiteral("肝"), csid, QStringLiteral("K")});
        QStringList sent;
        bool linkUp = true;
        // The notice sender is replaced by a lambda that records each notice, or fails with the
        // given text while linkUp is false. It captures sent and linkUp by reference.
        st.parts->setNoticeSender([&](const QString &notice) {
            if (!linkUp)
                return Status::failure(QStringLiteral("连接已断开"));
            sent << notice;
            return Status();
        });
        // The fee-confirm button starts hidden; a double-click on the 共计: label shows it only for
        // a holder of the right, and a second double-click hides it again.
        QPushButton *button = st.page()->feeConfirmButton();
        QLabel *total = st.page()->findChild<QLabel *>(QStringLiteral("共计:"));
        QVERIFY(button && total && !button->isVisible());
        QTest::mouseDClick(total, Qt::LeftButton);
        QCOMPARE(button->isVisible(), right);
        // Without the right, the only check is that the button stayed hidden.
        if (!right)
            return;
        st.prompt.shown.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        // One notice is sent for the single bound item; UACCNU is the case number and IDBNAME is
        // the station's database name.
        QCOMPARE(sent, QStringList{QStringLiteral("WB^FUNTAG:1^SQDTYPE:Z^PATIENTID:p-1^SQDID:S1^ITEMID:A01^SQDSTATUS:1^"
                                                  "DEPTCODE:^DOCCODE:7^UACCNU:%1^IDBNAME:%2")
                                       .arg(csid, st.dm->databaseName())});
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("确费|已发送1个项目的确费通知。")});
        // A notice that could not be sent is said so, never reported as done.
        linkUp = false;
        st.prompt.shown.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        // The failure message lists each unsent item id together with the sender's error text.
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("确费|以下项目的确费通知没有发送：\nA01: 连接已断开")});
        QTest::mouseDClick(total, Qt::LeftButton);
        QVERIFY(!button->isVisible());
    }

    void fullNewCaseOpensTheWindowWhenConfigured_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("usePartWindow") << true;
        QTest::newRow("not configured") << false;
    }

    // A new case opens the exam-part window only when usePartWindow is set in the configuration.
    void fullNewCaseOpensTheWindowWhenConfigured()
    {
        QFETCH(bool, configured);
        QTemporaryDir dir;
        // The configuration fragment is passed as extraConfig; an empty string leaves the setting
        // unset.
        Station st(dir.path(), true, configured ? QStringLiteral("<模板 usePartWindow=\"True\"/>") : QString());
        QVERIFY(st.showAndWaitForFirstCase());
        // The automatic case at start-up leaves the window closed.
        QVERIFY(!st.parts->window());
        ExamPartWindow *w = st.openWindow();
        clickEntry(w->partList(), QStringLiteral("肝"));
        // The window is closed with 肝 still ticked, so the new case must clear that choice.
        w->close();
        st.mainWindow->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
        // The window exists because it was opened above; whether it is shown again depends only on
        // the configuration.
        QCOMPARE(st.parts->window()->isVisible(), configured);
        // The new case starts with an empty choice.
        QCOMPARE(w->selectionText(), QString());
        QVERIFY(entries(w->partList(), true).isEmpty());
    }

    // Request items under the case's merged-request key appear in the item list, and ticking or
    // unticking one binds it to this case or releases it at once in Inteface_item.
    void requestedItemsBindToTheCase()
    {
        QTemporaryDir dir;
        Station st(dir.path());
        QVERIFY(st.showAndWaitForFirstCase());
        const QString csid = st.page()->value(F::CaseNumber);
        Database &db = *st.dm->mainconnect();
        // A second patient, C-OTHER, which owns item I1; the takeover question quotes its name and
        // room.
        QVERIFY(db.exec(
            QStringLiteral("INSERT INTO patient (csid, name, WorkRoomName) VALUES ('C-OTHER', '甲', '二诊室')")));
        // Every item shares Studyid S1 and key K-1 and has feetag 0. accnu names the case that
        // holds the item, and it is empty for a free item.
        const auto addItem = [&db](const QString &id, const QString &name, double fee, const QString &accnu) {
            QVERIFY(db.exec(QStringLiteral("INSERT INTO Inteface_item (Studyid, itemid, itemname, itemfree, accnu, "
                                           "hbSQDid, feetag) VALUES ('S1', ?, ?, ?, ?, 'K-1', 0)"),
                            {id, name, fee, accnu}));
        };
        addItem(QStringLiteral("I1"), QStringLiteral("肝胆彩超"), 80, QStringLiteral("C-OTHER"));
        addItem(QStringLiteral("I2"), QStringLiteral("甲状腺彩超"), 40, QString());
        // The case is given key K-1 and is reopened, so the item list loads I1 and I2.
        st.page()->applyEdits({{F::MergedRequestGuid, QStringLiteral("K-1")}});
        QVERIFY(st.saveAndReopen());

        ExamItemList *list = st.parts->itemList();
        QVERIFY(list);
        QTreeWidget *tree = list->tree();
        // Column 5, headed 超声号, shows each item's accnu.
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->headerItem()->text(5), QStringLiteral("超声号"));
        QTreeWidgetItem *other = tree->topLevelItem(0);
        QTreeWidgetItem *free = tree->topLevelItem(1);
        QCOMPARE(other->text(5), QStringLiteral("C-OTHER"));
        QCOMPARE(other->checkState(0), Qt::Unchecked);
        // Red marks an item held by another case, black a free one; once bound to this case, an
        // item turns dark green.
        QCOMPARE(other->foreground(0).color(), QColor(Qt::red));
        QCOMPARE(free->foreground(0).color(), QColor(Qt::black));
        const auto accnu = [&st](const QString &item) {
            return st.scalar(QStringLiteral("SELECT accnu FROM Inteface_item WHERE itemid = ?"), {item}).toString();
        };

        // A free item is bound at once and the case's fields follow.
        free->setCheckState(0, Qt::Checked);
        QCOMPARE(accnu(QStringLiteral("I2")), csid);
        QCOMPARE(free->text(5), csid);
        QCOMPARE(free->foreground(0).color(), QColor(Qt::darkGreen));
        QCOMPARE(st.page()->value(F::ExamParts), QStringLiteral("甲状腺彩超"));
        QCOMPARE(st.page()->value(F::HisItemId), QStringLiteral("I2"));
        QCOMPARE(st.page()->value(F::PartCount), QStringLiteral("1"));
        // A single bound item gives a part count of 1 and its fee, 40.00.
        QCOMPARE(st.page()->value(F::Fee), QStringLiteral("40.00"));

        // Another case's item: "否" leaves it there.
        st.prompt.answer = false;
        st.prompt.shown.clear();
        other->setCheckState(0, Qt::Checked);
        QCOMPARE(st.prompt.shown,
                 QStringList{QStringLiteral(
                     "更改项目到报告|当前项目已被另一病例记录使用\r\n\r\n【超声号】: "
                     "C-OTHER\r\n【姓名】:甲\r\n【诊室】:二诊室\r\n\r\n"
                     "你确定要更改为当前报告使用此项目吗？\r\nY-是，更改为当前报告使用 \r\nN-否，不更改!")});
        // After a no, the tick is undone and I1 stays with C-OTHER in the database.
        QCOMPARE(other->checkState(0), Qt::Unchecked);
        QCOMPARE(accnu(QStringLiteral("I1")), QStringLiteral("C-OTHER"));
        // "是" moves it to this case at once, before any save.
        st.prompt.answer = true;
        other->setCheckState(0, Qt::Checked);
        QCOMPARE(accnu(QStringLiteral("I1")), csid);
        // Parts follow the list's row order, I1 before I2, not the order of ticking, and the fee
        // is 80 plus 40, which gives 120.00.
        QCOMPARE(st.page()->value(F::ExamParts), QStringLiteral("肝胆彩超|甲状腺彩超"));
        QCOMPARE(st.page()->value(F::Fee), QStringLiteral("120.00"));

        // Unticking releases this case's binding.
        free->setCheckState(0, Qt::Unchecked);
        QCOMPARE(accnu(QStringLiteral("I2")), QString());
        QCOMPARE(free->text(5), QString());
        QCOMPARE(st.page()->value(F::ExamParts), QStringLiteral("肝胆彩超"));
        // Only I1 remains bound, so the count drops back to 1.
        QCOMPARE(st.page()->value(F::PartCount), QStringLiteral("1"));

        // Turning the hint box on gives each row a tooltip with its name, id, fee, request id,
        // confirm state and accnu; I1's accnu is now this case.
        list->hintBox()->setChecked(true);
        QCOMPARE(other->toolTip(0),
                 QStringLiteral("【项目名称】：肝胆彩超\r\n【项目编号】：I1\r\n【金    额】：80.00\r\n"
                                "【申请单号】：S1\r\n【是否确费】：否\r\n【超 声 号】：%1\r\n")
                     .arg(csid));

        // A station that takes the item while the question is open keeps it.
        QVERIFY(db.exec(QStringLiteral("UPDATE Inteface_item SET accnu = 'C-OTHER' WHERE itemid = 'I2'")));
        st.prompt.whileAsking = [&db] {
            db.exec(QStringLiteral("UPDATE Inteface_item SET accnu = 'C-THIRD' WHERE itemid = 'I2'"));
        };
        st.prompt.shown.clear();
        free->setCheckState(0, Qt::Checked);
        QCOMPARE(st.prompt.shown.last(), QStringLiteral("更改项目到报告|该项目刚被另一病例使用，请重新选择!"));
        QCOMPARE(accnu(QStringLiteral("I2")), QStringLiteral("C-THIRD"));
        // QTRY_COMPARE keeps processing events until the list has reloaded from the database.
        QTRY_COMPARE(tree->topLevelItemCount(), 2);
        QTRY_COMPARE(tree->topLevelItem(1)->text(5), QStringLiteral("C-THIRD"));
        // The reloaded row shows the new holder and stays unticked.
        QCOMPARE(tree->topLevelItem(1)->checkState(0), Qt::Unchecked);
    }

    // With B_UseEasyHisPort set, no item list is created, yet confirming still fills the parts and
    // the fee from the catalogue.
    void simpleHisModeHasNoItemList()
    {
        QTemporaryDir dir;
        Station st(dir.path(), true, QStringLiteral("<HIS B_UseEasyHisPort=\"True\"/>"));
        QVERIFY(st.showAndWaitForFirstCase());
        QVERIFY(!st.parts->itemList());
        ExamPartWindow *w = st.openWindow();
        clickEntry(w->partList(), QStringLiteral("甲状腺"));
        QTest::mouseClick(named<QPushButton>(w, QStringLiteral("确认")), Qt::LeftButton);
        QCOMPARE(st.page()->value(F::ExamParts), QStringLiteral("甲状腺"));
        QCOMPARE(st.page()->value(F::Fee), QStringLiteral("40.00"));
    }

    // The catalogue dialog refuses duplicate names on add and on rename, asks before deleting,
    // refreshes the window on save, and needs SysSetup.
    void catalogueWindowKeepsNamesUniqueAndAsksBeforeDeleting()
    {
        QTemporaryDir dir;
        Station st(dir.path());
        QVERIFY(st.showAndWaitForFirstCase());
        ExamPartWindow *w = st.openWindow();
        clickEntry(w->partList(), QStringLiteral("胆"));
        // editCatalogue returns the dialog when it opens, or nullptr when it is refused.
        ExamPartCatalogueDialog *d = w->editCatalogue();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("修改检查部位"));
        QCOMPARE(d->grid()->rowCount(), 3);
        QVERIFY(d->grid()->isColumnHidden(4));
        auto *name = named<QLineEdit>(d, QStringLiteral("部位名称"));
        auto *fee = named<QLineEdit>(d, QStringLiteral("费用"));
        name->setText(QStringLiteral("脾"));
        fee->setText(QStringLiteral("25"));
        named<QLineEdit>(d, QStringLiteral("顺序"))->setText(QStringLiteral("4"));
        named<QComboBox>(d, QStringLiteral("分类名称"))->setCurrentText(QStringLiteral("腹部"));
        // Adds 脾 as row 3, after the three seeded parts.
        QTest::mouseClick(named<QPushButton>(d, QStringLiteral("增加")), Qt::LeftButton);
        QCOMPARE(d->grid()->rowCount(), 4);
        QCOMPARE(d->grid()->item(3, 1)->text(), QStringLiteral("脾"));
        st.prompt.shown.clear();
        QTest::mouseClick(named<QPushButton>(d, QStringLiteral("增加")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("修改检查部位|该部位已存在!")});

        // Renaming a part onto another name is refused as well.
        d->chooseRow(0);
        QCOMPARE(name->text(), QStringLiteral("肝"));
        QCOMPARE(fee->text(), QStringLiteral("30.00"));
        name->setText(QStringLiteral("胆"));
        st.prompt.shown.clear();
        QTest::mouseClick(named<QPushButton>(d, QStringLiteral("修改")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("修改检查部位|该部位已存在!")});
        name->setText(QStringLiteral("肝脏"));
        fee->setText(QStringLiteral("35"));
        // The rename to 肝脏 goes through with the fee typed as 35, which the grid shows as 35.00.
        QTest::mouseClick(named<QPushButton>(d, QStringLiteral("修改")), Qt::LeftButton);
        QCOMPARE(d->grid()->item(0, 1)->text(), QStringLiteral("肝脏"));
        QCOMPARE(d->grid()->item(0, 2)->text(), QStringLiteral("35.00"));

        // Row 3 is the 脾 added above; the question names it, and a no keeps all four rows.
        d->chooseRow(3);
        st.prompt.answer = false;
        st.prompt.shown.clear();
        QTest::mouseClick(named<QPushButton>(d, QStringLiteral("删除")), Qt::LeftButton);
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("修改检查部位|确实要删除部位“脾”吗?")});
        QCOMPARE(d->grid()->rowCount(), 4);
        st.prompt.answer = true;
        QTest::mouseClick(named<QPushButton>(d, QStringLiteral("删除")), Qt::LeftButton);
        QCOMPARE(d->grid()->rowCount(), 3);

        // "保存" refills the exam-part window; its selection stays.
        QTest::mouseClick(named<QPushButton>(d, QStringLiteral("保存")), Qt::LeftButton);
        // After saving, the window lists the renamed 肝脏, and the tick on 胆 made before the dialog
        // opened is still there.
        QCOMPARE(entries(w->partList()), (QStringList{"肝脏", "胆", "甲状腺"}));
        QCOMPARE(entries(w->partList(), true), QStringList{"胆"});

        // Without SysSetup, editCatalogue returns nullptr and shows the permission message
        // instead.
        st.user.set(Right::SysSetup, false);
        st.prompt.shown.clear();
        QVERIFY(!w->editCatalogue());
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("权限管理|    您没有权限来执行此操作！")});
    }

    void catalogueSyncFromTheDebugMenu()
    {
        QTemporaryDir dir;
        Station st(dir.path());
        QVERIFY(st.showAndWaitForFirstCase());
        Database &db = *st.dm->mainconnect();
        // Item A01 is named 肝脏彩超 and has two fee rows, 25 and 10, under the same study and item
        // id.
        db.exec(
            QStringLiteral("INSERT INTO Inteface_item (Studyid, itemid, itemname) VALUES ('S1', 'A01', '肝脏彩超')"));
        db.exec(QStringLiteral("INSERT INTO Interface_Free (studyid, itemid, freemoney) VALUES ('S1', 'A01', 25), "
                               "('S1', 'A01', 10)"));
        // The sync action is found by its text in the 调试 menu; it must exist for the test to go
        // on.
        QMenu *debug = st.mainWindow->topMenu(QStringLiteral("调试"));
        QVERIFY(debug);
        QAction *sync = nullptr;
        for (QAction *a : debug->actions())
            if (a->text() == QStringLiteral("同步检查部位"))
                sync = a;
        QVERIFY(sync);
        st.prompt.shown.clear();
        sync->trigger();
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("同步检查部位|同步成功")});
        QCOMPARE(st.scalar(QStringLiteral("SELECT 脏器 FROM 脏器列表1 WHERE icode = 'A01'")).toString(),
                 QStringLiteral("肝脏彩超"));
        // After sync, the catalogue row with code A01 takes the item's name, and its fee is the
        // two rows summed, 25 plus 10, which gives 35.
        QCOMPARE(st.scalar(QStringLiteral("SELECT 费用 FROM 脏器列表1 WHERE icode = 'A01'")).toDouble(), 35.0);
        // The row count stays 3, so the existing row was updated rather than a new one added.
        QCOMPARE(st.scalar(QStringLiteral("SELECT COUNT(*) FROM 脏器列表1")).toInt(), 3);

        // Sync also needs SysSetup; without it, the permission message is shown instead.
        st.user.set(Right::SysSetup, false);
        st.prompt.shown.clear();
        sync->trigger();
        QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("权限管理|    您没有权限来执行此操作！")});
    }
};

// Creates the application object and runs each private slot as a test; each _data slot supplies
// the rows for the test of the same name.
QTEST_MAIN(TstSearchExamPartsUi)

#include "tst_search_examparts_ui.moc"
