#pragma once

#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace usws {

class BufferWindow;
class FileJobRunner;

// The picture buffer in the main window: the tool-bar item "缓冲区图像"
// (shown with "UseHouTaiCap"), the "操作" menu entry that copies the open
// case's pictures into the buffer, and the buffer window, made on first use
// and kept.
class BufferModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    struct Ports
    {
        // The open case's image folder; "" when no case is open.
        std::function<QString()> caseFolder;
        // Reloads the strip of the open case after stills were loaded.
        std::function<void(const QString &caseFolder)> reloadStrip;
    };

    explicit BufferModule(Ports ports);
    ~BufferModule() override;

    QString moduleName() const override { return QStringLiteral("buffer"); }
    void onCreate(WorkstationShell &shell) override;
    void onClose(WorkstationShell &shell) override;

    static QString copyCaseCaption() { return QStringLiteral("将当前病人图像存入后台缓冲区"); }

    // `OpenBuffer`: the window with the tiles of what the buffer holds now.
    BufferWindow *openBuffer();
    // `CopyCaseToBuffer`: the case folder (which may lie on a share) is
    // copied on a worker thread; the question comes when it is done.
    void copyCaseToBuffer();
    bool isCopying() const;

private:
    Ports m_ports;
    FileJobRunner *m_job = nullptr;
    std::function<void()> m_copyDone; // the end of the copy in progress
    WorkstationShell *m_shell = nullptr;
    QPointer<BufferWindow> m_window;
};

} // namespace usws
