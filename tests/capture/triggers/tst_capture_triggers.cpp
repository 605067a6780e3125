/*
 * Tests the foot switch and the joystick poller through small fakes and through two real Linux
 * devices. FakeLines stands in for the modem lines, and FakeJoystick for the button source. Both
 * keep their state behind shared pointers, so the test can change it after the trigger object has
 * taken ownership of the fake. Gates builds TriggerGates whose lambdas read its fields, so each
 * test controls when a press may capture. initTestCase sends the application log to a temporary
 * folder, so todaysLog can check logged failures. The last tests use a socat pseudo-terminal pair
 * and a FIFO carrying js_event records to drive the real serial and joystick readers.
 */
#include "capture/triggers/FootSwitch.h"
#include "capture/triggers/Joystick.h"
#include "core/AppLog.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace usws;

namespace {

// Stands in for the serial port: records what the foot switch does to it and
// lets the test set the pedal line.
struct FakeLines final : ModemLines
{
    // Shared by the test and the FakeLines that FootSwitch owns. opened records each device path,
    // cts is what clearToSend returns (nullopt is an unreadable line), and a non-empty failure
    // makes open fail.
    struct State
    {
        QStringList opened;
        int closes = 0;
        bool open = false;
        std::optional<bool> cts = false;
        QString failure;
    };
    explicit FakeLines(std::shared_ptr<State> s)
        : state(std::move(s))
    {}
    // Records the device, counts as open only if no failure is set, and returns the failure text,
    // where empty means success.
    QString open(const QString &device) override
    {
        state->opened << device;
        state->open = state->failure.isEmpty();
        return state->failure;
    }
    void close() override
    {
        ++state->closes;
        state->open = false;
    }
    bool isOpen() const override { return state->open; }
    std::optional<bool> clearToSend() override { return state->cts; }
    std::shared_ptr<State> state;
};

// Each lambda captures this, so a Gates object must outlive the FootSwitch it is given to; every
// test declares it first.
struct Gates
{
    bool armed = true;
    int caseCount = 1;
    bool pagesEnabled = true;
    bool captureEnabled = true;
    int captures = 0;
    TriggerGates make()
    {
        TriggerGates g;
        g.loggedIn = [this] { return armed; };
        g.caseSetUpCount = [this] { return caseCount; };
        g.casePagesEnabled = [this] { return pagesEnabled; };
        g.captureEnabled = [this] { return captureEnabled; };
        g.capture = [this] { ++captures; };
        return g;
    }
};

struct FakeJoystick final : JoystickDevice
{
    // Shared so the test keeps control of the mask and error after the device is moved into the
    // poller.
    std::shared_ptr<quint32> mask = std::make_shared<quint32>(0);
    std::shared_ptr<JoystickError> error = std::make_shared<JoystickError>(JoystickError::None);
    // Reports the preset error through e and returns no mask if it is set; otherwise returns the
    // current button mask.
    std::optional<quint32> buttons(JoystickError &e) override
    {
        e = *error;
        if (e != JoystickError::None)
            return std::nullopt;
        return *mask;
    }
};

// Reads the log file for the current date, or returns an empty string if it cannot be opened.
QString todaysLog(const QString &folder)
{
    QFile f(AppLog::instance().filePathFor(QDate::currentDate()));
    Q_UNUSED(folder);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TstCaptureTriggers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    // All log checks in this class read from this temporary folder's file.
    void initTestCase() { AppLog::instance().setFolder(m_dir.filePath(QStringLiteral("cslog"))); }

    // COMn maps to /dev/ttySn-1 (COM12 gives /dev/ttyS11) after trimming, with any letter case.
    // Device paths pass through unchanged, and COM0 is left as written.
    void portNames_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1 is the first serial port") << "COM1"
                                                       << "/dev/ttyS0";
        QTest::newRow("lower case and two digits") << "com12"
                                                   << "/dev/ttyS11";
        QTest::newRow("blanks around") << " COM3 "
                                       << "/dev/ttyS2";
        QTest::newRow("by-id path kept") << "/dev/serial/by-id/usb-pedal-if00"
                                         << "/dev/serial/by-id/usb-pedal-if00";
        QTest::newRow("USB adapter path kept") << "/dev/ttyUSB0"
                                               << "/dev/ttyUSB0";
        QTest::newRow("COM0 is no COM number") << "COM0"
                                               << "COM0";
    }
    void portNames()
    {
        QFETCH(QString, setting);
        QFETCH(QString, device);
        QCOMPARE(serialDeviceFor(setting), device);
    }

    // A start whose in-use flag is false still succeeds but opens nothing; with the flag true,
    // COM2 opens /dev/ttyS1, and stop closes it.
    void portOpensOnlyWhenInUse()
    {
        auto state = std::make_shared<FakeLines::State>();
        Gates gates;
        FootSwitch off(std::make_unique<FakeLines>(state), gates.make());
        QVERIFY(off.start({QStringLiteral("COM2"), false, 1000}));
        QVERIFY(state->opened.isEmpty());

        FootSwitch on(std::make_unique<FakeLines>(state), gates.make());
        QVERIFY(on.start({QStringLiteral("COM2"), true, 1000}));
        QCOMPARE(state->opened, QStringList{QStringLiteral("/dev/ttyS1")});
        on.stop();
        QVERIFY(!state->open);
    }

    // A failed open makes start return false and logs the fixed message with the device path and
    // the error text.
    void openFailureIsReported()
    {
        auto state = std::make_shared<FakeLines::State>();
        state->failure = QStringLiteral("No such file or directory");
        Gates gates;
        FootSwitch fs(std::make_unique<FakeLines>(state), gates.make());
        QVERIFY(!fs.start({QStringLiteral("COM9"), true, 1000}));
        QCOMPARE(FootSwitch::openFailedText(), QStringLiteral("打开com口失败!"));
        QVERIFY(
            todaysLog(m_dir.path()).contains(QStringLiteral("打开com口失败! /dev/ttyS8: No such file or directory")));
    }

    // What one press does once its delay has run out.
    void pressGates_data()
    {
        // Only the row with every gate open captures. Disabled case pages give the refused signal;
        // the other closed gates stay silent.
        QTest::addColumn<bool>("armed");
        QTest::addColumn<int>("caseCount");
        QTest::addColumn<bool>("pagesEnabled");
        QTest::addColumn<bool>("captureEnabled");
        QTest::addColumn<int>("captures");
        QTest::addColumn<bool>("refused");
        QTest::newRow("case set up: one still") << true << 1 << true << true << 1 << false;
        QTest::newRow("before login: nothing") << false << 1 << true << true << 0 << false;
        QTest::newRow("no case set up yet (-1)") << true << -1 << true << true << 0 << false;
        QTest::newRow("counter at 0") << true << 0 << true << true << 0 << false;
        QTest::newRow("case pages disabled: message") << true << 2 << false << true << 0 << true;
        QTest::newRow("capture command disabled") << true << 2 << true << false << 0 << false;
    }
    // With a 0 ms delay, one press and release is run through the gates. The QTRY waits for
    // captures and refusals together to reach the expected total, and the 30 ms wait then catches
    // any late extra.
    void pressGates()
    {
        QFETCH(bool, armed);
        QFETCH(int, caseCount);
        QFETCH(bool, pagesEnabled);
        QFETCH(bool, captureEnabled);
        QFETCH(int, captures);
        QFETCH(bool, refused);
        auto state = std::make_shared<FakeLines::State>();
        Gates gates{armed, caseCount, pagesEnabled, captureEnabled, 0};
        FootSwitch fs(std::make_unique<FakeLines>(state), gates.make());
        QSignalSpy refusals(&fs, &FootSwitch::refused);
        QVERIFY(fs.start({QStringLiteral("COM1"), true, 0}));
        fs.lineChanged(true);
        fs.lineChanged(false);
        // For rows expecting nothing the QTRY passes at once, so the later 30 ms wait is what
        // shows no capture arrives.
        QTRY_COMPARE(gates.captures + int(refusals.size()), captures + (refused ? 1 : 0));
        QTest::qWait(30);
        QCOMPARE(gates.captures, captures);
        QCOMPARE(refusals.size(), refused ? 1 : 0);
        if (refused)
            QCOMPARE(refusals.at(0).at(0).toString(), QStringLiteral("采集状态不正常，请检查是否创已建病例!"));
    }

    // With a 150 ms delay, a bounce 40 ms after the first press joins that press: one capture, and
    // only after the delay.
    void pressesWithinTheDelayAreAbsorbed()
    {
        auto state = std::make_shared<FakeLines::State>();
        Gates gates;
        FootSwitch fs(std::make_unique<FakeLines>(state), gates.make());
        QVERIFY(fs.start({QStringLiteral("COM1"), true, 150}));
        QElapsedTimer t;
        t.start();
        fs.lineChanged(true);
        fs.lineChanged(false);
        QTest::qWait(40);
        fs.lineChanged(true); // a bounce
        fs.lineChanged(false);
        QTest::qWait(20);
        QCOMPARE(gates.captures, 0); // not before the delay
        QTRY_COMPARE(gates.captures, 1);
        QVERIFY(t.elapsed() >= 150);
        // The 250 ms wait shows the bounce did not start a second delayed capture.
        QTest::qWait(250);
        QCOMPARE(gates.captures, 1);
        // A later, separate press captures again.
        QTest::qWait(FootSwitch::kDebounceMs);
        fs.lineChanged(true);
        QTRY_COMPARE(gates.captures, 2);
    }

    // The lamp follows the CTS line through polling, starting with false at start. A line that
    // becomes unreadable emits portLost once and ends polling.
    void lampFollowsTheLineAndALostPortStopsPolling()
    {
        auto state = std::make_shared<FakeLines::State>();
        Gates gates;
        // A count of -1 closes the case gate, so lamp changes never lead to a capture in this
        // test.
        gates.caseCount = -1;
        FootSwitch fs(std::make_unique<FakeLines>(state), gates.make());
        QSignalSpy lamp(&fs, &FootSwitch::lampChanged);
        QSignalSpy lost(&fs, &FootSwitch::portLost);
        QVERIFY(fs.start({QStringLiteral("COM1"), true, 1000}));
        QCOMPARE(lamp.size(), 1);
        QCOMPARE(lamp.last().at(0).toBool(), false);
        state->cts = true;
        QTRY_COMPARE(lamp.size(), 2);
        QCOMPARE(lamp.last().at(0).toBool(), true);
        state->cts = false;
        QTRY_COMPARE(lamp.size(), 3);
        QCOMPARE(lamp.last().at(0).toBool(), false);
        state->cts = std::nullopt;
        // nullopt from clearToSend stands for a port that can no longer be read.
        QTRY_COMPARE(lost.size(), 1);
        QTest::qWait(50);
        QCOMPARE(lost.size(), 1);
    }

    // A real pseudo-terminal pair stands in for the serial port.
    void realPortOpensAndCloses()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            QSKIP("socat is not installed");
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("pedal"));
        const QString b = dir.filePath(QStringLiteral("other"));
        QProcess pair;
        pair.start(socat, {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
        QVERIFY(pair.waitForStarted());
        QTRY_VERIFY(QFile::exists(a) && QFile::exists(b));
        auto lines = makeSerialModemLines();
        // canonicalFilePath resolves socat's link to the real terminal device before opening it.
        const QString failure = lines->open(QFileInfo(a).canonicalFilePath());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(lines->isOpen());
        QVERIFY(lines->clearToSend().has_value());
        lines->close();
        QVERIFY(!lines->isOpen());
        // A path that does not exist must give a non-empty error text.
        QVERIFY(!lines->open(dir.filePath(QStringLiteral("missing"))).isEmpty());
        pair.kill();
        pair.waitForFinished();
    }

    // In manual mode (first field false) the test calls poll itself. Button 1 mapped to 0 repeats
    // ForegroundCapture only after more than 500 ms, so on a 125 ms grid it acts at 625, 1250 and
    // 1875.
    void heldCaptureButtonRepeatsOnThePollingGrid()
    {
        auto device = std::make_unique<FakeJoystick>();
        auto mask = device->mask;
        JoystickPoller poller(std::move(device));
        QSignalSpy actions(&poller, &JoystickPoller::actionRequested);
        poller.start({false, 125, 500, {0, 1, 2, 3}});
        *mask = 0x1; // button 1 held
        QList<qint64> actedAt;
        for (qint64 t = 125; t <= 2000; t += 125) {
            const qsizetype before = actions.size();
            poller.poll(t);
            if (actions.size() > before)
                actedAt << t;
        }
        // 500 ms is not more than 500 ms: exact ticks act every 625 ms.
        QCOMPARE(actedAt, (QList<qint64>{625, 1250, 1875}));
        for (const QList<QVariant> &a : actions)
            QCOMPARE(a.at(0).value<JoystickAction>(), JoystickAction::ForegroundCapture);
    }

    // Per the mappings used here, 3 is StopRecording, 2 is StartRecording and 0 is
    // ForegroundCapture, emitted in button order. Recording acts only when a button goes down,
    // while capture repeats as long as its button is held.
    void buttonsRunTheirActionsInOrderAndRecordingActsOnThePressOnly()
    {
        auto device = std::make_unique<FakeJoystick>();
        auto mask = device->mask;
        JoystickPoller poller(std::move(device));
        QSignalSpy actions(&poller, &JoystickPoller::actionRequested);
        poller.start({false, 125, 500, {3, 2, 9, 0}});
        *mask = 0b1011; // buttons 1, 2 and 4: stop, start recording, capture
        poller.poll(600);
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0).at(0).value<JoystickAction>(), JoystickAction::StopRecording);
        QCOMPARE(actions.at(1).at(0).value<JoystickAction>(), JoystickAction::StartRecording);
        QCOMPARE(actions.at(2).at(0).value<JoystickAction>(), JoystickAction::ForegroundCapture);
        actions.clear();
        poller.poll(1200); // still held: only the capture repeats
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0).at(0).value<JoystickAction>(), JoystickAction::ForegroundCapture);
        actions.clear();
        *mask = 0;
        // Releasing every button lets the next poll see button 2 go down again.
        poller.poll(1800);
        *mask = 0b0010;
        poller.poll(2400); // pressed again: start recording once more
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0).at(0).value<JoystickAction>(), JoystickAction::StartRecording);
    }

    // Each device error has its own log text, each starting with a space, which the failed signal
    // carries.
    void errorsEndPollingWithTheirLogText_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("no driver") << int(JoystickError::NoDriver) << " No Joystick driver present";
        QTest::newRow("bad parameters") << int(JoystickError::InvalidParameters) << " Invalid Joystick Paramameters";
        QTest::newRow("unplugged") << int(JoystickError::Unplugged) << " Joystick is Unplugged";
        QTest::newRow("other") << int(JoystickError::Unknown) << " Unknown error with Joystick";
    }
    // With timer polling every 20 ms, the first error emits failed once and stops polling; the log
    // line carries the joystick tag and the same text.
    void errorsEndPollingWithTheirLogText()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        auto device = std::make_unique<FakeJoystick>();
        *device->error = JoystickError(error);
        JoystickPoller poller(std::move(device));
        QSignalSpy failed(&poller, &JoystickPoller::failed);
        poller.start({true, 20, 500, {0, 1, 2, 3}});
        QVERIFY(poller.isPolling());
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!poller.isPolling());
        QCOMPARE(failed.at(0).at(0).toString(), text);
        // The 60 ms wait spans several 20 ms ticks, so a second failed would show here if polling
        // went on.
        QTest::qWait(60);
        QCOMPARE(failed.size(), 1);
        QVERIFY(todaysLog(m_dir.path()).contains(QStringLiteral("{采集手柄}")));
        QVERIFY(todaysLog(m_dir.path()).contains(text));
    }

    // The device reader on a FIFO carrying joystick events.
    void linuxJoystickFoldsButtonEvents()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("js0")));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        auto device = makeLinuxJoystick(QString::fromLocal8Bit(path));
        JoystickError error = JoystickError::Unknown;
        // The first read opens the FIFO for reading; with nothing written yet the mask is 0.
        QCOMPARE(device->buttons(error).value_or(99), 0u); // opened, nothing written yet
        // A non-blocking write open of a FIFO fails unless a reader has it open, so success shows
        // the device kept it open.
        const int w = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(w >= 0);
        const js_event events[] = {
            {0, 1, JS_EVENT_BUTTON | JS_EVENT_INIT, 0}, // initial state: button 1 down
            {5, 300, JS_EVENT_AXIS, 0},                 // axes are ignored
            {9, 1, JS_EVENT_BUTTON, 2},                 // button 3 down
        };
        QCOMPARE(::write(w, events, sizeof events), ssize_t(sizeof events));
        // Button 0 down and button 2 down give 0b101; the axis event changes nothing.
        QCOMPARE(device->buttons(error).value_or(99), 0b101u);
        const js_event up{12, 0, JS_EVENT_BUTTON, 0};
        QCOMPARE(::write(w, &up, sizeof up), ssize_t(sizeof up));
        // Button 0 released leaves only button 2: 0b100.
        QCOMPARE(device->buttons(error).value_or(99), 0b100u);
        ::close(w);

        auto missing = makeLinuxJoystick(dir.filePath(QStringLiteral("js9")));
        // A device path that does not exist reads as Unplugged.
        QVERIFY(!missing->buttons(error));
        QCOMPARE(error, JoystickError::Unplugged);
    }
};

// No widgets are used, so a GUI-less application is enough for the timers and signals.
QTEST_GUILESS_MAIN(TstCaptureTriggers)
#include "tst_capture_triggers.moc"
