#pragma once

#include "cases/ui/CaseFormPorts.h"
#include "output/PrintBoxSet.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QGroupBox;
class QMenu;

namespace usws {

class CapturedStrip;
class CasesModule;
class PrintBoxWidget;

// The six print picture boxes of the main window: beside the video in the
// panel "打印图片", or on the report page while it is shown. They follow the
// case open in the window (emptied for a new case, filled from rpt1.jpg ...
// rpt6.jpg when a case opens) and take stills from the strip.
class PrintBoxesModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    using StripProvider = std::function<CapturedStrip *()>;
    PrintBoxesModule(CasesModule &cases, StripProvider strip);
    ~PrintBoxesModule() override;

    QString moduleName() const override { return QStringLiteral("print boxes"); }
    void onCreate(WorkstationShell &shell) override;
    void onFirstShow(WorkstationShell &shell) override;

    // What saving the case writes as rpt1.jpg ... rpt6.jpg.
    PrintBoxSet &boxes() { return *m_boxes; }
    int selectedBox() const { return m_selected; }
    void selectBox(int box);
    PrintBoxWidget *boxWidget(int box) const;
    QMenu *contextMenu() const { return m_menu; }
    // The box the context menu acts on (the one last right-clicked).
    int rightClickedBox() const { return m_rightClicked; }

    // Commands of the report page's picture panel, on the selected box.
    void deleteSelected();
    Status exportSelected(const QString &fileName);
    Status importIntoSelected(const QString &fileName);

    // Re-reads the open case's boxes (after the case was saved elsewhere).
    void followCase();

    // What the case form saves and loads through: the boxes as rpt1.jpg ...
    // rpt6.jpg of the case folder.
    PrintPicturePort picturePort();
    // No drops, clears or imports while the report is read-only.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

private:
    void buildMenu();
    void buildReportPanel();
    void place(bool onReportPage);
    void modified();
    void warn(const QString &text);

    CasesModule &m_cases;
    StripProvider m_strip;
    WorkstationShell *m_shell = nullptr;
    PrintBoxSet *m_boxes;
    QList<PrintBoxWidget *> m_widgets;
    QMenu *m_menu = nullptr;
    QAction *m_autoCut = nullptr;
    QGroupBox *m_reportPanel = nullptr;
    QList<QWidget *> m_reportSlots;
    int m_selected = 1;
    int m_rightClicked = 1;
    bool m_sessionConnected = false;
    qint64 m_caseId = -1;
    bool m_readOnly = false;
};

} // namespace usws
