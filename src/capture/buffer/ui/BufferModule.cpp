/*
 * Adds the picture buffer to the workstation in two ways: a command that opens one reused
 * BufferWindow, and a menu action that copies the open case folder into the buffer on a
 * FileJobRunner worker. The worker writes the copy's result into a shared Result, which the
 * one-shot m_copyDone callback reads on the owner's thread once the job finishes. Teardown cancels
 * and waits for the worker before deleting the window.
 */
#include "BufferModule.h"

#include "BufferWindow.h"
#include "capture/buffer/FileJobRunner.h"
#include "capture/buffer/PictureBuffer.h"
#include "core/AppLog.h"
#include "shell/RightPanel.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTabWidget>

namespace usws {

BufferModule::BufferModule(Ports ports)
    : m_ports(std::move(ports))
    , m_job(new FileJobRunner(this))
{
    connect(m_job, &FileJobRunner::finished, this, [this] {
        // The exchange clears the callback before it runs, so it fires once per copy, and a later
        // finish with no callback set does nothing.
        if (const std::function<void()> done = std::exchange(m_copyDone, {}))
            done();
    });
}

BufferModule::~BufferModule()
{
    // cancelAndWait ends the job without finished(), so m_copyDone never runs while the module is
    // being destroyed.
    m_job->cancelAndWait();
    delete m_window;
}

bool BufferModule::isCopying() const
{
    return m_job->isRunning();
}

void BufferModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    shell.provideCommand(QStringLiteral("缓冲区图像"), [this] { openBuffer(); });
    // The menu title is tried with and without a trailing space; the action goes only on the first
    // menu found.
    for (const QString &title : {QStringLiteral("操作 "), QStringLiteral("操作")}) {
        if (QMenu *menu = shell.topMenu(title)) {
            QAction *a = menu->addAction(copyCaseCaption(), this, &BufferModule::copyCaseToBuffer);
            a->setObjectName(copyCaseCaption());
            break;
        }
    }
}

void BufferModule::onClose(WorkstationShell &)
{
    if (m_job->isRunning()) {
        appLog(PictureBuffer::copiedCaption(), QStringLiteral("cancelled: the workstation is closing"));
        m_job->cancelAndWait();
    }
    if (m_window)
        m_window->close();
}

BufferWindow *BufferModule::openBuffer()
{
    WorkstationShell &shell = *m_shell;
    if (!m_window) {
        BufferWindow::Ports ports;
        ports.folder = shell.context().station.file(PictureBuffer::folderName());
        ports.prompt = &shell.prompt();
        ports.caseFolder = m_ports.caseFolder;
        // After a load into a case, refreshes that case's strip when a folder was given and turns
        // the right panel to the captured-images page.
        ports.afterLoad = [this](const QString &folder) {
            if (!folder.isEmpty() && m_ports.reloadStrip)
                m_ports.reloadStrip(folder);
            if (RightPanel *panel = m_shell->rightPanel())
                if (QWidget *page = panel->page(RightPanel::Page::CapturedImages))
                    panel->pages()->setCurrentWidget(page);
        };
        m_window = new BufferWindow(std::move(ports), shell.dialogParent());
    }
    m_window->reload();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}

void BufferModule::copyCaseToBuffer()
{
    WorkstationShell &shell = *m_shell;
    const QString folder = m_ports.caseFolder ? m_ports.caseFolder() : QString();
    if (folder.isEmpty()) {
        shell.prompt().warn(PictureBuffer::copiedCaption(), QStringLiteral("没有打开的病例!"));
        return;
    }
    // One copy at a time: a second request while the first runs is dropped.
    if (m_job->isRunning()) {
        appLog(PictureBuffer::copiedCaption(), QStringLiteral("refused: a copy is still running"));
        return;
    }
    const PictureBuffer buffer(shell.context().station.file(PictureBuffer::folderName()));
    // The worker writes this, and m_copyDone reads it only after the worker thread has finished; a
    // cancel before the step runs leaves the initial 0.
    const auto copied = std::make_shared<Result<int>>(0);
    m_job->start([copied, buffer, folder](FileJobControl &control) {
        // Creates the case folder if it is absent, so the source check in the folder copy passes.
        QDir().mkpath(folder);
        *copied = buffer.addCaseFolder(folder, [&control] { return control.cancelled(); });
    });
    // Setting this after start() is sound because start() only queues the job, so the callback is
    // in place before any step runs.
    m_copyDone = [this, copied, folder, bufferFolder = buffer.folder()] {
        WorkstationShell &shell = *m_shell;
        if (!*copied) {
            appLog(PictureBuffer::copiedCaption(), copied->error());
            shell.prompt().warn(PictureBuffer::copiedCaption(), copied->error());
            return;
        }
        appLog(PictureBuffer::copiedCaption(),
               QStringLiteral("%1 -> %2: %3").arg(folder, bufferFolder).arg(copied->value()));
        if (shell.prompt().askYesNo(PictureBuffer::copiedCaption(), PictureBuffer::copiedQuestion(), true))
            openBuffer();
    };
}

} // namespace usws
