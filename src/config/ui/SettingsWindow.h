#pragma once

#include <QList>
#include <QWidget>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace usws {

class CataloguePage;
class SettingsEditor;
class UserPrompt;

// The administrator's settings window "系统设置": a navigation tree of the
// thirteen pages on the left (the pages have no tabs), the page on the
// right. Modeless and kept for the whole run; every page reloads its values
// when it is shown and stores each change at once, so there is no global OK.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    SettingsWindow(SettingsEditor &editor, UserPrompt &prompt, QWidget *parent = nullptr);

    // Shows the window at its first page ("临床科室"), whatever page was shown last.
    void open();

    QTreeWidget *navigation() const { return m_tree; }
    // The page of a navigation node ("申请科室", "系统"), or nullptr.
    CataloguePage *page(const QString &node) const;
    CataloguePage *currentPage() const;
    // Selects the page of a node, as a click on the tree does.
    void selectPage(const QString &node);

private:
    void showPage(QTreeWidgetItem *item);

    QTreeWidget *m_tree = nullptr;
    QStackedWidget *m_stack = nullptr;
    QList<CataloguePage *> m_pages;
};

} // namespace usws
