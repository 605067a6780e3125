/*
 * Builds a window with a narrow navigation tree on the left and, on the right, a red hint above a
 * stack. The stack holds one CataloguePage for each entry of settingsPages(). Each tree item
 * stores its page's index in m_pages, and choosing an item puts that page on top and reloads it.
 */
#include "SettingsWindow.h"

#include "CataloguePage.h"
#include "config/SettingsPages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace usws {

SettingsWindow::SettingsWindow(SettingsEditor &editor, UserPrompt &prompt, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("系统设置"));
    resize(900, 640);

    auto *row = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("navigation"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setMaximumWidth(180);
    row->addWidget(m_tree);

    auto *right = new QVBoxLayout;
    auto *hint = new QLabel(settingsWindowHint(), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #b00000;"));
    right->addWidget(hint);
    m_stack = new QStackedWidget(this);
    right->addWidget(m_stack, 1);
    row->addLayout(right, 1);

    for (const SettingsPageDef &def : settingsPages()) {
        auto *item = new QTreeWidgetItem(m_tree, {def.node});
        // The index is read before the append, so the first page gets 0, the second 1, and so on.
        item->setData(0, Qt::UserRole, m_pages.size());
        auto *page = new CataloguePage(def, editor, prompt, m_stack);
        m_stack->addWidget(page);
        m_pages << page;
    }
    // currentItemChanged covers keyboard moves and setCurrentItem; itemClicked also fires when the
    // current item is clicked again, so that click reloads the page too.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { showPage(item); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { showPage(item); });
}

void SettingsWindow::open()
{
    // Goes back to the first page and reloads it, even when the window is already visible.
    selectPage(settingsPages().first().node);
    show();
    raise();
    activateWindow();
}

CataloguePage *SettingsWindow::page(const QString &node) const
{
    for (CataloguePage *p : m_pages)
        if (p->definition().node == node)
            return p;
    return nullptr;
}

CataloguePage *SettingsWindow::currentPage() const
{
    return qobject_cast<CataloguePage *>(m_stack->currentWidget());
}

void SettingsWindow::selectPage(const QString &node)
{
    // Matches the exact caption of top-level items in column 0; every item here is top-level.
    const QList<QTreeWidgetItem *> found = m_tree->findItems(node, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    // setCurrentItem on the item that is already current emits no currentItemChanged, so showPage
    // is called directly to still reload the page.
    if (m_tree->currentItem() == found.first())
        showPage(found.first());
    else
        m_tree->setCurrentItem(found.first());
}

void SettingsWindow::showPage(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // QList::value gives nullptr for an out-of-range index, and then nothing changes.
    CataloguePage *p = m_pages.value(item->data(0, Qt::UserRole).toInt());
    if (!p)
        return;
    m_stack->setCurrentWidget(p);
    // Reloading after the switch makes the page read fresh values each time it is shown.
    p->reload();
}

} // namespace usws
