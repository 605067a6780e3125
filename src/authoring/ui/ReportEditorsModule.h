#pragma once

#include "shell/WorkstationModule.h"

#include "authoring/ui/ReportRichEdit.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace usws {

class ReportEditorMenu;
class ReportFieldPanel;
class ReportFormatToolBar;
class ReportRichEdit;

// The report fields in the main window: findings `r_t` and conclusion
// `r_bgts` with their format tool bar, the suggestion and critical-value
// memos, and the context menu `redpop` they share. They sit beside the video
// on the page "新病人" and are moved onto the page "填写报告" by the page
// switch, where each has its caption and the rich editors are "RichWidth"
// wide and centred.
class ReportEditorsModule final : public WorkstationModule
{
public:
    // The colour dialog; tests answer it themselves.
    using ColourChooser = std::function<QColor(const QColor &initial, QWidget *parent)>;

    QString moduleName() const override { return QStringLiteral("report editors"); }
    void onCreate(WorkstationShell &form) override;

    void setColourChooser(ColourChooser chooser) { m_chooseColour = std::move(chooser); }

    ReportRichEdit *findings() const { return m_findings; }
    ReportRichEdit *conclusion() const { return m_conclusion; }
    QPlainTextEdit *suggestion() const { return m_suggestion; }
    QPlainTextEdit *criticalValue() const { return m_critical; }
    // The editor last pressed: the target of every insertion.
    ReportRichEdit *activeRichEditor() const { return m_active; }
    // The editor whose selection the menu's selection commands read: the
    // findings after a press in them, the conclusion after a press in it or
    // in a memo.
    ReportRichEdit *menuTarget() const { return m_menuTarget; }
    ReportEditorMenu *menu() const { return m_menu; }
    ReportFormatToolBar *toolBar() const { return m_toolBar; }

    // Pastes the clipboard at the start of the findings, as an outside
    // program asks through the local endpoint. False when there is nothing
    // to paste or the findings cannot be edited (a released report).
    bool pasteClipboardAtFindingsStart();

private:
    void createFields(WorkstationShell &form);
    void applyStoredLook(WorkstationShell &form);
    void createReportPage(WorkstationShell &form);
    void setActive(ReportRichEdit *editor);
    void placeEditors(bool onReportPage);
    void connectMenu(WorkstationShell &form);
    void appendSelection(WorkstationShell &form, const QString &file, const QString &done, const QString &failed);
    void chooseEditorBackground(WorkstationShell &form);

    QPointer<ReportRichEdit> m_findings;
    QPointer<ReportRichEdit> m_conclusion;
    QPointer<QPlainTextEdit> m_suggestion;
    QPointer<QPlainTextEdit> m_critical;
    QPointer<ReportRichEdit> m_active;
    QPointer<ReportRichEdit> m_menuTarget;
    ReportFormatToolBar *m_toolBar = nullptr;
    ReportEditorMenu *m_menu = nullptr;
    QWidget *m_findingsPage = nullptr;
    QWidget *m_conclusionPage = nullptr;
    QWidget *m_otherPage = nullptr;
    QWidget *m_reportPage = nullptr;
    QList<ReportFieldPanel *> m_panels; // findings, conclusion, suggestion, critical value
    QColor m_windowColour;              // the editors' background when none is stored ("clWindow")
    ColourChooser m_chooseColour;
};

} // namespace usws
