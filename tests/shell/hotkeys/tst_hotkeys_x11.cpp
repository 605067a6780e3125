// Global hot keys on a real X server: the test starts its own Xvfb, gives the
// focus to another program's window and presses keys through XTEST, as a
// user at the keyboard would.

#include "shell/hotkeys/GlobalHotkeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace usws;

namespace {

// Virtual-key numbers that the tests register.
constexpr int VkF7 = 118;
constexpr int VkF8 = 119;
constexpr int VkF9 = 120;

// CI counts as set unless empty, 0 or false in any letter case; on CI a missing X server fails the
// run instead of skipping it.
bool onCi()
{
    const QString ci = qEnvironmentVariable("CI").toLower();
    return !ci.isEmpty() && ci != QLatin1String("0") && ci != QLatin1String("false");
}

// The X server of this test: Xvfb on a display number it picks itself.
class Xvfb
{
public:
    // m_pid stays -1 when start never forked or fork failed, so nothing is killed.
    ~Xvfb()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // -displayfd makes Xvfb pick a free display and write its number to the pipe. The parent reads
    // it byte by byte until a newline. Fills *error and returns false if Xvfb is not found, the
    // pipe fails, fork fails or no full line arrives.
    bool start(QString *error)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) {
            *error = QStringLiteral("the Xvfb program is not installed");
            return false;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            *error = QStringLiteral("pipe failed");
            return false;
        }
        const QByteArray path = QFile::encodeName(program);
        const QByteArray fd = QByteArray::number(fds[1]);
        m_pid = ::fork();
        // Child side: closes the read end and silences output before exec. _exit(127) runs only if
        // exec fails, skipping the parent's atexit handlers and buffered output.
        if (m_pid == 0) {
            ::close(fds[0]);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execl(path.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1024x768x24", "-nolisten",
                    "tcp", "-noreset", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes its display number once it accepts connections.
        QByteArray number;
        pollfd p = {fds[0], POLLIN, 0};
        // Each poll waits up to 20000 ms per byte; a timeout, closed pipe or failed read ends the
        // loop without a newline.
        while (!number.endsWith('\n') && ::poll(&p, 1, 20000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1)
                break;
            number.append(c);
        }
        ::close(fds[0]);
        // After a failed fork both pipe ends are closed in the parent, so the read sees end of
        // file and no newline arrives.
        if (m_pid < 0 || !number.endsWith('\n')) {
            *error = QStringLiteral("Xvfb did not start");
            return false;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return true;
    }

    QString display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
};

// Set by main when no X server could be had; initTestCase skips on it.
QString g_skipReason;

// A window of ours that records the keys it receives.
class KeyWindow : public QWindow
{
public:
    QList<int> keys;

protected:
    // Records Qt key codes so a test can tell which keys reached the window as ordinary key
    // events.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

// Runs a helper program to its end and returns its output.
QString run(const QString &program, const QStringList &arguments, bool *ok)
{
    // Returns trimmed standard output. *ok is true only for a normal exit with code 0 within 20
    // seconds.
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Another program holding a key for as long as it lives.
class KeyHolder
{
public:
    // Opens a separate X connection and grabs the function key with no modifiers on the root
    // window. The connection stays open until destruction, so the grab lasts as long as the
    // object. Only the first keycode listed for the keysym is used.
    explicit KeyHolder(int functionKey)
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0xffbe + functionKey - 1);
        if (codes && codes[0] != XCB_NO_SYMBOL) {
            m_code = codes[0];
            // The checked request and xcb_request_check wait for the server's answer, so a grab
            // the server refuses because another client holds the key shows up here as an error.
            xcb_generic_error_t *error =
                xcb_request_check(m_connection, xcb_grab_key_checked(m_connection, 1, m_root, 0, m_code,
                                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            m_held = error == nullptr;
            std::free(error);
        }
        std::free(codes);
        xcb_key_symbols_free(symbols);
    }
    ~KeyHolder()
    {
        // Let go before hanging up: the server notices a closed connection
        // only some time later.
        if (m_held)
            std::free(xcb_request_check(m_connection, xcb_ungrab_key_checked(m_connection, m_code, m_root, 0)));
        xcb_disconnect(m_connection);
    }
    bool held() const { return m_held; }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_code = 0;
    bool m_held = false;
};

// Whether another program could grab the bare function key now, that is,
// whether nobody else holds it.
bool anotherClientCanGrab(int functionKey)
{
    // The temporary grabs the key and releases it in its destructor, so probing leaves the key
    // free again.
    return KeyHolder(functionKey).held();
}

} // namespace

class TestHotkeysX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void keyReachesHotKeyWhileAnotherWindowHasFocus_data();
    void keyReachesHotKeyWhileAnotherWindowHasFocus();
    void keyWithAModifierIsNotTheHotKey();
    void keyActsOnceWhileOurWindowHasFocus();
    void changedSettingReleasesTheOldKey();
    void keyTakenByAnotherProgramIsReported();
    void closingReleasesTheKeys();

private:
    void press(const QStringList &keys);

    // xlogo is the other program, whose window holds the focus during the tests.
    QProcess m_otherProgram;
    QString m_otherWindow;
};

void TestHotkeysX11::initTestCase()
{
    // Skips every test when main found no X server; otherwise the xcb platform that main chose is
    // required.
    if (!g_skipReason.isEmpty())
        QSKIP(qPrintable(g_skipReason));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

    m_otherProgram.start(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("300x300+50+50")});
    QVERIFY(m_otherProgram.waitForStarted());
    bool ok = false;
    // --sync waits until the window exists; only the first id printed is kept.
    m_otherWindow = run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--class"), QStringLiteral("xlogo")},
                        &ok)
                        .section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(ok && !m_otherWindow.isEmpty(), "the other program's window did not appear");
}

void TestHotkeysX11::cleanupTestCase()
{
    // Kills and waits, so xlogo does not outlive the test.
    if (m_otherProgram.state() != QProcess::NotRunning) {
        m_otherProgram.kill();
        m_otherProgram.waitForFinished();
    }
}

void TestHotkeysX11::init()
{
    // The other program has the focus before every key press.
    bool ok = false;
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_otherWindow}, &ok);
    QVERIFY(ok);
    // The focus is read back, so each test starts only once the other window really holds it.
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &ok), m_otherWindow);
}

void TestHotkeysX11::press(const QStringList &keys)
{
    bool ok = false;
    // xdotool key sends the named keys in the given order in one call, with + joining a modifier
    // to a key.
    run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys, &ok);
    QVERIFY(ok);
}

void TestHotkeysX11::keyReachesHotKeyWhileAnotherWindowHasFocus_data()
{
    QTest::addColumn<QString>("lockKey");
    QTest::newRow("bare F7") << QString();
    QTest::newRow("F7 with NumLock on") << QStringLiteral("Num_Lock");
    QTest::newRow("F7 with CapsLock on") << QStringLiteral("Caps_Lock");
}

void TestHotkeysX11::keyReachesHotKeyWhileAnotherWindowHasFocus()
{
    QFETCH(QString, lockKey);

    GlobalHotkeys hotkeys;
    // Under xcb the keys are grabbed globally, unlike the offscreen test, where isGlobal is false.
    QVERIFY(hotkeys.isGlobal());
    QVERIFY(hotkeys.registerKey(0, VkF7).ok());
    QVERIFY(hotkeys.registerKey(1, VkF9).ok());
    QSignalSpy activated(&hotkeys, &GlobalHotkeys::activated);

    if (lockKey.isEmpty()) {
        press({QStringLiteral("F7")});
    } else {
        press({lockKey, QStringLiteral("F7"), lockKey}); // turns the lock on, presses F7, turns it off
    }
    // The lock keys must not hinder the match, so every data row expects exactly one signal, for
    // index 0.
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 0);

    press({QStringLiteral("F9")});
    QTRY_COMPARE(activated.count(), 2);
    QCOMPARE(activated.at(1).at(0).toInt(), 1);

    bool ok = false;
    // The focus stayed with the other window: the key was caught by the grab, not by a window of
    // ours.
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &ok), m_otherWindow);
}

void TestHotkeysX11::keyWithAModifierIsNotTheHotKey()
{
    GlobalHotkeys hotkeys;
    QVERIFY(hotkeys.registerKey(0, VkF7).ok());
    QSignalSpy activated(&hotkeys, &GlobalHotkeys::activated);

    // Key events reach us in order: had ctrl+F7 counted, it would be here
    // before the bare F7.
    press({QStringLiteral("ctrl+F7"), QStringLiteral("F7")});
    QTRY_COMPARE(activated.count(), 1);
    // Waits longer, so a late signal for ctrl+F7 would still be counted.
    QTest::qWait(200);
    QCOMPARE(activated.count(), 1);
}

void TestHotkeysX11::keyActsOnceWhileOurWindowHasFocus()
{
    KeyWindow window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool ok = false;
    // Gives our own window the focus, the case where the grab and an ordinary key event could both
    // deliver F7.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())}, &ok);
    QVERIFY(ok);

    GlobalHotkeys hotkeys;
    QVERIFY(hotkeys.registerKey(0, VkF7).ok());
    QSignalSpy activated(&hotkeys, &GlobalHotkeys::activated);
    press({QStringLiteral("F7"), QStringLiteral("F8")});
    // F8 is no hot key and reaches the window; F7 came before it, acted
    // once as the hot key and was not passed on as well.
    QTRY_VERIFY(window.keys.contains(Qt::Key_F8));
    QCOMPARE(activated.count(), 1);
    QVERIFY(!window.keys.contains(Qt::Key_F7));
}

void TestHotkeysX11::changedSettingReleasesTheOldKey()
{
    GlobalHotkeys hotkeys;
    QVERIFY(hotkeys.registerKey(0, VkF7).ok());
    // No other client can grab F7 while our binding holds it.
    QVERIFY(!anotherClientCanGrab(7));

    QVERIFY(hotkeys.registerKey(0, VkF8).ok());
    QCOMPARE(hotkeys.keyOf(0), VkF8);
    // Rebinding index 0 released F7 and took F8.
    QVERIFY(anotherClientCanGrab(7));
    QVERIFY(!anotherClientCanGrab(8));

    QSignalSpy activated(&hotkeys, &GlobalHotkeys::activated);
    // F7 now belongs to no hot key; only F8 signals, for index 0.
    press({QStringLiteral("F7"), QStringLiteral("F8")});
    QTRY_COMPARE(activated.count(), 1);
    QTest::qWait(200);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 0);
}

void TestHotkeysX11::keyTakenByAnotherProgramIsReported()
{
    GlobalHotkeys hotkeys;
    {
        // Another client holds F9 for this scope, so registerKey fails with a message naming
        // another program and leaves index 1 unbound.
        KeyHolder other(9);
        QVERIFY(other.held());
        const Status st = hotkeys.registerKey(1, VkF9);
        QVERIFY(!st.ok());
        QVERIFY2(st.error().contains(QLatin1String("another program")), qPrintable(st.error()));
        QCOMPARE(hotkeys.keyOf(1), 0);
    }
    // Once the other program lets go, the key can be had.
    QVERIFY(hotkeys.registerKey(1, VkF9).ok());
}

void TestHotkeysX11::closingReleasesTheKeys()
{
    {
        // Leaving the scope destroys GlobalHotkeys, which releases F7 and 122, F11.
        GlobalHotkeys hotkeys;
        QVERIFY(hotkeys.registerKey(0, VkF7).ok());
        QVERIFY(hotkeys.registerKey(3, 122).ok());
        QVERIFY(!anotherClientCanGrab(11));
    }
    QVERIFY(anotherClientCanGrab(7));
    QVERIFY(anotherClientCanGrab(11));
}

// Chooses the platform before QGuiApplication exists, since Qt reads it from the environment at
// construction. With all tools present it starts a private server, points DISPLAY at it and
// removes WAYLAND_DISPLAY so Qt uses xcb. A failure is fatal on CI, or when every program exists
// but the server did not start; otherwise the tests run offscreen and skip.
int main(int argc, char *argv[])
{
    // Declared first, so the server is stopped only after the application and the test object are
    // gone.
    Xvfb xvfb;
    QString error;
    const bool haveTools = !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() &&
                           !QStandardPaths::findExecutable(QStringLiteral("xlogo")).isEmpty();
    if (!haveTools) {
        error = QStringLiteral("xdotool or xlogo is not installed");
    } else if (xvfb.start(&error)) {
        qputenv("DISPLAY", xvfb.display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("WAYLAND_DISPLAY");
    }
    if (!error.isEmpty()) {
        const bool missing = !haveTools || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
        if (onCi() || !missing) {
            std::fprintf(stderr, "FAIL: no X server for the hot-key test: %s\n", qPrintable(error));
            return 1;
        }
        g_skipReason = QStringLiteral("no X server for the hot-key test: ") + error;
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    TestHotkeysX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeys_x11.moc"
