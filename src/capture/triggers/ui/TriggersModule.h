#pragma once

#include "capture/triggers/FootSwitch.h"
#include "capture/triggers/Joystick.h"
#include "shell/WorkstationModule.h"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>


namespace usws {

class CasesModule;

// The capture triggers besides the button: the foot switch and the joystick.
// They are armed at the first showing (after the login) and disarmed at exit,
// so nothing fires while the login window is up or after logout.
class TriggersModule final : public WorkstationModule
{
public:
    using LinesFactory = std::function<std::unique_ptr<ModemLines>()>;
    using JoystickFactory = std::function<std::unique_ptr<JoystickDevice>()>;

    TriggersModule(
        CasesModule &cases, LinesFactory lines = makeSerialModemLines,
        JoystickFactory joystick = [] { return makeLinuxJoystick(); });
    ~TriggersModule() override;

    QString moduleName() const override { return QStringLiteral("triggers"); }
    void onCreate(WorkstationShell &shell) override;
    void onFirstShow(WorkstationShell &shell) override;
    void onExit(WorkstationShell &shell) override;
    void onClose(WorkstationShell &shell) override;

    FootSwitch *footSwitch() const { return m_footSwitch.get(); }
    JoystickPoller *joystick() const { return m_joystick.get(); }
    QLabel *lamp() const { return m_lamp; }

    // Captions of the commands the joystick's actions run.
    static QString commandFor(JoystickAction action);

private:
    void arm();
    void disarm();
    void runCommand(const QString &caption);
    void showTriggerError(const QString &text);

    CasesModule &m_cases;
    LinesFactory m_makeLines;
    JoystickFactory m_makeJoystick;
    WorkstationShell *m_shell = nullptr;
    std::unique_ptr<FootSwitch> m_footSwitch;
    std::unique_ptr<JoystickPoller> m_joystick;
    QPointer<QLabel> m_lamp;
    bool m_armed = false;
};

} // namespace usws
