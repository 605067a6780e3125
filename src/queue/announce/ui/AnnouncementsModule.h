#pragma once

#include "queue/announce/DeviceAnnouncer.h"
#include "shell/WorkstationModule.h"

#include <memory>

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

private:
    std::unique_ptr<DeviceAnnouncer> m_announcer;
    bool m_boxShowing = false;
    bool m_shutDown = false;
};

} // namespace usws
