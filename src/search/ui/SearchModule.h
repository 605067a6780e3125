#pragma once

#include "core/Result.h"
#include "output/RenderedReport.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

namespace usws {

class CaseFormModule;
class CaseHistoryWindow;
class CaseSearchWindow;
class CasesModule;
class ReportEditorsModule;
class StationDatabase;
struct StorageRoots;
class WorkstationShell;
struct LoggedInUser;

// The case search "病案管理" and the case history "历史病例追踪" in the main
// window: the commands that open them, the case form's button "历史", and
// what the windows need from the rest of the station (opening a case through
// the case form, the report editors for quoting, the report engine).
class SearchModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    SearchModule(StationDatabase &dm, const LoggedInUser &user, CasesModule &cases, CaseFormModule &caseForm,
                 ReportEditorsModule *editors);
    ~SearchModule() override;

    QString moduleName() const override { return QStringLiteral("search"); }
    void onCreate(WorkstationShell &shell) override;
    void onFirstShow(WorkstationShell &shell) override;
    void onClose(WorkstationShell &shell) override;

    CaseSearchWindow *showSearch();
    CaseHistoryWindow *showHistory(const QString &name, const QString &sex);

    // Opens the picture buffer window (the answer "是" after pictures went
    // into the buffer).
    void setShowBuffer(std::function<void()> show) { m_showBuffer = std::move(show); }

private:
    CaseHistoryWindow *showHistoryOfOpenCase();
    // Lays out a case row's report with its report format, for previews and exports.
    std::function<Result<RenderedReport>(const QVariantMap &)> reportBuilder(const StorageRoots &roots);
    // "打印报表": the search result's rows laid out by the list template.
    void showListReport(const QList<QVariantMap> &rows, QWidget *parent);

    StationDatabase &m_dm;
    const LoggedInUser &m_user;
    CasesModule &m_cases;
    CaseFormModule &m_caseForm;
    ReportEditorsModule *m_editors;
    WorkstationShell *m_shell = nullptr;
    QPointer<CaseSearchWindow> m_search;
    QPointer<CaseHistoryWindow> m_history;
    std::function<void()> m_showBuffer;
};

} // namespace usws
