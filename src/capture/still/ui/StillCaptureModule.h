#pragma once

#include "capture/still/StillCaptureController.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace usws {

class CaptureBackend;
class CaptureBeep;
class CapturedStrip;
class CasesModule;
class StillCaptureController;
class WorkstationShell;

// Still capture of the main window: the command "前台采集", the strip on the
// right-hand tab "已采图像" and the count pane "共 N幅". The strip follows the
// case open in the window.
class StillCaptureModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    using BackendProvider = std::function<CaptureBackend *()>;
    // `cases` lives as long as the main window. The back-end is asked for at
    // creation, so a module that opens it may be added just before this one.
    StillCaptureModule(BackendProvider backend, CasesModule &cases);
    StillCaptureModule(CaptureBackend &backend, CasesModule &cases);
    ~StillCaptureModule() override;

    QString moduleName() const override { return QStringLiteral("still capture"); }
    void onCreate(WorkstationShell &mainWindow) override;
    void onFirstShow(WorkstationShell &mainWindow) override;

    // The handler of "前台采集" (also for hot keys and the foot switch).
    void captureCommand();
    // A still into another case's folder, without the strip (today's list
    // "采集", the room's capture case when capture and writing are split).
    void captureIntoCase(qint64 caseId, const QString &folder);
    CapturedStrip *strip() const { return m_strip; }
    StillCaptureController *controller() const { return m_controller; }

    static QString noCaseText();
    static QString folderErrorText();
    static QString countText(int count);

private:
    void followCase();
    // Runs the lock test; true (and the message shown) when the case is held.
    bool heldByOther(qint64 caseId);
    void stored(const StoredStill &still);
    void warn(const QString &text);
    void showEnlarged(const QString &path);
    void addShowAfterCaptureOption();

    BackendProvider m_backend;
    CasesModule &m_cases;
    WorkstationShell *m_shell = nullptr;
    CapturedStrip *m_strip = nullptr;
    StillCaptureController *m_controller = nullptr;
    CaptureBeep *m_beep = nullptr;
    bool m_sessionConnected = false;
    qint64 m_stripCaseId = 0;
    QString m_stripFolder;
};

} // namespace usws
