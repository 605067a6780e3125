/*
 * Watches a foot pedal wired to a serial port's CTS line and turns a press into at most one
 * capture. A 10 ms poll timer reads the line, and a change goes to lineChanged, which drives the
 * lamp and filters bounces. An accepted press starts a single-shot delay. When the delay runs out,
 * delayElapsed asks the gates in turn whether a capture may run.
 */
#include "capture/triggers/FootSwitch.h"

#include "core/AppLog.h"

namespace usws {

namespace {
const QString kLogTitle = QStringLiteral("脚踏开关");
constexpr int kLinePollMs = 10;
} // namespace

FootSwitch::FootSwitch(std::unique_ptr<ModemLines> lines, TriggerGates gates, QObject *parent)
    : QObject(parent)
    , m_lines(std::move(lines))
    , m_gates(std::move(gates))
{
    m_poll.setInterval(kLinePollMs);
    connect(&m_poll, &QTimer::timeout, this, &FootSwitch::pollLine);
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &FootSwitch::delayElapsed);
}

FootSwitch::~FootSwitch()
{
    stop();
}

bool FootSwitch::start(const Settings &settings)
{
    stop();
    // The delay is set even when the switch is off; a negative setting becomes 0.
    m_delay.setInterval(qMax(0, settings.delayMs));
    if (!settings.inUse)
        return true;
    const QString device = serialDeviceFor(settings.port);
    // open returns an empty string on success, so any text means failure.
    const QString failure = m_lines->open(device);
    if (!failure.isEmpty()) {
        appLog(kLogTitle, QStringLiteral("%1 %2: %3").arg(openFailedText(), device, failure));
        return false;
    }
    // The starting level is taken as the baseline, so a pedal already held down at start is not a
    // press. An unreadable line counts as released.
    m_level = m_lines->clearToSend().value_or(false);
    Q_EMIT lampChanged(m_level);
    m_poll.start();
    return true;
}

void FootSwitch::stop()
{
    m_poll.stop();
    m_delay.stop();
    if (m_lines && m_lines->isOpen())
        m_lines->close();
}

bool FootSwitch::isOpen() const
{
    return m_lines->isOpen();
}

void FootSwitch::pollLine()
{
    const std::optional<bool> level = m_lines->clearToSend();
    if (!level) {
        // Only polling stops here; the port stays open until stop() or the next start().
        m_poll.stop();
        const QString text = QStringLiteral("脚踏开关端口无响应，已停止读取");
        appLog(kLogTitle, text);
        Q_EMIT portLost(text);
        return;
    }
    if (*level != m_level)
        lineChanged(*level);
}

void FootSwitch::lineChanged(bool asserted)
{
    m_level = asserted;
    // Both edges are counted, releases included.
    ++m_changes;
    Q_EMIT lampChanged(asserted);
    if (!asserted)
        return;
    // A bouncing contact gives several edges per press; after the first change
    // since start, edges within the debounce interval of a press are ignored.
    if (m_changes > 1 && m_sinceLastPress.isValid() && m_sinceLastPress.elapsed() < kDebounceMs)
        return;
    m_sinceLastPress.start();
    // A press while the delay runs does not restart it, so one delay window gives at most one
    // capture.
    if (!m_delay.isActive())
        m_delay.start();
}

void FootSwitch::delayElapsed()
{
    // Stopping here covers direct calls to this public slot while the timer is still running.
    m_delay.stop();
    if (m_gates.loggedIn && !m_gates.loggedIn())
        return;
    // A missing counter gate refuses quietly. So does a count of 0, or -1 before any case has been
    // set up.
    if (!m_gates.caseSetUpCount || m_gates.caseSetUpCount() <= 0)
        return;
    if (m_gates.casePagesEnabled && !m_gates.casePagesEnabled()) {
        Q_EMIT refused(noCaseText());
        return;
    }
    // The capture runs only when both the enabled gate and the capture gate are present and the
    // command is enabled.
    if (m_gates.captureEnabled && m_gates.captureEnabled() && m_gates.capture)
        m_gates.capture();
}

} // namespace usws
