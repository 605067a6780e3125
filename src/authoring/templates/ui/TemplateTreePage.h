#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace usws {

class Database;
class TemplateTreeWidget;

// The page "模板术语" of the right panel: the template tree on the tab
// "通用", its reload button "R", the ticks "追加", "仅使用诊断结论" and
// "显示窗口", and "正常部位" with its panel of the case's exam parts.
class TemplateTreePage : public QWidget
{
    Q_OBJECT

public:
    explicit TemplateTreePage(std::function<Database *()> database, QWidget *parent = nullptr);

    TemplateTreeWidget *tree() const { return m_tree; }
    QCheckBox *appendBox() const { return m_append; }
    QCheckBox *onlyConclusionBox() const { return m_onlyConclusion; }
    QCheckBox *showWindowBox() const { return m_showWindow; }
    QPushButton *normalPartsButton() const { return m_normalParts; }
    QWidget *partsPanel() const { return m_partsPanel; }
    QListWidget *partsList() const { return m_parts; }

    // Opens the panel under the tree with `parts`, all ticked.
    void openPartsPanel(const QStringList &parts);
    void closePartsPanel();
    QStringList tickedParts() const;

Q_SIGNALS:
    void reloadRequested();
    void normalPartsRequested();
    void partsConfirmed(const QStringList &parts);

private:
    TemplateTreeWidget *m_tree;
    QTabWidget *m_tabs;
    QCheckBox *m_append;
    QCheckBox *m_onlyConclusion;
    QCheckBox *m_showWindow;
    QPushButton *m_reload;
    QPushButton *m_normalParts;
    QWidget *m_partsPanel;
    QListWidget *m_parts;
};

} // namespace usws
