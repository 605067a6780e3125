#pragma once

// A station for the window tests of the case modules: a folder laid out as a
// workstation's (config.xml, main.udl, the image root), a database on the
// chosen engine, a user with every right, the recording prompt, a window
// (the real main window or the small fake shell) and the cases module in it,
// optionally with the case form. A test adds the modules it is about, then
// shows the window and waits for the first case.

#include "cases/DbTestSupport.h"
#include "shell/support/FakeShell.h"
#include "shell/support/RecordingPrompt.h"

#include "cases/StationDatabase.h"
#include "cases/ui/CasePrompts.h"
#include "core/ConfigStore.h"
#include "shell/WorkstationContext.h"
#include "users/LoggedInUser.h"

#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace usws {
class CaseFormModule;
class CaseFormPage;
class CasesModule;
class MainWindow;
} // namespace usws

namespace usws::testing {

class CaseStation
{
public:
    struct Options
    {
        test::Engine engine = test::Engine::SQLite;
        // The station folder; empty: a temporary folder of the station's own.
        QString folder;
        // More sections of config.xml, inside <config>.
        QString extraConfig;
        // The real main window (modules created by createModules()) instead
        // of the fake shell (modules created as they are added).
        bool mainWindow = false;
        // The case form module, added right after the cases module.
        bool caseForm = false;
        // The capture-state bitmaps in resource/.
        bool stateBitmaps = false;
        // The pictures every station gets from the template (demptemp.bmp,
        // backimage/).
        bool templatePictures = false;
        // The cases module's answer to "save the open case?".
        CasePrompts::SaveAnswer saveAnswer = CasePrompts::SaveAnswer::Yes;
        int firstCaseDelay = 0;
    };

    explicit CaseStation(Options options);
    CaseStation();
    virtual ~CaseStation();
    CaseStation(const CaseStation &) = delete;
    CaseStation &operator=(const CaseStation &) = delete;

    // False when the database could not be made (see USWS_REQUIRE_STATION).
    bool ok() const { return m_ok; }

    QString path(const QString &name) const;
    WorkstationShell &window();
    void addModule(std::unique_ptr<WorkstationModule> module);
    // The main window's module creation; nothing for the fake shell.
    void createModules();
    // Shows the window and waits until the first case is open.
    bool showAndWaitForFirstCase();
    // Destroys the window and its modules before the station's other parts.
    void closeWindow();

    qint64 caseId() const;
    QString caseFolder() const;
    // `name` is one of the test's fixed column names.
    QVariant column(qint64 id, const QString &name);
    QVariant column(const QString &name) { return column(caseId(), name); }

    // The case form's page and typing into one of its fields.
    CaseFormPage *page() const;
    void type(const QString &field, const QString &text);

    QTemporaryDir dir;
    const QString root;
    test::FreshDatabase database;
    ConfigStore params;
    WorkstationContext context;
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    std::unique_ptr<StationDatabase> dm;
    LoggedInUser user;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<FakeShell> shell;
    CasesModule *cases = nullptr;
    CaseFormModule *form = nullptr;

private:
    bool m_ok = false;
};

} // namespace usws::testing

#define USWS_REQUIRE_STATION(station)                                                                                  \
    do {                                                                                                               \
        USWS_REQUIRE_DB((station).database);                                                                           \
        QVERIFY2((station).ok(), "the station's database could not be made");                                          \
    } while (false)
