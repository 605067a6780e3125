/*
 * Drives the case form and today's list for the open case. It connects page and list signals to
 * the case session, the station database and the shell, opens cases under a CaseLock, and saves
 * through CaseSaveService, falling back to a draft file when a save fails. Shared state is the
 * session's current case id, plus m_readOnly, m_printLocked, m_saving, m_discarded, m_imageFolder
 * and m_createdThisRun. onCreate must run first, because it sets m_shell and builds the page, the
 * list and the timers that most other methods dereference. onFirstShow then fills the lists and
 * may restore a draft or reopen a case, and onExit saves or drafts before cleaning up empty cases.
 */
#include "CaseFormModule.h"

#include "CaseFormPage.h"
#include "CasesModule.h"
#include "TodayListPage.h"
#include "cases/CaseDraft.h"
#include "cases/CaseLock.h"
#include "cases/CaseSession.h"
#include "cases/ConnectionWatchdog.h"
#include "cases/EmptyCaseCleaner.h"
#include "cases/StationDatabase.h"
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "core/IniFile.h"
#include "shell/RightPanel.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace usws {

namespace F = CaseFormFields;

namespace {

// Settings of the case form, saving and today's list; without a store (a
// form tested on its own) each reads as its catalogue default.
QVariant setting(ConfigStore *params, SettingRef key)
{
    if (params)
        return readStoredSetting(*params, key);
    ConfigStore none;
    return readStoredSetting(none, key);
}

bool readBool(ConfigStore *params, SettingRef key)
{
    return setting(params, key).toBool();
}

int readInt(ConfigStore *params, SettingRef key)
{
    return setting(params, key).toInt();
}

// A missing or unreadable file gives an empty list. Lines are trimmed and blank ones are dropped,
// so "  A \r\n\nB" gives ["A", "B"].
QStringList listFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &line : decodeLegacyText(f.readAll()).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// The same text names the save command in the shell and serves as the caption of save dialogs.
// command(kSaveCaption) finds the action that provideCommand registered.
const QString kSaveCaption = QStringLiteral("保存");

} // namespace

CaseFormModule::CaseFormModule(StationDatabase &dm, const LoggedInUser &user, CasesModule &cases)
    : m_dm(dm)
    , m_user(user)
    , m_cases(cases)
{
    // The watchdog ends the program when the server cannot be reached. What
    // was typed goes into the draft first; connected here so that this runs
    // before the message that precedes the end.
    if (ConnectionWatchdog *watchdog = dm.watchdog())
        connect(watchdog, &ConnectionWatchdog::checkFailed, this, [this] { keepDraftBeforeEnd(); });
}

CaseFormModule::~CaseFormModule() = default;

QString CaseFormModule::draftPath() const
{
    // Before onCreate there is no shell, so an empty root is passed. The path does not depend on
    // the case, so every draft uses the same file.
    return CaseDraft::pathIn(m_shell ? m_shell->context().station.root() : QString());
}

void CaseFormModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    RightPanel *right = shell.rightPanel();
    // The page and the list are created even when the right panel has no host for them. Later code
    // assumes both exist.
    m_page = new CaseFormPage;
    if (QWidget *host = right->page(RightPanel::Page::PatientForm))
        host->layout()->addWidget(m_page);
    m_todayList = new TodayListPage;

    if (QWidget *host = right->page(RightPanel::Page::TodayList))
        host->layout()->addWidget(m_todayList);
    m_page->setDoctorRights(m_user.has(Right::ChangeJianChaDocNameOnEditEditReport),
                            m_user.has(Right::ChangeSheHeDocNameOnEditEditReport));

    connect(m_page, &CaseFormPage::edited, this, [this] { markModified(); });
    connect(m_page, &CaseFormPage::nonDigitTyped, this,
            [this] { m_shell->prompt().inform(QStringLiteral("提示"), CaseFormPage::onlyDigitsText()); });
    connect(m_page, &CaseFormPage::departmentChosen, this, [this](const QString &department) {
        Database *db = m_dm.mainconnect();
        if (!db)
            return;
        const Result<QStringList> doctors =
            db->column(QStringLiteral("SELECT 姓名 FROM shenqingdoc WHERE 科室名称 = ?"), {department});
        if (!doctors) {
            appLog(QStringLiteral("申请医生"), doctors.error());
            return;
        }
        m_page->setRequestingDoctors(doctors.value());
    });
    connect(m_page, &CaseFormPage::nameLeft, this, [this] { quickNameSave(); });

    connect(m_todayList, &TodayListPage::queryRequested, this, [this] { refreshTodayList(); });
    connect(m_todayList, &TodayListPage::openRequested, this, [this](const QString &csid) {
        // CaseOpenCount is counted for every request, including requests where the open fails.
        CaseSession *session = m_cases.session();
        ++session->CaseOpenCount;
        // The selected id is read before opening, because opening changes what the form and
        // session hold.
        const qint64 id = m_todayList->selectedCaseId();
        if (openCase(csid) && id > 0) {
            // The case just opened is designated for writing but not for capture.
            session->designate(session->CurrentCaseId, false, true);
            refreshTodayList();
        }
    });
    connect(m_todayList, &TodayListPage::designateRequested, this,
            [this](qint64 id, bool capture, bool writing, bool open) {
                CaseSession *session = m_cases.session();
                // When open is asked for and fails, the designation is skipped and the list is not
                // refreshed.
                if (open && !openCaseById(id))
                    return;
                session->designate(id, capture, writing);
                refreshTodayList();
            });
    connect(m_todayList, &TodayListPage::undesignateRequested, this, [this](qint64 id) {
        m_cases.session()->undesignate(id);
        refreshTodayList();
    });
    connect(m_todayList, &TodayListPage::captureRequested, this, [this](qint64 id) { captureFromList(id); });

    shell.provideCommand(kSaveCaption, [this] { save(); });

    // Lets CasesModule reach the form through callbacks, for example to save it or to show a case
    // it has just created.
    CaseFormSeam seam;
    seam.save = [this] { return save(); };
    seam.patientName = [this] { return m_page->value(F::Name); };
    seam.patientNumber = [this] { return m_page->value(F::Number); };
    seam.showNewCase = [this](const NewCaseOutcome &made) { showNewCase(made.id); };
    seam.selectedCaseId = [this] { return m_todayList->selectedCaseId(); };
    m_cases.setFormSeam(std::move(seam));

    // The auto-save timer is only started by applyAutoSaveTimer, once a case is shown.
    m_autoSaveTimer = new QTimer(this);
    connect(m_autoSaveTimer, &QTimer::timeout, this, [this] { autoSave(); });
    m_leaseTimer = new QTimer(this);
    m_leaseTimer->setInterval(60 * 1000);
    connect(m_leaseTimer, &QTimer::timeout, this, [this] { refreshLease(); });
    // The lease timer runs all the time. refreshLease returns early while no writable case is
    // open.
    m_leaseTimer->start();
}

void CaseFormModule::onFirstShow(WorkstationShell &shell)
{
    m_todayList->setMarkImages(shell.statusBitmap(0), shell.statusBitmap(1), shell.statusBitmap(2),
                               shell.statusBitmap(3));
    // The lists are filled before any case is shown, so showNewCase can pick the first item of the
    // list-file combos.
    loadLists();
    const bool around = readBool(shell.context().params, keys::ListAroundToday);
    const TodayListFilter range = TodayList::defaultRange(m_cases.session()->roomName(), QDate::currentDate(), around);
    m_todayList->setRange(range.start, range.end);
    refreshTodayList();
    // offerDraft may open a case. In that case hasOpenCase becomes true and the last case of the
    // room is not opened.
    offerDraft();
    if (!hasOpenCase() && readBool(shell.context().params, keys::OpenLastCase)) {
        // This room's newest case that no other station holds.
        Database *db = m_dm.mainconnect();
        CaseSession *session = m_cases.session();
        if (db && session) {
            // A lock object is built for each use from the user and the station name. It holds no
            // state between calls.
            CaseLock lock(*db, m_user.UserName, CaseLock::stationName(session->roomName()));
            const Result<qint64> last =
                CaseOpenService(*db, lock).lastCaseOfRoom(session->roomName(), QDateTime::currentDateTime());
            if (!last)
                appLog(QStringLiteral("打开病例"), last.error());
            else if (last.value() > 0)
                openCaseById(last.value());
        }
    }
}

void CaseFormModule::onExit(WorkstationShell &shell)
{
    // The timers stop first so that no auto-save or lease refresh fires while the program ends.
    m_autoSaveTimer->stop();
    m_leaseTimer->stop();
    // An end without questions (a signal, the desktop session ending) saves
    // what it can without a dialog; the rest goes into the draft.
    if (!m_discarded && hasUnsavedEdits()) {
        // When the end arrives during a save, a second save is not started; the edits go to the
        // draft instead.
        if (m_saving)
            keepDraftBeforeEnd();
        else
            autoSave();
    }
    CaseSession *session = m_cases.session();
    // Cleanup runs only when the setting is on and this run has created cases. Cases created in
    // other runs are never touched.
    if (!readBool(shell.context().params, keys::DeleteEmptyCase) || !session || m_createdThisRun.isEmpty())
        return;
    Database *db = m_dm.mainconnect();
    if (!db)
        return;
    CaseLock lock(*db, m_user.UserName, CaseLock::stationName(session->roomName()));
    const StorageRoots roots = session->roots();
    // A path that cannot be resolved becomes an empty folder string for the cleaner.
    EmptyCaseCleaner cleaner(*db, lock, [roots](const QString &imagepath) {
        const Result<QString> folder = resolveStoredPath(roots.localImageRoot, roots.serverImageRoot, imagepath);
        return folder ? folder.value() : QString();
    });
    cleaner.run(m_createdThisRun);
}

bool CaseFormModule::mayClose(WorkstationShell &shell, bool exitCommand)
{
    // Closing is refused while a save, or one of its questions, is still running.
    if (m_saving)
        return false;
    if (!hasUnsavedEdits())
        return true;
    UserPrompt &prompt = shell.prompt();
    const qint64 id = m_cases.session()->CurrentCaseId;
    const auto discard = [&] {
        // m_discarded stops onExit from auto-saving the dropped edits, and setCaseSaved(true)
        // clears the unsaved flag held by the shell.
        m_discarded = true;
        shell.setCaseSaved(true);
        appLog(QStringLiteral("退出"), QStringLiteral("id=%1 未保存的修改已放弃").arg(id));
        return true;
    };
    // The exit command skips the first question and goes straight to saving.
    if (!exitCommand) {
        switch (prompt.askYesNoCancel(QStringLiteral("病例保存"), CasesModule::unsavedCaseText())) {
        case UserPrompt::Answer::Cancel:
            return false;
        case UserPrompt::Answer::No:
            // Choosing No still needs a second confirmation. Declining it keeps the program open.
            if (!prompt.confirm(QStringLiteral("提示"), CasesModule::discardCaseText()))
                return false;
            return discard();
        case UserPrompt::Answer::Yes:
            break;
        }
    }
    if (save())
        return true;
    // After a failed save, the default answer is No, which keeps the program open with the edits.
    if (!prompt.askYesNo(QStringLiteral("病例保存"), discardAfterFailureText(), false))
        return false;
    return discard();
}

void CaseFormModule::keepDraftBeforeEnd()
{
    // Before onCreate, or with nothing unsaved, no draft is written.
    if (!m_shell || !hasUnsavedEdits())
        return;
    const Status draft = writeDraft();
    appLog(QStringLiteral("草稿"),
           draft ? QStringLiteral("id=%1 程序结束前已写入草稿").arg(m_cases.session()->CurrentCaseId) : draft.error());
}

Status CaseFormModule::saveForPrint()
{
    if (!hasOpenCase())
        return Status::failure(QStringLiteral("没有打开的病例"));
    // A case with no unsaved edits counts as ready to print without writing anything.
    if (!hasUnsavedEdits())
        return {};
    return save();
}

void CaseFormModule::applyPrintState()
{
    Database *db = m_dm.mainconnect();
    if (!db || !hasOpenCase())
        return;
    const qint64 id = m_cases.session()->CurrentCaseId;
    const Result<QVariant> count = db->scalar(QStringLiteral("SELECT PrintedCount FROM patient WHERE id = ?"), {id});
    if (!count) {
        appLog(QStringLiteral("打印状态"), QStringLiteral("id=%1 %2").arg(id).arg(count.error()));
        return;
    }
    // A NULL or missing PrintedCount counts as not printed. For example, a count of 2, together
    // with the DisablReportAfterPrint right, locks the form.
    const bool printed = count.value().isValid() && !count.value().isNull() && count.value().toInt() > 0;
    m_printLocked = printed && m_user.has(Right::DisablReportAfterPrint);
    // Read-only here combines the lock state from opening with the print lock, so a print lock
    // cannot make a locked case editable.
    const bool readOnly = m_readOnly || m_printLocked;
    m_page->setReadOnly(readOnly);
    if (m_texts.setReadOnly)
        m_texts.setReadOnly(readOnly);
    if (m_pictures.setReadOnly)
        m_pictures.setReadOnly(readOnly);
    if (QAction *a = m_shell->command(kSaveCaption))
        a->setEnabled(!readOnly);
}

void CaseFormModule::captureFromList(qint64 caseId)
{
    Database *db = m_dm.mainconnect();
    CaseSession *session = m_cases.session();
    if (!db || !session || caseId <= 0)
        return;
    const Result<QVariant> stored = db->scalar(QStringLiteral("SELECT imagepath FROM patient WHERE id = ?"), {caseId});
    if (!stored) {
        appLog(QStringLiteral("采集"), stored.error());
        m_shell->prompt().warn(QStringLiteral("采集"), noImagePathText());
        return;
    }
    const QString imagepath = stored.value().toString().trimmed();
    const StorageRoots roots = session->roots();
    // An empty imagepath is turned into a failure, so it takes the same warning path as a path
    // that cannot be resolved.
    const Result<QString> folder = imagepath.isEmpty()
                                       ? Result<QString>::failure(QStringLiteral("imagepath is empty"))
                                       : resolveStoredPath(roots.localImageRoot, roots.serverImageRoot, imagepath);
    if (!folder || folder.value().isEmpty()) {
        // When the result was a success but an empty folder, the logged reason is empty.
        appLog(QStringLiteral("采集"), QStringLiteral("id=%1 %2").arg(caseId).arg(folder ? QString() : folder.error()));
        m_shell->prompt().warn(QStringLiteral("采集"), noImagePathText());
        return;
    }
    // The folder is created before the signal is emitted, so a capture into a new case has a place
    // to write.
    QDir().mkpath(folder.value());
    Q_EMIT captureIntoCaseRequested(caseId, folder.value());
}

void CaseFormModule::loadLists()
{
    CaseFormLists lists;
    // Each list that fails to load is logged and replaced by an empty list, so one failure does
    // not block the other lists.
    const auto take = [](const Result<QStringList> &r, const QString &what) {
        if (!r)
            appLog(what, r.error());
        return r ? r.value() : QStringList();
    };
    lists.doctors = take(m_dm.doctorNames(), QStringLiteral("医生列表"));
    lists.clinicalDiagnoses = take(m_dm.clinicalDiagnoses(), QStringLiteral("临床诊断"));
    lists.auxiliaryDiagnoses = take(m_dm.auxiliaryDiagnoses(), QStringLiteral("辅助诊断"));
    lists.deviceModels = take(m_dm.deviceModels(), QStringLiteral("设备型号"));
    if (Database *db = m_dm.mainconnect()) {
        // Departments in the order of the table, each once.
        const Result<QStringList> departments =
            db->column(QStringLiteral("SELECT 科室名称 FROM shenqingdoc ORDER BY id"));
        if (!departments) {
            // The developer's own words for this stay in the log.
            appLog(QStringLiteral("申请科室"), QStringLiteral("sqdocqry has freed: ") + departments.error());
        } else {
            // Keeps the first occurrence and drops empty names. For example, "A", "", "B", "A"
            // gives "A", "B".
            for (const QString &d : departments.value()) {
                if (!d.isEmpty() && !lists.departments.contains(d))
                    lists.departments << d;
            }
        }
    }
    lists.patientSources = CaseFormPage::splitPatientSources(m_dm.readSetting(QStringLiteral("病人来源")));
    const StationPaths &station = m_shell->context().station;
    lists.imageGrades = listFile(station.file(QStringLiteral("图像等级.lst")));
    lists.probeModels = listFile(station.file(QStringLiteral("探头型号.lst")));
    lists.probeFrequencies = listFile(station.file(QStringLiteral("探头频率.lst")));
    m_page->setLists(lists);
}

bool CaseFormModule::hasOpenCase() const
{
    CaseSession *session = m_cases.session();
    // A case counts as open only when the id is positive. Zero means that no case is open.
    return session && session->CurrentCaseId > 0;
}

bool CaseFormModule::hasUnsavedEdits() const
{
    // A read-only or print-locked case never has unsaved edits. Otherwise, changed fields,
    // modified report texts, or the shell's unsaved flag set by markModified each count.
    return hasOpenCase() && !m_readOnly && !m_printLocked &&
           (m_page->binding().hasChanges() || (m_texts.modified && m_texts.modified()) ||
            !m_shell->context().caseSaved);
}

void CaseFormModule::markModified()
{
    if (!m_shell)
        return;
    // The shell flag keeps the case unsaved even when the binding shows no changes, for example
    // after a draft is restored.
    m_shell->setCaseSaved(false);
    if (QAction *a = m_shell->command(kSaveCaption))
        a->setEnabled(true);
    updateCaption();
}

void CaseFormModule::updateCaption()
{
    CaseSession *session = m_cases.session();
    m_shell->setCaption(CasesModule::captionFor(m_shell->context().branding.mainFormCaption, m_page->value(F::Name),
                                                session ? session->CurrentCaseNumber : QString(), m_page->value(F::Sex),
                                                m_page->value(F::Age)));
}

void CaseFormModule::showLockPane(bool mine, const QString &holder)
{
    QLabel *pane = m_shell->lockPane();
    if (!pane)
        return;
    // Green means this station holds the lock. Red shows the holder's name.
    pane->setText(mine ? CaseLock::mineText() : CaseLock::heldText(holder));
    pane->setStyleSheet(mine ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
}

CaseSaveOutcome CaseFormModule::runSave(bool authorised)
{
    CaseSession *session = m_cases.session();
    Database *db = m_dm.mainconnect();
    CaseSaveOutcome out;
    // Without a connection, no request is built. The outcome reads as a failed save, and its
    // message adds the connection text.
    if (!db) {
        out.refusal = SaveRefusal::Failed;
        out.caption = kSaveCaption;
        out.message = CaseSaveService::failedText() + QLatin1Char('\n') + StationDatabase::connectFailedText();
        return out;
    }
    ConfigStore *params = m_shell->context().params;
    const CaseFormBinding &binding = m_page->binding();
    CaseSaveRequest req;
    req.caseId = session->CurrentCaseId;
    req.columns = binding.columns();
    req.changedFields = binding.changedFields();
    // The texts go into the request when there is no modified callback, or when that callback
    // reports a change.
    if (m_texts.texts && (!m_texts.modified || m_texts.modified()))
        req.texts = m_texts.texts();
    req.patientName = binding.value(F::Name);
    req.patientNumber = binding.value(F::Number);
    req.department = binding.value(F::Department);
    req.requestingDoctor = binding.value(F::RequestingDoctor);
    if (m_pictures.boxes)
        req.pictures = m_pictures.boxes();
    // This is the session's count before this save. It is increased only when the save succeeds.
    req.previousSaves = session->SaveCount;
    req.forceAutoSave = readBool(params, keys::ForceAutoSave);
    req.editLimitMinutes = readInt(params, keys::EditTimeLimit);
    req.authorised = authorised;
    req.imageFolder = m_imageFolder;
    req.useOutDir = session->useOutImgDir();
    req.now = QDateTime::currentDateTime();
    // When no folder was resolved at open, the folder the session computes for the current case is
    // used. If that also fails, the folder stays empty.
    if (req.imageFolder.isEmpty()) {
        const Result<QString> folder = session->currentCaseFolder();
        if (folder)
            req.imageFolder = folder.value();
    }

    SaveRights rights;
    rights.userName = m_user.UserName;
    rights.staffNumber = m_user.StaffNumber;
    rights.editReport = m_user.has(Right::EditReport);
    rights.disableAfterPrint = m_user.has(Right::DisablReportAfterPrint);
    rights.editOtherReport = m_user.has(Right::EditOtherReport);
    rights.changeExaminingDoctor = m_user.has(Right::ChangeJianChaDocNameOnEditEditReport);
    rights.changeReviewingDoctor = m_user.has(Right::ChangeSheHeDocNameOnEditEditReport);
    rights.mayEditReleased = m_user.MayEditReleased;
    CaseLock lock(*db, m_user.UserName, CaseLock::stationName(session->roomName()));
    out = CaseSaveService(*db, lock, rights, session->roomName()).save(req);
    // Only a successful save clears the change marks and removes the draft, so a failed save keeps
    // both for the next try.
    if (out.ok()) {
        m_page->binding().acceptChanges();
        if (m_texts.markSaved)
            m_texts.markSaved();
        if (m_pictures.markSaved)
            m_pictures.markSaved();
        ++session->SaveCount;
        m_shell->setCaseSaved(true);
        CaseDraft::remove(draftPath());
        Q_EMIT caseSaved(session->CurrentCaseId);
    }
    return out;
}

Status CaseFormModule::save()
{
    // A save already running gets the same failure as having no case, which stops re-entry from a
    // timer or a nested dialog.
    if (!hasOpenCase() || m_saving)
        return Status::failure(QStringLiteral("没有打开的病例"));
    if (m_readOnly) {
        m_shell->prompt().warn(kSaveCaption, CaseSaveService::lockedText());
        return Status::failure(CaseSaveService::lockedText());
    }
    // m_saving stays set through the questions below, so auto-save and closing wait until the user
    // answers.
    m_saving = true;
    CaseSaveOutcome out = runSave(false);
    bool answered = false; // the user chose not to go on: nothing more to say
    // Only a Released refusal is retried. The second run passes authorised true, after the
    // authorise callback confirms.
    if (out.refusal == SaveRefusal::Released) {
        UserPrompt &prompt = m_shell->prompt();
        if (!prompt.askYesNo(out.caption, out.message, false)) {
            answered = true;
        } else if (!m_user.has(Right::CanUseSecondPwd)) {
            out.caption = kSaveCaption;
            out.message = QStringLiteral("你无权修改报告");
        } else if (m_authorise && m_authorise()) {
            appLog(QStringLiteral("报告修改授权"),
                   QStringLiteral("id=%1 用户=%2").arg(m_cases.session()->CurrentCaseId).arg(m_user.UserName));
            out = runSave(true);
        } else {
            out.caption = kSaveCaption;
            out.message = QStringLiteral("管理密码验证失败，系统放弃保存!");
        }
    }
    m_saving = false;
    if (!out.ok()) {
        // When the user declined to go on, no warning is shown, and the failure text says the save
        // was cancelled.
        if (!answered)
            m_shell->prompt().warn(out.caption, out.message);
        appLog(QStringLiteral("保存病例"), QStringLiteral("id=%1 未保存").arg(m_cases.session()->CurrentCaseId));
        return Status::failure(answered ? QStringLiteral("保存已取消") : out.message);
    }
    // Warnings do not stop a successful save. Each one is shown as its own message.
    for (const QString &w : out.warnings)
        m_shell->prompt().warn(kSaveCaption, w);
    updateCaption();
    refreshTodayList();
    return {};
}

bool CaseFormModule::autoSave()
{
    // Skipped while a save or a question is on screen.
    if (m_saving || !hasUnsavedEdits())
        return false;
    m_saving = true;
    const CaseSaveOutcome out = runSave(false);
    m_saving = false;
    // A failed auto-save asks no questions. It logs the failure and keeps the typed data in the
    // draft.
    if (out.ok())
        return true;
    appLog(QStringLiteral("自动保存"),
           QStringLiteral("id=%1 未保存, 已写入草稿").arg(m_cases.session()->CurrentCaseId));
    const Status draft = writeDraft();
    if (!draft)
        appLog(QStringLiteral("自动保存"), draft.error());
    return false;
}

Status CaseFormModule::writeDraft()
{
    CaseSession *session = m_cases.session();
    CaseDraft d;
    d.caseId = session->CurrentCaseId;
    d.csid = session->CurrentCaseNumber;
    d.written = QDateTime::currentDateTime();
    // The draft stores the form fields and, when available, the report texts, with the case id and
    // number, so offerDraft can reopen the same case.
    d.fields = m_page->binding().snapshot();
    if (m_texts.texts)
        d.texts = m_texts.texts();
    return d.write(draftPath());
}

void CaseFormModule::offerDraft()
{
    const QString path = draftPath();
    if (!CaseDraft::exists(path))
        return;
    const Result<CaseDraft> draft = CaseDraft::read(path);
    if (!draft) {
        appLog(QStringLiteral("草稿"), draft.error());
        return;
    }
    const CaseDraft &d = draft.value();
    const QString text = QStringLiteral("发现上次未能保存的病例草稿（超声号：%1，时间：%2），是否恢复？")
                             .arg(d.csid, d.written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The default answer is Yes, which restores the draft.
    if (!m_shell->prompt().askYesNo(QStringLiteral("恢复草稿"), text, true)) {
        // Kept aside rather than deleted: the text may still be wanted.
        QFile::remove(path + QStringLiteral(".old"));
        // The previous .old file is removed first, so that the rename can take its name.
        QFile::rename(path, path + QStringLiteral(".old"));
        return;
    }
    // When the case cannot be opened, the draft file stays in place and is offered again next
    // time.
    if (!openCaseById(d.caseId))
        return;
    m_page->applyEdits(d.fields);
    if (d.texts && m_texts.load)
        m_texts.load(*d.texts);
    // The restored values are marked unsaved, so they are saved or drafted again like new typing.
    markModified();
    appLog(QStringLiteral("草稿"), QStringLiteral("id=%1 已恢复").arg(d.caseId));
}

bool CaseFormModule::settleOpenCase()
{
    // Returns true when nothing needs saving, when the save succeeds, or when the user agrees to
    // drop the edits after a failed save.
    if (!hasUnsavedEdits())
        return true;
    if (save())
        return true;
    return m_shell->prompt().askYesNo(QStringLiteral("病例保存"), discardAfterFailureText(), false);
}

bool CaseFormModule::openCase(const QString &csid)
{
    Database *db = m_dm.mainconnect();
    if (!db || csid.trimmed().isEmpty())
        return false;
    // The number is trimmed before lookup. A missing row gives an invalid value, which produces
    // the warning below.
    const Result<QVariant> id = db->scalar(QStringLiteral("SELECT id FROM patient WHERE csid = ?"), {csid.trimmed()});
    if (!id || !id.value().isValid()) {
        m_shell->prompt().warn(QStringLiteral("打开病例"), QStringLiteral("病例不存在: ") + csid);
        return false;
    }
    return openCaseById(id.value().toLongLong());
}

bool CaseFormModule::openCaseById(qint64 id)
{
    Database *db = m_dm.mainconnect();
    CaseSession *session = m_cases.session();
    if (!db || !session || id <= 0)
        return false;
    // Reopening the case that is already open skips the unsaved-edit question.
    if (id != session->CurrentCaseId && !settleOpenCase())
        return false;
    CaseLock lock(*db, m_user.UserName, CaseLock::stationName(session->roomName()));
    CaseOpenService opener(*db, lock);
    const QDateTime now = QDateTime::currentDateTime();
    // The old id is kept so that its lock is released only after the new case has opened.
    const qint64 previous = session->CurrentCaseId;
    Result<OpenedCase> opened = opener.openById(id, now);
    if (!opened) {
        appLog(QStringLiteral("打开病例"), opened.error());
        m_shell->prompt().warn(QStringLiteral("打开病例"), opened.error());
        return false;
    }
    // For an abandoned lock, the text gives the lease in whole minutes; for example, 300 seconds
    // shows 5. The case is shown whether or not the user takes it over.
    if (opened.value().lockState == LockState::Abandoned) {
        const LockHolder &h = opened.value().holder;
        const QString text =
            QStringLiteral("该病例被工作站 %1 的用户 %2 锁定，但该工作站已超过 %3 分钟没有响应。\n是否接管该病例？")
                .arg(h.station, h.user)
                .arg(lock.leaseSeconds() / 60);
        if (m_shell->prompt().askYesNo(QStringLiteral("病例锁"), text, false))
            opener.takeOver(opened.value(), now);
    }
    // When the open fails, the method has already returned, so the previous case keeps its lock.
    if (previous > 0 && previous != id)
        session->releaseLock(previous, m_user.UserName);
    showOpened(opened.value());
    return true;
}

void CaseFormModule::showOpened(const OpenedCase &opened)
{
    CaseSession *session = m_cases.session();
    session->CurrentCaseId = opened.id;
    session->CurrentCaseNumber = opened.csid;
    // SaveCount counts saves for this opening only, so it starts again at 0.
    session->SaveCount = 0;
    session->NoCaseYet = false;
    const StorageRoots roots = session->roots();
    const Result<QString> folder = resolveStoredPath(roots.localImageRoot, roots.serverImageRoot,
                                                     opened.row.value(QStringLiteral("imagepath")).toString());
    m_imageFolder = folder ? folder.value() : QString();
    if (!m_imageFolder.isEmpty())
        QDir().mkpath(m_imageFolder);
    appLog(QStringLiteral("打开病例时获取图像目录"), m_imageFolder);
    m_page->loadCase(opened.row);
    // An opened case starts with a touch count of 1, while a new case in showNewCase starts at 0.
    m_page->setTouchCount(1);
    m_readOnly = opened.readOnly;
    m_page->setReadOnly(m_readOnly);
    if (m_texts.load) {
        ReportTexts t;
        t.findingsRtf = opened.row.value(QStringLiteral("rtf_suojian")).toString();
        t.findingsPlain = opened.row.value(QStringLiteral("jinchasuojian")).toString();
        t.conclusionRtf = opened.row.value(QStringLiteral("rtf_jielun")).toString();
        t.conclusionPlain = opened.row.value(QStringLiteral("jianchajielun")).toString();
        t.suggestion = opened.row.value(QStringLiteral("jianyi")).toString();
        m_texts.load(t);
    }
    if (m_texts.setReadOnly)
        m_texts.setReadOnly(m_readOnly);
    if (m_pictures.load)
        m_pictures.load(m_imageFolder);
    showLockPane(!m_readOnly, opened.holder.user);
    m_discarded = false;
    // The print lock is cleared before applyPrintState, which works it out again from the new
    // case's PrintedCount.
    m_printLocked = false;
    if (QAction *a = m_shell->command(kSaveCaption))
        a->setEnabled(!m_readOnly);
    applyPrintState();
    // The case is marked saved only after all loading is done, so that the freshly loaded case
    // starts out with no unsaved edits.
    m_shell->setCaseSaved(true);
    m_shell->enableCasePages();
    m_shell->context().caseTouchedSinceStart = true;
    updateCaption();
    if (QWidget *page = m_shell->rightPanel()->page(RightPanel::Page::PatientForm))
        m_shell->rightPanel()->pages()->setCurrentWidget(page);
    applyAutoSaveTimer();
    session->refreshRoomCases();
    Q_EMIT caseOpened(opened.id, opened.readOnly);
}

void CaseFormModule::showNewCase(qint64 caseId)
{
    Database *db = m_dm.mainconnect();
    CaseSession *session = m_cases.session();
    if (!db)
        return;
    Result<QSqlQuery> q = db->exec(QStringLiteral("SELECT * FROM patient WHERE id = ?"), {caseId});
    if (!q || !q.value().next()) {
        appLog(QStringLiteral("新建病例"), q ? QStringLiteral("id=%1 not found").arg(caseId) : q.error());
        return;
    }
    const QVariantMap row = CaseOpenService::rowMap(q.value().record());
    // Recorded so that onExit can remove the new case if it is still empty when the program ends.
    m_createdThisRun << caseId;
    m_readOnly = false;
    m_page->setReadOnly(false);
    m_page->loadCase(row);
    m_page->setTouchCount(0);
    const StorageRoots roots = session->roots();
    const Result<QString> folder = resolveStoredPath(roots.localImageRoot, roots.serverImageRoot,
                                                     row.value(QStringLiteral("imagepath")).toString());
    m_imageFolder = folder ? folder.value() : QString();
    // The new case's defaults are edits: the first save writes them.
    const QSignalBlocker block(m_page);
    const QVariantMap defaults = {
        {F::Sex, QStringLiteral("女")},
        {F::Age, QStringLiteral("0")},
        {F::AgeUnit, QStringLiteral("岁")},
        {F::PositiveMark, m_dm.positiveNegativeDefault()},
        {F::ExamDate, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
    };
    m_page->applyEdits(defaults);
    const int classIndex = readInt(m_shell->context().params, keys::PortSelectIndex);
    // A negative or too large index leaves the class and source fields as loaded. For example,
    // index 1 applies numberClasses().at(1) and its matching source.
    if (classIndex >= 0 && classIndex < F::numberClasses().size()) {
        const QString numberClass = F::numberClasses().at(classIndex);
        m_page->applyEdits({{F::NumberClass, numberClass}, {F::PatientSource, F::sourceForClass(numberClass)}});
    }
    // The lists read from the list files start at their first line.
    for (const QString &listField : {F::ImageQuality, F::ProbeModel, F::ProbeFrequency}) {
        auto *list = qobject_cast<QComboBox *>(m_page->field(listField));
        // A combo with no items, or a field that is not a combo, keeps its loaded value.
        if (list && list->count() > 0)
            m_page->applyEdits({{listField, list->itemText(0)}});
    }
    // Loading an empty ReportTexts clears any texts left from the previous case.
    if (m_texts.load)
        m_texts.load({});
    if (m_texts.setReadOnly)
        m_texts.setReadOnly(false);
    if (m_pictures.load)
        m_pictures.load(m_imageFolder);
    if (m_pictures.setReadOnly)
        m_pictures.setReadOnly(false);
    m_printLocked = false;
    m_discarded = false;
    if (QAction *a = m_shell->command(kSaveCaption))
        a->setEnabled(true);
    showLockPane(true, {});
    m_shell->enableCasePages();
    applyAutoSaveTimer();
    updateCaption();
}

void CaseFormModule::refreshTodayList()
{
    Database *db = m_dm.mainconnect();
    if (!db || !m_todayList)
        return;
    // On failure the error is logged and the list keeps its old rows.
    const Result<QList<TodayListRow>> rows = TodayList::query(*db, m_todayList->filter(m_cases.session()->roomName()));
    if (!rows) {
        appLog(QStringLiteral("当日列表"), rows.error());
        return;
    }
    m_todayList->setRows(rows.value());
}

void CaseFormModule::applyAutoSaveTimer()
{
    ConfigStore *params = m_shell->context().params;
    if (readBool(params, keys::AutoSave)) {
        // start restarts the timer with the new interval. The minutes are clamped to at least 1,
        // so 0 gives 60000 ms and 5 gives 300000 ms.
        m_autoSaveTimer->start(qMax(1, readInt(params, keys::AutoSaveMinutes)) * 60 * 1000);
    } else {
        m_autoSaveTimer->stop();
    }
}

void CaseFormModule::refreshLease()
{
    Database *db = m_dm.mainconnect();
    // Read-only cases are held by another station, so this station does not refresh their lease.
    if (!db || !hasOpenCase() || m_readOnly)
        return;
    CaseLock lock(*db, m_user.UserName, CaseLock::stationName(m_cases.session()->roomName()));
    const Result<bool> kept = lock.refresh(m_cases.session()->CurrentCaseId, QDateTime::currentDateTime());
    if (!kept)
        appLog(QStringLiteral("病例锁"), kept.error());
    else if (!kept.value())
        appLog(QStringLiteral("病例锁"), QStringLiteral("id=%1 锁已不在本机").arg(m_cases.session()->CurrentCaseId));
}

void CaseFormModule::quickNameSave()
{
    // The same save with every check, without questions: a refusal keeps the
    // name in the form, unsaved.
    if (!readBool(m_shell->context().params, keys::AutoSaveWhenNameEdited) || m_readOnly)
        return;
    autoSave();
}

} // namespace usws
