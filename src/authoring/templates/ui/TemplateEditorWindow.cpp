/*
 * Builds the template editor window. On the left is the template tree; on the right are a caption
 * field and two rich-text editors, one for findings and one for conclusion. A toolbar, a tree
 * context menu and an editor context menu share actions kept by caption in m_commands. Selecting a
 * tree item loads its row through TemplateStore into the fields. The commands then add, update or
 * delete rows, keep the tree in step and emit treeChanged after each change. The database comes
 * from the m_database callback, which may yield null, so every command that writes first passes
 * connected(). m_menuTarget names the editor that the format bar and the selection and font
 * commands act on.
 */
#include "authoring/templates/ui/TemplateEditorWindow.h"

#include "authoring/EditorSettings.h"
#include "authoring/ListFileAppend.h"
#include "authoring/ReportEditorTexts.h"
#include "authoring/templates/MarkupEdits.h"
#include "authoring/templates/TemplateDocuments.h"
#include "authoring/templates/TemplateStore.h"
#include "authoring/templates/TemplateTexts.h"
#include "authoring/templates/ui/OrganLinkDialog.h"
#include "authoring/templates/ui/TemplateTreeWidget.h"
#include "authoring/ui/ReportFormatToolBar.h"
#include "authoring/ui/ReportRichEdit.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace usws {

namespace {

// A caption written downwards, one character a line.
QLabel *verticalCaption(const QString &text, QWidget *parent)
{
    // Splitting on an empty separator cuts between every character and drops the empty ends, so
    // "超声所见" becomes four one-character lines.
    auto *label = new QLabel(QStringList(text.split(QString(), Qt::SkipEmptyParts)).join(u'\n'), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

ReportRichEdit *makeEditor(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *e = new ReportRichEdit(parent);
    e->setObjectName(objectName);
    e->setAccessibleName(caption);
    e->setFont(QFont(QStringLiteral("宋体"), 12));
    // The document's default font covers text without its own format, such as an empty template or
    // plain text set later.
    e->document()->setDefaultFont(QFont(QStringLiteral("宋体"), 12));
    // The window shows its own editor menu on customContextMenuRequested in place of the built-in
    // one.
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    return e;
}

} // namespace

TemplateEditorWindow::TemplateEditorWindow(std::function<Database *()> database, WorkstationShell &shell,
                                           QWidget *parent)
    : QMainWindow(parent)
    , m_database(std::move(database))
    , m_shell(shell)
{
    setObjectName(QStringLiteral("TemplateEditorWindow"));
    setWindowTitle(TemplateTexts::editorTitle());
    // The editor opens as a separate top-level window even though it has a parent.
    setWindowFlag(Qt::Window);
    resize(1000, 700);

    auto *splitter = new QSplitter(this);
    auto *left = new QTabWidget(splitter);
    m_tree = new TemplateTreeWidget(m_database, left);
    m_tree->setObjectName(QStringLiteral("modtrees"));
    m_tree->setAccessibleName(QStringLiteral("模板"));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addTab(m_tree, QStringLiteral("模板"));

    auto *right = new QWidget(splitter);
    auto *column = new QVBoxLayout(right);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("请输入结点名称:"), right));
    m_name = new QLineEdit(right);
    m_name->setObjectName(QStringLiteral("dotnameedit"));
    m_name->setAccessibleName(QStringLiteral("请输入结点名称:"));
    m_name->setPlaceholderText(QStringLiteral("输入结点名称"));
    m_name->setToolTip(QStringLiteral("输入结点名称"));
    nameRow->addWidget(m_name, 1);
    column->addLayout(nameRow);
    m_format = new ReportFormatToolBar(right);
    column->addWidget(m_format);
    // Each editor row puts a vertical caption before its editor; the row stretch of 1 makes the
    // two editors share the height equally.
    auto editorRow = [&](const QString &objectName, const QString &caption) {
        auto *row = new QHBoxLayout;
        row->addWidget(verticalCaption(caption, right));
        ReportRichEdit *e = makeEditor(objectName, caption, right);
        row->addWidget(e, 1);
        column->addLayout(row, 1);
        return e;
    };
    m_findings = editorRow(QStringLiteral("modsuojian"), QStringLiteral("超声所见"));
    m_conclusion = editorRow(QStringLiteral("modzhenduan"), QStringLiteral("超声结论"));
    // The right pane (index 1) gets three parts of any extra width for each part the tree gets.
    splitter->setStretchFactor(1, 3);
    setCentralWidget(splitter);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // The toolbar must be built first: both menus take some of its actions through command(),
    // which finds them only after makeCommand has stored them.
    buildToolBar();
    buildTreeMenu();
    buildEditorMenu();

    // The findings editor is the target until the user presses in either editor.
    m_menuTarget = m_findings;
    m_format->setTarget(m_findings);
    for (ReportRichEdit *e : {m_findings, m_conclusion}) {
        connect(e, &ReportRichEdit::pressed, this, [this](ReportRichEdit *editor, Qt::MouseButton) {
            m_menuTarget = editor;
            m_format->setTarget(editor);
        });
        // A context menu request also moves the target, so its commands act on the editor that was
        // right-clicked.
        connect(e, &QWidget::customContextMenuRequested, this, [this, e](const QPoint &at) {
            m_menuTarget = e;
            m_editorMenu->popup(e->mapToGlobal(at));
        });
    }
    // The tree reports a null item when the current item is cleared; loadNode then only clears the
    // fields.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { loadNode(item); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_treeMenu->popup(m_tree->viewport()->mapToGlobal(at)); });
    // The tree is filled after the signals are connected.
    m_tree->reload();
}

QAction *TemplateEditorWindow::makeCommand(const QString &caption, std::function<void()> handler)
{
    // The caption serves as the object name and as the key in m_commands, which command() looks
    // up.
    auto *a = new QAction(caption, this);
    a->setObjectName(caption);
    connect(a, &QAction::triggered, this, [handler] { handler(); });
    m_commands.insert(caption, a);
    return a;
}

void TemplateEditorWindow::setMenuTarget(ReportRichEdit *editor)
{
    m_menuTarget = editor;
}

QAction *TemplateEditorWindow::command(const QString &caption) const
{
    return m_commands.value(caption);
}

void TemplateEditorWindow::buildToolBar()
{
    // Several actions here are shared with the menus; for example, the tree menu adds the same
    // 增加结点 QAction object, not a copy.
    QToolBar *bar = addToolBar(TemplateTexts::editorTitle());
    bar->setObjectName(QStringLiteral("ModToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(makeCommand(QStringLiteral("增加结点"), [this] { addNode(false); }));
    bar->addAction(makeCommand(QStringLiteral("增加子结点"), [this] { addNode(true); }));
    bar->addAction(makeCommand(QStringLiteral("修改模板"), [this] { changeTemplate(); }));
    bar->addAction(makeCommand(QStringLiteral("删除模板"), [this] { deleteTemplate(); }));
    bar->addAction(makeCommand(QStringLiteral("导入模板"), [this] { importFromReport(); }));
    bar->addAction(makeCommand(QStringLiteral("写入报告"), [this] { writeToReport(); }));
    bar->addAction(makeCommand(QStringLiteral("退 出"), [this] { close(); }));
    bar->addAction(makeCommand(QStringLiteral("清除"), [this] { clearFields(); }));
    // The smart phrase window belongs to the phrase library, not built yet.
    QAction *phrases = makeCommand(QStringLiteral("编辑智能词库"), [] {});
    phrases->setEnabled(false);
    bar->addAction(phrases);
}

void TemplateEditorWindow::buildTreeMenu()
{
    m_treeMenu = new QMenu(this);
    m_treeMenu->addAction(makeCommand(QStringLiteral("关联检查部位"), [this] { linkExamPart(); }));
    for (const QString &caption : {QStringLiteral("增加结点"), QStringLiteral("增加子结点"), QStringLiteral("修改模板"),
                                   QStringLiteral("删除模板")})
        m_treeMenu->addAction(command(caption));
    m_treeMenu->addSeparator();
    m_treeMenu->addAction(makeCommand(QStringLiteral("模板自动维护"), [this] { autoFix(); }));
}

void TemplateEditorWindow::buildEditorMenu()
{
    m_editorMenu = new QMenu(this);
    // Each insert action returns its fixed text whatever is selected. With no selection the text
    // goes in at the caret, because "" differs from it.
    auto insert = [this](const QString &caption, const QString &text) {
        m_editorMenu->addAction(
            makeCommand(caption, [this, text] { replaceSelection([text](const QString &) { return text; }); }));
    };
    insert(QStringLiteral("添加  ["), QStringLiteral("["));
    insert(QStringLiteral("添加  |"), QStringLiteral("|"));
    insert(QStringLiteral("添加  ]"), QStringLiteral("]"));
    insert(QStringLiteral("添加  []"), QStringLiteral("[]"));
    m_editorMenu->addAction(
        makeCommand(QStringLiteral("清除{}[]"), [this] { replaceSelection(&MarkupEdits::clearBrackets); }));
    m_editorMenu->addAction(
        makeCommand(QStringLiteral("(a,b,c) ==>[|a|b|c]"), [this] { replaceSelection(&MarkupEdits::toChoiceGroups); }));
    m_editorMenu->addAction(
        makeCommand(QStringLiteral("格式化非法字符"), [this] { replaceSelection(&MarkupEdits::repair); }));
    m_editorMenu->addAction(makeCommand(QStringLiteral("将字体改为默认字体"), [this] { applyDefaultFont(); }));
    // Appends the target editor's selected text as one line to the station's phrase library file.
    // Outcomes other than EmptyText and Appended show no message.
    m_editorMenu->addAction(makeCommand(QStringLiteral("添加选中词条到智能词库"), [this] {
        if (!m_menuTarget)
            return;
        const QString file = m_shell.context().station.file(ReportEditorTexts::phraseLibraryFile());
        const ListAppendResult r = appendLineToListFile(file, m_menuTarget->textCursor().selectedText());
        if (r == ListAppendResult::EmptyText)
            m_shell.prompt().inform(QString(), ReportEditorTexts::emptySelection());
        else if (r == ListAppendResult::Appended)
            m_shell.prompt().inform(QString(), ReportEditorTexts::addedToPhraseLibrary());
    }));
    m_editorMenu->addSeparator();
    m_editorMenu->addAction(command(QStringLiteral("清除")));
    m_editorMenu->addAction(makeCommand(QStringLiteral("导入报当前报告内容到模板"), [this] { importFromReport(); }));
    m_editorMenu->addAction(makeCommand(QStringLiteral("将当前模板容写入报告"), [this] { writeToReport(); }));
    m_editorMenu->addAction(
        makeCommand(QStringLiteral("清除模板中所有文字的换行符"), [this] { removeAllLineBreaks(); }));
}

void TemplateEditorWindow::setReportEditors(std::function<ReportRichEdit *()> findings,
                                            std::function<ReportRichEdit *()> conclusion)
{
    // Callbacks are kept instead of editors, so each import or write asks for the report editors
    // at that moment.
    m_reportFindings = std::move(findings);
    m_reportConclusion = std::move(conclusion);
}

bool TemplateEditorWindow::connected()
{
    // The callback must be set and must return a database; otherwise the user is warned once and
    // the caller stops.
    if (m_database && m_database())
        return true;
    m_shell.prompt().warn(TemplateTexts::editorTitle(), TemplateTexts::notConnected());
    return false;
}

void TemplateEditorWindow::loadNode(QTreeWidgetItem *item)
{
    // Clearing first means a null item or a failed read never leaves the previous template's texts
    // or organ in place.
    clearFields();
    if (!item)
        return;
    // The tree's caption shows even if the row cannot be read; a successful read replaces it with
    // the stored name.
    m_name->setText(item->text(0));
    Database *db = m_database ? m_database() : nullptr;
    if (!db)
        return;
    const Result<std::optional<TemplateRow>> row = TemplateStore(*db).row(TemplateTreeWidget::zidOf(item));
    if (!row || !row.value())
        return; // logged by the store
    m_findings->setRtf(row.value()->findings);
    m_conclusion->setRtf(row.value()->conclusion);
    // Only a non-blank organ is kept, trimmed, so changeTemplate writes it back with the row.
    if (!row.value()->organ.trimmed().isEmpty())
        m_organ = row.value()->organ.trimmed();
    m_name->setText(row.value()->name);
    // Clearing undo history stops Ctrl+Z from bringing back the previously loaded template's text.
    m_findings->document()->clearUndoRedoStacks();
    m_conclusion->document()->clearUndoRedoStacks();
    statusBar()->showMessage(row.value()->name);
}

void TemplateEditorWindow::addNode(bool asChild)
{
    if (!connected())
        return;
    // An empty field and a field of only blanks get different messages.
    if (m_name->text().isEmpty()) {
        m_shell.prompt().warn(TemplateTexts::nameNotEnteredCaption(), TemplateTexts::nameNotEntered());
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_shell.prompt().warn(TemplateTexts::nameInvalidCaption(), TemplateTexts::nameInvalid());
        return;
    }
    QTreeWidgetItem *selected = m_tree->currentItem();
    // Add makes a sibling of the selection, or a top-level node when nothing is selected; add
    // child places the node below the selection. For example, with node 12 selected under node 5,
    // add uses parent 5 and add child uses parent 12.
    QTreeWidgetItem *parentItem = asChild ? selected : (selected ? selected->parent() : nullptr);
    if (asChild && !selected) {
        m_shell.prompt().warn(TemplateTexts::noNodeSelectedCaption(), TemplateTexts::noNodeSelected());
        return;
    }
    const int parentZid = TemplateTreeWidget::zidOf(parentItem);
    const Result<int> zid =
        TemplateStore(*m_database()).addNode(parentZid, name, m_findings->handOver().rtf, m_conclusion->handOver().rtf);
    if (!zid) {
        m_shell.prompt().warn(TemplateTexts::addFailedCaption(), TemplateTexts::addFailed());
        return;
    }
    // The parent's children are read again so the new row appears among them. If the row is still
    // not in the tree, as at the top level, insertNode adds it without children.
    if (parentItem)
        m_tree->reloadChildren(parentItem);
    QTreeWidgetItem *item = m_tree->itemForZid(zid.value());
    if (!item)
        item = m_tree->insertNode(parentItem, TemplateNode{zid.value(), parentZid, name, false});
    m_tree->setCurrentItem(item);
    Q_EMIT treeChanged();
}

// Checks run in order: a selection, then a non-blank caption, then the connection; each failure
// stops before any write.
void TemplateEditorWindow::changeTemplate()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item) {
        m_shell.prompt().warn(TemplateTexts::noNodeSelectedCaption(), TemplateTexts::noNodeSelected());
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_shell.prompt().warn(TemplateTexts::emptyNameCaption(), TemplateTexts::emptyName());
        return;
    }
    if (!connected())
        return;
    TemplateRow row;
    row.zid = TemplateTreeWidget::zidOf(item);
    row.name = name;
    row.findings = m_findings->handOver().rtf;
    row.conclusion = m_conclusion->handOver().rtf;
    // m_organ comes from loadNode, so the row's organ is written back unchanged unless the fields
    // were cleared.
    row.organ = m_organ;
    if (!TemplateStore(*m_database()).update(row)) {
        m_shell.prompt().warn(TemplateTexts::editorTitle(), TemplateTexts::changeFailed());
        return;
    }
    item->setText(0, name);
    // The caption decides the sort order among siblings, so a renamed node may move.
    m_tree->resortSiblings(item);
    statusBar()->showMessage(name);
    Q_EMIT treeChanged();
}

void TemplateEditorWindow::deleteTemplate()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item) {
        m_shell.prompt().warn(TemplateTexts::noNodeSelectedCaption(), TemplateTexts::noNodeSelected());
        return;
    }
    if (!connected())
        return;
    TemplateStore store(*m_database());
    const int zid = TemplateTreeWidget::zidOf(item);
    // Children count whether or not this tree has loaded them.
    const Result<int> children = store.childCount(zid);
    // Children loaded in this tree block deletion even if the database count fails. A failed count
    // alone does not block, and remove() then reports HasChildren itself.
    if (item->childCount() > 0 || (children && children.value() > 0)) {
        m_shell.prompt().warn(TemplateTexts::deleteCaption(), TemplateTexts::hasChildren());
        return;
    }
    // Nothing is deleted unless the user answers yes.
    if (!m_shell.prompt().askYesNo(TemplateTexts::deleteCaption(), TemplateTexts::reallyDelete(), false))
        return;
    const Result<TemplateStore::RemoveOutcome> removed = store.remove(zid);
    if (!removed) {
        m_shell.prompt().warn(TemplateTexts::deleteCaption(), TemplateTexts::deleteFailed());
        return;
    }
    // NotFound is treated like Removed: the tree is updated as if the row had been deleted.
    if (removed.value() == TemplateStore::RemoveOutcome::HasChildren) {
        m_shell.prompt().warn(TemplateTexts::deleteCaption(), TemplateTexts::hasChildren());
        return;
    }
    // The parent's children are read again, without the deleted node;
    // deleting the current item directly would reload them while it dies.
    if (QTreeWidgetItem *parent = item->parent()) {
        m_tree->setCurrentItem(parent);
    } else {
        {
            // Signals are blocked so that deleting the current item does not run loadNode through
            // currentItemChanged; the fields are therefore cleared explicitly afterwards.
            const QSignalBlocker quiet(m_tree);
            delete item;
            m_tree->setCurrentItem(nullptr);
        }
        clearFields();
    }
    Q_EMIT treeChanged();
}

void TemplateEditorWindow::importFromReport()
{
    // Both fields are emptied first, so a report editor that is unavailable leaves its field empty
    // instead of unchanged.
    m_findings->clear();
    m_conclusion->clear();
    // Only plain text is taken from the report; its formatting is not imported.
    if (ReportRichEdit *r = m_reportFindings ? m_reportFindings() : nullptr)
        m_findings->setPlainText(r->reportPlainText());
    if (ReportRichEdit *r = m_reportConclusion ? m_reportConclusion() : nullptr)
        m_conclusion->setPlainText(r->reportPlainText());
}

void TemplateEditorWindow::writeToReport()
{
    // Each template text is appended to its report editor as plain text; a report editor that is
    // unavailable is skipped.
    auto add = [](ReportRichEdit *report, const ReportRichEdit *source) {
        if (!report)
            return;
        QTextDocument text;
        text.setPlainText(source->reportPlainText());
        TemplateDocuments::insert(report->document(), text, TemplateDocuments::Placement::Append, false);
    };
    add(m_reportFindings ? m_reportFindings() : nullptr, m_findings);
    add(m_reportConclusion ? m_reportConclusion() : nullptr, m_conclusion);
}

void TemplateEditorWindow::clearFields()
{
    m_name->clear();
    // Clearing the organ keeps a later 修改模板 from writing the previous template's organ to another
    // row.
    m_organ.clear();
    m_findings->clear();
    m_conclusion->clear();
}

void TemplateEditorWindow::linkExamPart()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item) {
        m_shell.prompt().warn(TemplateTexts::editorTitle(), TemplateTexts::noPartSelected());
        return;
    }
    if (!connected())
        return;
    // The dialog is modal and reads the exam parts and the current link itself; it writes links
    // without touching this window's fields.
    OrganLinkDialog dialog(*m_database(), m_shell.prompt(), TemplateTreeWidget::zidOf(item), item->text(0), this);
    dialog.exec();
}

void TemplateEditorWindow::autoFix()
{
    if (!connected())
        return;
    if (!m_shell.prompt().askYesNo(TemplateTexts::editorTitle(), TemplateTexts::confirmAutoFix(), false))
        return;
    // Rows may move to the top or be renamed, so on success the whole tree is read again.
    if (!TemplateStore(*m_database()).sp_modAutoFix()) {
        m_shell.prompt().warn(TemplateTexts::editorTitle(), TemplateTexts::operationFailed());
        return;
    }
    m_tree->reload();
    Q_EMIT treeChanged();
    m_shell.prompt().inform(TemplateTexts::editorTitle(), TemplateTexts::autoFixDone());
}

void TemplateEditorWindow::removeAllLineBreaks()
{
    if (!connected())
        return;
    if (!m_shell.prompt().askYesNo(TemplateTexts::editorTitle(), TemplateTexts::confirmRemoveLineBreaks(), false))
        return;
    if (!TemplateStore(*m_database()).removeLineBreaks()) {
        m_shell.prompt().warn(TemplateTexts::editorTitle(), TemplateTexts::operationFailed());
        return;
    }
    // The current node is loaded again so the editors show the changed texts; otherwise a later
    // 修改模板 would write the old texts, line breaks included, back to the row.
    loadNode(m_tree->currentItem());
    m_shell.prompt().inform(TemplateTexts::editorTitle(), TemplateTexts::lineBreaksRemoved());
}

void TemplateEditorWindow::applyDefaultFont()
{
    // Nothing happens without a target editor or station parameters to read the font from.
    if (!m_menuTarget || !m_shell.context().params)
        return;
    const EditorSettings::EditorFont font = EditorSettings::readEditorFont(*m_shell.context().params);
    QTextCharFormat format;
    format.setFont(font.font);
    if (font.colour)
        format.setForeground(*font.colour);
    QTextCursor c(m_menuTarget->document());
    c.select(QTextCursor::Document);
    // Merging sets the font over the whole document but keeps other character attributes such as
    // bold; the colour changes only when one is configured.
    c.mergeCharFormat(format);
    // The default font also changes, so text with no format of its own uses the new font.
    m_menuTarget->document()->setDefaultFont(font.font);
}

void TemplateEditorWindow::replaceSelection(const std::function<QString(const QString &)> &edit)
{
    if (!m_menuTarget)
        return;
    QTextCursor c = m_menuTarget->textCursor();
    // selectedText gives paragraph breaks as U+2029, so the edit functions see them in that form.
    const QString before = c.selectedText();
    const QString after = edit(before);
    // An unchanged result edits nothing and adds no undo step.
    if (after == before)
        return;
    const int start = c.selectionStart();
    c.insertText(after);
    c.setPosition(start);
    // The inserted text is selected again. For example, "[|a|b|c]" inserted at 20 leaves 20..28
    // selected.
    c.setPosition(start + int(after.size()), QTextCursor::KeepAnchor);
    m_menuTarget->setTextCursor(c);
}

} // namespace usws
