#pragma once

#include "queue/announce/DeviceAnnouncer.h"
#include "shell/WorkstationModule.h"

#include <functional>
#include <memory>
#include <optional>

namespace usws {

// The calling server and door-screen links of the room, kept for the whole
// run. The queue window announces its calls through announcer().
class AnnouncementsModule final : public WorkstationModule
{
public:
    AnnouncementsModule();
    ~AnnouncementsModule() override;

    QString moduleName() const override { return QStringLiteral("announcements"); }
    void onCreate(WorkstationShell &shell) override;
    void onExit(WorkstationShell &shell) override;

    DeviceAnnouncer *announcer() const { return m_announcer.get(); }

    // How the test item asks for its text (caption, label, initial text);
    // nothing when cancelled. Default: an input box.
    using TextAsker = std::function<std::optional<QString>(const QString &, const QString &, const QString &)>;
    void setTextAsker(TextAsker asker) { m_ask = std::move(asker); }
    // "诊室小屏发送消息测试": asks for a text and sends it to the door
    // screen as it is.
    void sendDoorScreenTest();
    static QString doorScreenTestCaption() { return QStringLiteral("诊室小屏发送消息测试"); }

private:
    std::unique_ptr<DeviceAnnouncer> m_announcer;
    TextAsker m_ask;
    bool m_boxShowing = false;
    bool m_shutDown = false;
};

} // namespace usws
