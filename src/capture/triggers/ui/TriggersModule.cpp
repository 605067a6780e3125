/*
 * Connects the foot switch and the joystick to the main window's commands. onCreate builds both
 * from the factories and sets gates that read the open case, the captured-images page and the
 * "前台采集" command live, then wires their signals to the status-bar lamp and the messages. arm reads
 * the settings and starts both devices; disarm stops them. m_armed doubles as the logged-in gate,
 * so triggers act only between onFirstShow and exit or close. Errors from triggers go to the log
 * and the status bar rather than to message boxes.
 */
#include "capture/triggers/ui/TriggersModule.h"

#include "cases/CaseSession.h"
#include "cases/ui/CasesModule.h"
#include "core/AppLog.h"
#include "shell/RightPanel.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>

namespace usws {

namespace {
constexpr int kStatusMessageMs = 8000;
} // namespace

TriggersModule::TriggersModule(CasesModule &cases, LinesFactory lines, JoystickFactory joystick)
    : m_cases(cases)
    , m_makeLines(std::move(lines))
    , m_makeJoystick(std::move(joystick))
{}

TriggersModule::~TriggersModule() = default;

QString TriggersModule::commandFor(JoystickAction action)
{
    switch (action) {
    case JoystickAction::ForegroundCapture:
        return QStringLiteral("前台采集");
    case JoystickAction::BufferCapture:
        return QStringLiteral("后台采集");
    case JoystickAction::StartRecording:
        return QStringLiteral("开始录像");
    case JoystickAction::StopRecording:
        return QStringLiteral("停止录像");
    }
    // An action outside the enum gives an empty caption, which runCommand then logs as
    // unavailable.
    return {};
}

void TriggersModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    TriggerGates gates;
    // The armed flag stands for the logged-in state, so the pedal does nothing before the first
    // show or after disarm.
    gates.loggedIn = [this] { return m_armed; };
    // Without a session the count is -1, which the foot switch treats as no case set up.
    gates.caseSetUpCount = [this] { return m_cases.session() ? m_cases.session()->CaseOpenCount : -1; };
    gates.casePagesEnabled = [this] {
        QWidget *page = m_shell->rightPanel()->page(RightPanel::Page::CapturedImages);
        return page && page->isEnabled();
    };
    gates.captureEnabled = [this] {
        QAction *a = m_shell->command(QStringLiteral("前台采集"));
        return a && a->isEnabled();
    };
    // This is reached only after captureEnabled has found the command and seen it enabled.
    gates.capture = [this] { m_shell->command(QStringLiteral("前台采集"))->trigger(); };
    // Each factory is called once here, so the devices live for the module's lifetime.
    m_footSwitch = std::make_unique<FootSwitch>(m_makeLines(), gates);
    m_joystick = std::make_unique<JoystickPoller>(m_makeJoystick());

    // The main window keeps a lamp beside "脚踏开关:"; a shell without one
    // gets its own.
    m_lamp = shell.statusBar()->findChild<QLabel *>(QStringLiteral("FootSwitchLamp"));
    if (!m_lamp) {
        shell.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("脚踏开关:"), shell.statusBar()));
        m_lamp = new QLabel(shell.statusBar());
        m_lamp->setObjectName(QStringLiteral("FootSwitchLamp"));
        m_lamp->setFixedSize(12, 12);
        shell.statusBar()->addPermanentWidget(m_lamp);
    }
    // The lamp is the context object of every connection below, so they are dropped if the lamp is
    // destroyed. The 6 px radius on the 12×12 lamp draws a circle.
    QObject::connect(m_footSwitch.get(), &FootSwitch::lampChanged, m_lamp, [lamp = m_lamp](bool lit) {
        lamp->setProperty("lit", lit);
        lamp->setStyleSheet(lit ? QStringLiteral("background: #00c000; border-radius: 6px;")
                                : QStringLiteral("background: gray; border-radius: 6px;"));
    });
    // Emitted by hand so the lamp starts grey before any port is opened.
    Q_EMIT m_footSwitch->lampChanged(false);
    QObject::connect(m_footSwitch.get(), &FootSwitch::refused, m_lamp,
                     [this](const QString &text) { showTriggerError(text); });
    QObject::connect(m_footSwitch.get(), &FootSwitch::portLost, m_lamp,
                     [this](const QString &text) { showTriggerError(text); });
    QObject::connect(m_joystick.get(), &JoystickPoller::failed, m_lamp,
                     [this](const QString &text) { showTriggerError(QStringLiteral("采集手柄:") + text); });
    // The gates are captured by copy, but their lambdas read through this module, so they stay
    // live.
    QObject::connect(m_joystick.get(), &JoystickPoller::actionRequested, m_lamp, [this, gates](JoystickAction a) {
        if (!m_armed)
            return;
        // Only foreground capture needs a case. Buffer capture and recording go straight to their
        // commands.
        if (a == JoystickAction::ForegroundCapture) {
            // The same gates as the pedal: never a still without a case.
            if (gates.caseSetUpCount() <= 0 || !gates.casePagesEnabled()) {
                showTriggerError(FootSwitch::noCaseText());
                return;
            }
        }
        runCommand(commandFor(a));
    });
    // A port or joystick setting changed in the settings window: close and
    // open again with the new values.
    QObject::connect(&shell.context().settings.notifier(), &SettingsNotifier::changed, m_lamp,
                     [this](const QString &section, const QString &) {
                         // Only the foot-switch and joystick sections restart the devices. disarm
                         // has to come first because arm returns early while already armed.
                         if (m_armed && (section == QString::fromUtf16(keys::FootSwitchPort.section) ||
                                         section == QString::fromUtf16(keys::UseJoyControl.section))) {
                             disarm();
                             arm();
                         }
                     });
}

void TriggersModule::onFirstShow(WorkstationShell &)
{
    arm();
}

void TriggersModule::onExit(WorkstationShell &)
{
    disarm();
}

void TriggersModule::onClose(WorkstationShell &)
{
    disarm();
}

void TriggersModule::arm()
{
    // Without a shell there are no settings to read, so arm does nothing before onCreate.
    if (m_armed || !m_shell)
        return;
    // The flag is set before the devices start, so a port that fails to open still leaves the
    // joystick running and the module armed.
    m_armed = true;
    const StartupSettings &settings = m_shell->context().settings;
    FootSwitch::Settings foot;
    foot.port = settings.stringValue(keys::FootSwitchPort);
    foot.inUse = settings.boolValue(keys::FootSwitchInUse);
    foot.delayMs = settings.intValue(keys::FootSwitchDelay);
    if (!m_footSwitch->start(foot))
        m_shell->prompt().warn(QStringLiteral("提示"), FootSwitch::openFailedText());

    JoystickPoller::Settings joy;
    joy.enabled = settings.boolValue(keys::UseJoyControl);
    joy.periodMs = settings.intValue(keys::JoyTimer);
    joy.holdOffMs = settings.intValue(keys::JoyDelayCanCap);
    // The joystick's button n (n from 1 to 4) takes its action from setting JoyButton n; a value
    // outside 0–3 turns that button off in the poller.
    const SettingRef buttons[] = {keys::JoyButton1, keys::JoyButton2, keys::JoyButton3, keys::JoyButton4};
    for (size_t i = 0; i < 4; ++i)
        joy.actions[i] = settings.intValue(buttons[i]);
    m_joystick->start(joy);
}

void TriggersModule::disarm()
{
    m_armed = false;
    if (m_footSwitch)
        m_footSwitch->stop();
    if (m_joystick)
        m_joystick->stop();
}

void TriggersModule::runCommand(const QString &caption)
{
    QAction *action = m_shell ? m_shell->command(caption) : nullptr;
    // A missing or disabled command is only logged, because these calls come from timer ticks.
    if (!action || !action->isEnabled()) {
        appLog(QStringLiteral("{采集手柄}"), caption + QStringLiteral(" 不可用"));
        return;
    }
    action->trigger();
}

void TriggersModule::showTriggerError(const QString &text)
{
    // Triggers fire from timers: a box per tick would pile up, so the status
    // bar says it once and the log keeps it.
    appLog(QStringLiteral("采集图像"), text);
    if (m_shell)
        m_shell->statusBar()->showMessage(text, kStatusMessageMs);
}

} // namespace usws
