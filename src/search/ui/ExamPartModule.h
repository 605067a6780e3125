#pragma once

#include "core/Result.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace usws {

class CaseFormModule;
class CasesModule;
class ExamCategoryLists;
class ExamItemBinding;
class ExamItemList;
class ExamPartCatalogue;
class ExamPartWindow;
class StationDatabase;
class WorkstationShell;
struct ExamPartChoice;
struct LoggedInUser;

// The exam parts and fees of the open case in the main window: the case
// form's button "部位" opens the exam-part window, whose "确认" writes the
// parts, their count, fee and item codes into the form; the form's "确费"
// sends the fee notices of the case's items; the debug menu's catalogue
// synchronisation brings the part catalogue up to the hospital system's items.
class ExamPartModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    // Hands one fee notice to the image service; a failure carries the reason.
    using NoticeSender = std::function<Status(const QString &notice)>;
    // Picks the measurement page for the confirmed parts.
    using MeasurementChooser = std::function<void(const QString &partText)>;

    ExamPartModule(StationDatabase &dm, const LoggedInUser &user, CaseFormModule &caseForm, CasesModule *cases);
    ~ExamPartModule() override;

    QString moduleName() const override { return QStringLiteral("exam parts"); }
    void onCreate(WorkstationShell &shell) override;
    void onFirstShow(WorkstationShell &shell) override;
    void onClose(WorkstationShell &shell) override;

    static QString syncCommandCaption() { return QStringLiteral("同步检查部位"); }
    static QString readOnlyCaseText() { return QStringLiteral("当前病例不能修改，不能选择检查部位!"); }
    static QString noCaseText() { return QStringLiteral("没有打开的病例!"); }
    static QString noLinkText() { return QStringLiteral("没有与图像服务的连接"); }

    // Until the image-service link exists, notices are logged and reported
    // as not sent.
    void setNoticeSender(NoticeSender sender) { m_sender = std::move(sender); }
    void setMeasurementChooser(MeasurementChooser chooser) { m_chooseMeasurement = std::move(chooser); }

    ExamPartWindow *showWindow();
    ExamPartWindow *window() const;
    // The case form's list of requested items; null in the simple HIS mode.
    ExamItemList *itemList() const { return m_itemList; }
    void confirmFees();
    void synchroniseCatalogue();

private:
    Status applyChoice(const ExamPartChoice &choice);
    void newCaseMade();
    void newCaseCommandDone();
    void reloadItems();

    StationDatabase &m_dm;
    const LoggedInUser &m_user;
    CaseFormModule &m_caseForm;
    CasesModule *m_cases;
    WorkstationShell *m_shell = nullptr;
    std::unique_ptr<ExamPartCatalogue> m_catalogue;
    std::unique_ptr<ExamCategoryLists> m_lists;
    std::unique_ptr<ExamItemBinding> m_binding;
    ExamItemList *m_itemList = nullptr;
    QPointer<ExamPartWindow> m_window;
    NoticeSender m_sender;
    MeasurementChooser m_chooseMeasurement;
    bool m_newCaseJustMade = false;
};

} // namespace usws
