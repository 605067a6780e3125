#pragma once

#include "authoring/templates/TemplateStore.h"

#include <QTreeWidget>

#include <functional>

namespace usws {

// The template tree: the top level is loaded by reload(); the children of a
// node are (re)loaded when it becomes current or is expanded, so the tree
// shows what the store holds now. Every level is sorted by caption. Each
// item carries its zid. Shared by the main window's template page and the
// template editor.
class TemplateTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    // `database` gives the template connection, or nullptr when there is none.
    explicit TemplateTreeWidget(std::function<Database *()> database, QWidget *parent = nullptr);

    // Runs the top-level query again; the connection stays open.
    void reload();
    // Reloads the children of `item` (nullptr: the top level).
    void reloadChildren(QTreeWidgetItem *item);

    static int zidOf(const QTreeWidgetItem *item);
    int currentZid() const { return zidOf(currentItem()); }
    QTreeWidgetItem *itemForZid(int zid) const;

    // Adds a node below `parent` (nullptr: top level) at its sorted place.
    QTreeWidgetItem *insertNode(QTreeWidgetItem *parent, const TemplateNode &node);
    // Re-sorts the siblings of `item` after its caption changed.
    void resortSiblings(QTreeWidgetItem *item);

private:
    void fill(QTreeWidgetItem *parent, const QList<TemplateNode> &nodes);
    QTreeWidgetItem *makeItem(const TemplateNode &node) const;

    std::function<Database *()> m_database;
};

} // namespace usws
