// The preferred input method: read and written by staff number on both
// engines, the window "输入法设置", and the switch on every text field of the
// main window, with a recording back-end; one test against a real fcitx5 when
// it can be started on a private session bus.

#include "cases/DbTestSupport.h"
#include "shell/support/FakeShell.h"

#include "cases/StationDatabase.h"
#include "config/data/InputMethodPreference.h"
#include "config/inputmethod/InputMethodSwitcher.h"
#include "config/ui/InputMethodDialog.h"
#include "config/ui/InputMethodModule.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/WorkstationContext.h"
#include "shell/support/RecordingPrompt.h"

#include <QAction>
#include <QDBusConnection>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using testing::RecordingPrompt;
using namespace usws::test;
using usws::testing::FakeShell;

namespace {

// Stands in for the platform back-end: available returns the editable installed list, and activate
// records each name and always succeeds.
struct RecordingSwitcher final : InputMethodSwitcher
{
    QStringList installed{QStringLiteral("keyboard-us"), QStringLiteral("pinyin"), QStringLiteral("wbx")};
    QStringList activated;
    QString backendName() const override { return QStringLiteral("recording"); }
    QStringList available() override { return installed; }
    bool activate(const QString &name) override
    {
        activated << name;
        return true;
    }
    // With nothing activated the index is -1 and value returns an empty string.
    QString current() override { return activated.value(activated.size() - 1); }
};

// Builds a station in a temporary folder: a fresh database of the engine, a link file, a
// config.xml pointing to it, the created station database and three doctors.
struct Station
{
    explicit Station(Engine engine)
        : database(engine, dir.path())
    {
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        // When the engine is unavailable, dm stays null and created stays false; tests call
        // USWS_REQUIRE_DB before using either.
        if (!database.ok())
            return;
        writeLinkFile(dir.filePath(QStringLiteral("main.udl")), database.link());
        QFile f(dir.filePath(QStringLiteral("config.xml")));
        f.open(QIODevice::WriteOnly);
        f.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><DataBase MainDBLinkFile=\"main.udl\"/></config>\n");
        f.close();
        params.loadFromFile(dir.filePath(QStringLiteral("config.xml")));
        dm = std::make_unique<StationDatabase>(params, StationPaths(dir.path()));
        created = dm->create(false).ok();
        // Two users of the same name.
        for (const auto &[staff, name, im] : {std::tuple{7, "李医生", "pinyin"}, std::tuple{8, "李医生", ""},
                                              std::tuple{9, "王医生", "中文 (简体) - 微软拼音"}})
            dm->mainconnect()->exec(QStringLiteral("INSERT INTO csdoctor (姓名, 工号, 输入法) VALUES (?, ?, ?)"),
                                    {QString::fromUtf8(name), staff, QString::fromUtf8(im)});
    }
    // Reads the input method column for one staff number; on failure it returns the error text, so
    // a comparison shows the reason.
    QString stored(int staff)
    {
        const Result<QVariant> v =
            dm->mainconnect()->scalar(QStringLiteral("SELECT 输入法 FROM csdoctor WHERE 工号 = ?"), {staff});
        return v ? v.value().toString() : v.error();
    }

    // Declared before database, so it is constructed first; database's initializer uses
    // dir.path().
    QTemporaryDir dir;
    FreshDatabase database;
    ConfigStore params;
    std::unique_ptr<StationDatabase> dm;
    bool created = false;
};

} // namespace

class TstConfigInputMethod : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Shared by the two tests whose _data functions forward to it, so each runs once per engine.
    void engines_data();
    void preferenceByStaffNumber_data() { engines_data(); }
    void preferenceByStaffNumber();
    void dialogAndTextFields_data() { engines_data(); }
    void dialogAndTextFields();
    void legacyNamesCountAsNone();
    void realFcitx5();
};

void TstConfigInputMethod::engines_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("PostgreSQL") << Engine::PostgreSQL;
}

void TstConfigInputMethod::preferenceByStaffNumber()
{
    QFETCH(Engine, engine);
    Station st(engine);
    USWS_REQUIRE_DB(st.database);
    QVERIFY(st.created);
    InputMethodPreference pref(st.dm->mainconnect());
    QCOMPARE(pref.read(QStringLiteral("7")).value(), QStringLiteral("pinyin"));
    // Staff 8 has an empty preference, which reads back as an empty string.
    QCOMPARE(pref.read(QStringLiteral("8")).value(), QString());
    // Writing for staff 8 leaves the other 李医生 alone.
    QVERIFY(pref.write(QStringLiteral("8"), QStringLiteral("wbx")));
    QCOMPARE(st.stored(8), QStringLiteral("wbx"));
    QCOMPARE(st.stored(7), QStringLiteral("pinyin"));
    // Staff number 99 has no row, so write reports failure.
    QVERIFY(!pref.write(QStringLiteral("99"), QStringLiteral("wbx")));
    // A quote in the value is data, not SQL.
    QVERIFY(pref.write(QStringLiteral("7"), QStringLiteral("a'b")));
    QCOMPARE(st.stored(7), QStringLiteral("a'b"));
}

void TstConfigInputMethod::dialogAndTextFields()
{
    QFETCH(Engine, engine);
    Station st(engine);
    USWS_REQUIRE_DB(st.database);
    QVERIFY(st.created);
    auto owned = std::make_unique<RecordingSwitcher>();
    RecordingSwitcher *switcher = owned.get();
    // The module takes ownership of the switcher; the raw pointer stays usable for checks while
    // the module exists.
    InputMethodModule module(std::move(owned), st.dm.get());
    WorkstationContext context;
    context.staffNumber = QStringLiteral("7");
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    FakeShell shell(context, prompt);
    module.onCreate(shell);
    module.onFirstShow(shell);
    // After onCreate and onFirstShow the preference is staff 7's stored value.
    QCOMPARE(module.preference(), QStringLiteral("pinyin"));

    // A text field of the main window taking the focus switches to it.
    auto *field = new QLineEdit(shell.dialogParent());
    shell.dialogParent()->show();
    // The window must be exposed before the field can take focus.
    QVERIFY(QTest::qWaitForWindowExposed(shell.dialogParent()));
    field->setFocus();
    // The switch happens through the event loop after the focus change, hence the retrying
    // compare.
    QTRY_COMPARE(switcher->activated, QStringList{QStringLiteral("pinyin")});

    // "切换" changes the run's preference only.
    shell.command(QStringLiteral("输入法"))->trigger();
    InputMethodDialog *dialog = module.dialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("输入法设置"));
    QCOMPARE(dialog->methods()->currentItem()->text(), QStringLiteral("keyboard-us"));
    // Row 2 is "wbx".
    dialog->methods()->setCurrentRow(2);
    dialog->findChild<QPushButton *>(QStringLiteral("切换"))->click();
    QCOMPARE(module.preference(), QStringLiteral("wbx"));
    // Switching leaves the stored value untouched.
    QCOMPARE(st.stored(7), QStringLiteral("pinyin"));
    QVERIFY(!dialog->isVisible());

    // "设为默认" stores it for this staff number only.
    shell.command(QStringLiteral("输入法"))->trigger();
    // Row 1 is "pinyin", the value staff 7 already has; the checks show the success prompt and
    // that the run's preference stays "wbx".
    dialog->methods()->setCurrentRow(1);
    prompt.clear();
    dialog->findChild<QPushButton *>(QStringLiteral("设为默认"))->click();
    QCOMPARE(st.stored(7), QStringLiteral("pinyin"));
    QCOMPARE(prompt.shown, QStringList{QStringLiteral("输入法设置|输入法设置成功!")});
    QCOMPARE(module.preference(), QStringLiteral("wbx"));

    // With nothing installed there is nothing to choose.
    switcher->installed.clear();
    // reload fetches the now empty list, so no method is selected.
    dialog->reload();
    prompt.clear();
    dialog->findChild<QPushButton *>(QStringLiteral("设为默认"))->click();
    QCOMPARE(prompt.shown, QStringList{QStringLiteral("输入法设置|没有选择输入法!")});
    QCOMPARE(st.stored(7), QStringLiteral("pinyin"));
}

void TstConfigInputMethod::legacyNamesCountAsNone()
{
    // usable returns the name only when it is installed; a non-empty name that is not installed
    // yields an empty string and sets unknown, while an empty name leaves unknown false.
    bool unknown = false;
    const QStringList installed{QStringLiteral("pinyin")};
    QCOMPARE(InputMethodPreference::usable(QStringLiteral("中文 (简体) - 微软拼音"), installed, &unknown), QString());
    QVERIFY(unknown);
    QCOMPARE(InputMethodPreference::usable(QStringLiteral("pinyin"), installed, &unknown), QStringLiteral("pinyin"));
    QVERIFY(!unknown);
    QCOMPARE(InputMethodPreference::usable(QString(), installed, &unknown), QString());
    QVERIFY(!unknown);
}

void TstConfigInputMethod::realFcitx5()
{
    const QString fcitx = QStandardPaths::findExecutable(QStringLiteral("fcitx5"));
    const QString dbusLaunch = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (fcitx.isEmpty() || dbusLaunch.isEmpty())
        QSKIP("fcitx5 or dbus-daemon is not installed (scripts/install-deps.sh installs them)");
    // A private session bus with a headless fcitx5 on it.
    QTemporaryDir home;
    QProcess bus;
    // With --nofork and --print-address the daemon prints the bus address as its first output
    // line.
    bus.start(dbusLaunch, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // Without DISPLAY and WAYLAND_DISPLAY fcitx5 must run with no display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess im;
    im.setProcessEnvironment(env);
    // Only the dbus, keyboard and pinyin add-ons are loaded.
    im.start(fcitx, {QStringLiteral("--disable=all"), QStringLiteral("--enable=dbus,keyboard,pinyin")});
    // Kills both processes on every exit from the test, including a failed QVERIFY or a QSKIP.
    const auto stop = qScopeGuard([&] {
        im.kill();
        im.waitForFinished(2000);
        bus.kill();
        bus.waitForFinished(2000);
    });
    // The session bus this process opens from here on uses the private address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    bool up = false;
    // Up to 50 tries 100 ms apart, about 5 s, for the bus to accept connections.
    for (int i = 0; i < 50 && !up; ++i) {
        QTest::qWait(100);
        up = QDBusConnection::connectToBus(address, QStringLiteral("probe")).isConnected();
    }
    QVERIFY(up);
    // The session bus of this process is the private one from here on.
    QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
    std::unique_ptr<InputMethodSwitcher> detected;
    // Up to another 5 s for fcitx5 to appear on the bus.
    for (int i = 0; i < 50; ++i) {
        if (Fcitx5InputMethod::isRunning())
            break;
        QTest::qWait(100);
    }
    if (!Fcitx5InputMethod::isRunning())
        QSKIP("fcitx5 did not come up headless on the private bus");
    Fcitx5InputMethod real;
    const QStringList methods = real.available();
    // The keyboard add-on is enabled, so keyboard-us is expected; on failure the whole list is
    // printed.
    QVERIFY2(methods.contains(QStringLiteral("keyboard-us")), qPrintable(methods.join(u',')));
    QVERIFY(real.activate(methods.first()));
}

QTEST_MAIN(TstConfigInputMethod)
#include "tst_config_inputmethod.moc"
