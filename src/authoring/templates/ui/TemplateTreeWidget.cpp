/*
 * Shows the template hierarchy as a one-column tree that loads lazily: each item keeps its zid in
 * Qt::UserRole, and its children are fetched from TemplateStore when the item becomes current, or
 * when it is expanded with none loaded. The database comes from a getter called on every load;
 * without one, reload leaves the tree empty and reloadChildren leaves it unchanged. insertNode
 * adds a single item, and resortSiblings restores that level to TemplateStore::sortByName order,
 * keeping expansion and the current item.
 */
#include "authoring/templates/ui/TemplateTreeWidget.h"

#include <QTreeWidgetItemIterator>

namespace usws {

namespace {

// Qt::UserRole + 1 is also used, only inside resortSiblings, to carry each item's expanded state.
constexpr int ZidRole = Qt::UserRole;

} // namespace

TemplateTreeWidget::TemplateTreeWidget(std::function<Database *()> database, QWidget *parent)
    : QTreeWidget(parent)
    , m_database(std::move(database))
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Becoming current reloads the children every time, so a selected item shows them fresh from
    // the store.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current)
            reloadChildren(current);
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        // Expanding by the arrow loads what selecting would load.
        if (item->childCount() == 0)
            reloadChildren(item);
    });
}

int TemplateTreeWidget::zidOf(const QTreeWidgetItem *item)
{
    // A null item, or one without a stored zid, gives 0, the same id reload asks children for at
    // the top level.
    return item ? item->data(0, ZidRole).toInt() : 0;
}

QTreeWidgetItem *TemplateTreeWidget::makeItem(const TemplateNode &node) const
{
    auto *item = new QTreeWidgetItem(QStringList{node.name});
    item->setData(0, ZidRole, node.zid);
    // The arrow follows hasChildren before any child is loaded, so an unloaded item can still be
    // expanded.
    item->setChildIndicatorPolicy(node.hasChildren ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void TemplateTreeWidget::fill(QTreeWidgetItem *parent, const QList<TemplateNode> &nodes)
{
    QList<QTreeWidgetItem *> items;
    for (const TemplateNode &node : nodes)
        items.append(makeItem(node));
    if (parent)
        parent->addChildren(items);
    else
        addTopLevelItems(items);
}

void TemplateTreeWidget::reload()
{
    // Clearing comes before the database check, so a missing database or a failed query leaves the
    // tree empty.
    clear();
    Database *db = m_database ? m_database() : nullptr;
    if (!db)
        return;
    const Result<QList<TemplateNode>> nodes = TemplateStore(*db).children(0);
    if (nodes)
        fill(nullptr, nodes.value());
}

void TemplateTreeWidget::reloadChildren(QTreeWidgetItem *item)
{
    if (!item) {
        reload();
        return;
    }
    Database *db = m_database ? m_database() : nullptr;
    if (!db)
        return;
    const Result<QList<TemplateNode>> nodes = TemplateStore(*db).children(zidOf(item));
    if (!nodes)
        return; // logged by the store; the tree keeps what it showed
    const bool wasExpanded = item->isExpanded();
    // Blocked so that deleting and adding children and setExpanded do not fire currentItemChanged
    // or itemExpanded back into this method.
    const QSignalBlocker quiet(this);
    qDeleteAll(item->takeChildren());
    fill(item, nodes.value());
    item->setChildIndicatorPolicy(nodes.value().isEmpty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                          : QTreeWidgetItem::ShowIndicator);
    // Selecting a collapsed item with 3 children expands it; with 0 children it stays as it was.
    item->setExpanded(wasExpanded || !nodes.value().isEmpty());
}

QTreeWidgetItem *TemplateTreeWidget::itemForZid(int zid) const
{
    // Walks only items already loaded, depth first, returning the first match; children never
    // fetched are not found.
    QTreeWidgetItemIterator it(const_cast<TemplateTreeWidget *>(this));
    for (; *it; ++it)
        if (zidOf(*it) == zid)
            return *it;
    return nullptr;
}

QTreeWidgetItem *TemplateTreeWidget::insertNode(QTreeWidgetItem *parent, const TemplateNode &node)
{
    QTreeWidgetItem *item = makeItem(node);
    if (parent) {
        parent->addChild(item);
        parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // Not blocked, so itemExpanded fires, but the parent now has a child and the handler does
        // not reload it.
        parent->setExpanded(true);
    } else {
        addTopLevelItem(item);
    }
    resortSiblings(item);
    return item;
}

// Collects zid and name of every sibling, sorts them with sortByName, then takes all siblings out
// and adds them back in sorted order; siblings "B", "A" come back as "A", "B".
void TemplateTreeWidget::resortSiblings(QTreeWidgetItem *item)
{
    QTreeWidgetItem *parent = item->parent();
    const int count = parent ? parent->childCount() : topLevelItemCount();
    QList<TemplateNode> nodes;
    QHash<int, QTreeWidgetItem *> byZid;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *sibling = parent ? parent->child(i) : topLevelItem(i);
        nodes.append(TemplateNode{zidOf(sibling), 0, sibling->text(0), false});
        byZid.insert(zidOf(sibling), sibling);
    }
    TemplateStore::sortByName(nodes);
    QTreeWidgetItem *current = currentItem();
    const QSignalBlocker quiet(this);
    QList<QTreeWidgetItem *> ordered;
    for (const TemplateNode &n : nodes) {
        QTreeWidgetItem *sibling = byZid.value(n.zid);
        const bool expanded = sibling->isExpanded();
        if (parent)
            parent->removeChild(sibling);
        else
            takeTopLevelItem(indexOfTopLevelItem(sibling));
        ordered.append(sibling);
        // The expanded state is parked on the item so it can be reapplied after the item is added
        // back.
        sibling->setData(0, Qt::UserRole + 1, expanded);
    }
    for (QTreeWidgetItem *sibling : ordered) {
        if (parent)
            parent->addChild(sibling);
        else
            addTopLevelItem(sibling);
        sibling->setExpanded(sibling->data(0, Qt::UserRole + 1).toBool());
    }
    // The current item is restored after the moves, with signals still blocked so no reload runs.
    if (current)
        setCurrentItem(current);
}

} // namespace usws
