#pragma once

#include "capture/triggers/ModemLines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace usws {

// What a trigger asks the station before it captures. Every question is
// asked when the trigger acts, never cached.
struct TriggerGates
{
    // A user is logged in: no trigger acts before the login or after logout.
    std::function<bool()> loggedIn;
    // The case-setup counter (-1 at start, raised each time a case is set up).
    std::function<int()> caseSetUpCount;
    // The case pages of the right-hand panel are usable (a case exists).
    std::function<bool()> casePagesEnabled;
    // The capture command is enabled and runs it, as a click on its button.
    std::function<bool()> captureEnabled;
    std::function<void()> capture;
};

// The foot switch on a serial port: the pedal is the CTS line, read every
// 10 ms. A press starts a one-shot delay; presses while it runs are absorbed;
// when it ends the station captures once if a case is set up.
class FootSwitch final : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString port = QStringLiteral("COM1");
        bool inUse = false; // "footswitchoff": the port is opened when true
        int delayMs = 1000;
    };

    FootSwitch(std::unique_ptr<ModemLines> lines, TriggerGates gates, QObject *parent = nullptr);
    ~FootSwitch() override;

    // Opens the port when the switch is in use. Returns false when it could
    // not be opened (the caller shows "打开com口失败!"); the reason is logged.
    bool start(const Settings &settings);
    void stop();
    bool isOpen() const;

    // A change of the pedal line, as the line poll sees it.
    void lineChanged(bool asserted);
    // The delay after a press has run out.
    void delayElapsed();

    static QString openFailedText() { return QStringLiteral("打开com口失败!"); }
    static QString noCaseText() { return QStringLiteral("采集状态不正常，请检查是否创已建病例!"); }
    static QString noCaseCaption() { return QStringLiteral("采集图像"); }
    // Presses closer together than this after the previous one are bounces.
    static constexpr int kDebounceMs = 300;

Q_SIGNALS:
    // The CTS lamp beside "脚踏开关:".
    void lampChanged(bool lit);
    // The pedal fired but no case is set up on the panel.
    void refused(const QString &text);
    // The port stopped answering; polling has stopped.
    void portLost(const QString &text);

private:
    void pollLine();

    std::unique_ptr<ModemLines> m_lines;
    TriggerGates m_gates;
    QTimer m_poll;
    QTimer m_delay;
    QElapsedTimer m_sinceLastPress;
    bool m_level = false;
    int m_changes = 0;
};

} // namespace usws
