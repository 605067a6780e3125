/*
 * Dialog for designing a report format. A tree of bands and objects sits on the left, a rendered
 * preview in the middle, and a property panel with checker results on the right. Every edit goes
 * through the TemplateDocument m_doc, followed by refresh(), which rebuilds the tree, re-renders
 * the preview and re-applies m_selected, so all views follow the document. select() normalizes the
 * shared selection and pushes it to the tree, form and highlight. Presses on the preview select an
 * object and start a move or resize, and the release commits one undoable edit rounded to half
 * millimetres. Text still being typed in the property panel is committed before actions that
 * change the selection or the document.
 */
#include "ReportDesignerWindow.h"

#include "TemplatePropertyPanel.h"
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "output/OutputSettings.h"
#include "output/ReportFormatStore.h"
#include "output/designer/ReportFormatFile.h"
#include "output/designer/TemplateChecker.h"
#include "output/ui/PreviewPageView.h"
#include "shell/UserPrompt.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace usws {

namespace {

// Kind word appended in parentheses after each object's label in the tree; an unlisted kind gives
// an empty string.
QString kindWord(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text:
        return QStringLiteral("文本");
    case ObjectKind::Rich:
        return QStringLiteral("富文本");
    case ObjectKind::Picture:
        return QStringLiteral("图片");
    case ObjectKind::Line:
        return QStringLiteral("线条");
    case ObjectKind::Rect:
        return QStringLiteral("方框");
    }
    return {};
}

// Band kind word shown in brackets after each band's label in the tree.
QString bandWord(BandKind kind)
{
    switch (kind) {
    case BandKind::PageHeader:
        return QStringLiteral("页眉");
    case BandKind::ReportTitle:
        return QStringLiteral("报表标题");
    case BandKind::ColumnHeader:
        return QStringLiteral("栏头");
    case BandKind::MasterData:
        return QStringLiteral("主数据");
    case BandKind::Summary:
        return QStringLiteral("报表汇总");
    case BandKind::PageFooter:
        return QStringLiteral("页脚");
    }
    return {};
}

// Base window title; refresh() appends the file name and " *" while the document is modified.
const QString Caption = QStringLiteral("报告单设计");

// Lengths moved or resized with the mouse land on half millimetres, which a
// hand on a mouse can hit and a printed page shows as aligned.
double roundMm(double mm)
{
    // Doubles, rounds to the nearest integer, then halves. For example, 12.26 gives 24.52, which
    // rounds to 25, giving 12.5.
    return std::round(mm * 2) / 2;
}

} // namespace

ReportDesignerWindow::ReportDesignerWindow(QString folder, ContractValues values, UserPrompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_folder(std::move(folder))
    , m_values(std::move(values))
    , m_prompt(prompt)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(Caption);
    setSizeGripEnabled(true);
    resize(1400, 860);
    // The sample row feeds the preview until a real case is looked up.
    m_caseRow = DesignPreview::sampleCaseRow();

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    // updateCommands() later finds these actions by caption text, so captions must stay unique and
    // match the strings used there.
    command(bar, QStringLiteral("打开"), [this] { chooseAndOpen(); });
    command(bar, QStringLiteral("保存"), [this] { save(); })->setShortcut(QKeySequence::Save);
    command(bar, QStringLiteral("另存为"), [this] { askSaveAs(); });
    bar->addSeparator();
    command(bar, QStringLiteral("撤销"), [this] { undo(); })->setShortcut(QKeySequence::Undo);
    command(bar, QStringLiteral("重做"), [this] { redo(); })->setShortcut(QKeySequence::Redo);
    bar->addSeparator();
    command(bar, QStringLiteral("添加文本"), [this] { addObject(ObjectKind::Text); });
    command(bar, QStringLiteral("添加富文本"), [this] { addObject(ObjectKind::Rich); });
    command(bar, QStringLiteral("添加图片"), [this] { addObject(ObjectKind::Picture); });
    command(bar, QStringLiteral("添加线条"), [this] { addObject(ObjectKind::Line); });
    command(bar, QStringLiteral("复制"), [this] { duplicateSelected(); });
    command(bar, QStringLiteral("删除"), [this] { removeSelected(); })->setShortcut(QKeySequence::Delete);
    command(bar, QStringLiteral("上移"), [this] { moveSelected(-1); });
    command(bar, QStringLiteral("下移"), [this] { moveSelected(1); });
    bar->addSeparator();
    command(bar, QStringLiteral("检查"), [this] { check(); });

    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("TemplateTree"));
    m_tree->setHeaderLabel(QStringLiteral("带区和对象"));
    m_tree->setAccessibleName(QStringLiteral("带区和对象"));
    // Each tree item stores its (band, object) pair as a QPoint. select() runs only when that
    // differs from the current selection.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!current)
            return;
        const QPoint at = current->data(0, Qt::UserRole).toPoint();
        if (TemplateItem{at.x(), at.y()} != m_selected)
            select(TemplateItem{at.x(), at.y()});
    });

    auto *middle = new QWidget(split);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(middle);
    m_view = new PreviewPageView;
    scroll->setWidget(m_view);
    scroll->setAlignment(Qt::AlignHCenter);
    middleLayout->addWidget(scroll, 1);
    connect(m_view, &PreviewPageView::pagePressed, this, [this](int page, QPointF at) {
        // A press on the selected object keeps it (its corner may lie over
        // a neighbour); elsewhere it selects what is under the mouse.
        const bool onSelected = m_doc.object(m_selected) && m_view->highlight().adjusted(-3, -3, 3, 3).contains(at);
        if (!onSelected)
            selectAt(page, at);
        // Read after selectAt, since the press may have changed the selection and its highlight.
        const QRectF box = m_view->highlight();
        m_drag = Drag::None;
        if (m_doc.object(m_selected) && box.adjusted(-3, -3, 3, 3).contains(at)) {
            // The box is widened by 3 units so a press just outside still grabs it. A press within
            // 8 units (Manhattan distance) of the bottom-right corner resizes; elsewhere it moves.
            // For example, an offset of (3,4) from the corner gives 7, so it resizes.
            m_drag = (box.bottomRight() - at).manhattanLength() <= 8 ? Drag::Resize : Drag::Move;
            m_dragStart = at;
            m_dragBox = box;
        }
    });
    connect(m_view, &PreviewPageView::pageDragged, this, [this](int page, QPointF at) { dragTo(page, at, false); });
    connect(m_view, &PreviewPageView::pageReleased, this, [this](int page, QPointF at) { dragTo(page, at, true); });

    auto *data = new QHBoxLayout;
    middleLayout->addLayout(data);
    auto *sample = new QToolButton(middle);
    sample->setText(QStringLiteral("样例数据"));
    sample->setAccessibleName(sample->text());
    connect(sample, &QToolButton::clicked, this, &ReportDesignerWindow::previewSample);
    data->addWidget(sample);
    data->addWidget(new QLabel(QStringLiteral("样例图片数:"), middle));
    m_pictures = new QSpinBox(middle);
    m_pictures->setRange(0, 6);
    m_pictures->setValue(m_samplePictures);
    m_pictures->setAccessibleName(QStringLiteral("样例图片数"));
    connect(m_pictures, &QSpinBox::valueChanged, this, &ReportDesignerWindow::setSamplePictures);
    data->addWidget(m_pictures);
    data->addSpacing(20);
    m_caseNumber = new QLineEdit(middle);
    m_caseNumber->setPlaceholderText(QStringLiteral("检查号"));
    m_caseNumber->setAccessibleName(QStringLiteral("检查号"));
    m_caseNumber->setVisible(false);
    data->addWidget(m_caseNumber);
    auto *byCase = new QToolButton(middle);
    byCase->setText(QStringLiteral("预览病例"));
    byCase->setAccessibleName(byCase->text());
    byCase->setVisible(false);
    connect(byCase, &QToolButton::clicked, this, [this] { previewCase(m_caseNumber->text()); });
    connect(m_caseNumber, &QLineEdit::returnPressed, byCase, &QToolButton::click);
    data->addWidget(byCase);
    m_caseAction = new QAction(this); // carries the visibility of the case controls
    connect(m_caseAction, &QAction::changed, this, [this, byCase] {
        m_caseNumber->setVisible(m_caseAction->isVisible());
        byCase->setVisible(m_caseAction->isVisible());
    });
    // Case controls stay hidden until setCaseLookup supplies a lookup.
    m_caseAction->setVisible(false);
    data->addStretch();

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *formScroll = new QScrollArea(right);
    formScroll->setWidgetResizable(true);
    m_form = new TemplatePropertyPanel;
    formScroll->setWidget(m_form);
    rightLayout->addWidget(formScroll, 3);
    rightLayout->addWidget(new QLabel(QStringLiteral("检查结果:"), right));
    m_problems = new QListWidget(right);
    m_problems->setObjectName(QStringLiteral("TemplateProblems"));
    m_problems->setAccessibleName(QStringLiteral("检查结果"));
    m_problems->setWordWrap(true);
    rightLayout->addWidget(m_problems, 1);
    // Each property edit already changed the document, so a refresh is enough to update the tree,
    // preview and title.
    connect(m_form, &TemplatePropertyPanel::edited, this, &ReportDesignerWindow::refresh);

    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({260, 800, 340});
    // Draws the initially empty document so the views start consistent.
    refresh();
}

// Warns and returns null when no format is chosen. Contract values are built from stored settings
// and the report title.
ReportDesignerWindow *ReportDesignerWindow::edit(QWidget *parent, const QString &folder, const QString &fileName,
                                                 ConfigStore &params, UserPrompt &prompt)
{
    if (fileName.isEmpty()) {
        prompt.warn(QStringLiteral("修改报告单"), QStringLiteral("请先选择报告格式"));
        return nullptr;
    }
    const QString title = storedString(params, keys::ReportTitle);
    auto *window =
        new ReportDesignerWindow(folder, OutputSettings::read(params).contractValues({}, title), prompt, parent);
    // With WA_DeleteOnClose the window frees itself on close. On an open failure it was never
    // shown, so it is deleted directly.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->openFile(fileName)) {
        delete window;
        return nullptr;
    }
    // open() shows the dialog window-modally and returns immediately, so the returned pointer is
    // live while the dialog is open.
    window->open();
    return window;
}

// The caption also serves as the action's object name and the button's accessible name.
QAction *ReportDesignerWindow::command(QToolBar *bar, const QString &caption, const std::function<void()> &run)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(caption);
    connect(a, &QAction::triggered, this, [run] { run(); });
    if (QWidget *w = bar->widgetForAction(a))
        w->setAccessibleName(caption);
    return a;
}

// Linear search over all child actions; the first whose text matches wins, and null is returned if
// none does.
QAction *ReportDesignerWindow::action(const QString &caption) const
{
    for (QAction *a : findChildren<QAction *>())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// An empty lookup hides the case number field and its button again.
void ReportDesignerWindow::setCaseLookup(CaseLookup lookup)
{
    m_findCase = std::move(lookup);
    m_caseAction->setVisible(bool(m_findCase));
}

bool ReportDesignerWindow::openFile(const QString &fileName)
{
    const Result<ReportTemplate> opened = ReportFormatFile::open(m_folder, fileName);
    if (!opened) {
        m_prompt.warn(QStringLiteral("打开报告格式"), opened.error());
        return false;
    }
    // A new document replaces the old one, which also resets the undo history and revisions.
    m_doc = TemplateDocument(opened.value());
    m_fileName = fileName;
    // Selects the first band if there is one, so the add commands have a band to target.
    m_selected = m_doc.report().bands.isEmpty() ? TemplateItem{} : TemplateItem{0, -1};
    refresh();
    // Checked right away so problems in the opened file show without a click.
    check();
    return true;
}

void ReportDesignerWindow::chooseAndOpen()
{
    // Asks about unsaved changes before another file can replace them.
    if (!confirmLeave())
        return;
    bool ok = false;
    const QStringList names = ReportFormatStore(m_folder).formats();
    const QString name = QInputDialog::getItem(this, QStringLiteral("打开"), QStringLiteral("报告格式:"), names,
                                               qMax(0, int(names.indexOf(m_fileName))), false, &ok);
    if (ok && !name.isEmpty())
        openFile(name);
}

bool ReportDesignerWindow::save()
{
    // Commits pending typing so the saved file includes it.
    m_form->commitTyping();
    if (m_fileName.isEmpty()) {
        askSaveAs();
        // askSaveAs reports nothing, so success is read as the document no longer being modified.
        return !m_doc.modified();
    }
    const Status saved = ReportFormatFile::save(m_folder, m_fileName, m_doc.report());
    if (!saved) {
        // Runs the checker first so the problem list shows why the save may have been refused.
        check();
        m_prompt.warn(QStringLiteral("保存报告格式"), saved.error());
        return false;
    }
    m_doc.markSaved();
    // Replaces the checker results with a saved message.
    showProblems({QStringLiteral("已保存: ") + m_fileName});
    refresh();
    return true;
}

bool ReportDesignerWindow::saveAs(const QString &typedName)
{
    m_form->commitTyping();
    // fileNameFor yields an empty name for typed text it cannot use.
    const QString name = ReportFormatFile::fileNameFor(typedName);
    if (name.isEmpty()) {
        m_prompt.warn(QStringLiteral("另存为"), ReportFormatFile::notBareText(typedName));
        return false;
    }
    // Overwriting asks only when the target differs from the current file and already exists; the
    // default answer is no.
    if (name != m_fileName && ReportFormatStore(m_folder).formats().contains(name) &&
        !m_prompt.askYesNo(QStringLiteral("另存为"), QStringLiteral("报告格式 %1 已存在，是否覆盖?").arg(name), false))
        return false;
    const QString previous = m_fileName;
    m_fileName = name;
    if (!save()) {
        // On failure the previous file name is restored so the title and later saves still point
        // to it.
        m_fileName = previous;
        refresh();
        return false;
    }
    return true;
}

void ReportDesignerWindow::askSaveAs()
{
    bool ok = false;
    // Prefilled with the current file name; cancelling the dialog does nothing.
    const QString typed = QInputDialog::getText(this, QStringLiteral("另存为"), QStringLiteral("报告格式文件名:"),
                                                QLineEdit::Normal, m_fileName, &ok);
    if (ok)
        saveAs(typed);
}

bool ReportDesignerWindow::check()
{
    const QList<TemplateProblem> found = TemplateChecker::check(m_doc.report());
    QStringList texts;
    for (const TemplateProblem &p : found)
        texts << p.text;
    // A single "passed" line replaces an empty list. The return value is true only when no
    // problems were found.
    showProblems(texts.isEmpty() ? QStringList{QStringLiteral("检查通过")} : texts);
    return found.isEmpty();
}

void ReportDesignerWindow::showProblems(const QStringList &texts)
{
    m_problems->clear();
    m_problems->addItems(texts);
}

bool ReportDesignerWindow::previewCase(const QString &csid)
{
    // Returns false without a prompt when there is no lookup or the case id is blank; the id is
    // trimmed before lookup.
    if (!m_findCase || csid.trimmed().isEmpty())
        return false;
    const Result<QVariantMap> row = m_findCase(csid.trimmed());
    if (!row) {
        m_prompt.warn(QStringLiteral("预览病例"), row.error());
        return false;
    }
    m_caseRow = row.value();
    renderPreview();
    return true;
}

void ReportDesignerWindow::previewSample()
{
    m_caseRow = DesignPreview::sampleCaseRow();
    renderPreview();
}

void ReportDesignerWindow::setSamplePictures(int count)
{
    // Clamped to the same 0–6 range as the spin box. The box is set only when it differs, so the
    // call arriving from its own valueChanged does not set it again.
    m_samplePictures = qBound(0, count, 6);
    if (m_pictures->value() != m_samplePictures)
        m_pictures->setValue(m_samplePictures);
    renderPreview();
}

// Selecting the same item again does not commit, which keeps a refresh during typing from cutting
// it off.
void ReportDesignerWindow::select(TemplateItem item)
{
    // What was typed for the item being left belongs to that item.
    if (item != m_selected)
        m_form->commitTyping();
    // An unknown band clears the selection, and an unknown object falls back to its band, so
    // m_selected is always valid or empty.
    if (!m_doc.band(item))
        item = {};
    else if (item.object >= 0 && !m_doc.object(item))
        item.object = -1;
    m_selected = item;
    for (int b = 0; b < m_tree->topLevelItemCount(); ++b) {
        QTreeWidgetItem *band = m_tree->topLevelItem(b);
        QTreeWidgetItem *target = item.object < 0 ? band : band->child(item.object);
        if (b == item.band && target) {
            // Signals are blocked so setting the current item does not re-enter select() through
            // currentItemChanged.
            const QSignalBlocker block(m_tree);
            m_tree->setCurrentItem(target);
            break;
        }
    }
    m_form->showItem(&m_doc, m_selected);
    updateHighlight();
    updateCommands();
}

// Finds the name of the object drawn under the point and looks it up. A press on a band area or on
// nothing keeps the current selection.
void ReportDesignerWindow::selectAt(int page, QPointF unitPos)
{
    if (page < 0 || page >= m_page.pages.size())
        return;
    const TemplateItem item = m_doc.find(DesignPreview::objectAt(m_page.pages.at(page), unitPos));
    if (item.isObject())
        select(item);
}

void ReportDesignerWindow::buildTree()
{
    const QSignalBlocker block(m_tree);
    const ReportTemplate &t = m_doc.report();
    auto bandText = [&](int b) {
        return m_doc.label({b, -1}) + QStringLiteral(" [") + bandWord(t.bands.at(b).kind) + QLatin1Char(']');
    };
    auto objectText = [&](int b, int o) {
        return m_doc.label({b, o}) + QStringLiteral(" (") + kindWord(t.bands.at(b).objects.at(o).kind) +
               QLatin1Char(')');
    };
    // The same shape (a property edit) only renames items, so that an edit
    // committed while the tree changes its current item leaves it intact.
    bool sameShape = m_tree->topLevelItemCount() == t.bands.size();
    for (int b = 0; sameShape && b < t.bands.size(); ++b)
        sameShape = m_tree->topLevelItem(b)->childCount() == t.bands.at(b).objects.size();
    if (sameShape) {
        for (int b = 0; b < t.bands.size(); ++b) {
            m_tree->topLevelItem(b)->setText(0, bandText(b));
            for (int o = 0; o < t.bands.at(b).objects.size(); ++o)
                m_tree->topLevelItem(b)->child(o)->setText(0, objectText(b, o));
        }
        return;
    }
    // A different shape rebuilds every item and stores each (band, object) pair for the selection
    // handler.
    m_tree->clear();
    for (int b = 0; b < t.bands.size(); ++b) {
        auto *bandItem = new QTreeWidgetItem(m_tree, {bandText(b)});
        bandItem->setData(0, Qt::UserRole, QPoint(b, -1));
        for (int o = 0; o < t.bands.at(b).objects.size(); ++o) {
            auto *objectItem = new QTreeWidgetItem(bandItem, {objectText(b, o)});
            objectItem->setData(0, Qt::UserRole, QPoint(b, o));
        }
    }
    m_tree->expandAll();
}

void ReportDesignerWindow::refresh()
{
    // The tree is built before select() so it can find items, and the preview is rendered first so
    // the highlight uses the new pages.
    buildTree();
    renderPreview();
    select(m_selected);
    setWindowTitle(Caption + (m_fileName.isEmpty() ? QString() : QStringLiteral(" - ") + m_fileName) +
                   (m_doc.modified() ? QStringLiteral(" *") : QString()));
}

void ReportDesignerWindow::renderPreview()
{
    // Rendered from the document, contract values, current case row and sample picture count.
    m_page = m_previewer.render(m_doc.report(), m_values, m_caseRow, m_samplePictures);
    m_view->setReport(m_page);
    updateHighlight();
}

// Highlights the first page where the selected object appears by name; a null box means it is not
// on that page. With no object or no match, the highlight is cleared.
void ReportDesignerWindow::updateHighlight()
{
    const ReportObject *o = m_doc.object(m_selected);
    for (int p = 0; o && p < m_page.pages.size(); ++p) {
        const QRectF box = DesignPreview::objectBounds(m_page.pages.at(p), o->name);
        if (!box.isNull()) {
            m_view->setHighlight(p, box);
            return;
        }
    }
    m_view->setHighlight(-1, {});
}

void ReportDesignerWindow::updateCommands()
{
    // Copy and delete need an object. Move and add need only a band, which an object selection
    // also has.
    const bool object = m_doc.object(m_selected) != nullptr;
    action(QStringLiteral("撤销"))->setEnabled(m_doc.canUndo());
    action(QStringLiteral("重做"))->setEnabled(m_doc.canRedo());
    action(QStringLiteral("复制"))->setEnabled(object);
    action(QStringLiteral("删除"))->setEnabled(object);
    const bool any = m_doc.band(m_selected) != nullptr;
    action(QStringLiteral("上移"))->setEnabled(any);
    action(QStringLiteral("下移"))->setEnabled(any);
    for (const char *add : {"添加文本", "添加富文本", "添加图片", "添加线条"})
        action(QString::fromUtf8(add))->setEnabled(any);
}

void ReportDesignerWindow::addObject(ObjectKind kind)
{
    m_form->commitTyping();
    // The object is added to the selected band, or to the selected object's band.
    const TemplateItem added = m_doc.addObject(m_selected.band, kind);
    if (!added.isObject())
        return;
    m_selected = added;
    refresh();
}

void ReportDesignerWindow::removeSelected()
{
    if (!m_doc.object(m_selected))
        return;
    // The selection becomes the item remove() chose, so a neighbour stays selected.
    m_selected = m_doc.remove(m_selected);
    refresh();
}

void ReportDesignerWindow::duplicateSelected()
{
    m_form->commitTyping();
    const TemplateItem copy = m_doc.duplicate(m_selected);
    if (copy.isObject()) {
        m_selected = copy;
        refresh();
    }
}

void ReportDesignerWindow::moveSelected(int step)
{
    m_form->commitTyping();
    // move() returns the item's new position, or the same item when it cannot move.
    m_selected = m_doc.move(m_selected, step);
    refresh();
}

void ReportDesignerWindow::undo()
{
    m_form->commitTyping();
    m_doc.undo();
    refresh();
}

void ReportDesignerWindow::redo()
{
    m_doc.redo();
    refresh();
}

void ReportDesignerWindow::dragTo(int page, QPointF unitPos, bool finished)
{
    // Drags that did not start on the selected object are ignored.
    if (m_drag == Drag::None)
        return;
    const QPointF delta = unitPos - m_dragStart;
    QRectF box = m_dragBox;
    // A move shifts the whole box; a resize drags only the bottom-right corner.
    if (m_drag == Drag::Move)
        box.translate(delta);
    else
        box.setBottomRight(box.bottomRight() + delta);
    // While dragging, only the highlight follows the mouse; the document changes on release.
    if (!finished) {
        m_view->setHighlight(page, box.normalized());
        return;
    }
    // The kind of drag is saved before resetting, for the edit lambda below.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    // Movement under 1 unit counts as a click and only restores the highlight.
    if (delta.manhattanLength() < 1) {
        updateHighlight();
        return;
    }
    const double k = ReportUnits::PerMm;
    m_doc.editObject(m_selected, [&](ReportObject &o) {
        QRectF mm = TemplateDocument::rectMm(o);
        if (drag == Drag::Move) {
            // The delta is converted to millimetres and rounded. For example, a left edge of 10 mm
            // dragged 2.3 mm lands at 12.5 mm.
            mm.moveTopLeft(QPointF(roundMm(mm.left() + delta.x() / k), roundMm(mm.top() + delta.y() / k)));
        } else {
            // Width and height cannot go below zero. For example, a width of 30 mm grown by 4.8 mm
            // becomes 35 mm.
            mm.setWidth(qMax(0.0, roundMm(mm.width() + delta.x() / k)));
            mm.setHeight(qMax(0.0, roundMm(mm.height() + delta.y() / k)));
        }
        TemplateDocument::setRectMm(o, mm);
    });
    refresh();
}

bool ReportDesignerWindow::confirmLeave()
{
    // Commits typing first so unsaved text counts toward modified().
    m_form->commitTyping();
    if (!m_doc.modified())
        return true;
    // Yes saves and proceeds only if the save succeeds; No discards; Cancel stays.
    switch (m_prompt.askYesNoCancel(Caption, QStringLiteral("报告格式已修改，是否保存?"))) {
    case UserPrompt::Answer::Yes:
        return save();
    case UserPrompt::Answer::No:
        return true;
    case UserPrompt::Answer::Cancel:
        break;
    }
    return false;
}

// Closing the dialog goes through the same unsaved-changes prompt.
void ReportDesignerWindow::reject()
{
    if (confirmLeave())
        QDialog::reject();
}

} // namespace usws
