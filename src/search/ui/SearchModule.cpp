/*
 * Wires the case search and case history windows into the station shell: onCreate keeps the shell
 * pointer and registers the two commands, onFirstShow hooks the case form's history button, and
 * onClose closes whichever window is still open. Each window is built on demand from a Ports
 * record filled with database access, storage roots, settings and callbacks that lead back into
 * the case form, the report editors and the report formats. Both windows delete themselves on
 * close, and their QPointer members then read null. Save-file, folder and text dialogs and the
 * history print are skipped in unattended runs, which get empty values or no action instead.
 */
#include "SearchModule.h"

#include "CaseHistoryWindow.h"
#include "CaseSearchWindow.h"
#include "authoring/ui/ReportEditorsModule.h"
#include "authoring/ui/ReportRichEdit.h"
#include "cases/CaseFolderPaths.h"
#include "cases/CaseFormFields.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CaseFormModule.h"
#include "cases/ui/CaseFormPage.h"
#include "cases/ui/CasesModule.h"
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "output/CaseReport.h"
#include "output/ListReport.h"
#include "output/OutputSettings.h"
#include "output/PrintRecord.h"
#include "output/ReportFormatStore.h"
#include "output/ui/ListReportWindow.h"
#include "output/ui/SystemPrinter.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QTextCursor>

namespace usws {

namespace {

// True only when USWS_UNATTENDED parses as the integer 1; an unset, empty or non-numeric value
// reads as 0, so a value such as "true" leaves dialogs enabled.
bool unattended()
{
    return qEnvironmentVariableIntValue("USWS_UNATTENDED") == 1;
}

// The suggested name is offered inside the home directory; the result is empty both when
// unattended and when the user cancels, so callers must treat empty as no file chosen.
QString askSaveFile(QWidget *parent, const QString &caption, const QString &filter, const QString &suggested)
{
    if (unattended())
        return {};
    return QFileDialog::getSaveFileName(parent, caption, QDir::home().filePath(suggested), filter);
}

// Appends as a new paragraph: a non-empty document gets a block break first, so an editor holding
// "A" plus "B" ends with two paragraphs, while an empty one gets no leading blank line; marking
// the document modified makes the quoted text count as an unsaved change.
void appendText(QTextEdit *edit, const QString &text)
{
    // A missing editor or empty text leaves the document and its modified flag untouched.
    if (!edit || text.isEmpty())
        return;
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    if (!edit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    edit->document()->setModified(true);
}

// The image service and the FTP download are not part of this station yet:
// their requests are kept in the log, and the command is told they were not
// sent, so nobody waits for a copy that will not come.
Status logTransferRequest(const QString &request)
{
    appLog(QStringLiteral("ClientSocket_File"),
           QStringLiteral("未连接文件传输模块, 请求未发送: ") + request + QLatin1Char('~'));
    return Status::failure(QStringLiteral("文件传输模块未启用"));
}

// The download is only logged with its case id and both paths, and the caller always receives a
// failure.
Status logFtpDownload(const QString &csid, const QString &remote, const QString &local)
{
    appLog(QStringLiteral("FTP"), QStringLiteral("Ftp下载未启用, 未下载: %1 %2 -> %3").arg(csid, remote, local));
    return Status::failure(QStringLiteral("Ftp下载未启用"));
}

// Splits the room filter on ASCII or full-width commas, trims and de-duplicates in order: "R1,
// R2，R1, " gives R1 and R2, the trailing blank part surviving SkipEmptyParts but failing the
// trimmed check.
QStringList allowedRooms(WorkstationShell &shell)
{
    QStringList rooms;
    const QString filter = shell.context().settings.stringValue(keys::RoomFilter);
    for (const QString &r : filter.split(QRegularExpression(QStringLiteral("[,，]")), Qt::SkipEmptyParts))
        if (!r.trimmed().isEmpty() && !rooms.contains(r.trimmed()))
            rooms << r.trimmed();
    return rooms;
}

} // namespace

SearchModule::SearchModule(StationDatabase &dm, const LoggedInUser &user, CasesModule &cases, CaseFormModule &caseForm,
                           ReportEditorsModule *editors)
    : m_dm(dm)
    , m_user(user)
    , m_cases(cases)
    , m_caseForm(caseForm)
    , m_editors(editors)
{}

SearchModule::~SearchModule() = default;

void SearchModule::onCreate(WorkstationShell &shell)
{
    // Every later window build and the report builder dereference this pointer, so none of them
    // may run before onCreate.
    m_shell = &shell;
    shell.provideCommand(QStringLiteral("病案管理"), [this] { showSearch(); });
    shell.provideCommand(QStringLiteral("历史病例"), [this] { showHistoryOfOpenCase(); });
}

void SearchModule::onFirstShow(WorkstationShell &)
{
    // The button is found by object name; without a case form page or such a button no history
    // shortcut is connected.
    if (CaseFormPage *page = m_caseForm.page())
        if (auto *button = page->findChild<QPushButton *>(QStringLiteral("历史")))
            connect(button, &QPushButton::clicked, this, [this] { showHistoryOfOpenCase(); });
}

void SearchModule::onClose(WorkstationShell &)
{
    if (m_search)
        m_search->close();
    if (m_history)
        m_history->close();
}

CaseSearchWindow *SearchModule::showSearch()
{
    // A search window still open is brought to the front and returned rather than building a
    // second one.
    if (m_search) {
        m_search->raise();
        m_search->activateWindow();
        return m_search;
    }
    WorkstationShell &shell = *m_shell;
    const StorageRoots roots =
        StorageRoots::from(m_dm.csServerRoot(), m_dm.recordServerRoot(), *shell.context().params);
    CaseSearchWindow::Ports ports;
    ports.db = m_dm.mainconnect();
    ports.user = &m_user;
    ports.prompt = &shell.prompt();
    ports.room = shell.context().settings.stringValue(keys::WorkRoomName);
    ports.allowedRooms = allowedRooms(shell);
    ports.criteriaFile = shell.context().station.file(QStringLiteral("Select.ini"));
    ports.localImageRoot = roots.localImageRoot;
    ports.serverImageRoot = roots.serverImageRoot;
    ports.openCase = [this](qint64 id) { return m_caseForm.openCaseById(id); };
    QWidget *parent = shell.dialogParent();
    ports.saveFileName = [parent](const QString &caption, const QString &filter, const QString &suggested) {
        return askSaveFile(parent, caption, filter, suggested);
    };
    ports.printList = [this, parent](const QList<QVariantMap> &rows) { showListReport(rows, parent); };
    ports.serverMount = StorageRoots::localDirectory(
        roots.serverImageRoot, storedString(*shell.context().params, StorageRoots::ServerImageMount));
    ports.useUncDownload = shell.context().settings.boolValue(keys::UseUncDownFile);
    ports.useFtpDownload = shell.context().settings.boolValue(keys::UseFtpDownFile);
    ports.bufferFolder = shell.context().station.file(QStringLiteral("houtaiCap"));
    ports.sendTransferRequest = logTransferRequest;
    ports.queueFtpDownload = logFtpDownload;
    // m_showBuffer is read when the window calls, not now, so setShowBuffer may run after the
    // window exists; until it does, the request does nothing.
    ports.showBuffer = [this] {
        if (m_showBuffer)
            m_showBuffer();
    };
    ports.buildReport = reportBuilder(roots);
    ports.chooseFolder = [parent](const QString &caption) {
        return unattended() ? QString() : QFileDialog::getExistingDirectory(parent, caption, QDir::homePath());
    };
    // Deleted on close, after which m_search reads null and the next call builds a new window.
    m_search = new CaseSearchWindow(std::move(ports), parent);
    m_search->setAttribute(Qt::WA_DeleteOnClose);
    m_search->show();
    return m_search;
}

void SearchModule::showListReport(const QList<QVariantMap> &rows, QWidget *parent)
{
    WorkstationShell &shell = *m_shell;
    const OutputSettings settings = OutputSettings::read(*shell.context().params);
    // The list template is resolved in the station's reportformat folder; a missing template or a
    // failed build is logged and warned about, and no window opens.
    const Result<QString> path = ReportFormatStore(shell.context().station.file(QStringLiteral("reportformat")))
                                     .resolve(ListReport::templateName());
    Result<RenderedReport> report =
        path ? ListReport::build(path.value(), rows, settings.hospitalName, QDateTime::currentDateTime())
             : Result<RenderedReport>::failure(path.error());
    if (!report) {
        appLog(QStringLiteral("打印报表"), report.error());
        shell.prompt().warn(QStringLiteral("病案管理"), report.error());
        return;
    }
    appLog(QStringLiteral("打印报表"), QStringLiteral("%1 条记录").arg(rows.size()));
    // The record count is logged before this check, so unattended runs still leave a trace without
    // opening the modal preview.
    if (unattended())
        return;
    ListReportWindow window(std::move(report.value()), parent);
    window.exec();
}

// The returned function builds one case's report per call and can outlive this call: it captures
// the station paths and roots by value and the parameter store by reference, and rereads the
// output settings on each call so later setting changes apply.
std::function<Result<RenderedReport>(const QVariantMap &)> SearchModule::reportBuilder(const StorageRoots &roots)
{
    ConfigStore &params = *m_shell->context().params;
    const StationPaths station = m_shell->context().station;
    return [this, station, &params, roots](const QVariantMap &row) -> Result<RenderedReport> {
        const OutputSettings settings = OutputSettings::read(params);
        // A row without its own report format falls back to the default format from the output
        // settings.
        QString format = row.value(QStringLiteral("rep_format")).toString().trimmed();
        if (format.isEmpty())
            format = settings.defaultFormat;
        const Result<QString> path = ReportFormatStore(station.file(QStringLiteral("reportformat"))).resolve(format);
        if (!path)
            return Result<RenderedReport>::failure(path.error());
        // The row only supplies the id; the full case record is reloaded, and a missing connection
        // fails with the station's connect-failed text.
        Database *db = m_dm.mainconnect();
        Result<QVariantMap> full = db ? PrintRecord::caseRow(*db, row.value(QStringLiteral("id")).toLongLong())
                                      : Result<QVariantMap>::failure(StationDatabase::connectFailedText());
        if (!full)
            return Result<RenderedReport>::failure(full.error());
        // An unresolvable image folder does not stop the report: the contract values get an empty
        // folder instead.
        const Result<QString> folder = resolveStoredPath(roots.localImageRoot, roots.serverImageRoot,
                                                         row.value(QStringLiteral("imagepath")).toString());
        const QString title = storedString(params, keys::ReportTitle);
        const Result<CaseReport> report =
            CaseReport::build(path.value(), settings.contractValues(folder ? folder.value() : QString(), title),
                              full.value(), QDateTime::currentDateTime());
        if (!report)
            return Result<RenderedReport>::failure(report.error());
        return report.value().pages;
    };
}

CaseHistoryWindow *SearchModule::showHistoryOfOpenCase()
{
    // Name and sex stay empty when no case form page exists, and the history window is still
    // opened with them.
    QString name;
    QString sex;
    if (CaseFormPage *page = m_caseForm.page()) {
        name = page->value(CaseFormFields::Name);
        sex = page->value(CaseFormFields::Sex);
    }
    return showHistory(name, sex);
}

CaseHistoryWindow *SearchModule::showHistory(const QString &name, const QString &sex)
{
    // Unlike the search window, an open history window is closed and replaced, since each one is
    // built for one name and sex.
    if (m_history)
        m_history->close();
    WorkstationShell &shell = *m_shell;
    ConfigStore &params = *shell.context().params;
    const StorageRoots roots = StorageRoots::from(m_dm.csServerRoot(), m_dm.recordServerRoot(), params);
    CaseHistoryWindow::Ports ports;
    ports.db = m_dm.mainconnect();
    ports.prompt = &shell.prompt();
    ports.rooms = allowedRooms(shell);
    ports.localImageRoot = roots.localImageRoot;
    ports.serverImageRoot = roots.serverImageRoot;
    ports.bufferFolder = shell.context().station.file(QStringLiteral("houtaiCap"));
    ports.pacsBase = m_dm.serverImageRoot(QStringLiteral("Orlenta")).imagePath;
    ports.buildReport = reportBuilder(roots);
    ports.openCase = [this](qint64 id) { return m_caseForm.openCaseById(id); };
    // Findings and conclusion are appended to the two report editors; without editors quoting does
    // nothing.
    ports.quoteReport = [this](const QString &findings, const QString &conclusion) {
        if (!m_editors)
            return;
        appendText(m_editors->findings(), findings);
        appendText(m_editors->conclusion(), conclusion);
    };
    QWidget *parent = shell.dialogParent();
    ports.saveFileName = [parent](const QString &caption, const QString &filter, const QString &suggested) {
        return askSaveFile(parent, caption, filter, suggested);
    };
    ports.askText = [parent](const QString &caption, const QString &label) {
        return unattended() ? QString() : QInputDialog::getText(parent, caption, label);
    };
    // The address is written and saved at once; a failed save is only logged and the window is not
    // told.
    ports.storePacsAddress = [&params](const QString &address) {
        params.writeString(keys::WebAddress.sectionName(), keys::WebAddress.keyName(), address);
        const Status saved = params.save();
        if (!saved)
            appLog(QStringLiteral("配置PACS地址"), saved.error());
    };
    ports.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    ports.print = [parent, prompt = &shell.prompt()](const RenderedReport &report) {
        if (unattended())
            return;
        // The station's printer as the report print uses it: the dialog,
        // colour pictures, a printer failure told to the user.
        QString error;
        // Any outcome other than Failed stays silent.
        if (SystemPrinter(true, parent).print(report, &error) == ReportPrinter::Outcome::Failed) {
            appLog(QStringLiteral("历史病例追踪"), error);
            prompt->warn(QStringLiteral("历史病例追踪"), error);
        }
    };
    ports.showBuffer = [this] {
        if (m_showBuffer)
            m_showBuffer();
    };
    m_history = new CaseHistoryWindow(std::move(ports), name, sex, parent);
    m_history->setAttribute(Qt::WA_DeleteOnClose);
    m_history->show();
    return m_history;
}

} // namespace usws
