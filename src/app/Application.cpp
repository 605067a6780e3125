#include "Application.h"

#include "CaptureModule.h"
#include "CrashHandler.h"
#include "DatabaseModule.h"
#include "HotkeyModule.h"
#include "PasteRoutesModule.h"
#include "StationSetup.h"
#include "UserModule.h"
#include "authoring/ReportFonts.h"
#include "authoring/templates/ui/TemplatesModule.h"
#include "authoring/ui/ReportEditorsModule.h"
#include "capture/buffer/ui/BufferModule.h"
#include "capture/still/ui/CapturedStrip.h"
#include "capture/still/ui/StillCaptureModule.h"
#include "capture/triggers/ui/TriggersModule.h"
#include "cases/CaseFormFields.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CaseFormModule.h"
#include "cases/ui/CaseFormPage.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"
#include "config/SecretStore.h"
#include "config/inputmethod/InputMethodSwitcher.h"
#include "config/ui/InputMethodModule.h"
#include "config/ui/SettingsModule.h"
#include "core/AppLog.h"
#include "output/ui/PrintBoxesModule.h"
#include "output/ui/ReportPreviewWindow.h"
#include "output/ui/ReportPrintModule.h"
#include "queue/announce/ui/AnnouncementsModule.h"
#include "queue/ui/QueueModule.h"
#include "search/ui/ExamPartModule.h"
#include "search/ui/SearchModule.h"
#include "shell/Branding.h"
#include "shell/CompanionManager.h"
#include "shell/MainWindow.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationContext.h"
#include "shell/hotkeys/GlobalHotkeys.h"
#include "shell/ipc/IpcHost.h"
#include "users/UserRepository.h"
#include "users/ui/LoginPrompts.h"
#include "users/ui/LoginRunner.h"
#include "users/ui/ReportEditAuthorisationDialog.h"
#include "users/ui/RightsGate.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace usws {

namespace {

int g_signalFd[2] = {-1, -1};

// Ends the modal boxes and windows of the start-up (a message, the login
// window), so that an end signal is not held up by a person's click.
void closeStartupDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }
}

void onTermSignal(int)
{
    const char c = 1;
    (void)!::write(g_signalFd[0], &c, 1);
}

// Without a person at the screen (tests, scripted runs) messages go to the
// log and standard error, and questions take their default answer.
class UnattendedPrompt final : public UserPrompt
{
public:
    bool askYesNo(const QString &caption, const QString &text, bool defaultYes) override
    {
        report(caption, text);
        return defaultYes;
    }
    void inform(const QString &caption, const QString &text) override { report(caption, text); }
    void warn(const QString &caption, const QString &text) override { report(caption, text); }

private:
    static void report(const QString &caption, const QString &text)
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

// Unattended runs read the staff number, name and password as three lines of
// standard input, so that no password appears in the process list or the
// environment. The same check as the login window applies.
LoginOutcome unattendedLogin(Database &db)
{
    QTextStream in(stdin);
    const QString staff = in.readLine();
    const QString name = in.readLine();
    const QString password = in.readLine();
    LoginOutcome outcome;
    Result<LoggedInUser> user = UserRepository(db).login(staff, name, password);
    if (!user) {
        std::fprintf(stderr, "%s\n", qPrintable(user.error()));
        return outcome;
    }
    outcome.loggedIn = true;
    outcome.user = user.value();
    return outcome;
}

void loadTranslations(QApplication &app)
{
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}

int initStationCommand(const QStringList &args, const QString &exeDir)
{
    const qsizetype at = args.indexOf(QStringLiteral("--init-station"));
    if (at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: usworkstation --init-station DIR\n");
        return 2;
    }
    const QString target = args.at(at + 1);
    const Status st = StationSetup::initStation(StationSetup::templateDir(exeDir), target);
    if (!st) {
        std::fprintf(stderr, "%s\n", qPrintable(st.error()));
        return 1;
    }
    std::printf("%s\n", qPrintable(QStringLiteral("已创建工作站目录: ") + QDir(target).absolutePath()));
    return 0;
}

// The case form reads and fills the report editors through this port.
ReportTextPort reportTextPort(ReportEditorsModule &editors)
{
    ReportTextPort port;
    port.texts = [&editors] {
        ReportTexts t;
        if (ReportRichEdit *e = editors.findings()) {
            t.findingsRtf = e->rtf();
            t.findingsPlain = e->reportPlainText();
        }
        if (ReportRichEdit *e = editors.conclusion()) {
            t.conclusionRtf = e->rtf();
            t.conclusionPlain = e->reportPlainText();
        }
        if (QPlainTextEdit *e = editors.suggestion())
            t.suggestion = e->toPlainText();
        return t;
    };
    port.load = [&editors](const ReportTexts &t) {
        if (ReportRichEdit *e = editors.findings())
            e->setRtf(t.findingsRtf);
        if (ReportRichEdit *e = editors.conclusion())
            e->setRtf(t.conclusionRtf);
        if (QPlainTextEdit *e = editors.suggestion())
            e->setPlainText(t.suggestion);
        for (QTextEdit *e :
             {static_cast<QTextEdit *>(editors.findings()), static_cast<QTextEdit *>(editors.conclusion())})
            if (e)
                e->document()->setModified(false);
        if (QPlainTextEdit *e = editors.suggestion())
            e->document()->setModified(false);
    };
    port.modified = [&editors] {
        bool modified = false;
        for (QTextEdit *e :
             {static_cast<QTextEdit *>(editors.findings()), static_cast<QTextEdit *>(editors.conclusion())})
            modified = modified || (e && e->document()->isModified());
        if (QPlainTextEdit *e = editors.suggestion())
            modified = modified || e->document()->isModified();
        return modified;
    };
    port.markSaved = [&editors] {
        for (QTextEdit *e :
             {static_cast<QTextEdit *>(editors.findings()), static_cast<QTextEdit *>(editors.conclusion())})
            if (e)
                e->document()->setModified(false);
        if (QPlainTextEdit *e = editors.suggestion())
            e->document()->setModified(false);
    };
    port.setReadOnly = [&editors](bool readOnly) {
        for (QTextEdit *e :
             {static_cast<QTextEdit *>(editors.findings()), static_cast<QTextEdit *>(editors.conclusion())})
            if (e)
                e->setReadOnly(readOnly);
        if (QPlainTextEdit *e = editors.suggestion())
            e->setReadOnly(readOnly);
    };
    return port;
}

// The modules of every subsystem, in the order the main window creates them.
void addModules(MainWindow &mainWindow, StationDatabase &dm, const LoggedInUser &loggedIn, GlobalHotkeys &hotkeys,
                IpcHost &ipc)
{
    // The session's user: switching users changes it for every module.
    auto users = std::make_unique<UserModule>(dm, loggedIn);
    UserModule *userModule = users.get();
    auto cases = std::make_unique<CasesModule>(dm, userModule->user());
    CasesModule *casesModule = cases.get();
    const auto openCaseNumber = [casesModule] {
        return casesModule->session() ? casesModule->session()->CurrentCaseNumber : QString();
    };
    userModule->setOpenCaseNumber(openCaseNumber);
    mainWindow.addModule(std::make_unique<DatabaseModule>(dm, openCaseNumber));
    mainWindow.addModule(std::move(users));
    auto capture = std::make_unique<CaptureModule>([userModule] { return &userModule->user(); });
    CaptureModule *captureModule = capture.get();
    mainWindow.addModule(std::move(capture));
    auto editors = std::make_unique<ReportEditorsModule>();
    ReportEditorsModule *editorsModule = editors.get();
    mainWindow.addModule(std::move(editors));
    // Made here, added after the cases module: the template tree reads its exam parts.
    auto caseForm = std::make_unique<CaseFormModule>(dm, userModule->user(), *casesModule);
    CaseFormModule *caseFormModule = caseForm.get();
    auto templates = std::make_unique<TemplatesModule>(TemplatesModule::Dependencies{
        [&dm] { return dm.modconnect(); }, editorsModule, [userModule] { return userModule->user().B_EnableEditMod(); },
        [caseFormModule] {
            return caseFormModule->page() ? caseFormModule->page()->value(CaseFormFields::ExamParts) : QString();
        }});
    // A reopened template connection: the tree runs its queries again.
    QObject::connect(&dm, &StationDatabase::reconnected, &mainWindow, [t = templates.get()] { t->reloadTree(); });
    mainWindow.addModule(std::move(templates));
    QObject::connect(casesModule, &CasesModule::newCaseFinished, &mainWindow, [form = &mainWindow](bool created) {
        if (created)
            form->enableCasePages();
    });
    mainWindow.addModule(std::move(cases));
    caseForm->setReportTexts(reportTextPort(*editorsModule));
    caseForm->setAuthoriser([&dm, userModule, form = &mainWindow] {
        UserRepository users(*dm.mainconnect());
        return authoriseReportEdit(users, userModule->user(), form);
    });
    mainWindow.addModule(std::move(caseForm));
    auto search = std::make_unique<SearchModule>(dm, userModule->user(), *casesModule, *caseFormModule, editorsModule);
    SearchModule *searchModule = search.get();
    mainWindow.addModule(std::move(search));
    mainWindow.addModule(std::make_unique<ExamPartModule>(dm, userModule->user(), *caseFormModule, casesModule));
    auto still =
        std::make_unique<StillCaptureModule>([captureModule] { return captureModule->backend(); }, *casesModule);
    StillCaptureModule *stillModule = still.get();
    mainWindow.addModule(std::move(still));
    BufferModule::Ports bufferPorts;
    bufferPorts.caseFolder = [casesModule] {
        const CaseSession *s = casesModule->session();
        return s && s->CurrentCaseId > 0 ? s->folders.ImageFolder : QString();
    };
    bufferPorts.reloadStrip = [stillModule](const QString &folder) {
        if (stillModule->strip())
            stillModule->strip()->reloadStrip(folder);
    };
    auto buffer = std::make_unique<BufferModule>(std::move(bufferPorts));
    searchModule->setShowBuffer([b = buffer.get()] { b->openBuffer(); });
    mainWindow.addModule(std::move(buffer));
    QObject::connect(caseFormModule, &CaseFormModule::captureIntoCaseRequested, stillModule,
                     &StillCaptureModule::captureIntoCase);
    auto printBoxes = std::make_unique<PrintBoxesModule>(*casesModule, [stillModule] { return stillModule->strip(); });
    caseFormModule->setPrintPictures(printBoxes->picturePort());
    mainWindow.addModule(std::move(printBoxes));
    auto printing = std::make_unique<ReportPrintModule>(dm, *casesModule, userModule->user());
    // Printing shows the saved row: unsaved edits are saved first, and a
    // refused save prints nothing. A printed case then locks as its rights say.
    printing->setSaveBeforePrint([caseFormModule] { return caseFormModule->saveForPrint(); });
    QObject::connect(printing.get(), &ReportPrintModule::printed, caseFormModule,
                     [caseFormModule] { caseFormModule->applyPrintState(); });
    QObject::connect(printing.get(), &ReportPrintModule::previewClosed, caseFormModule,
                     [caseFormModule] { caseFormModule->applyPrintState(); });
    // The marker chosen in the preview was printed and recorded: the form shows it too.
    printing->setPositiveMarkSink([caseFormModule](const QString &mark) {
        if (auto *box = qobject_cast<QComboBox *>(caseFormModule->page()->field(CaseFormFields::PositiveMark)))
            box->setCurrentText(mark);
    });
    // The fee-check program's verdict on the case in the preview.
    for (const bool paid : {true, false}) {
        ipc.copyData().addExact(QString::fromUtf16(paid ? ipc::CopyDataFeeAllowed : ipc::CopyDataFeeRefused),
                                [module = QPointer<ReportPrintModule>(printing.get()), paid](const QString &) {
                                    if (!module)
                                        return IpcReply::Refused;
                                    module->setFeeCheckVerdict(paid);
                                    return IpcReply::Handled;
                                });
    }
    // The lock after printing follows the user's right: a user switch
    // locks or frees the printed case for the user now working.
    userModule->setUserSwitched([caseFormModule] { caseFormModule->applyPrintState(); });
    ReportPrintModule *printModule = printing.get();
    mainWindow.addModule(std::move(printing));
    mainWindow.addModule(std::make_unique<TriggersModule>(*casesModule));
    auto announcements = std::make_unique<AnnouncementsModule>();
    AnnouncementsModule *announcementsModule = announcements.get();
    mainWindow.addModule(std::move(announcements));
    auto queue = std::make_unique<QueueModule>(dm, userModule->user(), *casesModule);
    queue->setAnnouncerSource([announcementsModule]() -> CallAnnouncer * { return announcementsModule->announcer(); });
    queue->setCaseSeam(queueCaseSeam(*caseFormModule, *casesModule, *printModule));
    mainWindow.addModule(std::move(queue));
    mainWindow.addModule(std::make_unique<HotkeyModule>(hotkeys, &ipc));
    mainWindow.addModule(std::make_unique<PasteRoutesModule>(ipc.copyData(), *editorsModule));
    mainWindow.addModule(std::make_unique<SettingsModule>([userModule] { return userModule->user(); }, &dm));
    mainWindow.addModule(std::make_unique<InputMethodModule>(InputMethodSwitcher::detect(), &dm));
}

} // namespace

// Call arrival and the case form: the open case is settled before an entry
// is taken in, and the arrived case is opened the way today's list opens it.
QueueCaseSeam queueCaseSeam(CaseFormModule &form, CasesModule &cases, ReportPrintModule &print)
{
    QueueCaseSeam seam;
    seam.saveOpenCase = [&form]() -> Status {
        return form.settleOpenCase() ? Status() : Status::failure(QStringLiteral("the open case was not saved"));
    };
    seam.openArrivedCase = [&form, &cases](const ArrivalOutcome &out, ArrivalAction action) {
        if (CaseSession *session = cases.session())
            session->refreshRoomCases();
        if (action != ArrivalAction::CaptureOnly)
            form.openCaseById(out.caseId);
        form.refreshTodayList();
    };
    seam.reportPageShowing = [&print] { return print.preview() && print.preview()->isVisible(); };
    seam.reportingDoctor = [&form] {
        return form.page() ? form.page()->value(CaseFormFields::ReportingDoctor) : QString();
    };
    return seam;
}

int runWorkstation(int argc, char *argv[])
{
    // Laying out a station needs no display.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--init-station") == 0) {
            QCoreApplication core(argc, argv);
            return initStationCommand(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("usworkstation"));
    QApplication::setApplicationDisplayName(Branding::builtInTitle());
    loadTranslations(app);

    const QStringList args = QApplication::arguments();

    WorkstationContext context;
    context.station = StationPaths(StationPaths::choose(args, QApplication::applicationDirPath()));
    AppLog::instance().setFolder(context.station.defaultLogFolder());
    installCrashHandlers();
    // Templates, stored editor fonts and settings name the Windows faces
    // ("宋体", "隶书"); the station's alias file maps them to the CJK faces
    // installed here, for every window and every printed page of the process.
    loadFontAliases(context.station.file(QStringLiteral("fonts/cjk-aliases.conf")));

    std::unique_ptr<UserPrompt> prompt;
    if (qEnvironmentVariableIntValue("USWS_UNATTENDED") == 1)
        prompt = std::make_unique<UnattendedPrompt>();
    else
        prompt = std::make_unique<MessageBoxPrompt>();
    // The user windows' messages (refused rights, switching users) take the
    // same prompt, so an unattended run never meets a box.
    ShellLoginPrompts loginPrompts(*prompt);
    LoginPrompts::setStandard(&loginPrompts);
    const auto forgetLoginPrompts = qScopeGuard([] { LoginPrompts::setStandard(nullptr); });

    // SIGTERM, SIGINT and the end of the desktop session take the orderly
    // path; before the main window runs they end the start-up instead.
    MainWindow *running = nullptr;
    bool endRequested = false;
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd);
    QSocketNotifier notifier(g_signalFd[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c;
        (void)!::read(g_signalFd[1], &c, 1);
        appLog(QStringLiteral("退出"), QStringLiteral("收到结束信号"));
        if (running) {
            running->shutdownInOrder();
            return;
        }
        endRequested = true;
        closeStartupDialogs();
    });
    // A hang-up (the terminal or the desktop session going away) ends the
    // program in order too, so the case lock and the room are released.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, onTermSignal);
    const auto endStartup = [&](int rc) {
        appLog(QStringLiteral("退出"), QStringLiteral("启动中止"));
        AppLog::instance().writeLastRecord();
        return rc;
    };

    ConfigStore params;
    const Status loaded = params.loadFromFile(context.station.configFile());
    if (params.loadState() == ConfigStore::LoadState::Missing) {
        appLog(QStringLiteral("config"), loaded.error());
        prompt->warn(Branding::builtInTitle(),
                     loaded.error() +
                         QStringLiteral("\n\n用 usworkstation --init-station <目录> 创建新的工作站目录。"));
        AppLog::instance().writeLastRecord();
        return 1;
    }
    if (!loaded)
        prompt->warn(Branding::builtInTitle(), loaded.error());
    if (endRequested)
        return endStartup(0);
    // A save that fails tells the person whose command caused it; a burst of
    // saves (a splitter drag) gives one message.
    QDateTime lastSaveWarning;
    params.setSaveFailureReporter([&](const QString &text) {
        const QDateTime now = QDateTime::currentDateTime();
        if (lastSaveWarning.isValid() && lastSaveWarning.secsTo(now) < 10)
            return;
        lastSaveWarning = now;
        prompt->warn(Branding::builtInTitle(), text);
    });
    context.params = &params;
    context.settings.readStation(params, context.station.file(SecretStore::fileName()));
    const QString logFolder = context.settings.stringValue(keys::LogFolder);
    if (!logFolder.isEmpty())
        AppLog::instance().setFolder(logFolder);
    context.branding = Branding::load(context.station.file(QStringLiteral("backimage\\boad.gif")));
    QApplication::setApplicationDisplayName(context.branding.appName);

    // One published endpoint means one instance per user.
    IpcHost ipc(context.station.root());
    if (const Status st = ipc.start(); !st) {
        appLog(QStringLiteral("LocalEndpoint"), st.error());
        if (ipc.otherInstanceRunning()) {
            prompt->warn(context.branding.appName, IpcHost::alreadyRunningMessage());
            AppLog::instance().writeLastRecord();
            return 1;
        }
    }
    // Only the instance that owns the station ends stray companions; a
    // refused second start must leave the running instance's ones alone.
    CompanionManager().terminateAll();
    if (endRequested) {
        ipc.stop();
        return endStartup(0);
    }

    auto mainWindow = std::make_unique<MainWindow>(context, *prompt);
    GlobalHotkeys hotkeys;
    // Every way out from here closes the main window before the endpoint and
    // writes the log's last record.
    const auto finish = [&mainWindow, &ipc](int rc) {
        mainWindow.reset();
        ipc.stop();
        AppLog::instance().writeLastRecord();
        return rc;
    };

    // The data module opens the databases; without the case database the
    // program cannot work and ends here.
    StationDatabase dm(params, context.station);
    if (const Status st = dm.create(); !st) {
        prompt->warn(context.branding.appName, st.error());
        return finish(1);
    }
    for (const QString &warning : dm.startWarnings())
        prompt->warn(context.branding.appName, warning);
    if (endRequested) {
        mainWindow.reset();
        ipc.stop();
        return endStartup(0);
    }

    // The main window appears only after a successful login; giving up ends
    // the program.
    const bool unattended = qEnvironmentVariableIntValue("USWS_UNATTENDED") == 1;
    const LoginOutcome login = unattended ? unattendedLogin(*dm.mainconnect())
                                          : runLogin(*dm.mainconnect(), context.station, context.branding.appName);
    if (!login.loggedIn || endRequested) {
        appLog(QStringLiteral("登录"), QStringLiteral("未登录, 程序结束"));
        return finish(0);
    }
    context.userName = login.user.UserName;
    context.staffNumber = login.user.StaffNumber;

    addModules(*mainWindow, dm, login.user, hotkeys, ipc);
    mainWindow->createModules();

    running = mainWindow.get();
    QObject::connect(&app, &QGuiApplication::commitDataRequest, mainWindow.get(),
                     [&](QSessionManager &) { mainWindow->shutdownInOrder(); });
    QObject::connect(&mainWindow->events(), &ShellEvents::shutdownFinished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    mainWindow->show();
    const int rc = QApplication::exec();
    running = nullptr;
    return finish(rc);
}

} // namespace usws
