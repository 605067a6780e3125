/*
 * Qt Test cases that drive the case form of a station through its main window, cases module and
 * SQLite database, plus two that build a single page alone. Each station test makes a Station in a
 * temporary folder and waits for the first case. It then types into fields, triggers main-window
 * commands by caption or emits signals. It checks focus, enabled state, stored columns, drafts and
 * the questions the scripted prompt recorded as "title|text" in `shown`. Answers come from
 * `answer`, `threeWay` or the `answers` list, as each test sets them before the action that asks.
 */
#include "support/CaseStation.h"

#include "cases/CaseDraft.h"
#include "cases/CaseLock.h"
#include "cases/CaseSession.h"
#include "cases/ConnectionWatchdog.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CaseFormModule.h"
#include "cases/ui/CaseFormPage.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"
#include "cases/ui/TodayListPage.h"
#include "shell/MainWindow.h"
#include "shell/RightPanel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace usws;
using testing::CaseStation;
using namespace usws::test;

namespace F = usws::CaseFormFields;

namespace {

// Builds the options for a station with the main window and the case form. firstCaseDelay is
// passed straight through; autoSaveDraftIsOfferedAtTheNextStart passes 600000 so no new first case
// replaces the restored one while the test runs.
CaseStation::Options caseFormOptions(const QString &folder, int firstCaseDelay)
{
    CaseStation::Options o;
    o.folder = folder;
    o.mainWindow = true;
    o.caseForm = true;
    o.firstCaseDelay = firstCaseDelay;
    return o;
}

// A station on SQLite with the main window, the cases module and the case form.
struct Station : CaseStation
{
    // The grade list gets two entries. The patient source setting holds three entries separated by
    // "|", the last with an inner space, which patientSourceRules uses to show that splitting
    // happens at "|" only.
    explicit Station(const QString &folder, int firstCaseDelay = 0)
        : CaseStation(caseFormOptions(folder, firstCaseDelay))
    {
        QFile grades(path(QStringLiteral("图像等级.lst")));
        grades.open(QIODevice::WriteOnly);
        grades.write(QStringLiteral("甲\n乙\n").toUtf8());
        grades.close();
        dm->writeSetting(QStringLiteral("病人来源"), QStringLiteral("门诊|住院|体 检"));
        // With this right off, doctorFieldsFollowTheRights expects the reviewing doctor to stay
        // locked while the examining doctor can be unlocked.
        user.set(Right::ChangeSheHeDocNameOnEditEditReport, false);
        // Questions are answered "否" and "取消" unless a test says otherwise.
        prompt.answer = false;
        prompt.threeWay = UserPrompt::Answer::Cancel;
        // The findings editor has no parent; the destructor deletes it.
        findings = new QTextEdit;
        ReportTextPort port;
        // The three trailing report parts are always empty here, so only the findings text reaches
        // the case and its drafts.
        port.texts = [this] { return ReportTexts{findings->toHtml(), findings->toPlainText(), {}, {}, {}}; };
        // Loading clears the modified flag, so opening a case never counts as an unsaved edit of
        // the findings.
        port.load = [this](const ReportTexts &t) {
            findings->setPlainText(t.findingsPlain);
            findings->document()->setModified(false);
        };
        // The form's dirty state for the report follows the document's modified flag, and a save
        // resets it through markSaved.
        port.modified = [this] { return findings->document()->isModified(); };
        port.markSaved = [this] { findings->document()->setModified(false); };
        form->setReportTexts(port);
        createModules();
    }
    // findings is deleted here because nothing else owns it.
    ~Station() override { delete findings; }

    // Typing into the findings editor marks it modified, as the real editor does.
    void typeFindings(const QString &text)
    {
        // Clears first so the text replaces earlier findings rather than adding to them.
        findings->clear();
        // Inserting through a cursor sets the document's modified flag, which the port's modified
        // callback then reports.
        QTextCursor(findings->document()).insertText(text);
    }

    // Returns null when the named field is not of type T, so tests compare through it only for
    // fields of the expected widget type.
    template <typename T> T *fieldAs(const QString &name) const { return qobject_cast<T *>(page()->field(name)); }
    QTextEdit *findings = nullptr;
};

} // namespace

// Each slot builds its own Station in a fresh temporary folder, or a bare page, so no state
// carries between tests.
class TestCaseFormUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enterMovesAlongThePath_data();
    void enterMovesAlongThePath();
    void enterInTheNumberStartsTheLookup();
    void patientSourceRules();
    void ageAcceptsDigitsOnly();
    void basicFormFitsTheRightPanel();
    void doctorFieldsFollowTheRights();
    void placeholderNameIsClearedOnPress();
    void bindingReportsTheTwoEditedFields();
    void saveWritesTheFormAndMarksItSaved();
    void refusedSaveKeepsEverythingTyped();
    void reopenFromTodaysList();
    void caseHeldElsewhereOpensReadOnly();
    void autoSaveDraftIsOfferedAtTheNextStart();
    void closeBoxWithUnsavedEdits_data();
    void closeBoxWithUnsavedEdits();
    void exitCommandSavesFirst();
    void refusedSaveOnExitKeepsTheWindowOpen();
    void endSignalSavesWithoutQuestions();
    void watchdogEndWritesTheDraft();
    void todaysListPopupItems();
    void todaysListMarksAtTheRightOfTheName();
    void screenshot();
};

// Each row names the field that gets Enter and the field that must hold focus afterwards.
void TestCaseFormUi::enterMovesAlongThePath_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("name to number") << F::Name << F::Number;
    QTest::newRow("sex to age") << F::Sex << F::Age;
    QTest::newRow("age to unit") << F::Age << F::AgeUnit;
    QTest::newRow("card to department") << F::CardNo << F::Department;
    QTest::newRow("department to requesting doctor") << F::Department << F::RequestingDoctor;
    QTest::newRow("requesting to examining") << F::RequestingDoctor << F::ExaminingDoctor;
    QTest::newRow("reviewing to diagnosis") << F::ReviewingDoctor << F::ClinicalDiagnosis;
}

void TestCaseFormUi::enterMovesAlongThePath()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    // Targets that start disabled (number, examining doctor) are enabled for the walk.
    for (const QString &f : {from, to})
        st.page()->field(f)->setEnabled(true);
    // The patient form page is made current so its fields are visible and can take focus.
    st.mainWindow->rightPanel()->pages()->setCurrentWidget(
        st.mainWindow->rightPanel()->page(RightPanel::Page::PatientForm));
    QWidget *source = st.page()->field(from);
    source->setFocus();
    QWidget *target = st.page()->field(to);
    QWidget *keyTarget = qobject_cast<QComboBox *>(source)
                             ? static_cast<QWidget *>(qobject_cast<QComboBox *>(source)->lineEdit())
                             : source;
    if (!keyTarget)
        keyTarget = source;
    QTest::keyClick(keyTarget, Qt::Key_Return);
    // QTRY polls because the focus change can happen after the key event returns. The target may
    // be a container, so focus on any of its children also counts.
    QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
}

// Enter in the number field must emit one lookup request and leave focus where it was, unlike the
// other fields on the path.
void TestCaseFormUi::enterInTheNumberStartsTheLookup()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    QSignalSpy lookup(st.page(), &CaseFormPage::hisLookupRequested);
    QWidget *number = st.page()->field(F::Number);
    number->setEnabled(true);
    number->setFocus();
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(lookup.size(), 1);
    QVERIFY(number->hasFocus());
}

// Index 0 is "门诊" and index 1 is "住院" from the setting written by Station. The first disables bed
// and number, the second enables both, and only then does Enter move on to the bed.
void TestCaseFormUi::patientSourceRules()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    auto *source = st.fieldAs<QComboBox>(F::PatientSource);
    QCOMPARE(source->count(), 3);
    QCOMPARE(source->itemText(2), QStringLiteral("体 检")); // split at "|" only
    source->setCurrentIndex(0);
    QVERIFY(!st.page()->field(F::Bed)->isEnabled());
    QVERIFY(!st.page()->field(F::Number)->isEnabled());
    // Enter does nothing while the bed is disabled.
    source->lineEdit()->setFocus();
    QTest::keyClick(source->lineEdit(), Qt::Key_Return);
    // Focus does not move to the bed while it is disabled.
    QVERIFY(!st.page()->field(F::Bed)->hasFocus());
    source->setCurrentIndex(1);
    QVERIFY(st.page()->field(F::Bed)->isEnabled());
    QVERIFY(st.page()->field(F::Number)->isEnabled());
    QTest::keyClick(source->lineEdit(), Qt::Key_Return);
    // QTRY because the move to the bed may be queued.
    QTRY_VERIFY(st.page()->field(F::Bed)->hasFocus());
}

// On a 1440x900 screen the right panel leaves the case form about 430
// pixels: every field and the "查询"/"历史"/"登记" buttons are reachable
// without scrolling sideways.
void TestCaseFormUi::basicFormFitsTheRightPanel()
{
    // The page is built without a station, so only its layout is tested at the 430 pixel width.
    CaseFormPage page;
    page.resize(430, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QScrollArea *basic = page.basicScroll();
    // On failure the message gives both widths, for example "form needs 452 px, has 428".
    QVERIFY2(basic->widget()->minimumSizeHint().width() <= basic->viewport()->width(),
             qPrintable(QStringLiteral("form needs %1 px, has %2")
                            .arg(basic->widget()->minimumSizeHint().width())
                            .arg(basic->viewport()->width())));
    // A hidden horizontal scroll bar confirms the width check from the user's side.
    QVERIFY(!basic->horizontalScrollBar()->isVisible());
}

// A refused key produces one "提示|只能输入数字" prompt and leaves the text unchanged.
void TestCaseFormUi::ageAcceptsDigitsOnly()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    auto *age = st.fieldAs<QLineEdit>(F::Age);
    age->clear();
    st.prompt.shown.clear();
    // "4" is kept and "a" is refused with a prompt.
    QTest::keyClicks(age, QStringLiteral("4a"));
    QCOMPARE(age->text(), QStringLiteral("4"));
    QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("提示|只能输入数字")});
    // The first "9" gives 49. The second would make 499, above the 150 limit, so it is dropped and
    // the text stays "49".
    QTest::keyClicks(age, QStringLiteral("99"));
    QCOMPARE(age->text(), QStringLiteral("49")); // 499 is above 150
    QCOMPARE(st.page()->value(F::Age), QStringLiteral("49"));
}

// Double-clicking a label unlocks its field only when the station's rights allow it.
void TestCaseFormUi::doctorFieldsFollowTheRights()
{
    QTemporaryDir dir;
    Station st(dir.path()); // may change the examining doctor, not the reviewing one
    QVERIFY(st.showAndWaitForFirstCase());
    QLabel *examining = st.page()->label(QStringLiteral("检查医生: "));
    QLabel *reviewing = st.page()->label(QStringLiteral("审核医生"));
    QLabel *number = st.page()->label(QStringLiteral("超 声 号:"));
    QVERIFY(examining && reviewing && number);
    QVERIFY(!st.page()->field(F::ExaminingDoctor)->isEnabled());
    // The examining doctor starts disabled and a double-click on its label enables it.
    QTest::mouseDClick(examining, Qt::LeftButton);
    QVERIFY(st.page()->field(F::ExaminingDoctor)->isEnabled());
    // The reviewing doctor and the case number stay disabled after their labels are
    // double-clicked.
    QTest::mouseDClick(reviewing, Qt::LeftButton);
    QVERIFY(!st.page()->field(F::ReviewingDoctor)->isEnabled());
    QTest::mouseDClick(number, Qt::LeftButton);
    QVERIFY(!st.page()->field(F::CaseNumber)->isEnabled());
}

// The placeholder name "未命名" is cleared by the first press. A real name survives later presses.
void TestCaseFormUi::placeholderNameIsClearedOnPress()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    auto *name = st.fieldAs<QLineEdit>(F::Name);
    QCOMPARE(name->text(), QStringLiteral("未命名"));
    QTest::mouseClick(name, Qt::LeftButton);
    QCOMPARE(name->text(), QString());
    name->insert(QStringLiteral("张三"));
    QTest::mouseClick(name, Qt::LeftButton);
    QCOMPARE(name->text(), QStringLiteral("张三"));
}

// loadCase takes a map of database column to value; no station start is needed for the binding.
void TestCaseFormUi::bindingReportsTheTwoEditedFields()
{
    QTemporaryDir dir;
    Station st(dir.path());
    st.page()->loadCase({{QStringLiteral("name"), QStringLiteral("王五")},
                         {QStringLiteral("telnum"), QStringLiteral("555")},
                         {QStringLiteral("dizhi"), QStringLiteral("中山路")},
                         {QStringLiteral("patientsource"), QStringLiteral("门诊")}});
    // Loading alone must leave the binding with no changes.
    QVERIFY(!st.page()->binding().hasChanges());
    st.type(F::Telephone, QStringLiteral("666"));
    st.type(F::ClinicalDiagnosis, QStringLiteral("胆结石"));
    // The comparison is order-sensitive: ClinicalDiagnosis comes before Telephone although
    // Telephone was typed first. The unchanged name and address are not listed.
    QCOMPARE(st.page()->binding().changedFields(), (QStringList{F::ClinicalDiagnosis, F::Telephone}));
}

// Saving goes through the "保存" command of the main window, as a user would, then reads the stored
// row back.
void TestCaseFormUi::saveWritesTheFormAndMarksItSaved()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 id = st.cases->session()->CurrentCaseId;
    st.type(F::Name, QStringLiteral("赵六"));
    st.type(F::Telephone, QStringLiteral("13800000000"));
    st.typeFindings(QStringLiteral("肝脏大小正常"));
    QVERIFY(!st.context.caseSaved);
    st.mainWindow->command(QStringLiteral("保存"))->trigger();
    // On failure the recorded prompts are printed to show why the save was refused.
    QVERIFY2(st.context.caseSaved, qPrintable(st.prompt.shown.join(QLatin1Char('\n'))));
    QCOMPARE(st.column(id, QStringLiteral("name")).toString(), QStringLiteral("赵六"));
    QCOMPARE(st.column(id, QStringLiteral("telnum")).toString(), QStringLiteral("13800000000"));
    // Sex was never typed, so "女" is the value the new case already carries.
    QCOMPARE(st.column(id, QStringLiteral("sex")).toString(), QStringLiteral("女"));
    // The plain findings text lands in the jinchasuojian column.
    QCOMPARE(st.column(id, QStringLiteral("jinchasuojian")).toString(), QStringLiteral("肝脏大小正常"));
    QVERIFY(!st.page()->binding().hasChanges());
    // The window title picks up the saved name.
    QVERIFY(st.mainWindow->windowTitle().contains(QStringLiteral("【姓名】:赵六")));
}

void TestCaseFormUi::refusedSaveKeepsEverythingTyped()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 id = st.cases->session()->CurrentCaseId;
    // Another station took the case over meanwhile.
    QVERIFY(st.dm->mainconnect()->execAffected(
        QStringLiteral("UPDATE patient SET DOCuser = ?, LockStation = ?, LockLeaseAt = ? WHERE id = ?"),
        {QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"), QDateTime::currentDateTime(), id}));
    st.type(F::Name, QStringLiteral("钱七"));
    st.prompt.shown.clear();
    st.mainWindow->command(QStringLiteral("保存"))->trigger();
    // The refusal is shown once, with the "保存" title.
    QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("保存|当前病人已被其它用户打开，当前编辑内容不允许被保存!")});
    QVERIFY(!st.context.caseSaved);
    QCOMPARE(st.page()->value(F::Name), QStringLiteral("钱七"));
    QVERIFY(st.page()->binding().isChanged(F::Name));
    // The database keeps the placeholder name, while the form and binding still hold the typed
    // edit.
    QCOMPARE(st.column(id, QStringLiteral("name")).toString(), QStringLiteral("未命名"));

    // A new case does not go on and drop the edits: the save fails, "否" stays.
    st.prompt.answer = false;
    st.prompt.shown.clear();
    // Starting a new case first tries to save. After the failure it asks whether to discard, and
    // "否" keeps the current case and its edits.
    st.mainWindow->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
    QVERIFY(st.prompt.shown.contains(QStringLiteral("病例保存|保存失败，是否放弃修改？")));
    QCOMPARE(st.cases->session()->CurrentCaseId, id);
    QCOMPARE(st.page()->value(F::Name), QStringLiteral("钱七"));
}

// Saves one case, moves to a new empty case, then reopens the first from today's list and checks
// that form, findings, lock pane and list all follow.
void TestCaseFormUi::reopenFromTodaysList()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 first = st.cases->session()->CurrentCaseId;
    st.type(F::Name, QStringLiteral("孙八"));
    st.typeFindings(QStringLiteral("胆囊壁毛糙"));
    QVERIFY(st.form->save());
    st.mainWindow->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
    QVERIFY(st.cases->session()->CurrentCaseId != first);
    QCOMPARE(st.page()->value(F::Name), QStringLiteral("未命名"));
    QCOMPARE(st.findings->toPlainText(), QString());

    // The list is refreshed by hand so it includes the case just saved; the count then reads 2,
    // the saved case and the new one.
    st.form->refreshTodayList();
    TodayListPage *list = st.form->todayList();
    QCOMPARE(list->countLabel()->text(), QStringLiteral("共检索到 2 例"));
    // The row is found by id because list order is not assumed.
    int row = -1;
    for (int r = 0; r < list->rows().size(); ++r)
        if (list->rows().at(r).id == first)
            row = r;
    QVERIFY(row >= 0);
    QCOMPARE(list->grid()->item(row, 1)->text(), QStringLiteral("孙八"));
    list->grid()->setCurrentCell(row, 0);
    // setCurrentCell comes first and the double-click signal is emitted directly, as a mouse
    // double-click on that cell would.
    Q_EMIT list->grid()->cellDoubleClicked(row, 0);
    QCOMPARE(st.cases->session()->CurrentCaseId, first);
    QCOMPARE(st.page()->value(F::Name), QStringLiteral("孙八"));
    QCOMPARE(st.findings->toPlainText(), QStringLiteral("胆囊壁毛糙"));
    // The reopened case is touched once on the page.
    QCOMPARE(st.page()->touchCount(), 1);
    QCOMPARE(st.mainWindow->lockPane()->text(), QStringLiteral("当前病例被本机用户打开，允许修改!"));
    // The list shows the opened case as this room's writing case at once.
    for (const TodayListRow &r : list->rows())
        QCOMPARE(r.writing, r.id == first);
}

void TestCaseFormUi::caseHeldElsewhereOpensReadOnly()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    Database &db = *st.dm->mainconnect();
    // A second case is inserted already locked by another station with a fresh lease, so this
    // station cannot take it over.
    const Result<qint64> other = db.insertReturningId(
        QStringLiteral("INSERT INTO patient (csid, name, jianchadoc, WorkRoomName, lock, DOCuser, LockStation, "
                       "LockLeaseAt) VALUES (?, ?, ?, ?, 1, ?, ?, ?) RETURNING id"),
        {QStringLiteral("cs-other"), QStringLiteral("周九"), QStringLiteral("张医生"), QStringLiteral("二诊室"),
         QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"), QDateTime::currentDateTime()});
    QVERIFY(other);
    // openCase succeeds, but the form opens read-only: fields and the save command are disabled.
    QVERIFY(st.form->openCase(QStringLiteral("cs-other")));
    QCOMPARE(st.page()->value(F::Name), QStringLiteral("周九"));
    QVERIFY(!st.page()->field(F::Name)->isEnabled());
    QVERIFY(!st.mainWindow->command(QStringLiteral("保存"))->isEnabled());
    QCOMPARE(st.mainWindow->lockPane()->text(), QStringLiteral("当前病例被其它用户: 张医生 打开，本机无修改权限!"));
    // The stored holder is unchanged, so opening read-only did not take the lock.
    QCOMPARE(st.column(other.value(), QStringLiteral("DOCuser")).toString(), QStringLiteral("张医生"));
}

void TestCaseFormUi::autoSaveDraftIsOfferedAtTheNextStart()
{
    QTemporaryDir dir;
    qint64 id = 0;
    {
        Station st(dir.path());
        QVERIFY(st.showAndWaitForFirstCase());
        id = st.cases->session()->CurrentCaseId;
        st.type(F::Name, QStringLiteral("吴十"));
        st.typeFindings(QStringLiteral("双肾未见异常"));
        // The database goes away: the save cannot be done.
        st.dm->mainconnect()->handle().close();
        st.prompt.shown.clear();
        // autoSave reports failure without any dialog and leaves a draft file for the next start.
        QVERIFY(!st.form->autoSave());
        QVERIFY(st.prompt.shown.isEmpty()); // never a dialog
        QVERIFY(CaseDraft::exists(st.form->draftPath()));
        QVERIFY(st.dm->mainconnect()->reopen());
        // The lock stays with the dead run; its lease lets the next start take it.
        QVERIFY(st.dm->mainconnect()->execAffected(QStringLiteral("UPDATE patient SET LockLeaseAt = ? WHERE id = ?"),
                                                   {QDateTime::currentDateTime().addSecs(-3600), id}));
        st.mainWindow->hide();
    }
    // No first case this time: the restored case stays in the form.
    Station next(dir.path(), 600000);
    // "是" accepts the offer to restore the draft.
    next.prompt.answer = true;
    QVERIFY(next.showAndWaitForFirstCase());
    // QTRY because the draft is restored after the window shows.
    QTRY_COMPARE(next.cases->session()->CurrentCaseId, id);
    QCOMPARE(next.page()->value(F::Name), QStringLiteral("吴十"));
    QCOMPARE(next.findings->toPlainText(), QStringLiteral("双肾未见异常"));
    QVERIFY(next.form->save());
    QCOMPARE(next.column(id, QStringLiteral("name")).toString(), QStringLiteral("吴十"));
    // A successful save removes the draft.
    QVERIFY(!CaseDraft::exists(next.form->draftPath()));
}

// Each row gives the three-way answer to the close question, the answer to the follow-up "否"
// confirmation, whether the window closes, and the name stored afterwards.
void TestCaseFormUi::closeBoxWithUnsavedEdits_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("confirmDiscard");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("是: save and close") << int(UserPrompt::Answer::Yes) << false << true << QStringLiteral("郑一");
    QTest::newRow("否, confirmed: close without saving")
        << int(UserPrompt::Answer::No) << true << true << QStringLiteral("未命名");
    QTest::newRow("否, withdrawn: stay") << int(UserPrompt::Answer::No) << false << false << QStringLiteral("未命名");
    QTest::newRow("取消: stay") << int(UserPrompt::Answer::Cancel) << false << false << QStringLiteral("未命名");
}

void TestCaseFormUi::closeBoxWithUnsavedEdits()
{
    QFETCH(int, answer);
    QFETCH(bool, confirmDiscard);
    QFETCH(bool, closes);
    QFETCH(QString, storedName);
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 id = st.cases->session()->CurrentCaseId;
    st.type(F::Name, QStringLiteral("郑一"));
    // The answer travels as int in the data table and is cast back to the enum here.
    st.prompt.threeWay = UserPrompt::Answer(answer);
    st.prompt.answer = confirmDiscard;
    st.prompt.shown.clear();
    st.mainWindow->close();
    // The first prompt must match exactly, including the full-width brackets and the "\r\n" line
    // breaks.
    QCOMPARE(st.prompt.shown.value(0),
             QStringLiteral("病例保存|  当前病例操作尚未保存，请选择需要的操作:\r\n\r\n〖 是 〗  "
                            "保存当前病人记录的修改!\r\n\r\n〖 否 〗  不保存当前病人记录的修改!\r\n\r\n〖 取消 "
                            "〗 不作任何操作，返回当前记录！\r\n"));
    QCOMPARE(st.mainWindow->isVisible(), !closes);
    QCOMPARE(st.column(id, QStringLiteral("name")).toString(), storedName);
    // Given up on purpose: the exit keeps no draft of it either.
    QVERIFY(!CaseDraft::exists(st.form->draftPath()));
    if (!closes)
        QCOMPARE(st.page()->value(F::Name), QStringLiteral("郑一"));
}

// "退出" asks only "真的要退出吗?"; after "是" the edits are saved without the three-way question and the
// window closes.
void TestCaseFormUi::exitCommandSavesFirst()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 id = st.cases->session()->CurrentCaseId;
    st.type(F::Name, QStringLiteral("王二"));
    st.typeFindings(QStringLiteral("脾脏未见异常"));
    st.prompt.answer = true; // "真的要退出吗?"
    st.prompt.shown.clear();
    st.mainWindow->command(QStringLiteral("退出"))->trigger();
    QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("退出|真的要退出吗?")});
    QVERIFY(!st.mainWindow->isVisible());
    QCOMPARE(st.column(id, QStringLiteral("name")).toString(), QStringLiteral("王二"));
    QCOMPARE(st.column(id, QStringLiteral("jinchasuojian")).toString(), QStringLiteral("脾脏未见异常"));
}

// The case is held by another station so every save is refused. Neither the exit command nor the
// close box may then close the window while "否" refuses to discard.
void TestCaseFormUi::refusedSaveOnExitKeepsTheWindowOpen()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 id = st.cases->session()->CurrentCaseId;
    QVERIFY(st.dm->mainconnect()->execAffected(
        QStringLiteral("UPDATE patient SET DOCuser = ?, LockStation = ?, LockLeaseAt = ? WHERE id = ?"),
        {QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"), QDateTime::currentDateTime(), id}));
    st.type(F::Name, QStringLiteral("冯三"));
    st.typeFindings(QStringLiteral("甲状腺结节"));

    // "退出" → "是", the save is refused, "保存失败，是否放弃修改？" → "否".
    st.prompt.answers = {true, false};
    st.prompt.shown.clear();
    st.mainWindow->command(QStringLiteral("退出"))->trigger();
    QCOMPARE(st.prompt.shown, (QStringList{QStringLiteral("退出|真的要退出吗?"),
                                           QStringLiteral("保存|当前病人已被其它用户打开，当前编辑内容不允许被保存!"),
                                           QStringLiteral("病例保存|保存失败，是否放弃修改？")}));
    QVERIFY(st.mainWindow->isVisible());
    // The close box with "是" ends the same way.
    st.prompt.threeWay = UserPrompt::Answer::Yes;
    // The close box's three-way answer comes from threeWay, so the list holds only the "否" for the
    // discard question.
    st.prompt.answers = {false};
    st.mainWindow->close();
    QVERIFY(st.mainWindow->isVisible());
    QCOMPARE(st.page()->value(F::Name), QStringLiteral("冯三"));
    QCOMPARE(st.findings->toPlainText(), QStringLiteral("甲状腺结节"));
    QVERIFY(!st.context.caseSaved);
}

// shutdownInOrder saves the typed name and shows no prompt at all.
void TestCaseFormUi::endSignalSavesWithoutQuestions()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 id = st.cases->session()->CurrentCaseId;
    st.type(F::Name, QStringLiteral("陈四"));
    st.prompt.shown.clear();
    st.mainWindow->shutdownInOrder();
    QVERIFY(st.prompt.shown.isEmpty());
    QCOMPARE(st.column(id, QStringLiteral("name")).toString(), QStringLiteral("陈四"));
}

// A failed watchdog check writes the draft synchronously: it is read right after the emit with no
// wait.
void TestCaseFormUi::watchdogEndWritesTheDraft()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 id = st.cases->session()->CurrentCaseId;
    st.typeFindings(QStringLiteral("肝内胆管扩张"));
    QVERIFY(st.dm->watchdog());
    // The signal carries three strings; the test only needs it to fire.
    Q_EMIT st.dm->watchdog()->checkFailed(QStringLiteral("EchoToDBCheck"), QStringLiteral("网络不通"),
                                          QStringLiteral("timeout"));
    const Result<CaseDraft> draft = CaseDraft::read(st.form->draftPath());
    // On a read error the error text becomes the failure message.
    QVERIFY2(draft, qPrintable(draft ? QString() : draft.error()));
    QCOMPARE(draft.value().caseId, id);
    QVERIFY(draft.value().texts);
    QCOMPARE(draft.value().texts->findingsPlain, QStringLiteral("肝内胆管扩张"));
}

// Checks the captions and order of the today list's popup, then what "不采不写" and "采集" do to the
// selected row.
void TestCaseFormUi::todaysListPopupItems()
{
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    const qint64 id = st.cases->session()->CurrentCaseId;
    TodayListPage *list = st.form->todayList();
    QStringList captions;
    for (QAction *a : list->popup()->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("采集"), QStringLiteral("采+写"), QStringLiteral("写"),
                                    QStringLiteral("采"), QStringLiteral("不采不写")}));
    // Triggers every action whose caption matches; a caption that is not found does nothing.
    const auto trigger = [list](const QString &caption) {
        for (QAction *a : list->popup()->actions())
            if (a->text() == caption)
                a->trigger();
    };
    st.form->refreshTodayList();
    QCOMPARE(list->rows().size(), 1);
    // The only row is the first case, marked for both capture and writing.
    QVERIFY(list->rows().first().capture && list->rows().first().writing);
    // The popup actions work on the current row, so a cell is selected before each trigger.
    list->grid()->setCurrentCell(0, 0);

    // "不采不写": neither designation any more, in the row and in the list.
    trigger(QStringLiteral("不采不写"));
    // Both status columns are set to 0 and the session's capture case is cleared to id 0.
    QCOMPARE(st.column(id, QStringLiteral("capReportstatus")).toInt(), 0);
    QCOMPARE(st.column(id, QStringLiteral("WeriteReportStatus")).toInt(), 0);
    QVERIFY(!list->rows().first().capture && !list->rows().first().writing);
    QCOMPARE(st.cases->session()->captureCase.CaseId, qint64(0));

    // "采集" hands the case's folder to the capture; a case without one is refused.
    QSignalSpy capture(st.form, &CaseFormModule::captureIntoCaseRequested);
    list->grid()->setCurrentCell(0, 0);
    trigger(QStringLiteral("采集"));
    QCOMPARE(capture.size(), 1);
    // The request carries the case id and the session's current case folder.
    QCOMPARE(capture.first().at(0).toLongLong(), id);
    QCOMPARE(capture.first().at(1).toString(), st.cases->session()->currentCaseFolder().value());
    // Removing the image path makes the next "采集" fail: no further request is emitted and
    // "采集|图像路径出错" is shown.
    QVERIFY(
        st.dm->mainconnect()->execAffected(QStringLiteral("UPDATE patient SET imagepath = NULL WHERE id = ?"), {id}));
    st.prompt.shown.clear();
    list->grid()->setCurrentCell(0, 0);
    trigger(QStringLiteral("采集"));
    QCOMPARE(capture.size(), 1);
    QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("采集|图像路径出错")});
}

void TestCaseFormUi::todaysListMarksAtTheRightOfTheName()
{
    // Solid 10x10 pixmaps in four colours make each mark identifiable by a single pixel.
    const auto solid = [](QColor c) {
        QPixmap p(10, 10);
        p.fill(c);
        return p;
    };
    TodayListPage page;
    // The rows below show the order: red when capturing, gray when not, magenta when writing, dark
    // gray when not.
    page.setMarkImages(solid(Qt::red), solid(Qt::gray), solid(Qt::magenta), solid(Qt::darkGray));
    TodayListRow captureOnly;
    captureOnly.id = 1;
    captureOnly.csid = QStringLiteral("cs1");
    captureOnly.name = QStringLiteral("张三");
    captureOnly.capture = true;
    TodayListRow writingOnly = captureOnly;
    writingOnly.id = 2;
    writingOnly.capture = false;
    writingOnly.writing = true;
    page.setRows({captureOnly, writingOnly});
    // Clearing the current cell keeps the selection highlight from colouring the sampled pixels.
    page.grid()->setCurrentCell(-1, -1);
    page.resize(900, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage shot = page.grid()->viewport()->grab().toImage();
    const auto markColours = [&](int row) {
        const QRect cell = page.grid()->visualItemRect(page.grid()->item(row, 1));
        const int y = cell.center().y();
        // Capture mark at the far right, writing mark to its left.
        return QPair<QColor, QColor>(shot.pixelColor(cell.right() - 4, y), shot.pixelColor(cell.right() - 14, y));
    };
    // Row 0 captures but does not write: red at the far right, dark gray to its left. Row 1 is the
    // reverse: gray, then magenta.
    QCOMPARE(markColours(0), (QPair<QColor, QColor>(QColor(Qt::red), QColor(Qt::darkGray))));
    QCOMPARE(markColours(1), (QPair<QColor, QColor>(QColor(Qt::gray), QColor(Qt::magenta))));
    // The column is wide enough for the name and both marks.
    QVERIFY(page.grid()->columnWidth(1) >= page.grid()->fontMetrics().horizontalAdvance(QStringLiteral("张三")) + 20);
    // The name's own colours stay left of the marks.
    const QRect cell = page.grid()->visualItemRect(page.grid()->item(0, 1));
    // The top-left pixel of the capture-only row shows the name background for capture on and
    // writing off.
    QCOMPARE(shot.pixelColor(cell.left() + 2, cell.top() + 2), TodayListPage::nameBackground(true, false));
}

// Runs only when USWS_SCREENSHOT_DIR names a folder. It fills a few fields and saves the whole
// window and the right panel as PNG files there.
void TestCaseFormUi::screenshot()
{
    const QString out = qEnvironmentVariable("USWS_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("USWS_SCREENSHOT_DIR not set");
    QTemporaryDir dir;
    Station st(dir.path());
    QVERIFY(st.showAndWaitForFirstCase());
    st.mainWindow->resize(1280, 900);
    st.type(F::Name, QStringLiteral("张三"));
    st.type(F::Address, QStringLiteral("南京市中山路1号"));
    st.type(F::ClinicalDiagnosis, QStringLiteral("右上腹痛"));
    st.mainWindow->rightPanel()->pages()->setCurrentWidget(
        st.mainWindow->rightPanel()->page(RightPanel::Page::PatientForm));
    // The short wait lets layout and painting finish before the grab.
    QTest::qWait(200);
    QVERIFY(st.mainWindow->grab().save(QDir(out).filePath(QStringLiteral("caseform.png"))));
    QVERIFY(st.mainWindow->rightPanel()->grab().save(QDir(out).filePath(QStringLiteral("caseform-panel.png"))));
}

// QTEST_MAIN creates the application object the widget tests need; the moc include supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestCaseFormUi)
#include "tst_cases_caseform_ui.moc"
