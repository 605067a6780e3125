/*
 * Reads the first joystick's buttons through the Linux joystick interface and maps them to station
 * actions. LinuxJoystick opens the device lazily and drains every queued event without blocking,
 * so each call returns the latest 32-bit button mask. JoystickPoller calls it on a timer and stops
 * at the first error, reporting it through failed. Otherwise it acts on a sample only once the
 * hold-off has passed, emitting one actionRequested per pressed button among the first four.
 */
#include "capture/triggers/Joystick.h"

#include "core/AppLog.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

namespace usws {

QString joystickErrorText(JoystickError error)
{
    switch (error) {
    case JoystickError::NoDriver:
        // Every text starts with a space because callers append it after a title.
        return QStringLiteral(" No Joystick driver present");
    case JoystickError::InvalidParameters:
        return QStringLiteral(" Invalid Joystick Paramameters");
    case JoystickError::Unplugged:
        return QStringLiteral(" Joystick is Unplugged");
    case JoystickError::None:
    case JoystickError::Unknown:
        break;
    }
    return QStringLiteral(" Unknown error with Joystick");
}

namespace {

// errno values are sorted into the categories that joystickErrorText reports; anything else
// becomes Unknown.
JoystickError errorFor(int code)
{
    switch (code) {
    case ENOENT:
    case ENODEV:
        return JoystickError::Unplugged;
    case ENXIO:
    case ENOTDIR:
        return JoystickError::NoDriver;
    case EINVAL:
    case EACCES:
    case EPERM:
        return JoystickError::InvalidParameters;
    default:
        return JoystickError::Unknown;
    }
}

class LinuxJoystick final : public JoystickDevice
{
public:
    explicit LinuxJoystick(QString device)
        : m_device(std::move(device))
    {}
    ~LinuxJoystick() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    std::optional<quint32> buttons(JoystickError &error) override
    {
        if (m_fd < 0) {
            // A missing /dev/input directory means no input driver at all, as opposed to an absent
            // device file.
            if (!QFile::exists(QStringLiteral("/dev/input")) && m_device.startsWith(QStringLiteral("/dev/input/"))) {
                error = JoystickError::NoDriver;
                return std::nullopt;
            }
            // The descriptor is opened on the first call and kept open; a failed open is retried
            // on the next call.
            m_fd = ::open(QFile::encodeName(m_device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_fd < 0) {
                error = errorFor(errno);
                return std::nullopt;
            }
        }
        js_event ev{};
        for (;;) {
            const ssize_t n = ::read(m_fd, &ev, sizeof ev);
            if (n == sizeof ev) {
                // The init flag is masked off, so the synthetic events that report the initial
                // state update the mask as well. Button numbers of 32 or more don't fit the mask
                // and are skipped.
                if ((ev.type & ~JS_EVENT_INIT) == JS_EVENT_BUTTON && ev.number < 32) {
                    if (ev.value)
                        m_mask |= (1u << ev.number);
                    else
                        m_mask &= ~(1u << ev.number);
                }
                continue;
            }
            // The queue is empty, so the mask now reflects every event read.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || n > 0) // end of stream or a torn event: the device is gone
                break;
            error = errorFor(errno);
            return std::nullopt;
        }
        error = JoystickError::None;
        return m_mask;
    }

private:
    QString m_device;
    int m_fd = -1;
    quint32 m_mask = 0;
};

} // namespace

std::unique_ptr<JoystickDevice> makeLinuxJoystick(const QString &device)
{
    return std::make_unique<LinuxJoystick>(device);
}

JoystickPoller::JoystickPoller(std::unique_ptr<JoystickDevice> device, QObject *parent)
    : QObject(parent)
    , m_device(std::move(device))
{
    // The timer passes time since start() to poll, so tests can call poll with their own times.
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(m_clock.elapsed()); });
}

void JoystickPoller::start(const Settings &settings)
{
    m_settings = settings;
    m_timer.stop();
    if (!settings.enabled)
        return;
    m_clock.start();
    m_lastSample = 0;
    m_lastActed = 0;
    // The period is at least 10 ms.
    m_timer.start(qMax(10, settings.periodMs));
}

void JoystickPoller::stop()
{
    m_timer.stop();
}

void JoystickPoller::poll(qint64 nowMs)
{
    JoystickError error = JoystickError::None;
    const std::optional<quint32> mask = m_device->buttons(error);
    // The device is checked on every tick, before the hold-off, so an unplugged joystick is
    // noticed right away.
    if (!mask) {
        m_timer.stop();
        const QString text = joystickErrorText(error);
        appLog(QStringLiteral("{采集手柄}"), text);
        Q_EMIT failed(text);
        return;
    }
    // With a 125 ms period and a 500 ms hold-off, the first acted-on sample is at 625 ms, because
    // 500 − 0 is not greater than 500. The next is at 1250 ms, so a held capture button repeats
    // every 625 ms.
    if (nowMs - m_lastSample <= m_settings.holdOffMs)
        return;
    m_lastSample = nowMs;
    const quint32 previous = m_lastActed;
    // The press-edge test compares against the last acted-on sample, not the last read, so a
    // recording button held across skipped samples still counts once.
    m_lastActed = *mask;
    for (int button = 0; button < 4; ++button) {
        const quint32 bit = 1u << button;
        if (!(*mask & bit))
            continue;
        const int value = m_settings.actions[size_t(button)];
        // A setting outside 0–3 turns that button off.
        if (value < 0 || value > 3)
            continue;
        const auto action = JoystickAction(value);
        const bool pressEdgeOnly = action == JoystickAction::StartRecording || action == JoystickAction::StopRecording;
        if (pressEdgeOnly && (previous & bit))
            continue;
        Q_EMIT actionRequested(action);
    }
}

} // namespace usws
