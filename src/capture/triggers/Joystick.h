#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace usws {

enum class JoystickError { None, NoDriver, InvalidParameters, Unplugged, Unknown };

// The log text of a joystick error, written under the title "{采集手柄}".
QString joystickErrorText(JoystickError error);

// The first joystick: its buttons as a mask (bit 0 is button 1).
class JoystickDevice
{
public:
    virtual ~JoystickDevice() = default;
    // The current buttons, or the error that ends polling.
    virtual std::optional<quint32> buttons(JoystickError &error) = 0;
};

// The Linux joystick interface (/dev/input/js0): button events are read
// without blocking and folded into a mask.
std::unique_ptr<JoystickDevice> makeLinuxJoystick(const QString &device = QStringLiteral("/dev/input/js0"));

// What the joystick's buttons may do ("I_joyBt1" ... "I_joyBt4").
enum class JoystickAction { ForegroundCapture = 0, BufferCapture = 1, StartRecording = 2, StopRecording = 3 };

// Samples the joystick every period; acts on a sample only when strictly
// more than the hold-off has passed since the last acted-on sample, running
// the action of each pressed button in button order. So a held capture
// button repeats; recording start and stop act on the press only.
class JoystickPoller final : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        bool enabled = false;
        int periodMs = 125;
        int holdOffMs = 500;
        std::array<int, 4> actions{0, 1, 2, 3};
    };

    JoystickPoller(std::unique_ptr<JoystickDevice> device, QObject *parent = nullptr);

    void start(const Settings &settings);
    void stop();
    bool isPolling() const { return m_timer.isActive(); }

    // One sample at the given time (milliseconds since start).
    void poll(qint64 nowMs);

Q_SIGNALS:
    void actionRequested(JoystickAction action);
    // Polling ended for this run; the text is also in the log.
    void failed(const QString &text);

private:
    std::unique_ptr<JoystickDevice> m_device;
    Settings m_settings;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastSample = 0;
    quint32 m_lastActed = 0;
};

} // namespace usws
