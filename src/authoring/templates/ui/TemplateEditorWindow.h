#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QTreeWidgetItem;

namespace usws {

class Database;
class ReportFormatToolBar;
class ReportRichEdit;
class TemplateStore;
class TemplateTreeWidget;
class WorkstationShell;

// The template editor "模板编辑": the template tree beside a name box and a
// findings and conclusion editor. Adds, changes and deletes templates, links
// a template to an exam part as its normal template, and offers commands that
// write the choice-group markup. Every command reports through the shell's
// prompt; the database work is the template store's.
class TemplateEditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    TemplateEditorWindow(std::function<Database *()> database, WorkstationShell &shell, QWidget *parent = nullptr);

    void setReportEditors(std::function<ReportRichEdit *()> findings, std::function<ReportRichEdit *()> conclusion);

    TemplateTreeWidget *tree() const { return m_tree; }
    QLineEdit *nameBox() const { return m_name; }
    ReportRichEdit *findingsEditor() const { return m_findings; }
    ReportRichEdit *conclusionEditor() const { return m_conclusion; }
    QString organ() const { return m_organ; }
    // The action of a tool-bar, tree-menu or editor-menu command by caption.
    QAction *command(const QString &caption) const;
    QMenu *editorMenu() const { return m_editorMenu; }
    QMenu *treeMenu() const { return m_treeMenu; }
    // The editor the editor menu acts on.
    void setMenuTarget(ReportRichEdit *editor);

    void addNode(bool asChild);
    void changeTemplate();
    void deleteTemplate();
    void importFromReport();
    void writeToReport();
    void clearFields();
    void linkExamPart();
    void autoFix();
    void removeAllLineBreaks();
    void applyDefaultFont();

Q_SIGNALS:
    // Templates were added, changed or deleted: other trees reload.
    void treeChanged();

private:
    void buildToolBar();
    void buildTreeMenu();
    void buildEditorMenu();
    void loadNode(QTreeWidgetItem *item);
    void replaceSelection(const std::function<QString(const QString &)> &edit);
    bool connected();
    QAction *makeCommand(const QString &caption, std::function<void()> handler);

    std::function<Database *()> m_database;
    WorkstationShell &m_shell;
    std::function<ReportRichEdit *()> m_reportFindings;
    std::function<ReportRichEdit *()> m_reportConclusion;
    TemplateTreeWidget *m_tree = nullptr;
    QLineEdit *m_name = nullptr;
    ReportFormatToolBar *m_format = nullptr;
    ReportRichEdit *m_findings = nullptr;
    ReportRichEdit *m_conclusion = nullptr;
    QPointer<ReportRichEdit> m_menuTarget;
    QMenu *m_treeMenu = nullptr;
    QMenu *m_editorMenu = nullptr;
    QHash<QString, QAction *> m_commands;
    QString m_organ; // the hidden organ box
};

} // namespace usws
