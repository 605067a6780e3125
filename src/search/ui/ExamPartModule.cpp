/*
 * Wires the exam-part features into the workstation shell and the open case's form. onCreate keeps
 * the shell, hooks the new-case commands and the debug menu's catalogue synchronisation, and
 * follows CasesModule's finished new cases. onFirstShow connects the form's part and fee buttons
 * and, unless the simple HIS mode is on or there is no main connection, places the list of
 * requested items on the form. The exam-part window is built once, on first demand, over the
 * template connection (or the main one when there is none), and its confirm port leads to
 * applyChoice, which writes the confirmed fields back into the form. onCreate has to run before
 * the other entry points, since they reach the shell through m_shell.
 */
#include "ExamPartModule.h"

#include "ExamItemList.h"
#include "ExamPartWindow.h"
#include "cases/CaseFormFields.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CaseFormModule.h"
#include "cases/ui/CaseFormPage.h"
#include "cases/ui/CasesModule.h"
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "search/ExamCatalogueSync.h"
#include "search/ExamCategoryLists.h"
#include "search/ExamFeeConfirmation.h"
#include "search/ExamItemBinding.h"
#include "search/ExamPartCatalogue.h"
#include "search/ExamPartConfirmation.h"
#include "shell/RightPanel.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QTabWidget>

namespace usws {

namespace F = CaseFormFields;

namespace {

const QString kCaption = QStringLiteral("检查部位");

// qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so only an
// explicit 1 suppresses the text prompts.
bool unattended()
{
    return qEnvironmentVariableIntValue("USWS_UNATTENDED") == 1;
}

// clear() drops the shown text, so it is saved first and put back after the new items. A field
// that is not a combo box is left alone.
void setComboList(CaseFormPage *page, const QString &field, const QStringList &items)
{
    auto *box = qobject_cast<QComboBox *>(page->field(field));
    if (!box)
        return;
    const QString keep = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentText(keep);
}

} // namespace

ExamPartModule::ExamPartModule(StationDatabase &dm, const LoggedInUser &user, CaseFormModule &caseForm,
                               CasesModule *cases)
    : m_dm(dm)
    , m_user(user)
    , m_caseForm(caseForm)
    , m_cases(cases)
{
    // Default sender: each notice is only logged and comes back as a failure with noLinkText,
    // until setNoticeSender replaces it.
    m_sender = [](const QString &notice) {
        appLog(QStringLiteral("确费"), QStringLiteral("no image-service link; not sent: ") + notice);
        return Status::failure(noLinkText());
    };
    // Default chooser: only logs, until setMeasurementChooser replaces it.
    m_chooseMeasurement = [](const QString &partText) {
        appLog(kCaption, QStringLiteral("measurement page for %1 not chosen: no measurement tables").arg(partText));
    };
}

ExamPartModule::~ExamPartModule()
{
    // m_window is a QPointer, so it is null here if the window was already destroyed (for example
    // together with its parent), and delete on null does nothing.
    delete m_window;
}

ExamPartWindow *ExamPartModule::window() const
{
    return m_window;
}

void ExamPartModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    // The doctor's own full new case may open the window at once; the
    // automatic case at start-up does not (it runs no command).
    QList<QAction *> fullNewCase{shell.command(QStringLiteral("新病例(采集+写报告)")),
                                 shell.command(QStringLiteral("新病例"))};
    // The file menu's entry is found by its object name; a command or menu that is not there
    // yields null and is skipped in the loop.
    if (QMenu *file = shell.topMenu(QStringLiteral("文件 &F")))
        fullNewCase << file->findChild<QAction *>(QStringLiteral("新病例"));
    for (QAction *a : fullNewCase)
        if (a)
            connect(a, &QAction::triggered, this, [this] { newCaseCommandDone(); });
    if (QMenu *debug = shell.topMenu(QStringLiteral("调试"))) {
        QAction *sync = debug->addAction(syncCommandCaption());
        sync->setObjectName(syncCommandCaption());
        connect(sync, &QAction::triggered, this, [this] { synchroniseCatalogue(); });
    }
    if (m_cases)
        connect(m_cases, &CasesModule::newCaseFinished, this, [this](bool created) {
            m_newCaseJustMade = created;
            if (created)
                newCaseMade();
            reloadItems();
        });
}

void ExamPartModule::onFirstShow(WorkstationShell &)
{
    CaseFormPage *page = m_caseForm.page();
    if (!page)
        return;
    connect(page, &CaseFormPage::examPartsRequested, this, [this] { showWindow(); });
    connect(page, &CaseFormPage::feeConfirmRequested, this, [this] { confirmFees(); });
    // The fee button follows the logged-in user's fee-change right.
    page->setFeeConfirmAllowed(m_user.B_HisFeeChange());

    // In the simple HIS mode the items are not used at all.
    Database *main = m_dm.mainconnect();
    if (!main || !page->examItemHost() ||
        m_shell->context().settings.boolValue(SettingRef{u"/config/HIS", u"B_UseEasyHisPort"}))
        return;
    m_binding = std::make_unique<ExamItemBinding>(*main);
    ExamItemList::Ports ports;
    ports.binding = m_binding.get();
    ports.prompt = &m_shell->prompt();
    ports.params = m_shell->context().params;
    // A case number of "0" means no case, so the item list gets an empty number.
    ports.caseNumber = [page] {
        const QString csid = page->value(F::CaseNumber).trimmed();
        return csid == QStringLiteral("0") ? QString() : csid;
    };
    ports.readOnly = [page] { return page->isReadOnly(); };
    ports.applySummary = [page](const ExamItemSummary &s) {
        page->applyEdits({{F::ExamParts, s.names},
                          {F::HisItemId, s.itemIds},
                          {F::PartCount, QString::number(s.count)},
                          {F::Fee, ExamItemBinding::moneyText(s.fee)}});
    };
    m_itemList = new ExamItemList(std::move(ports), page->examItemHost());
    page->examItemHost()->layout()->addWidget(m_itemList);
    // Every case opened later reloads the requested items for that case.
    connect(&m_caseForm, &CaseFormModule::caseOpened, this, [this] { reloadItems(); });
    reloadItems();
}

void ExamPartModule::reloadItems()
{
    if (!m_itemList)
        return;
    CaseFormPage *page = m_caseForm.page();
    // Items are keyed by the form's merged request key; without a form page an empty key is
    // loaded.
    m_itemList->load(page ? page->value(F::MergedRequestGuid) : QString());
}

void ExamPartModule::onClose(WorkstationShell &)
{
    if (m_window)
        m_window->close();
}

// A new case starts with an empty choice; the window forgets the last one.
void ExamPartModule::newCaseMade()
{
    if (!m_window)
        return;
    // reset() clears the choice now. markForReset leaves a mark that the window's showForCase
    // reads before refilling.
    m_window->reset();
    m_window->markForReset();
}

// Runs after the command's own handler: the case is made (or refused) by now.
void ExamPartModule::newCaseCommandDone()
{
    const bool made = m_newCaseJustMade;
    // The flag is consumed at once, so a later command with no fresh case does not open the
    // window.
    m_newCaseJustMade = false;
    if (made && m_shell && m_shell->context().settings.boolValue(SettingRef{u"/config/模板", u"usePartWindow"}))
        showWindow();
}

ExamPartWindow *ExamPartModule::showWindow()
{
    Database *main = m_dm.mainconnect();
    // Part templates live on the template connection when there is one, otherwise on the main
    // connection.
    Database *templates = m_dm.modconnect() ? m_dm.modconnect() : main;
    if (!templates || !m_shell) {
        if (m_shell)
            m_shell->prompt().warn(kCaption, StationDatabase::connectFailedText());
        return nullptr;
    }
    // Catalogue, lists and window are created once and reused. The catalogue stays bound to the
    // connection it got on this first call, and later calls only refill and show the window.
    if (!m_window) {
        m_catalogue = std::make_unique<ExamPartCatalogue>(*templates);
        m_lists = std::make_unique<ExamCategoryLists>(*templates);
        ExamPartWindow::Ports ports;
        ports.catalogue = m_catalogue.get();
        ports.lists = m_lists.get();
        ports.prompt = &m_shell->prompt();
        ports.params = m_shell->context().params;
        ports.user = &m_user;
        // Gives the window the form's current part text and fee, or an empty pair when there is no
        // form page.
        ports.currentCase = [this]() -> std::pair<QString, QString> {
            CaseFormPage *page = m_caseForm.page();
            if (!page)
                return {};
            return {page->value(F::ExamParts), page->value(F::Fee)};
        };
        ports.confirm = [this](const ExamPartChoice &c) { return applyChoice(c); };
        QWidget *parent = m_shell->dialogParent();
        ports.askText = [parent](const QString &caption, const QString &label) {
            return unattended() ? QString() : QInputDialog::getText(parent, caption, label);
        };
        m_window = new ExamPartWindow(std::move(ports), parent);
    }
    m_window->showForCase();
    return m_window;
}

Status ExamPartModule::applyChoice(const ExamPartChoice &choice)
{
    CaseFormPage *page = m_caseForm.page();
    const QString csid = page ? page->value(F::CaseNumber).trimmed() : QString();
    // A case number that is empty or "0" counts as no open case.
    if (!page || csid.isEmpty() || csid == QStringLiteral("0"))
        return Status::failure(noCaseText());
    if (page->isReadOnly())
        return Status::failure(readOnlyCaseText());
    Database *main = m_dm.mainconnect();
    Database *templates = m_dm.modconnect() ? m_dm.modconnect() : main;
    if (!main)
        return Status::failure(StationDatabase::connectFailedText());
    ExamPartCase target;
    target.csid = csid;
    target.mergedKey = page->value(F::MergedRequestGuid);
    target.hisStudyId = page->value(F::HisPatientId);
    const Result<ExamPartCaseFields> fields =
        ExamPartConfirmation(*templates, *main).confirm(choice.selection, choice.feeText, target);
    if (!fields) {
        const QString e = fields.error();
        // These two errors are shown as they stand. Any other error is logged and shown as a
        // failed save.
        if (e == ExamPartCatalogue::noPartText() || e == ExamPartConfirmation::badFeeText())
            return Status::failure(e);
        appLog(kCaption, e);
        return Status::failure(QStringLiteral("保存检查部位失败：\n") + e);
    }
    // The combo lists are refilled first, so that the chosen class, method and route below land in
    // boxes holding the window's current lists.
    setComboList(page, F::ExamClass, choice.classes);
    setComboList(page, F::ExamMethod, choice.methods);
    setComboList(page, F::ExamRoute, choice.routes);
    // Typed in as the user would: the case counts as changed and is saved
    // with its other fields.
    page->applyEdits({
        {F::ExamParts, fields.value().partText},
        {F::PartCount, QString::number(fields.value().count)},
        {F::Fee, fields.value().feeText},
        {F::HisItemId, fields.value().itemCodes},
        {F::MergedRequestGuid, fields.value().mergedKey},
        {F::ExamClass, choice.examClass},
        {F::ExamMethod, choice.examMethod},
        {F::ExamRoute, choice.examRoute},
        {F::ExamItemName, choice.examItemName},
    });
    // When the right panel's templates page is visible, it is brought to the front after a
    // confirmation.
    if (RightPanel *panel = m_shell ? m_shell->rightPanel() : nullptr)
        if (QWidget *terms = panel->page(RightPanel::Page::Templates);
            terms && panel->isPageVisible(RightPanel::Page::Templates))
            panel->pages()->setCurrentWidget(terms);
    // The item list is reloaded because the merged request key may have just changed.
    reloadItems();
    if (m_chooseMeasurement)
        m_chooseMeasurement(fields.value().partText);
    return {};
}

void ExamPartModule::confirmFees()
{
    UserPrompt &prompt = m_shell->prompt();
    // Fee confirmation needs the fee-change right.
    if (!checkRight(m_user, Right::HisFeeChange, QStringLiteral("确费"))) {
        prompt.warn(noRightCaption(), noRightText());
        return;
    }
    CaseFormPage *page = m_caseForm.page();
    const QString csid = page ? page->value(F::CaseNumber).trimmed() : QString();
    Database *main = m_dm.mainconnect();
    if (csid.isEmpty() || csid == QStringLiteral("0") || !main) {
        prompt.warn(QStringLiteral("确费"), noCaseText());
        return;
    }
    // Each notice goes through m_sender. A Result error means the confirmation itself failed;
    // notices that were not sent come back in failures.
    const Result<FeeConfirmationOutcome> outcome = ExamFeeConfirmation(*main).confirm(
        csid, m_dm.settings().departmentCode, m_user.StaffNumber, m_dm.databaseName(), m_sender);
    if (!outcome) {
        appLog(QStringLiteral("确费"), outcome.error());
        prompt.warn(QStringLiteral("确费"), outcome.error());
        return;
    }
    // A partial failure lists the item notices that were not sent, one per line, and shows no
    // success message.
    if (!outcome.value().failures.isEmpty()) {
        prompt.warn(QStringLiteral("确费"), QStringLiteral("以下项目的确费通知没有发送：\n") +
                                                outcome.value().failures.join(QLatin1Char('\n')));
        return;
    }
    prompt.inform(QStringLiteral("确费"), ExamFeeConfirmation::doneText(outcome.value().sent));
}

void ExamPartModule::synchroniseCatalogue()
{
    UserPrompt &prompt = m_shell->prompt();
    // Synchronising the catalogue counts as system setup and needs that right.
    if (!checkRight(m_user, Right::SysSetup, syncCommandCaption())) {
        prompt.warn(noRightCaption(), noRightText());
        return;
    }
    Database *main = m_dm.mainconnect();
    Database *templates = m_dm.modconnect() ? m_dm.modconnect() : main;
    if (!main) {
        prompt.warn(syncCommandCaption(), StationDatabase::connectFailedText());
        return;
    }
    // Items are read over the main connection and written into the template catalogue (the main
    // one when there is no separate template connection).
    const Result<CatalogueSyncOutcome> done = ExamCatalogueSync(*main, *templates).run();
    if (!done) {
        prompt.warn(syncCommandCaption(), QStringLiteral("同步失败：\n") + done.error());
        return;
    }
    prompt.inform(syncCommandCaption(), ExamCatalogueSync::doneText());
}

} // namespace usws
