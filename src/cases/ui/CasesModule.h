#pragma once

#include "cases/NewCaseService.h"
#include "core/Result.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;

namespace usws {

class CasePrompts;
class CaseSession;
class StationDatabase;
class WorkstationShell;
struct LoggedInUser;

// What the case form (its own subsystem) lends to the new-case commands.
// Every member may stay empty until that subsystem joins.
struct CaseFormSeam
{
    // Saves the open case; a refused or failed save stops the new case.
    std::function<Status()> save;
    // The patient name and number fields ("门/住号"), for the forced-save check.
    std::function<QString()> patientName;
    std::function<QString()> patientNumber;
    // A new case was opened: clear the form and show it.
    std::function<void(const NewCaseOutcome &)> showNewCase;
    // The case selected in today's list, for the strip's buttons; 0 for none.
    std::function<qint64()> selectedCaseId;
};

// The cases subsystem's part of the main window: the new-case commands, the
// capture/write status strip, the caption of the open case, the rule dialog,
// the open-folder commands and the first case three seconds after the first
// showing.
class CasesModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    // `dm` and `user` live as long as the main window; `prompts` defaults to
    // message boxes.
    CasesModule(StationDatabase &dm, const LoggedInUser &user, std::unique_ptr<CasePrompts> prompts = {});
    ~CasesModule() override;

    QString moduleName() const override { return QStringLiteral("cases"); }
    void onCreate(WorkstationShell &mainWindow) override;
    void onFirstShow(WorkstationShell &mainWindow) override;
    void onExit(WorkstationShell &mainWindow) override;
    void onDestroy(WorkstationShell &mainWindow) override;

    CaseSession *session() const { return m_session; }
    void setFormSeam(CaseFormSeam seam) { m_form = std::move(seam); }
    // Opens a folder in the desktop's file browser; tests replace it.
    void setFolderOpener(std::function<bool(const QString &)> opener) { m_openFolder = std::move(opener); }
    // Delay of the first case after the first showing.
    void setFirstCaseDelay(int milliseconds) { m_firstCaseDelay = milliseconds; }

    // The commands, callable by other windows as well.
    bool newCase(NewCaseKind kind);
    void openCurrentCaseFolder();
    void showRuleDialog();
    // "初始化超声号" of the case form's number label.
    void initialiseCaseNumber();

    static QString captionFor(const QString &mainFormCaption, const QString &name, const QString &number,
                              const QString &sex, const QString &age);
    static QString unsavedCaseText();
    static QString discardCaseText();

Q_SIGNALS:
    // A new-case command finished (true) or stopped (false).
    void newCaseFinished(bool created);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool guardOpenCase();
    void redrawStrip();
    void designateSelected(bool capture, bool writing);
    static QString commandCaption(NewCaseKind kind);

    StationDatabase &m_dm;
    const LoggedInUser &m_user;
    std::unique_ptr<CasePrompts> m_prompts;
    CaseFormSeam m_form;
    std::function<bool(const QString &)> m_openFolder;
    WorkstationShell *m_shell = nullptr;
    CaseSession *m_session = nullptr;
    int m_firstCaseDelay = 3000;
    bool m_busy = false;
};

} // namespace usws
