#pragma once

// A station for the still-capture module's tests and benchmark: SQLite, the
// cases module and the still-capture module on a small fake shell, with
// frames pushed into a GStreamer appsrc.

#include "NumberedFrames.h"
#include "cases/DbTestSupport.h"

#include "capture/still/ui/CapturedStrip.h"
#include "capture/still/ui/StillCaptureModule.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/support/FakeShell.h"
#include "shell/support/RecordingPrompt.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

namespace usws::testing {

using usws::test::Engine;
using usws::test::FreshDatabase;
using usws::test::writeLinkFile;

struct QuietPrompts final : CasePrompts
{
    SaveAnswer askSave(const QString &, const QString &) override { return SaveAnswer::No; }
    bool confirm(const QString &, const QString &) override { return true; }
    void inform(const QString &, const QString &) override {}
};

// A station on SQLite with a live appsrc video source, the cases module and
// the still-capture module, joined to a small fake shell instead of the main
// window.
struct StillStation
{
    struct Options
    {
        int capCount = 40;
        QString extraConfig;
        bool withDevice = true;
        QSize frame = QSize(160, 120);
        QRect cut = QRect(40, 20, 80, 60);
        // Frame n into the appsrc, one every `periodUs`.
        std::function<void(GstElement *appsrc, int n)> push;
        int periodUs = 40000;
    };

    explicit StillStation(int capCount = 40, const QString &extraConfig = {}, bool withDevice = true)
        : StillStation(optionsFor(capCount, extraConfig, withDevice))
    {}
    static Options optionsFor(int capCount, const QString &extraConfig, bool withDevice)
    {
        Options o;
        o.capCount = capCount;
        o.extraConfig = extraConfig;
        o.withDevice = withDevice;
        return o;
    }
    explicit StillStation(Options o)
        : options(std::move(o))
        , database(Engine::SQLite, dir.path())
        , backend(appsrcSettings(options.frame.width(), options.frame.height()))
    {
        const int capCount = options.capCount;
        const QString &extraConfig = options.extraConfig;
        const bool withDevice = options.withDevice;
        if (!options.push) {
            const QSize size = options.frame;
            options.push = [size](GstElement *src, int n) { pushNumberedFrame(src, size.width(), size.height(), n); };
        }
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        const QString imageRoot = dir.filePath(QStringLiteral("images"));
        QDir().mkpath(imageRoot);
        QDir().mkpath(dir.filePath(QStringLiteral("resource")));
        for (const QString &name : {QStringLiteral("红采.bmp"), QStringLiteral("灰采.bmp"), QStringLiteral("红写.bmp"),
                                    QStringLiteral("灰写.bmp")})
            QFile::copy(QStringLiteral(USWS_SOURCE_DIR "/station/resource/") + name,
                        dir.filePath(QStringLiteral("resource/") + name));
        // The pictures every station gets from the template.
        QDir().mkpath(dir.filePath(QStringLiteral("backimage")));
        for (const QString &name : {QStringLiteral("demptemp.bmp"), QStringLiteral("backimage/resyle.jpg")})
            QFile::copy(QStringLiteral(USWS_SOURCE_DIR "/station/") + name, dir.filePath(name));
        writeLinkFile(dir.filePath(QStringLiteral("main.udl")), database.link());
        QFile f(dir.filePath(QStringLiteral("config.xml")));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>"
                               "<DataBase MainDBLinkFile=\"main.udl\"/><WorkRoom WorkRoomName=\"一诊室\"/>"
                               "<LocalMount CSServer1=\"%1\"/><Capture capcont=\"%2\"/>"
                               "<ImageCut left=\"%4\" top=\"%5\" width=\"%6\" height=\"%7\"/>%3</config>\n")
                    .arg(imageRoot)
                    .arg(capCount)
                    .arg(extraConfig)
                    .arg(options.cut.left())
                    .arg(options.cut.top())
                    .arg(options.cut.width())
                    .arg(options.cut.height())
                    .toUtf8());
        f.close();
        params.loadFromFile(dir.filePath(QStringLiteral("config.xml")));
        context.station = StationPaths(dir.path());
        context.params = &params;
        context.settings.readAll(params);
        dm = std::make_unique<StationDatabase>(params, context.station);
        const Status created = dm->create(false);
        if (!created)
            qWarning() << created.error();
        user.UserName = QStringLiteral("李医生");
        for (Right r : allRights())
            user.set(r, true);
        context.userName = user.UserName;
        shell = std::make_unique<testing::FakeShell>(context, prompt);
        auto c = std::make_unique<CasesModule>(*dm, user, std::make_unique<QuietPrompts>());
        cases = c.get();
        cases->setFirstCaseDelay(0);
        shell->addModule(std::move(c));
        auto s = withDevice ? std::make_unique<StillCaptureModule>(backend, *cases)
                            : std::make_unique<StillCaptureModule>([] { return nullptr; }, *cases);
        still = s.get();
        shell->addModule(std::move(s));
        if (still->controller())
            still->controller()->setSettleDelayOverride(0);
    }
    ~StillStation()
    {
        stopFrames();
        if (appsrc)
            gst_object_unref(appsrc);
        backend.closeDevice();
    }

    bool startVideo()
    {
        backend.openDevice();
        backend.startPreview();
        appsrc = backend.element(QStringLiteral("inject"));
        if (!appsrc)
            return false;
        pusher = std::thread([this] {
            int n = 1;
            while (!stop) {
                options.push(appsrc, n++);
                std::this_thread::sleep_for(std::chrono::microseconds(options.periodUs));
            }
        });
        return true;
    }
    void stopFrames()
    {
        stop = true;
        if (pusher.joinable())
            pusher.join();
    }
    bool showAndWaitForFirstCase()
    {
        shell->firstShow();
        return QTest::qWaitFor([this] { return cases->session() && cases->session()->CurrentCaseId > 0; }, 10000);
    }
    QString caseFolder() { return cases->session()->currentCaseFolder().value(); }
    CapturedStrip *strip() { return still->strip(); }
    QAction *captureCommand() { return shell->command(QStringLiteral("前台采集")); }
    bool captureAndWait()
    {
        const int before = strip()->count();
        const int warned = int(prompt.texts(RecordingPrompt::Told).size());
        captureCommand()->trigger();
        return QTest::qWaitFor(
                   [&] { return strip()->count() > before || prompt.texts(RecordingPrompt::Told).size() > warned; },
                   5000) &&
               strip()->count() > before;
    }

    Options options;
    QTemporaryDir dir;
    FreshDatabase database;
    ConfigStore params;
    WorkstationContext context;
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    std::unique_ptr<StationDatabase> dm;
    LoggedInUser user;
    GstCaptureBackend backend;
    GstElement *appsrc = nullptr;
    std::atomic_bool stop{false};
    std::thread pusher;
    std::unique_ptr<testing::FakeShell> shell;
    CasesModule *cases = nullptr;
    StillCaptureModule *still = nullptr;
};

} // namespace usws::testing
