/*
 * Opens a serial port only to use its modem lines. It sets 9600 8N1 without flow control and
 * raises DTR and RTS to power the pedal, then reads CTS as the pedal state. serialDeviceFor maps a
 * "COMn" setting to a Linux device name and passes any other setting through as a path.
 */
#include "capture/triggers/ModemLines.h"

#include "core/AppLog.h"

#include <QRegularExpression>
#include <QSerialPort>

namespace usws {

namespace {

class SerialModemLines final : public ModemLines
{
public:
    QString open(const QString &device) override
    {
        // Any open port is closed first, so calling open again with a new device switches to it.
        m_port.close();
        m_port.setPortName(device);
        if (!m_port.open(QIODevice::ReadWrite))
            return m_port.errorString();
        const bool configured = m_port.setBaudRate(QSerialPort::Baud9600) && m_port.setDataBits(QSerialPort::Data8) &&
                                m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop) &&
                                m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!configured) {
            const QString reason = m_port.errorString();
            // A port that can't be configured is closed before the error is returned, so isOpen()
            // is false after any failure.
            m_port.close();
            return reason;
        }
        // DTR and RTS power the switch. A port without modem control (a
        // pseudo-terminal, some adapters) still opens; the log says why the
        // pedal may stay dark.
        if (!m_port.setDataTerminalReady(true) || !m_port.setRequestToSend(true))
            appLog(QStringLiteral("脚踏开关"),
                   QStringLiteral("%1: DTR/RTS 无法置位: %2").arg(device, m_port.errorString()));
        // A failed DTR or RTS call leaves an error on the port. It is cleared so clearToSend
        // doesn't mistake it for a lost device.
        m_port.clearError();
        return {};
    }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    std::optional<bool> clearToSend() override
    {
        if (!m_port.isOpen())
            return std::nullopt;
        const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
        // A resource error right after reading the pins means the device went away, for example an
        // unplugged adapter.
        if (m_port.error() == QSerialPort::ResourceError)
            return std::nullopt;
        return pins.testFlag(QSerialPort::ClearToSendSignal);
    }

private:
    QSerialPort m_port;
};

} // namespace

std::unique_ptr<ModemLines> makeSerialModemLines()
{
    return std::make_unique<SerialModemLines>();
}

QString serialDeviceFor(const QString &portSetting)
{
    // The number must be 1–999 with no leading zero, so "COM0" and "COM1000" are taken as paths.
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = portSetting.trimmed();
    const QRegularExpressionMatch m = com.match(trimmed);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return trimmed;
}

} // namespace usws
