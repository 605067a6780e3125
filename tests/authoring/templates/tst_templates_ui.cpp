// The template page, the send window and the template editor in a fake
// shell, offscreen, with a real SQLite template database and the real report
// editors.

#include "cases/DbTestSupport.h"
#include "shell/RightPanel.h"
#include "shell/support/FakeShell.h"

#include "authoring/ReportText.h"
#include "authoring/templates/TemplateSeed.h"
#include "authoring/templates/TemplateStore.h"
#include "authoring/templates/ui/CandidatePopup.h"
#include "authoring/templates/ui/PhraseChoiceEdit.h"
#include "authoring/templates/ui/TemplateEditorWindow.h"
#include "authoring/templates/ui/TemplateSendWindow.h"
#include "authoring/templates/ui/TemplateTreePage.h"
#include "authoring/templates/ui/TemplateTreeWidget.h"
#include "authoring/templates/ui/TemplatesModule.h"
#include "authoring/ui/ReportEditorsModule.h"
#include "authoring/ui/ReportRichEdit.h"
#include "cases/Migrations.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/WorkstationContext.h"
#include "shell/support/RecordingPrompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace usws;
using testing::RecordingPrompt;
using namespace usws::test;

namespace {

// Builds a full workstation for one test: a temporary folder with a minimal config, a migrated and
// seeded SQLite database, and a fake shell that owns the report editors and the templates module,
// with the template page showing.
struct Station
{
    // mayEdit goes by value into deps.mayEditTemplates; only editorNeedsTheRight passes false, to
    // test the refusal path.
    explicit Station(bool mayEdit = true)
        : database(Engine::SQLite, dir.path())
    {
        // Points the application log at the temporary folder.
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        // Writes a config file with an empty root, so loadFromFile has a real file to read and
        // lookups fall back to their defaults until a test changes them.
        QFile f(dir.filePath(QStringLiteral("config.xml")));
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config/>\n");
        f.close();
        params.loadFromFile(dir.filePath(QStringLiteral("config.xml")));
        context.station = StationPaths(dir.path());
        context.params = &params;
        // Settings are read after params has loaded the file, since readAll takes them from
        // params.
        context.settings.readAll(params);
        db = std::move(Database::open(database.link(), dir.path(), QStringLiteral("ui")).value());
        // Migrations run before the seed file is applied, so the seed writes into a migrated
        // database; the seed path is built from USWS_SOURCE_DIR and points into the source tree.
        QVERIFY(Migrations::migrate(*db));
        const Status seeded =
            TemplateSeed::applyFile(*db, QStringLiteral(USWS_SOURCE_DIR "/station/seed/demo-templates.json"));
        // On failure the seed's own error text appears in the test output.
        QVERIFY2(seeded, qPrintable(seeded.error()));
        shell = std::make_unique<testing::FakeShell>(context, prompt);
        // The raw pointer is kept before ownership moves into the shell; the shell then owns the
        // module, and the pointer stays valid while the shell lives.
        auto e = std::make_unique<ReportEditorsModule>();
        editors = e.get();
        shell->addModule(std::move(e));
        TemplatesModule::Dependencies deps;
        // These lambdas capture this and read db and examParts at call time, so a test can still
        // set examParts after construction, as normalPartsSendEveryTickedPartsTemplate does.
        deps.database = [this] { return db.get(); };
        deps.editors = editors;
        deps.mayEditTemplates = [mayEdit] { return mayEdit; };
        deps.examPartText = [this] { return examParts; };
        auto t = std::make_unique<TemplatesModule>(deps);
        templates = t.get();
        shell->addModule(std::move(t));
        // The fixed size gives the tree rows their geometry, and the Templates page is made
        // current before firstShow, so visualItemRect in doubleClick yields points that hit real
        // rows.
        shell->resize(1200, 800);
        shell->rightPanel()->pages()->setCurrentWidget(shell->rightPanel()->page(RightPanel::Page::Templates));
        shell->firstShow();
    }

    // The main page's tree; the editor window has a separate tree of its own, reached through
    // editor->tree().
    TemplateTreeWidget *tree() const { return templates->page()->tree(); }
    // Exact, recursive match that returns the first hit or null. Children exist as items only
    // after their parent has been selected, so a template is found only once its parent is loaded.
    QTreeWidgetItem *item(const QString &caption) const
    {
        const QList<QTreeWidgetItem *> found = tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Selects the parent (loading its children), then double-clicks the template.
    bool doubleClick(const QString &parent, const QString &caption)
    {
        // If the parent caption is missing, item returns null and nothing gets loaded; the child
        // lookup then fails, and the method returns false.
        tree()->setCurrentItem(item(parent));
        QTreeWidgetItem *target = item(caption);
        if (!target)
            return false;
        // Scrolling first keeps the item's rectangle inside the viewport, so its centre hits the
        // row. The single click makes the row current, as a user's first click would, before the
        // double click sends it.
        tree()->scrollToItem(target);
        const QRect r = tree()->visualItemRect(target);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, r.center());
        return true;
    }
    // Plain text only; formatting checks go through the editors' documents directly.
    QString findings() const { return editors->findings()->toPlainText(); }
    QString conclusion() const { return editors->conclusion()->toPlainText(); }

    // dir is declared before database because database's initializer uses dir.path(). Members are
    // built in declaration order and destroyed in reverse, so shell goes before the prompt, the
    // context and the db that it uses.
    QTemporaryDir dir;
    FreshDatabase database;
    std::unique_ptr<Database> db;
    ConfigStore params;
    WorkstationContext context;
    RecordingPrompt prompt;
    std::unique_ptr<testing::FakeShell> shell;
    ReportEditorsModule *editors = nullptr;
    TemplatesModule *templates = nullptr;
    // Part names joined by "|", read through deps.examPartText; it stays empty unless a test sets
    // it.
    QString examParts;
};

// Findings of the seeded liver template, shared by the double-click and normal-parts tests.
const QString kLiverFindings =
    QStringLiteral("肝脏形态正常，包膜光滑，实质回声均匀，肝内管道结构清晰，门静脉内径正常。");

} // namespace

// Each test builds its own Station, so database, config and widgets start fresh every time.
class TemplatesUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test. The clipboard gets a known text, and tests check it is still there
    // after sending, so sending never goes through the clipboard.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("用户自己的剪贴板")); }
    void treeShowsTopLevelSortedAndLoadsChildren();
    void doubleClickWritesFormattedTextAndLeavesTheClipboard();
    void appendKeepsThePreviousText();
    void onlyConclusionLeavesTheFindings();
    void everyDoubleClickSends();
    void choosingACandidateInTheSendWindow();
    void normalPartsSendEveryTickedPartsTemplate();
    void editorNeedsTheRight();
    void editorAddsChangesAndDeletes();
    void massOperationsAskFirst();
    void screenshot();
};

void TemplatesUiTest::treeShowsTopLevelSortedAndLoadsChildren()
{
    Station st;
    // The seed file gives three top-level nodes.
    QCOMPARE(st.tree()->topLevelItemCount(), 3);
    // 腹部 (fu), 泌尿系 (mi), 浅表器官 (qian)
    QCOMPARE(st.tree()->topLevelItem(0)->text(0), QStringLiteral("演示-腹部"));
    QCOMPARE(st.tree()->topLevelItem(1)->text(0), QStringLiteral("演示-泌尿系"));
    QCOMPARE(st.tree()->topLevelItem(2)->text(0), QStringLiteral("演示-浅表器官"));
    QTreeWidgetItem *abdomen = st.tree()->topLevelItem(0);
    // Children load only on selection: zero before, five after.
    QCOMPARE(abdomen->childCount(), 0);
    st.tree()->setCurrentItem(abdomen);
    QCOMPARE(abdomen->childCount(), 5);
    QCOMPARE(abdomen->child(0)->text(0), QStringLiteral("胆囊正常"));
    // A template added elsewhere appears when the node is selected again.
    QVERIFY(TemplateStore(*st.db).addNode(TemplateTreeWidget::zidOf(abdomen), QStringLiteral("阑尾正常"), {}, {}));
    // Selecting another node first is needed; setting the already current item again would not
    // change the current item.
    st.tree()->setCurrentItem(st.tree()->topLevelItem(1));
    st.tree()->setCurrentItem(st.item(QStringLiteral("演示-腹部")));
    QCOMPARE(st.item(QStringLiteral("演示-腹部"))->childCount(), 6);
    // "R" runs the queries again; the connection stays usable.
    QTest::mouseClick(st.templates->page()->findChild<QPushButton *>(QStringLiteral("SB_mod_treeReload")),
                      Qt::LeftButton);
    QCOMPARE(st.tree()->topLevelItemCount(), 3);
    QVERIFY(st.db->isOpen());
}

void TemplatesUiTest::doubleClickWritesFormattedTextAndLeavesTheClipboard()
{
    Station st;
    QVERIFY(st.doubleClick(QStringLiteral("演示-腹部"), QStringLiteral("肝脏正常")));
    QCOMPARE(st.findings(), kLiverFindings);
    QCOMPARE(st.conclusion(), QStringLiteral("肝脏未见明显异常"));
    // Without the show-window box, a double click writes directly and leaves the send window
    // hidden.
    QVERIFY(!st.templates->sendWindow()->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("用户自己的剪贴板"));
    // Sending fills the editors but does not save the case.
    QVERIFY(!st.shell->caseSaved());
    // The template's own font came along; the send window's markup did not.
    QTextCursor at(st.editors->findings()->document());
    // Position 3 lies inside the first sentence. The template's stored 12-point size must survive,
    // without the phrase markup used in the send window.
    at.setPosition(3);
    QCOMPARE(at.charFormat().fontPointSize(), 12.0);
    QVERIFY(!ReportText::isPhraseMarkup(at.charFormat()));
}

void TemplatesUiTest::appendKeepsThePreviousText()
{
    Station st;
    st.editors->findings()->setPlainText(QStringLiteral("医生已写的所见"));
    st.editors->conclusion()->setPlainText(QStringLiteral("医生已写的提示"));
    // Clicking toggles the box. Checking it also switches the send window into append mode and
    // stores B_ModInsertAddToLast as true in params.
    QTest::mouseClick(st.templates->page()->appendBox(), Qt::LeftButton);
    QVERIFY(st.templates->page()->appendBox()->isChecked());
    QVERIFY(st.templates->sendWindow()->append());
    QVERIFY(st.params.readBool(QStringLiteral("/config/modform"), QStringLiteral("B_ModInsertAddToLast"), false));
    QVERIFY(st.doubleClick(QStringLiteral("演示-腹部"), QStringLiteral("胆囊正常")));
    // Appending puts the template on a new line after the existing text: old text, "\n", template
    // text.
    QCOMPARE(st.findings(), QStringLiteral("医生已写的所见\n胆囊大小正常，壁光滑，腔内未见异常回声。"));
    QCOMPARE(st.conclusion(), QStringLiteral("医生已写的提示\n胆囊未见明显异常"));
    // Without "追加" the sent text replaces.
    QTest::mouseClick(st.templates->page()->appendBox(), Qt::LeftButton);
    QVERIFY(st.doubleClick(QStringLiteral("演示-腹部"), QStringLiteral("胆囊正常")));
    // In replace mode only the template's text remains.
    QCOMPARE(st.conclusion(), QStringLiteral("胆囊未见明显异常"));
}

void TemplatesUiTest::onlyConclusionLeavesTheFindings()
{
    Station st;
    st.editors->findings()->setPlainText(QStringLiteral("医生已写的所见"));
    // Set directly rather than clicked; the send must then leave findings untouched and still
    // replace the conclusion.
    st.templates->page()->onlyConclusionBox()->setChecked(true);
    QVERIFY(st.doubleClick(QStringLiteral("演示-腹部"), QStringLiteral("肝脏正常")));
    QCOMPARE(st.findings(), QStringLiteral("医生已写的所见"));
    QCOMPARE(st.conclusion(), QStringLiteral("肝脏未见明显异常"));
}

void TemplatesUiTest::everyDoubleClickSends()
{
    Station st;
    QTest::mouseClick(st.templates->page()->appendBox(), Qt::LeftButton);
    // Cleared so the block count covers only sent text. The first send into the empty conclusion
    // adds no blank line, so 1 block plus 100 appends gives 101.
    st.editors->conclusion()->clear();
    QVERIFY(st.doubleClick(QStringLiteral("演示-腹部"), QStringLiteral("脾脏正常")));
    // i runs from 1 to 100, giving 100 direct sendTemplate calls by zid, with no mouse involved.
    for (int i = 1; i < 101; ++i)
        st.templates->sendTemplate(TemplateTreeWidget::zidOf(st.item(QStringLiteral("脾脏正常"))));
    QCOMPARE(st.editors->conclusion()->document()->blockCount(), 101);
    // The 101st by the mouse too, nothing swallowed.
    QVERIFY(st.doubleClick(QStringLiteral("演示-腹部"), QStringLiteral("脾脏正常")));
    // One more mouse send: 101 + 1 = 102 blocks.
    QCOMPARE(st.editors->conclusion()->document()->blockCount(), 102);
}

void TemplatesUiTest::choosingACandidateInTheSendWindow()
{
    Station st;
    // With the show-window box on, a double click fills the send window instead of the report.
    QTest::mouseClick(st.templates->page()->showWindowBox(), Qt::LeftButton);
    QVERIFY(st.doubleClick(QStringLiteral("演示-腹部"), QStringLiteral("演示脂肪肝")));
    TemplateSendWindow *send = st.templates->sendWindow();
    QVERIFY(send->isVisible());
    // The report stays empty until the write button is pressed.
    QVERIFY(st.findings().isEmpty());
    PhraseChoiceEdit *edit = send->findingsEditor();
    QCOMPARE(edit->toPlainText(), QStringLiteral("肝脏形态饱满，实质回声细密增强，后方回声衰减，肝内管道显示欠清。"));
    // The seeded fatty-liver template holds three choice groups.
    QCOMPARE(send->groups().size(), 3);

    // A click inside the marked "衰减" offers its group.
    const int at = edit->toPlainText().indexOf(QStringLiteral("衰减")) + 1;
    QTextCursor c(edit->document());
    c.setPosition(at);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect(c).center());
    QCOMPARE(edit->clickedPhrase(), QStringLiteral("衰减"));
    CandidatePopup *popup = send->popup();
    QVERIFY(popup->isVisible());
    // The group offers two candidates. Down then Return moves from the first row to the second and
    // takes "无明显衰减", replacing the phrase in place.
    QCOMPARE(popup->list()->count(), 2);
    QCOMPARE(popup->list()->item(1)->text(), QStringLiteral("无明显衰减"));
    QTest::keyClick(popup->list(), Qt::Key_Down);
    QTest::keyClick(popup->list(), Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    QVERIFY(edit->toPlainText().contains(QStringLiteral("后方回声无明显衰减，")));

    // Esc leaves the choice as it is.
    c.setPosition(edit->toPlainText().indexOf(QStringLiteral("无明显")) + 1);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect(c).center());
    QVERIFY(popup->isVisible());
    QTest::keyClick(popup->list(), Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QVERIFY(edit->toPlainText().contains(QStringLiteral("后方回声无明显衰减，")));

    // The write button copies both editors into the report and hides the window.
    QTest::mouseClick(send->findChild<QPushButton *>(QStringLiteral("bt_WriteToReport")), Qt::LeftButton);
    QVERIFY(!send->isVisible());
    QCOMPARE(st.findings(), QStringLiteral("肝脏形态饱满，实质回声细密增强，后方回声无明显衰减，肝内管道显示欠清。"));
    QCOMPARE(st.conclusion(), QStringLiteral("轻度脂肪肝声像（演示）"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("用户自己的剪贴板"));
    // Hiding emptied the send window.
    QVERIFY(edit->toPlainText().isEmpty());
}

void TemplatesUiTest::normalPartsSendEveryTickedPartsTemplate()
{
    Station st;
    // Three parts separated by "|" give three rows in the parts list.
    st.examParts = QStringLiteral("肝脏|胆囊|脾脏");
    TemplateTreePage *page = st.templates->page();
    QTest::mouseClick(page->normalPartsButton(), Qt::LeftButton);
    QVERIFY(page->partsPanel()->isVisible());
    QCOMPARE(page->partsList()->count(), 3);
    // Unticks row 1, the second part, so only the first and third templates are sent, joined by
    // "\n".
    page->partsList()->item(1)->setCheckState(Qt::Unchecked);
    // OK closes the parts panel and opens the send window with the combined text rather than
    // writing it at once.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("BT_ZCModOk")), Qt::LeftButton);
    QVERIFY(!page->partsPanel()->isVisible());
    TemplateSendWindow *send = st.templates->sendWindow();
    QVERIFY(send->isVisible());
    QCOMPARE(send->findingsEditor()->toPlainText(), kLiverFindings + QStringLiteral("\n脾脏厚度正常，实质回声均匀。"));
    QCOMPARE(send->conclusionEditor()->toPlainText(), QStringLiteral("肝脏未见明显异常\n脾脏未见明显异常"));
    QTest::mouseClick(send->findChild<QPushButton *>(QStringLiteral("bt_WriteToReport")), Qt::LeftButton);
    QCOMPARE(st.conclusion(), QStringLiteral("肝脏未见明显异常\n脾脏未见明显异常"));
}

void TemplatesUiTest::editorNeedsTheRight()
{
    // With mayEdit false, the command shows a refusal, and no editor window is created.
    Station st(false);
    st.shell->command(QStringLiteral("编辑词库"))->trigger();
    QVERIFY(!st.templates->editorWindow());
    // RecordingPrompt records each prompt as "title|message".
    QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("权限管理|没有修改模板的权限")});
}

void TemplatesUiTest::editorAddsChangesAndDeletes()
{
    Station st;
    st.shell->command(QStringLiteral("编辑词库"))->trigger();
    TemplateEditorWindow *editor = st.templates->editorWindow();
    QVERIFY(editor && editor->isVisible());
    TemplateTreeWidget *tree = editor->tree();
    QCOMPARE(tree->topLevelItemCount(), 3);

    // Nothing selected: a top-level node, named by the trimmed box.
    tree->setCurrentItem(nullptr);
    editor->nameBox()->setText(QStringLiteral("  演示-心脏  "));
    editor->findingsEditor()->setPlainText(QStringLiteral("心脏[大小正常|增大]"));
    editor->command(QStringLiteral("增加结点"))->trigger();
    QTreeWidgetItem *heart = tree->currentItem();
    QVERIFY(heart && !heart->parent());
    QCOMPARE(heart->text(0), QStringLiteral("演示-心脏"));
    const int heartZid = TemplateTreeWidget::zidOf(heart);
    TemplateStore store(*st.db);
    // A top-level node is stored with fid 0; children(0) in massOperationsAskFirst lists the same
    // level.
    QCOMPARE(store.row(heartZid).value()->fid, 0);
    // The main page's tree follows.
    QVERIFY(st.item(QStringLiteral("演示-心脏")));

    editor->nameBox()->setText(QStringLiteral("二尖瓣"));
    // The new child goes under the current item and then becomes current itself.
    editor->command(QStringLiteral("增加子结点"))->trigger();
    QTreeWidgetItem *valve = tree->currentItem();
    QCOMPARE(valve->parent(), heart);
    const int valveZid = TemplateTreeWidget::zidOf(valve);

    editor->nameBox()->setText(QStringLiteral("二尖瓣未见异常"));
    editor->conclusionEditor()->setPlainText(QStringLiteral("二尖瓣未见明显异常"));
    // "修改模板" renames the current item and stores the conclusion. The stored value is read back
    // through ReportText::load, so the comparison is on plain text.
    editor->command(QStringLiteral("修改模板"))->trigger();
    QCOMPARE(valve->text(0), QStringLiteral("二尖瓣未见异常"));
    QTextDocument stored;
    ReportText::load(&stored, store.row(valveZid).value()->conclusion);
    QCOMPARE(stored.toPlainText(), QStringLiteral("二尖瓣未见明显异常"));

    // Empty names are refused with their messages.
    editor->nameBox()->clear();
    editor->command(QStringLiteral("增加结点"))->trigger();
    editor->nameBox()->setText(QStringLiteral("   "));
    editor->command(QStringLiteral("增加子结点"))->trigger();
    editor->command(QStringLiteral("修改模板"))->trigger();
    QCOMPARE(st.prompt.shown, (QStringList{QStringLiteral("注意:  结点名称未输入！|请按确认返回输入结点名称!"),
                                           QStringLiteral("注意:  结点名称输入不正确！|请按确认重新输入结点名称!"),
                                           QStringLiteral("结点名称|结点名称为空,请输入结点名称!")}));
    // Cleared so later checks see only new prompts.
    st.prompt.shown.clear();

    // The parent keeps its child: refused, also in a tree that never loaded it.
    tree->setCurrentItem(heart);
    tree->collapseItem(heart);
    editor->command(QStringLiteral("删除模板"))->trigger();
    QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("提示: 删除当前模板|当前结点下还有子结点，请先删除子结点？")});
    QVERIFY(store.row(heartZid).value());
    st.prompt.shown.clear();
    // The next confirmation is answered no.
    st.prompt.answer = false;
    // Selecting the parent loaded its children again: new items.
    valve = tree->itemForZid(valveZid);
    tree->setCurrentItem(valve);
    editor->command(QStringLiteral("删除模板"))->trigger();
    QCOMPARE(st.prompt.shown, QStringList{QStringLiteral("提示: 删除当前模板|真的要删除吗？")});
    // Answering no keeps the row in the database.
    QVERIFY(store.row(valveZid).value());
    st.prompt.answer = true;
    editor->command(QStringLiteral("删除模板"))->trigger();
    // Answered yes, the row goes from the database, the parent item has no children left, and no
    // item for the zid remains.
    QVERIFY(!store.row(valveZid).value());
    QCOMPARE(heart->childCount(), 0);
    QVERIFY(!tree->itemForZid(valveZid));
}

void TemplatesUiTest::massOperationsAskFirst()
{
    Station st;
    st.shell->command(QStringLiteral("编辑词库"))->trigger();
    TemplateEditorWindow *editor = st.templates->editorWindow();
    // Added straight to the store at level 0, with a CR LF pair inside the findings.
    QVERIFY(TemplateStore(*st.db).addNode(0, QStringLiteral("换行"), QStringLiteral("第一行\r\n第二行"), {}));
    // Both mass commands ask first. Answered no, two prompts appear, and the findings below keep
    // their line break.
    st.prompt.answer = false;
    editor->command(QStringLiteral("清除模板中所有文字的换行符"))->trigger();
    editor->command(QStringLiteral("模板自动维护"))->trigger();
    QCOMPARE(st.prompt.shown.size(), 2);
    const QList<TemplateNode> top = TemplateStore(*st.db).children(0).value();
    // The zid is found by name among the top-level rows; it stays 0 if the name is absent.
    int zid = 0;
    for (const TemplateNode &n : top)
        if (n.name == QStringLiteral("换行"))
            zid = n.zid;
    QCOMPARE(TemplateStore(*st.db).row(zid).value()->findings, QStringLiteral("第一行\r\n第二行"));
    st.prompt.answer = true;
    st.prompt.shown.clear();
    editor->command(QStringLiteral("清除模板中所有文字的换行符"))->trigger();
    QCOMPARE(st.prompt.shown.last(), QStringLiteral("模板编辑|清除所有模板中的换行成功!"));
    // Answered yes, the CR LF pair is removed and the two lines are joined with nothing between
    // them.
    QCOMPARE(TemplateStore(*st.db).row(zid).value()->findings, QStringLiteral("第一行第二行"));
    editor->command(QStringLiteral("模板自动维护"))->trigger();
    QCOMPARE(st.prompt.shown.last(), QStringLiteral("模板编辑|模板维护成功"));
}

void TemplatesUiTest::screenshot()
{
    // USWS_SCREENSHOT_DIR=/tmp/x writes pictures of the page and the send window.
    const QString folder = qEnvironmentVariable("USWS_SCREENSHOT_DIR");
    // Skipped unless the folder is given, so normal runs write no files.
    if (folder.isEmpty())
        QSKIP("USWS_SCREENSHOT_DIR not set");
    Station st;
    QTest::mouseClick(st.templates->page()->showWindowBox(), Qt::LeftButton);
    QVERIFY(st.doubleClick(QStringLiteral("演示-腹部"), QStringLiteral("肝脏正常")));
    // The short wait lets pending layout and paint events run before grab captures the widgets.
    QTest::qWait(100);
    QVERIFY(st.shell->grab().save(folder + QStringLiteral("/template-page.png")));
    QVERIFY(st.templates->sendWindow()->grab().save(folder + QStringLiteral("/send-window.png")));
    st.shell->command(QStringLiteral("编辑词库"))->trigger();
    // Selecting the top-level abdomen node in the editor's own tree loads its children for the
    // picture; first() expects the node to exist.
    st.templates->editorWindow()->tree()->setCurrentItem(
        st.templates->editorWindow()->tree()->findItems(QStringLiteral("演示-腹部"), Qt::MatchExactly).first());
    QTest::qWait(50);
    QVERIFY(st.templates->editorWindow()->grab().save(folder + QStringLiteral("/template-editor.png")));
}

// QTEST_MAIN supplies main and the application object. The moc include follows because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TemplatesUiTest)
#include "tst_templates_ui.moc"
