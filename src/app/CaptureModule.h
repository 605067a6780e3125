#pragma once

#include "shell/WorkstationModule.h"

#include <functional>
#include <memory>

namespace usws {

class CaptureBackend;
struct LoggedInUser;
class VideoPanel;
class VideoPanelMenu;

// The capture back-end of this run in the main window: opened at creation,
// previewing from the first showing, closed when the window is destroyed.
class CaptureModule final : public WorkstationModule
{
public:
    // The logged-in user, asked when a guarded menu entry is clicked.
    using UserSource = std::function<const LoggedInUser *()>;
    explicit CaptureModule(UserSource user);
    ~CaptureModule() override;

    QString moduleName() const override { return QStringLiteral("capture"); }
    void onCreate(WorkstationShell &form) override;
    void onFirstShow(WorkstationShell &form) override;
    void onDestroy(WorkstationShell &form) override;

    CaptureBackend *backend() const { return m_backend.get(); }
    VideoPanel *panel() const { return m_panel; }

private:
    UserSource m_user;
    std::unique_ptr<CaptureBackend> m_backend;
    VideoPanel *m_panel = nullptr; // owned by the video host
    VideoPanelMenu *m_menu = nullptr;
};

} // namespace usws
