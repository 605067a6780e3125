#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace usws {

// The modem lines of the foot switch's serial port. No bytes are exchanged:
// DTR and RTS feed the switch, and the CTS level is the pedal. Tests drive
// the foot switch through a fake of this interface.
class ModemLines
{
public:
    virtual ~ModemLines() = default;
    // Opens the port at 9600 8N1 without flow control and raises DTR and RTS.
    // Returns an empty string on success, else the system's reason.
    virtual QString open(const QString &device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The CTS level, or nothing when it cannot be read (port gone).
    virtual std::optional<bool> clearToSend() = 0;
};

// The real port through QSerialPort.
std::unique_ptr<ModemLines> makeSerialModemLines();

// The device of a port setting: "COMn" is the n-th serial port /dev/ttyS(n-1);
// anything else is taken as a device path (a /dev/serial/by-id/... name
// stays right when adapters are plugged in another order).
QString serialDeviceFor(const QString &portSetting);

} // namespace usws
