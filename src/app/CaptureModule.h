#pragma once

#include "shell/WorkstationModule.h"

#include <functional>
#include <memory>

namespace usws {

class CaptureBackend;
class VideoPanel;
class VideoPanelMenu;

// The capture back-end of this run in the main window: opened at creation,
// previewing from the first showing, closed when the window is destroyed.
class CaptureModule final : public WorkstationModule
{
public:
    using RightCheck = std::function<bool(const QString &right)>;
    explicit CaptureModule(RightCheck hasRight);
    ~CaptureModule() override;

    QString moduleName() const override { return QStringLiteral("capture"); }
    void onCreate(WorkstationShell &form) override;
    void onFirstShow(WorkstationShell &form) override;
    void onDestroy(WorkstationShell &form) override;

    CaptureBackend *backend() const { return m_backend.get(); }
    VideoPanel *panel() const { return m_panel; }

private:
    RightCheck m_hasRight;
    std::unique_ptr<CaptureBackend> m_backend;
    VideoPanel *m_panel = nullptr; // owned by the video host
    VideoPanelMenu *m_menu = nullptr;
};

} // namespace usws
