/*
 * Builds a working station in a folder for tests. It sets up logs, an image root, optional bitmaps
 * and pictures copied from the source tree, a database link file, and a config.xml that refers to
 * both. It then loads settings, creates the database through StationDatabase, grants a user every
 * right, and adds the cases modules to a shell. The shell is either a real MainWindow or a
 * FakeShell, and each helper branches on which one was built. Tests call createModules and
 * showAndWaitForFirstCase, then the field helpers, which reach the current case through the cases
 * module.
 */
#include "CaseStation.h"

#include "cases/CaseSession.h"
#include "cases/ui/CaseFormModule.h"
#include "cases/ui/CaseFormPage.h"
#include "cases/ui/CasesModule.h"
#include "core/AppLog.h"
#include "shell/MainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace usws::testing {

namespace {

// The cases module's own questions, answered without a person.
class QuietCasePrompts final : public CasePrompts
{
public:
    explicit QuietCasePrompts(SaveAnswer save)
        : m_save(save)
    {}
    // Every save question gets the answer fixed at construction, every confirmation gets yes, and
    // information messages are dropped.
    SaveAnswer askSave(const QString &, const QString &) override { return m_save; }
    bool confirm(const QString &, const QString &) override { return true; }
    void inform(const QString &, const QString &) override {}

private:
    SaveAnswer m_save;
};

void copyFromSource(const QString &from, const QString &to)
{
    QFile::copy(QStringLiteral(USWS_SOURCE_DIR "/station/") + from, to);
}

} // namespace

CaseStation::CaseStation()
    : CaseStation(Options())
{}

// An empty options.folder means the station lives in the temporary dir member.
CaseStation::CaseStation(Options options)
    : root(options.folder.isEmpty() ? dir.path() : options.folder)
    , database(options.engine, root)
{
    // Logging is redirected first, so every later step, including database creation, writes into
    // this station's cslog.
    AppLog::instance().setFolder(path(QStringLiteral("cslog")));
    const QString imageRoot = path(QStringLiteral("images"));
    QDir().mkpath(imageRoot);
    if (options.stateBitmaps) {
        QDir().mkpath(path(QStringLiteral("resource")));
        for (const QString &name : {QStringLiteral("红采.bmp"), QStringLiteral("灰采.bmp"), QStringLiteral("红写.bmp"),
                                    QStringLiteral("灰写.bmp")})
            copyFromSource(QStringLiteral("resource/") + name, path(QStringLiteral("resource/") + name));
    }
    if (options.templatePictures) {
        QDir().mkpath(path(QStringLiteral("backimage")));
        for (const QString &name : {QStringLiteral("demptemp.bmp"), QStringLiteral("backimage/resyle.jpg")})
            copyFromSource(name, path(name));
    }
    // config.xml names main.udl as the database link and mounts the image root as CSServer1.
    // extraConfig is inserted verbatim as further elements inside config.
    test::writeLinkFile(path(QStringLiteral("main.udl")), database.link());
    QFile f(path(QStringLiteral("config.xml")));
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>"
                           "<DataBase MainDBLinkFile=\"main.udl\"/><WorkRoom WorkRoomName=\"一诊室\"/>"
                           "<LocalMount CSServer1=\"%1\"/>%2</config>\n")
                .arg(imageRoot, options.extraConfig)
                .toUtf8());
    f.close();
    // Settings are read only after the file has been closed, so the flushed content is what gets
    // loaded.
    params.loadFromFile(path(QStringLiteral("config.xml")));
    context.station = StationPaths(root);
    context.params = &params;
    context.settings.readAll(params);
    dm = std::make_unique<StationDatabase>(params, context.station);
    // If the database is not usable, create is never tried and m_ok keeps its initial value. A
    // failed create goes to qWarning.
    if (database.ok()) {
        const Status created = dm->create(false);
        m_ok = created.ok();
        if (!created)
            qWarning() << created.error();
    }
    user.UserName = QStringLiteral("李医生");
    user.StaffNumber = QStringLiteral("7");
    // Every right is granted so that no test stops at a permission check.
    for (Right r : allRights())
        user.set(r, true);
    context.userName = user.UserName;
    if (options.mainWindow)
        mainWindow = std::make_unique<MainWindow>(context, prompt);
    else
        shell = std::make_unique<FakeShell>(context, prompt);
    // The raw pointer is taken before ownership moves into the shell, and it stays valid until
    // closeWindow.
    auto c = std::make_unique<CasesModule>(*dm, user, std::make_unique<QuietCasePrompts>(options.saveAnswer));
    cases = c.get();
    cases->setFirstCaseDelay(options.firstCaseDelay);
    addModule(std::move(c));
    // The case form is built on the cases module, so it can only be added after that module.
    if (options.caseForm) {
        auto m = std::make_unique<CaseFormModule>(*dm, user, *cases);
        form = m.get();
        addModule(std::move(m));
    }
}

CaseStation::~CaseStation() = default;

QString CaseStation::path(const QString &name) const
{
    return QDir(root).filePath(name);
}

WorkstationShell &CaseStation::window()
{
    if (mainWindow)
        return *mainWindow;
    return *shell;
}

void CaseStation::addModule(std::unique_ptr<WorkstationModule> module)
{
    if (mainWindow)
        mainWindow->addModule(std::move(module));
    else
        shell->addModule(std::move(module));
}

void CaseStation::createModules()
{
    if (mainWindow)
        mainWindow->createModules();
}

// Showing the real window triggers its first-show hooks, while FakeShell needs an explicit
// firstShow call. The function waits up to 10000 ms for a session with a positive case id and
// returns false on timeout.
bool CaseStation::showAndWaitForFirstCase()
{
    if (mainWindow)
        mainWindow->show();
    else
        shell->firstShow();
    return QTest::qWaitFor([this] { return cases->session() && cases->session()->CurrentCaseId > 0; }, 10000);
}

// The module pointers are cleared before the shells that own those modules are destroyed, so
// helpers cannot reach freed modules through them.
void CaseStation::closeWindow()
{
    form = nullptr;
    cases = nullptr;
    mainWindow.reset();
    shell.reset();
}

// Needs a current session, as after a successful showAndWaitForFirstCase.
qint64 CaseStation::caseId() const
{
    return cases->session()->CurrentCaseId;
}

QString CaseStation::caseFolder() const
{
    return cases->session()->currentCaseFolder().value();
}

// name is pasted into the SQL text while id is bound as a parameter. A failed query gives an
// invalid QVariant.
QVariant CaseStation::column(qint64 id, const QString &name)
{
    const Result<QVariant> v =
        dm->mainconnect()->scalar(QStringLiteral("SELECT %1 FROM patient WHERE id = ?").arg(name), {id});
    return v ? v.value() : QVariant();
}

CaseFormPage *CaseStation::page() const
{
    return form ? form->page() : nullptr;
}

// A combo box is typed into through its line edit, so the field must be a QLineEdit or an editable
// QComboBox. selectAll followed by insert replaces the whole text.
void CaseStation::type(const QString &field, const QString &text)
{
    QWidget *w = page()->field(field);
    if (auto *c = qobject_cast<QComboBox *>(w))
        w = c->lineEdit();
    auto *e = qobject_cast<QLineEdit *>(w);
    // Chinese text cannot be typed key by key; insert() is what an input method does.
    e->selectAll();
    e->insert(text);
}

} // namespace usws::testing
