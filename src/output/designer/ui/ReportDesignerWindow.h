#pragma once

#include "core/Result.h"
#include "output/ReportContract.h"
#include "output/designer/DesignPreview.h"
#include "output/designer/TemplateDocument.h"

#include <QDialog>
#include <QVariantMap>

#include <functional>

class QAction;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace usws {

class ConfigStore;
class PreviewPageView;
class TemplatePropertyPanel;
class UserPrompt;

// "报告单设计": one template of the report format folder as a tree of bands
// and objects, the properties of the selected one and the page it prints,
// laid out with sample data or a case. Files are opened and saved by bare
// name inside the folder only; a template that fails the checks is not saved.
class ReportDesignerWindow final : public QDialog
{
    Q_OBJECT
public:
    ReportDesignerWindow(QString folder, ContractValues values, UserPrompt &prompt, QWidget *parent = nullptr);

    // Opens the designer window-modal on `fileName` of `folder` with the
    // contract values of `params` (what "修改报告单" of the format window
    // does); null when the file cannot be opened (the user is told why).
    static ReportDesignerWindow *edit(QWidget *parent, const QString &folder, const QString &fileName,
                                      ConfigStore &params, UserPrompt &prompt);

    bool openFile(const QString &fileName);
    // Saves under the open name; false (and the reasons shown) when refused.
    bool save();
    // Saves under a new bare name of the folder ("b5" becomes "b5.rptml").
    bool saveAs(const QString &typedName);

    // Reads a case row by its examination number, for the preview; without
    // it the preview offers the sample data only.
    using CaseLookup = std::function<Result<QVariantMap>(const QString &csid)>;
    void setCaseLookup(CaseLookup lookup);
    // Previews the case with this examination number; false when not found.
    bool previewCase(const QString &csid);
    void previewSample();
    void setSamplePictures(int count);

    QString fileName() const { return m_fileName; }
    TemplateDocument &document() { return m_doc; }
    TemplateItem selected() const { return m_selected; }
    void select(TemplateItem item);
    void selectAt(int page, QPointF unitPos);

    QAction *action(const QString &caption) const;
    QTreeWidget *tree() const { return m_tree; }
    TemplatePropertyPanel *form() const { return m_form; }
    PreviewPageView *preview() const { return m_view; }
    QListWidget *problems() const { return m_problems; }
    const RenderedReport &page() const { return m_page; }

    void addObject(ObjectKind kind);
    void removeSelected();
    void duplicateSelected();
    void moveSelected(int step);
    void undo();
    void redo();
    // Runs the checks and lists what they find; true when nothing.
    bool check();

protected:
    void reject() override;

private:
    QAction *command(QToolBar *bar, const QString &caption, const std::function<void()> &run);
    void buildTree();
    void refresh();
    void renderPreview();
    void updateHighlight();
    void updateCommands();
    bool confirmLeave();
    void chooseAndOpen();
    void askSaveAs();
    void dragTo(int page, QPointF unitPos, bool finished);
    void showProblems(const QStringList &texts);

    QString m_folder;
    ContractValues m_values;
    UserPrompt &m_prompt;
    QString m_fileName;
    CaseLookup m_findCase;
    TemplateDocument m_doc;
    TemplateItem m_selected;
    DesignPreview m_previewer;
    RenderedReport m_page;
    QVariantMap m_caseRow;
    int m_samplePictures = 3;

    // A drag on the preview: moving the selected object, or resizing it by
    // its bottom-right corner; applied as one edit on release.
    enum class Drag { None, Move, Resize };
    Drag m_drag = Drag::None;
    QPointF m_dragStart;
    QRectF m_dragBox;

    QTreeWidget *m_tree;
    PreviewPageView *m_view;
    TemplatePropertyPanel *m_form;
    QListWidget *m_problems;
    QLineEdit *m_caseNumber;
    QAction *m_caseAction = nullptr;
    QSpinBox *m_pictures;
};

} // namespace usws
