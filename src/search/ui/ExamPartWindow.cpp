/*
 * A top-level window for choosing a case's exam parts. On the left is a checkable list of parts,
 * filtered by part class, with the selection text and its fee below. On the right are tabs for
 * picking and editing part groups and for the class, method, route and item-name lists. The
 * selection text ("A|B") is the shared state: fillParts ticks entries from it, rebuildSelection
 * writes it back from the ticks, and recomputeFee sums per-part fees read from the catalogue.
 * m_filling silences the list's change handler while code sets ticks in bulk. confirmChoice hands
 * everything to the confirm port and closes the window only when that succeeds.
 */
#include "ExamPartWindow.h"

#include "ExamPartCatalogueDialog.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "search/ExamPartConfirmation.h"
#include "shell/UserPrompt.h"
#include "users/LoggedInUser.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace usws {

namespace {

// Object and accessible names are set to the caption, so the button can be found by its text.
QPushButton *button(const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(caption);
    b->setAccessibleName(caption);
    return b;
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Qt::Window makes the widget a separate top-level window, even though it has a parent.
ExamPartWindow::ExamPartWindow(Ports ports, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ports(std::move(ports))
{
    setObjectName(QStringLiteral("ExamPartWindow"));
    setWindowTitle(caption());
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildPartSide(), 1);
    layout->addWidget(buildTabs(), 1);
    resize(720, 520);
}

QWidget *ExamPartWindow::buildPartSide()
{
    auto *side = new QWidget;
    auto *v = new QVBoxLayout(side);
    v->setContentsMargins(0, 0, 0, 0);

    auto *choose = new QGroupBox(QStringLiteral("请选择检查项目"));
    choose->setObjectName(choose->title());
    auto *ch = new QHBoxLayout(choose);
    m_parts = new QListWidget;
    m_parts->setObjectName(QStringLiteral("bwlist"));
    m_parts->setAccessibleName(QStringLiteral("bwlist"));
    connect(m_parts, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        // Ticks set by fill, group or reset code arrive here too and are skipped while m_filling
        // is set. A user toggle first rebuilds the selection text, and then the fee is recomputed
        // from it, so the order matters.
        if (m_filling)
            return;
        rebuildSelection();
        recomputeFee();
    });
    // A press anywhere on an entry toggles it, not only on its box: the
    // entries show their box but leave the toggling to this one handler.
    connect(m_parts, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { togglePart(item->text()); });
    m_parts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_parts, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The part list's context menu offers only the catalogue editor.
        QMenu menu(this);
        QAction *edit = menu.addAction(ExamPartCatalogueDialog::caption());
        if (menu.exec(m_parts->viewport()->mapToGlobal(at)) == edit)
            editCatalogue();
    });
    m_classes = new QListWidget;
    m_classes->setObjectName(QStringLiteral("lst_BWCkass"));
    m_classes->setMaximumWidth(110);
    connect(m_classes, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseClass(item->text()); });
    ch->addWidget(m_parts, 3);
    ch->addWidget(m_classes, 1);
    v->addWidget(choose, 1);

    auto *chosen = new QGroupBox(QStringLiteral("检查项目"));
    chosen->setObjectName(chosen->title());
    auto *g = new QGridLayout(chosen);
    m_selection = new QLineEdit;
    m_selection->setObjectName(QStringLiteral("bwedit"));
    m_selection->setAccessibleName(QStringLiteral("bwedit"));
    // The fee starts as "0" and is replaced by the case's fee when the window is shown.
    m_fee = new QLineEdit(QStringLiteral("0"));
    m_fee->setObjectName(QStringLiteral("费用:"));
    m_fee->setAccessibleName(QStringLiteral("费用:"));
    g->addWidget(m_selection, 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("费用:")), 1, 0);
    g->addWidget(m_fee, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("元")), 1, 2);
    v->addWidget(chosen);

    auto *buttons = new QHBoxLayout;
    QPushButton *ok = button(QStringLiteral("确认"));
    QPushButton *again = button(QStringLiteral("重选"));
    QPushButton *back = button(QStringLiteral("返回"));
    connect(ok, &QPushButton::clicked, this, [this] { confirmChoice(); });
    connect(again, &QPushButton::clicked, this, [this] { reset(); });
    // "返回" only closes the window; the selection stays for the next showing.
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(again);
    buttons->addWidget(back);
    v->addLayout(buttons);
    return side;
}

QWidget *ExamPartWindow::buildTabs()
{
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("ExamPartTabs"));

    m_groups = new QListWidget;
    m_groups->setObjectName(QStringLiteral("部位组合"));
    connect(m_groups, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseGroup(item->text()); });
    m_tabs->addTab(m_groups, QStringLiteral("部位组合"));

    auto *edit = new QWidget;
    auto *eg = new QGridLayout(edit);
    m_groupName = new QLineEdit;
    m_groupName->setObjectName(QStringLiteral("组合名称"));
    m_groupFee = new QLineEdit;
    m_groupFee->setObjectName(QStringLiteral("组合收费"));
    eg->addWidget(new QLabel(QStringLiteral("组合名称")), 0, 0);
    eg->addWidget(m_groupName, 0, 1, 1, 2);
    eg->addWidget(new QLabel(QStringLiteral("组合收费")), 1, 0);
    eg->addWidget(m_groupFee, 1, 1, 1, 2);
    QPushButton *add = button(QStringLiteral("增加"));
    QPushButton *modify = button(QStringLiteral("修改"));
    QPushButton *remove = button(QStringLiteral("删除"));
    connect(add, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(modify, &QPushButton::clicked, this, [this] { modifyGroup(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteGroup(); });
    eg->addWidget(add, 2, 0);
    eg->addWidget(modify, 2, 1);
    eg->addWidget(remove, 2, 2);
    eg->setRowStretch(3, 1);
    m_tabs->addTab(edit, QStringLiteral("修改部位组合"));

    auto *cats = new QWidget;
    auto *cg = new QGridLayout(cats);
    m_class = listBox(QStringLiteral("检查大类"), ExamCategoryLists::Kind::Class);
    m_method = listBox(QStringLiteral("检查方法"), ExamCategoryLists::Kind::Method);
    m_route = listBox(QStringLiteral("检查途径"), ExamCategoryLists::Kind::Route);
    // The item name is chosen among the classes.
    m_itemName = listBox(QStringLiteral("检查项目名称"), ExamCategoryLists::Kind::Class);
    int row = 0;
    for (QComboBox *box : {m_class, m_method, m_route, m_itemName}) {
        // Each row's label is the box's object name.
        cg->addWidget(new QLabel(box->objectName()), row, 0);
        cg->addWidget(box, row, 1);
        ++row;
    }
    cg->setRowStretch(row, 1);
    m_tabs->addTab(cats, QStringLiteral("检查大类"));
    return m_tabs;
}

QComboBox *ExamPartWindow::listBox(const QString &name, ExamCategoryLists::Kind kind)
{
    auto *box = new QComboBox;
    // The box is editable but NoInsert keeps typed text out of its items, so only the context-menu
    // commands change the list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setObjectName(name);
    box->setAccessibleName(name);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, [this, box, kind](const QPoint &at) {
        QMenu menu(this);
        for (const QString &c :
             {QStringLiteral("增加"), QStringLiteral("修改"), QStringLiteral("删除"), QStringLiteral("设为默认值")})
            menu.addAction(c);
        if (QAction *chosen = menu.exec(box->mapToGlobal(at)))
            categoryCommand(box, kind, chosen->text());
    });
    return box;
}

// Without a prompt port the message is silently dropped.
void ExamPartWindow::refuse(const QString &text)
{
    if (m_ports.prompt)
        m_ports.prompt->warn(caption(), text);
}

// Database errors are logged in full and then shown behind a fixed prefix.
void ExamPartWindow::failed(const QString &error)
{
    appLog(caption(), error);
    refuse(QStringLiteral("数据库操作失败：\n") + error);
}

// The right is checked under the given command name. A missing user counts as no right.
bool ExamPartWindow::mayMaintain(const QString &command)
{
    if (m_ports.user && checkRight(*m_ports.user, Right::SysSetup, command))
        return true;
    if (m_ports.prompt)
        m_ports.prompt->warn(noRightCaption(), noRightText());
    return false;
}

QString ExamPartWindow::selectionText() const
{
    return m_selection->text();
}

QString ExamPartWindow::feeText() const
{
    return m_fee->text();
}

void ExamPartWindow::fillParts(const QString &className)
{
    // Every catalogue part's fee is keyed by name, and the first entry wins for duplicate names.
    const Result<QList<ExamPart>> all = m_ports.catalogue->parts();
    if (!all) {
        failed(all.error());
        return;
    }
    m_fees.clear();
    for (const ExamPart &p : all.value())
        if (!m_fees.contains(p.name))
            m_fees.insert(p.name, p.fee);
    // Entries already in the selection are kept ticked. With class "X" holding B and C and
    // selection "A|B", the list becomes A, B, C with A and B ticked. With no class the list is the
    // whole catalogue, so a selected name missing from it is not listed, though it remains in the
    // selection text.
    QStringList names = ExamPartCatalogue::splitSelection(m_selection->text());
    const QStringList ticked = names;
    if (className.isEmpty()) {
        // The whole catalogue in its order, as the window first shows it.
        names.clear();
        for (const ExamPart &p : all.value())
            names << p.name;
    } else {
        const Result<QList<ExamPart>> ofClass = m_ports.catalogue->parts(className);
        if (!ofClass) {
            failed(ofClass.error());
            return;
        }
        for (const ExamPart &p : ofClass.value())
            if (!names.contains(p.name))
                names << p.name;
    }
    m_filling = true;
    m_parts->clear();
    for (const QString &n : names) {
        // A name already listed is skipped, so duplicates show once.
        if (!m_parts->findItems(n, Qt::MatchExactly).isEmpty())
            continue;
        auto *item = new QListWidgetItem(n, m_parts);
        // No ItemIsUserCheckable flag: a click on the box does not toggle it, and togglePart (via
        // itemClicked) is the only way the user ticks an entry.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(ticked.contains(n) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void ExamPartWindow::fillGroups()
{
    // The group list is rebuilt from the catalogue's group names.
    const Result<QStringList> names = m_ports.catalogue->groupNames();
    if (!names) {
        failed(names.error());
        return;
    }
    m_groups->clear();
    m_groups->addItems(names.value());
}

void ExamPartWindow::fillCategoryLists()
{
    using K = ExamCategoryLists::Kind;
    // Without a lists port the category boxes stay as they are.
    if (!m_ports.lists)
        return;
    for (const auto &[box, kind] : {std::pair{m_class, K::Class}, std::pair{m_method, K::Method},
                                    std::pair{m_route, K::Route}, std::pair{m_itemName, K::Class}}) {
        const Result<QStringList> names = m_ports.lists->names(kind);
        // The first failing list stops the loop, leaving later boxes unfilled.
        if (!names) {
            failed(names.error());
            return;
        }
        box->clear();
        box->addItems(names.value());
        // Class, method and route show the station default; the item-name box has none.
        if (box != m_itemName && m_ports.params)
            box->setCurrentText(ExamCategoryLists::defaultName(*m_ports.params, kind));
    }
    // The item-name box also offers the part groups.
    for (int i = 0; i < m_groups->count(); ++i)
        if (m_itemName->findText(m_groups->item(i)->text()) < 0)
            m_itemName->addItem(m_groups->item(i)->text());
    // The group names added just above come from m_groups, so fillGroups has to run before this.
    m_itemName->setCurrentText(QString());
}

void ExamPartWindow::showForCase()
{
    // Groups come first because fillCategoryLists copies them. A pending reset runs before the
    // case's text is read, because reset clears the selection and fee that are filled from the
    // case next.
    fillGroups();
    if (m_resetPending) {
        m_resetPending = false;
        reset();
    }
    fillCategoryLists();
    const auto [partText, fee] = m_ports.currentCase ? m_ports.currentCase() : std::pair<QString, QString>();
    m_selection->setText(partText);
    fillParts(QString());
    const Result<QStringList> classes = m_ports.catalogue->classNames();
    if (!classes)
        failed(classes.error());
    m_classes->clear();
    if (classes)
        m_classes->addItems(classes.value());
    // An empty case fee shows as "0".
    m_fee->setText(fee.trimmed().isEmpty() ? QStringLiteral("0") : fee);
    show();
    raise();
    activateWindow();
}

void ExamPartWindow::rebuildSelection()
{
    QStringList names;
    // Ticked names are joined in list order; ticks on "A" and "C" give "A|C".
    for (int i = 0; i < m_parts->count(); ++i)
        if (m_parts->item(i)->checkState() == Qt::Checked)
            names << m_parts->item(i)->text();
    m_selection->setText(names.join(QLatin1Char('|')));
}

void ExamPartWindow::recomputeFee()
{
    double sum = 0;
    for (const QString &n : ExamPartCatalogue::splitSelection(m_selection->text()))
        sum += m_fees.value(n, 0.0);
    m_fee->setText(ExamPartConfirmation::moneyText(sum));
}

void ExamPartWindow::togglePart(const QString &name)
{
    const QList<QListWidgetItem *> found = m_parts->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    QListWidgetItem *item = found.first();
    // With m_filling off, this setCheckState reaches the itemChanged handler, which updates the
    // selection and fee.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void ExamPartWindow::chooseClass(const QString &className)
{
    // An empty class name becomes the catalogue's all-classes text and goes through the class
    // branch of fillParts.
    fillParts(className.isEmpty() ? ExamPartCatalogue::allClassesText() : className);
}

void ExamPartWindow::chooseGroup(const QString &groupName)
{
    m_itemName->setCurrentText(groupName);
    m_groupName->setText(groupName);
    // The group is remembered before it is read, so it stays chosen even when reading it fails.
    m_chosenGroup = groupName;
    const Result<ExamPartGroup> group = m_ports.catalogue->group(groupName);
    if (!group) {
        failed(group.error());
        return;
    }
    const Result<QList<ExamPart>> all = m_ports.catalogue->parts();
    if (!all) {
        failed(all.error());
        return;
    }
    QStringList wanted;
    // Group members are stored by zid and turned into names through the whole catalogue; a zid
    // without a catalogue part is dropped.
    for (const ExamPart &p : all.value())
        if (group.value().zids.contains(p.zid))
            wanted << p.name;
    m_groupFee->setText(ExamPartConfirmation::moneyText(group.value().fee));
    // Every tick is changed with the handler silenced, then the selection is rebuilt once.
    m_filling = true;
    for (int i = 0; i < m_parts->count(); ++i)
        m_parts->item(i)->setCheckState(Qt::Unchecked);
    for (const QString &n : wanted) {
        QList<QListWidgetItem *> found = m_parts->findItems(n, Qt::MatchExactly);
        QListWidgetItem *item = found.isEmpty() ? nullptr : found.first();
        if (!item) {
            // A part of the group outside the class shown joins the list.
            item = new QListWidgetItem(n, m_parts);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        item->setCheckState(Qt::Checked);
    }
    m_filling = false;
    rebuildSelection();
    // A group with its own fee shows that fee; otherwise the fee is the sum of its parts.
    if (group.value().hasFee)
        m_fee->setText(ExamPartConfirmation::moneyText(group.value().fee));
    else
        recomputeFee();
}

void ExamPartWindow::addGroup()
{
    // The fee is parsed before anything is written; a bad amount is refused.
    const Result<double> fee = ExamPartConfirmation::parseMoney(m_groupFee->text());
    if (!fee) {
        refuse(fee.error());
        return;
    }
    // The new group holds the parts of the current selection text.
    const Status s = m_ports.catalogue->addGroup(m_groupName->text(),
                                                 ExamPartCatalogue::splitSelection(m_selection->text()), fee.value());
    if (!s) {
        // An empty name or an existing group is shown as a plain refusal; other errors are treated
        // as database failures.
        if (s.error() == ExamPartCatalogue::emptyGroupNameText() || s.error() == ExamPartCatalogue::groupExistsText())
            refuse(s.error());
        else
            failed(s.error());
        return;
    }
    fillGroups();
}

void ExamPartWindow::modifyGroup()
{
    // Modify works on the group last clicked in the list.
    if (m_chosenGroup.isEmpty()) {
        refuse(ExamPartCatalogue::noGroupChosenText());
        return;
    }
    const Result<double> fee = ExamPartConfirmation::parseMoney(m_groupFee->text());
    if (!fee) {
        refuse(fee.error());
        return;
    }
    const Status s = m_ports.catalogue->renameGroup(
        m_chosenGroup, m_groupName->text(), ExamPartCatalogue::splitSelection(m_selection->text()), fee.value());
    if (!s) {
        if (s.error() == ExamPartCatalogue::emptyGroupNameText())
            refuse(s.error());
        else
            failed(s.error());
        return;
    }
    // The trimmed new name is kept, so a second modify finds the renamed group.
    m_chosenGroup = m_groupName->text().trimmed();
    fillGroups();
}

void ExamPartWindow::deleteGroup()
{
    // Delete goes by the name in the field, which need not be the group last clicked.
    const QString name = m_groupName->text().trimmed();
    if (name.isEmpty()) {
        refuse(QStringLiteral("组合名称为空"));
        return;
    }
    // The question defaults to "no". Without a prompt port nothing is deleted.
    if (!m_ports.prompt ||
        !m_ports.prompt->askYesNo(QStringLiteral("删除部位组合"), QStringLiteral("确实要删除该组合吗?"), false))
        return;
    const Status s = m_ports.catalogue->deleteGroup(name);
    if (!s) {
        failed(s.error());
        return;
    }
    if (m_chosenGroup == name)
        m_chosenGroup.clear();
    fillGroups();
}

void ExamPartWindow::categoryCommand(QComboBox *box, ExamCategoryLists::Kind kind, const QString &command)
{
    if (!m_ports.lists)
        return;
    const QString text = box->currentText().trimmed();
    // Setting a default needs no right and does not apply to the item-name box.
    if (command == QStringLiteral("设为默认值")) {
        if (box == m_itemName || !m_ports.params)
            return;
        const Status s = ExamCategoryLists::setDefaultName(*m_ports.params, kind, text);
        if (!s)
            failed(s.error());
        return;
    }
    // The lists are shared by every station: changing them is maintenance.
    if (!mayMaintain(box->objectName() + command))
        return;
    // The added name enters the box only if it is not there yet.
    if (command == QStringLiteral("增加")) {
        const Status s = m_ports.lists->add(kind, text);
        if (!s) {
            failed(s.error());
            return;
        }
        if (box->findText(text) < 0)
            box->addItem(text);
        m_ports.prompt->inform(caption(), ExamCategoryLists::addedText());
    } else if (command == QStringLiteral("修改")) {
        // An empty answer (cancelled, or the unattended mode) changes nothing. rename takes the
        // new name first and the current one second.
        const QString newName =
            m_ports.askText
                ? m_ports.askText(QStringLiteral("修改     "), QStringLiteral("请输入新的类目名称:    ")).trimmed()
                : QString();
        if (newName.isEmpty())
            return;
        const Status s = m_ports.lists->rename(kind, newName, text);
        if (!s) {
            failed(s.error());
            return;
        }
        if (const int at = box->findText(text); at >= 0)
            box->removeItem(at);
        box->addItem(newName);
        box->setCurrentText(newName);
        m_ports.prompt->inform(caption(), ExamCategoryLists::renamedText());
    } else if (command == QStringLiteral("删除")) {
        // Deleting needs a non-empty name and a "yes".
        if (text.isEmpty() ||
            !m_ports.prompt->askYesNo(caption(), QStringLiteral("确实要删除“%1”吗?").arg(text), false))
            return;
        const Status s = m_ports.lists->remove(kind, text);
        if (!s) {
            failed(s.error());
            return;
        }
        if (const int at = box->findText(text); at >= 0)
            box->removeItem(at);
        m_ports.prompt->inform(caption(), ExamCategoryLists::deletedText());
    }
}

void ExamPartWindow::reset()
{
    // A failure to reset the stored last choice is reported, but the window is still cleared.
    const Status s = m_ports.catalogue->resetLast();
    if (!s)
        failed(s.error());
    m_selection->clear();
    // Ticks are cleared silently; selection and fee are set directly below.
    m_filling = true;
    for (int i = 0; i < m_parts->count(); ++i)
        m_parts->item(i)->setCheckState(Qt::Unchecked);
    m_filling = false;
    m_fee->setText(QStringLiteral("0"));
    m_class->setCurrentText(QString());
    m_method->setCurrentText(QString());
    m_itemName->setCurrentText(QString());
    m_chosenGroup.clear();
}

ExamPartCatalogueDialog *ExamPartWindow::editCatalogue()
{
    if (!mayMaintain(ExamPartCatalogueDialog::caption()))
        return nullptr;
    // The dialog deletes itself on close. open() shows it window-modal and returns at once, and
    // only a save (accepted) refills the lists here.
    auto *dialog = new ExamPartCatalogueDialog(*m_ports.catalogue, *m_ports.prompt, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this] { refill(); });
    dialog->open();
    return dialog;
}

// The catalogue changed: the lists again, the selection kept.
void ExamPartWindow::refill()
{
    // With no class, the list is the whole catalogue again, ticked from the current selection
    // text. A class-list failure leaves the old classes in place.
    fillParts(QString());
    const Result<QStringList> classes = m_ports.catalogue->classNames();
    if (!classes) {
        failed(classes.error());
        return;
    }
    m_classes->clear();
    m_classes->addItems(classes.value());
}

bool ExamPartWindow::confirmChoice()
{
    ExamPartChoice c;
    c.selection = m_selection->text();
    c.feeText = m_fee->text();
    c.examClass = m_class->currentText();
    c.examMethod = m_method->currentText();
    c.examRoute = m_route->currentText();
    c.examItemName = m_itemName->currentText();
    // The boxes' full item lists go along with the chosen values, so the case form can offer the
    // same choices.
    c.classes = itemsOf(m_class);
    c.methods = itemsOf(m_method);
    c.routes = itemsOf(m_route);
    c.itemNames = itemsOf(m_itemName);
    // Without a confirm port the choice is refused as if there were no open case.
    const Status s = m_ports.confirm ? m_ports.confirm(c) : Status::failure(QStringLiteral("没有打开的病例!"));
    if (!s) {
        refuse(s.error());
        return false;
    }
    // The window closes, and true is returned, only after the choice was accepted.
    close();
    return true;
}

} // namespace usws
