// The report designer window offscreen on a copy of the shipped A4 template:
// the tree, the property form, clicking and dragging on the page, the
// commands with undo and redo, and what saving refuses or keeps.

#include "ReportTestSupport.h"

#include "output/designer/ui/ReportDesignerWindow.h"
#include "output/designer/ui/TemplatePropertyPanel.h"
#include "output/ui/PreviewPageView.h"
#include "shell/support/RecordingPrompt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace usws;
using testing::RecordingPrompt;
using namespace usws::test;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// unequal to any non-empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The saved line of one object.
QByteArray savedLine(const QString &path, const QString &object)
{
    // Takes the first line carrying name="object" and trims its indentation. An empty result means
    // no such object was saved, and that makes the callers' contains checks fail.
    for (const QByteArray &line : readAll(path).split('\n'))
        if (line.contains("name=\"" + object.toUtf8() + '"'))
            return line.trimmed();
    return {};
}

// Each test builds one of these. It gives the test a private writable copy of the template, a
// designer window already showing it, and helpers that turn page units into preview clicks.
struct Designer
{
    Designer()
    {
        // Works on a copy in the temporary folder, so saves and .bak files never touch the shipped
        // template.
        QFile::copy(shippedTemplate(QStringLiteral("a4.rptml")), path());
        // Makes the copy writable whatever permissions it took from its source, so saving can
        // overwrite it.
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        // The bytes before any edit, kept to check that refused saves leave the file alone and
        // that the backup holds the old content.
        original = readAll(path());
        // Closing with unsaved changes: "是" unless a test says otherwise.
        prompt.threeWay = UserPrompt::Answer::Yes;
        ContractValues values;
        values.fontName = reportTestFont();
        // The window gets the folder, not a file. Opening and saving later accept only plain names
        // inside it. The prompt is passed in, so every question the window asks is answered and
        // recorded without a dialog.
        window = std::make_unique<ReportDesignerWindow>(dir.path(), values, prompt);
        window->openFile(QStringLiteral("a4.rptml"));
        window->show();
    }
    // With no argument this is the template under test. Other names resolve in the same temporary
    // folder.
    QString path(const QString &name = QStringLiteral("a4.rptml")) const { return dir.filePath(name); }
    void selectObject(const QString &name) { window->select(window->document().find(name)); }
    template <typename T> T *field(const QString &caption) const
    {
        // Null when no field has that caption or the widget is of another type, because
        // qobject_cast fails on a type mismatch.
        return qobject_cast<T *>(window->form()->field(caption));
    }
    // The widget point of a page point (units) of page 1.
    QPoint widgetPoint(QPointF unit) const
    {
        // Pixels per page unit: the zoom times the screen's dots per inch, divided by units per
        // inch.
        const double k = window->preview()->zoom() * window->preview()->logicalDpiX() / ReportUnits::PerInch;
        // Page 1 starts 12 pixels in from the preview's top-left corner. For example, with k = 2,
        // the unit point (10, 5) becomes the widget point (32, 22).
        return (QPointF(12, 12) + unit * k).toPoint();
    }
    void mouse(QEvent::Type type, QPointF unit, Qt::MouseButtons buttons)
    {
        const QPoint at = widgetPoint(unit);
        // The changed button is always the left one. The held-buttons argument is what differs:
        // LeftButton while pressing or moving, NoButton on release.
        QMouseEvent e(type, at, window->preview()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window->preview(), &e);
    }
    QRectF shownBox(const QString &object) const
    {
        // value(0) yields an empty page when none was laid out, so an unknown object or empty
        // layout gives an empty rect.
        for (const PageItem &item : window->page().pages.value(0).items)
            if (item.object == object)
                return item.rect;
        return {};
    }

    // Members are destroyed in reverse order. The window goes first, then the prompt it was
    // handed, and the folder is removed last.
    QTemporaryDir dir;
    QByteArray original;
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    std::unique_ptr<ReportDesignerWindow> window;
};

} // namespace

class TestDesignerWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every Designer sets this font in the contract values, and layouts depend on it, so an empty
    // name stops the whole run up front.
    void initTestCase() { QVERIFY(!reportTestFont().isEmpty()); }

    void treeShowsBandsAndObjects()
    {
        Designer d;
        QTreeWidget *tree = d.window->tree();
        // Bands are the top-level rows and their objects are children. Band labels carry the kind
        // in square brackets and object labels in parentheses.
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("ReportTitle1 [报表标题]"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Summary1 [报表汇总]"));
        QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("PageFooter1 [页脚]"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("logo (图片)"));
        QCOMPARE(tree->topLevelItem(0)->child(3)->text(0), QStringLiteral("Line1 (线条)"));
        QCOMPARE(tree->topLevelItem(1)->child(1)->text(0), QStringLiteral("dbjinchasuojian (富文本)"));
        // An unmodified shipped template should produce the single passing-check row in the
        // problems list.
        QCOMPARE(d.window->problems()->item(0)->text(), QStringLiteral("检查通过"));
        // A band shows its name, height and page split only.
        QVERIFY(d.field<QDoubleSpinBox>(QStringLiteral("高(mm)"))->isVisibleTo(d.window.get()));
        QVERIFY(!d.field<QDoubleSpinBox>(QStringLiteral("左(mm)"))->isVisibleTo(d.window.get()));
        QVERIFY(d.field<QCheckBox>(QStringLiteral("可跨页"))->isVisibleTo(d.window.get()));
    }

    void clickOnThePageSelectsTheObject()
    {
        Designer d;
        const QRectF host = d.shownBox(QStringLiteral("hostname"));
        QVERIFY(!host.isEmpty());
        // The click is aimed at the centre of the laid-out box, converted back to widget pixels,
        // so it checks the hit test from pixels to the object.
        QTest::mouseClick(d.window->preview(), Qt::LeftButton, {}, d.widgetPoint(host.center()));
        QCOMPARE(d.window->selected(), d.window->document().find(QStringLiteral("hostname")));
        QCOMPARE(d.window->tree()->currentItem()->text(0), QStringLiteral("hostname (文本)"));
        QCOMPARE(d.field<QComboBox>(QStringLiteral("名称"))->currentText(), QStringLiteral("hostname"));
        QCOMPARE(d.field<QComboBox>(QStringLiteral("字体"))->currentText(), QStringLiteral("隶书"));
        // The highlight is the same rect, in page units, that the layout drew for the object.
        QCOMPARE(d.window->preview()->highlight(), host);
        // The name picker offers the names the program fills text into.
        const QComboBox *names = d.field<QComboBox>(QStringLiteral("名称"));
        QVERIFY(names->findText(QStringLiteral("reportTitle")) >= 0);
        // The name list depends on the selected object's kind. A text object is offered text names
        // only, so the picture name Picture1 is absent.
        QCOMPARE(names->findText(QStringLiteral("Picture1")), -1);
        d.selectObject(QStringLiteral("Picture1"));
        // After selecting a picture the same combo holds picture names instead, and text-only
        // fields such as the font are hidden.
        QVERIFY(names->findText(QStringLiteral("Picturecl")) >= 0);
        QCOMPARE(names->findText(QStringLiteral("hostname")), -1);
        QVERIFY(!d.field<QComboBox>(QStringLiteral("字体"))->isVisibleTo(d.window.get()));
        QVERIFY(d.field<QComboBox>(QStringLiteral("图片适应"))->isVisibleTo(d.window.get()));
    }

    void draggingMovesAndResizesWithUndo()
    {
        Designer d;
        const TemplateItem memo1 = d.window->document().find(QStringLiteral("Memo1"));
        const QRectF box = d.shownBox(QStringLiteral("Memo1"));
        const double mm = ReportUnits::PerMm;
        // Move by 10 mm right and 5 mm down; the box lands on half millimetres.
        d.mouse(QEvent::MouseButtonPress, box.center(), Qt::LeftButton);
        QCOMPARE(d.window->selected(), memo1);
        // Two moves before the release, so the drag is tracked across several events rather than
        // from press to release in one step.
        d.mouse(QEvent::MouseMove, box.center() + QPointF(5 * mm, 2 * mm), Qt::LeftButton);
        d.mouse(QEvent::MouseMove, box.center() + QPointF(10 * mm, 5 * mm), Qt::LeftButton);
        // Dragging only changes the preview. The document is written once, on release.
        QVERIFY(!d.window->document().modified()); // nothing changes before the release
        d.mouse(QEvent::MouseButtonRelease, box.center() + QPointF(10 * mm, 5 * mm), Qt::NoButton);
        // The stored rect is in millimetres and snapped to halves, so the top edge lands on 24.5
        // rather than an arbitrary fraction.
        QCOMPARE(TemplateDocument::rectMm(*d.window->document().object(memo1)).topLeft(), QPointF(10, 24.5));
        // The shown box follows the stored rect, shifted right by 10 mm expressed in units.
        QVERIFY(qAbs(d.shownBox(QStringLiteral("Memo1")).left() - (box.left() + 10 * mm)) < 0.01);
        // Resize by the bottom-right corner: 8 mm wider.
        const QRectF moved = d.window->preview()->highlight();
        // Pressing one unit inside the bottom-right corner grabs the resize handle instead of
        // starting a move.
        d.mouse(QEvent::MouseButtonPress, moved.bottomRight() - QPointF(1, 1), Qt::LeftButton);
        // No move event comes between press and release, so the release alone must carry the
        // resize. The width was 180 units (see the first undo): 8 mm more snaps to 55.5 mm.
        d.mouse(QEvent::MouseButtonRelease, moved.bottomRight() + QPointF(8 * mm - 1, -1), Qt::NoButton);
        QCOMPARE(TemplateDocument::rectMm(*d.window->document().object(memo1)).width(), 55.5);
        // A click without a move changes nothing.
        d.mouse(QEvent::MouseButtonPress, d.window->preview()->highlight().center(), Qt::LeftButton);
        d.mouse(QEvent::MouseButtonRelease, d.window->preview()->highlight().center(), Qt::NoButton);

        d.window->action(QStringLiteral("撤销"))->trigger();
        // The first undo reverts only the resize, restoring the original width of 180 units.
        QCOMPARE(TemplateDocument::rectMm(*d.window->document().object(memo1)).width(), 180 / mm);
        d.window->action(QStringLiteral("撤销"))->trigger();
        // With the move also undone, the document counts as unchanged again and the undo action
        // greys out on the empty stack.
        QVERIFY(!d.window->document().modified());
        QVERIFY(!d.window->action(QStringLiteral("撤销"))->isEnabled());
        QCOMPARE(d.shownBox(QStringLiteral("Memo1")), box);
        // Redo reapplies the move, the next step on the stack.
        d.window->action(QStringLiteral("重做"))->trigger();
        QCOMPARE(TemplateDocument::rectMm(*d.window->document().object(memo1)).topLeft(), QPointF(10, 24.5));
    }

    void commandsAddDuplicateReorderAndDelete()
    {
        Designer d;
        // New objects go into the selected band, here the second top-level band.
        d.window->select(d.window->document().find(QStringLiteral("Summary1")));
        d.window->action(QStringLiteral("添加文本"))->trigger();
        // New names take the next free number for their kind's prefix in the document. That is why
        // the picture becomes Image1 while logo and Picture1 exist, and the line becomes Line2
        // next to Line1.
        QCOMPARE(d.window->tree()->currentItem()->text(0), QStringLiteral("Memo15 (文本)"));
        QVERIFY(!d.shownBox(QStringLiteral("Memo15")).isEmpty());
        d.window->action(QStringLiteral("添加图片"))->trigger();
        QCOMPARE(d.window->tree()->currentItem()->text(0), QStringLiteral("Image1 (图片)"));
        d.window->action(QStringLiteral("复制"))->trigger();
        // Duplicating selects the copy, so the next commands act on Image2.
        QCOMPARE(d.window->tree()->currentItem()->text(0), QStringLiteral("Image2 (图片)"));
        d.window->action(QStringLiteral("上移"))->trigger();
        const QTreeWidgetItem *summary = d.window->tree()->topLevelItem(1);
        // Moving up swaps the copy above its source, and both stay as the band's last two
        // children.
        QCOMPARE(summary->child(summary->childCount() - 2)->text(0), QStringLiteral("Image2 (图片)"));
        QCOMPARE(summary->child(summary->childCount() - 1)->text(0), QStringLiteral("Image1 (图片)"));
        d.window->action(QStringLiteral("删除"))->trigger();
        // Deleting acts on the selection, which is still the moved Image2.
        QCOMPARE(d.window->document().find(QStringLiteral("Image2")), TemplateItem{});
        d.window->action(QStringLiteral("添加线条"))->trigger();
        d.window->action(QStringLiteral("添加富文本"))->trigger();
        QCOMPARE(d.window->tree()->currentItem()->text(0), QStringLiteral("Rich1 (富文本)"));
        // Saving rewrites the file with each kind under its own element name and leaves the undo
        // stack in place.
        QVERIFY(d.window->save());
        const QByteArray saved = readAll(d.path());
        QVERIFY(saved.contains("<text name=\"Memo15\""));
        QVERIFY(saved.contains("<picture name=\"Image1\""));
        QVERIFY(saved.contains("<line name=\"Line2\""));
        QVERIFY(saved.contains("<rich name=\"Rich1\""));
        QVERIFY(!saved.contains("Image2"));
        // Seven commands were issued: add text, add picture, duplicate, move up, delete, add line
        // and add rich text. Undoing all of them restores the band's six original children.
        for (int i = 0; i < 7; ++i)
            d.window->action(QStringLiteral("撤销"))->trigger();
        QCOMPARE(d.window->tree()->topLevelItem(1)->childCount(), 6);
    }

    // One property changed in the form changes its attribute in the saved file.
    void formEditsReachTheSavedFile_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("expected");
        // Each row names an object, a field caption, the value to enter and a fragment the
        // object's saved line must contain. Positions are saved in units: 50 mm becomes 188.976,
        // while top keeps 74.
        QTest::newRow("left") << "Memo2"
                              << "左(mm)" << QVariant(50.0) << QByteArray("left=\"188.976\" top=\"74\"");
        QTest::newRow("height") << "Memo2"
                                << "高(mm)" << QVariant(10.0) << QByteArray("height=\"37.795\"");
        QTest::newRow("size") << "Memo2"
                              << "字号" << QVariant(14.0) << QByteArray("font-size=\"14pt\"");
        QTest::newRow("font") << "Memo2"
                              << "字体" << QVariant(QStringLiteral("黑体")) << QByteArray("font-family=\"黑体\"");
        QTest::newRow("bold") << "Memo2"
                              << "粗体" << QVariant(true) << QByteArray("font-bold=\"true\"");
        QTest::newRow("centre") << "Memo2"
                                << "水平对齐" << QVariant(1) << QByteArray("h-align=\"center\"");
        QTest::newRow("bottom") << "Memo2"
                                << "垂直对齐" << QVariant(2) << QByteArray("v-align=\"bottom\"");
        QTest::newRow("frame") << "Memo2"
                               << "下框" << QVariant(true) << QByteArray("frame=\"b\"");
        QTest::newRow("hidden") << "Memo2"
                                << "显示" << QVariant(false) << QByteArray("visible=\"false\"");
        QTest::newRow("content") << "Memo2"
                                 << "内容" << QVariant(QStringLiteral("性别 [db.\"sex\"]"))
                                 << QByteArray(">性别 [db.&quot;sex&quot;]</text>");
        QTest::newRow("name") << "Memo2"
                              << "名称" << QVariant(QStringLiteral("SexLabel"))
                              << QByteArray("<text name=\"SexLabel\"");
        QTest::newRow("fit") << "logo"
                             << "图片适应" << QVariant(1) << QByteArray("fit=\"stretch\"");
        QTest::newRow("rich fallback") << "dbjianchajielun"
                                       << "内容为空时" << QVariant(QStringLiteral("[db.jianyi]"))
                                       << QByteArray("fallback=\"[db.jianyi]\"");
        // For a line, moving the top edge moves both endpoints vertically (y1 and y2 both become
        // 75.591 for 20 mm), while x2 stays put.
        QTest::newRow("line") << "Line1"
                              << "上(mm)" << QVariant(20.0) << QByteArray("y1=\"75.591\" x2=\"718\" y2=\"75.591\"");
    }
    void formEditsReachTheSavedFile()
    {
        QFETCH(QString, object);
        QFETCH(QString, caption);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, expected);
        Designer d;
        d.selectObject(object);
        QWidget *field = d.window->form()->field(caption);
        QVERIFY2(field && field->isVisibleTo(d.window.get()), qPrintable(caption));
        // Each widget kind is driven as the form expects. A spin box or check box applies on its
        // own change signal. A line edit needs editingFinished, which setText does not emit.
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(field)) {
            spin->setValue(value.toDouble());
        } else if (auto *box = qobject_cast<QCheckBox *>(field)) {
            box->setChecked(value.toBool());
        } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            edit->setText(value.toString());
            Q_EMIT edit->editingFinished();
        } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
            // An int value picks an entry by index. activated is emitted by hand because
            // setCurrentIndex from code does not send it. Any other value is typed into the
            // editable combo and applied with editingFinished.
            if (value.typeId() == QMetaType::Int) {
                combo->setCurrentIndex(value.toInt());
                Q_EMIT combo->activated(value.toInt());
            } else {
                combo->setEditText(value.toString());
                Q_EMIT combo->lineEdit()->editingFinished();
            }
        }
        QVERIFY(d.window->document().modified());
        QVERIFY(d.window->save());
        const QString saved =
            value.typeId() == QMetaType::QString && caption == QStringLiteral("名称") ? value.toString() : object;
        QVERIFY2(savedLine(d.path(), saved).contains(expected), savedLine(d.path(), saved).constData());
        // The first save keeps the file as it was before saving in a .bak beside it.
        QCOMPARE(readAll(d.path(QStringLiteral("a4.rptml.bak"))), d.original);
    }

    void fieldPickerInsertsAColumn()
    {
        Designer d;
        d.selectObject(QStringLiteral("Memo6"));
        auto *content = d.field<QLineEdit>(QStringLiteral("内容"));
        // Three characters in is just after the label, which is where the column must be inserted.
        content->setCursorPosition(3); // after "床号："
        auto *picker = d.field<QComboBox>(QStringLiteral("插入字段"));
        const int bed = picker->findText(QStringLiteral("db.zhuyuannum"));
        // Index 0 is the picker's resting entry, so a real column has an index above it.
        QVERIFY(bed > 0);
        picker->setCurrentIndex(bed);
        // The column is inserted at the cursor in quoted form, ahead of the text after it. The
        // picker then drops back to index 0, ready for the next pick.
        Q_EMIT picker->activated(bed);
        QCOMPARE(d.window->document().object(d.window->document().find(QStringLiteral("Memo6")))->content,
                 QStringLiteral("床号：[db.\"zhuyuannum\"][db.\"bednum\"]"));
        QCOMPARE(picker->currentIndex(), 0);
    }

    void savingRefusesAFaultyTemplateAndKeepsTheFile()
    {
        Designer d;
        d.selectObject(QStringLiteral("Memo2"));
        auto *name = d.field<QComboBox>(QStringLiteral("名称"));
        // Renaming Memo2 to Memo1 creates a duplicate name, which the check on save rejects.
        name->setEditText(QStringLiteral("Memo1"));
        Q_EMIT name->lineEdit()->editingFinished();
        QVERIFY(!d.window->save());
        // The user is shown the same problem, with its line, that the problems list displays.
        QCOMPARE(d.prompt.texts().value(0), QStringLiteral("报告格式有误，未保存:\n第 13 行: Memo1: 名称重复"));
        QCOMPARE(d.window->problems()->item(0)->text(), QStringLiteral("第 13 行: Memo1: 名称重复"));
        // A refused save neither writes the file nor creates a backup, and the title keeps the
        // unsaved-changes mark.
        QCOMPARE(readAll(d.path()), d.original);
        QVERIFY(!QFile::exists(d.path(QStringLiteral("a4.rptml.bak"))));
        QVERIFY(d.window->windowTitle().endsWith(QStringLiteral(" *")));
    }

    void saveAsStaysInTheFolder()
    {
        Designer d;
        // Anything containing a path is refused with a prompt, and nothing is written outside the
        // folder.
        QVERIFY(!d.window->saveAs(QStringLiteral("../outside")));
        QCOMPARE(d.prompt.texts().value(0),
                 QStringLiteral("报告格式只能保存在报告格式目录中，请只输入文件名: ../outside"));
        QVERIFY(!QFile::exists(d.dir.filePath(QStringLiteral("../outside.rptml"))));
        // A plain name gets .rptml appended and becomes the window's current file. The template it
        // came from stays as it was.
        QVERIFY(d.window->saveAs(QStringLiteral("我的格式")));
        QCOMPARE(d.window->fileName(), QStringLiteral("我的格式.rptml"));
        QCOMPARE(d.window->windowTitle(), QStringLiteral("报告单设计 - 我的格式.rptml"));
        QVERIFY(ReportTemplate::load(d.path(QStringLiteral("我的格式.rptml"))));
        QCOMPARE(readAll(d.path()), d.original);
        // Another existing template is overwritten only when the user says so.
        d.prompt.clear();
        // With the recording prompt giving its default answer to the overwrite question, the save
        // is refused and the current file stays the same.
        QVERIFY(!d.window->saveAs(QStringLiteral("a4")));
        QCOMPARE(d.prompt.texts().value(0), QStringLiteral("报告格式 a4.rptml 已存在，是否覆盖?"));
        QCOMPARE(d.window->fileName(), QStringLiteral("我的格式.rptml"));
    }

    void closingWithChangesAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        // Yes saves and closes, No closes without saving, and Cancel keeps the window open with
        // nothing saved.
        QTest::newRow("yes saves") << int(UserPrompt::Answer::Yes) << true << true;
        QTest::newRow("no drops") << int(UserPrompt::Answer::No) << true << false;
        QTest::newRow("cancel stays") << int(UserPrompt::Answer::Cancel) << false << false;
    }
    void closingWithChangesAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        Designer d;
        d.prompt.threeWay = UserPrompt::Answer(answer);
        d.selectObject(QStringLiteral("Memo3"));
        // Typed but not yet applied: closing still sees it.
        d.field<QLineEdit>(QStringLiteral("内容"))->setText(QStringLiteral("年龄"));
        d.window->close();
        QCOMPARE(d.prompt.texts().value(0), QStringLiteral("报告格式已修改，是否保存?"));
        QCOMPARE(d.window->isVisible(), !closed);
        // The saved file shows whether the pending text was applied and written.
        QCOMPARE(savedLine(d.path(), QStringLiteral("Memo3")).contains(">年龄</text>"), saved);
    }

    void openingRefusesPathsAndBrokenFiles()
    {
        Designer d;
        // Only plain names inside the folder open; any path is refused with a prompt.
        QVERIFY(!d.window->openFile(QStringLiteral("../a4.rptml")));
        QCOMPARE(d.prompt.texts().value(0), QStringLiteral("报告格式只能从报告格式目录中打开: ../a4.rptml"));
        QFile broken(d.path(QStringLiteral("broken.rptml")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<report format=\"rptml\">\n<band kind=\"nope\"/>\n</report>\n");
        broken.close();
        QVERIFY(!d.window->openFile(QStringLiteral("broken.rptml")));
        // The parse error, reported with its line number, is the second recorded text, after the
        // path refusal. The failed open keeps a4.rptml as the current file.
        QCOMPARE(d.prompt.texts().value(1), QStringLiteral("报告格式第 2 行: 未知的带区类型: nope"));
        QCOMPARE(d.window->fileName(), QStringLiteral("a4.rptml"));
    }
};

// Creates the application object the window needs and runs each private slot as a test, the _data
// slots feeding their rows.
QTEST_MAIN(TestDesignerWindow)
#include "tst_output_designer_ui.moc"
