#pragma once

#include "shell/WorkstationModule.h"

#include "authoring/ui/ReportRichEdit.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace usws {

class ReportEditorMenu;
class ReportFormatToolBar;
class ReportRichEdit;

// The report editors in the main window: findings `r_t` and conclusion
// `r_bgts` with their format tool bar and context menu, beside the video on
// the page "新病人" and moved onto the page "填写报告" by the page switch.
class ReportEditorsModule final : public WorkstationModule
{
public:
    QString moduleName() const override { return QStringLiteral("report editors"); }
    void onCreate(WorkstationShell &form) override;

    ReportRichEdit *findings() const { return m_findings; }
    ReportRichEdit *conclusion() const { return m_conclusion; }
    QPlainTextEdit *suggestion() const { return m_suggestion; }
    // The editor last clicked: the target of every insertion.
    ReportRichEdit *activeRichEditor() const { return m_active; }

private:
    void setActive(ReportRichEdit *editor);
    void placeEditors(bool onReportPage);
    void connectMenu(WorkstationShell &form);

    QPointer<ReportRichEdit> m_findings;
    QPointer<ReportRichEdit> m_conclusion;
    QPointer<QPlainTextEdit> m_suggestion;
    QPointer<ReportRichEdit> m_active;
    ReportFormatToolBar *m_toolBar = nullptr;
    ReportEditorMenu *m_menu = nullptr;
    QWidget *m_findingsPage = nullptr;
    QWidget *m_conclusionPage = nullptr;
    QWidget *m_otherPage = nullptr;
    QWidget *m_reportPage = nullptr;
};

} // namespace usws
