/*
 * Builds a test station that joins SQLite, the cases module and the still-capture module to a
 * small fake shell, with a GStreamer back-end whose source is an appsrc named inject. The Options
 * constructor first builds the CaseStation from stationOptions, which writes the capture count and
 * crop rectangle into the extra config. It then builds the back-end and adds the module, handing
 * it either the back-end or a callable that returns null. startVideo must be called to open the
 * device and start a thread that pushes frame n every periodUs. The destructor stops that thread
 * before it releases the appsrc and closes the device.
 */
#pragma once

// A station for the still-capture module's tests and benchmark: SQLite, the
// cases module and the still-capture module on a small fake shell, with
// frames pushed into a GStreamer appsrc.

#include "NumberedFrames.h"
#include "support/CaseStation.h"

#include "capture/still/ui/CapturedStrip.h"
#include "capture/still/ui/StillCaptureModule.h"
#include "cases/CaseSession.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"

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

// A station on SQLite with a live appsrc video source, the cases module and
// the still-capture module, joined to a small fake shell instead of the main
// window.
struct StillStation : CaseStation
{
    // Holds the defaults that optionsFor fills in for the three-argument constructor; capCount and
    // cut end up in the station's extra config, and frame sets both the appsrc caps and the size
    // of the default frames.
    struct Options
    {
        int capCount = 40;
        QString extraConfig;
        bool withDevice = true;
        QSize frame = QSize(160, 120);
        // Lies wholly inside the default 160 x 120 frame, covering columns 40 to 119 and rows 20
        // to 79.
        QRect cut = QRect(40, 20, 80, 60);
        // Frame n into the appsrc, one every `periodUs`.
        std::function<void(GstElement *appsrc, int n)> push;
        // 40000 µs gives 25 frames per second, matching the framerate=25/1 in the appsrc caps.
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
    // The base is built from o before o is moved. options is declared before backend, so
    // appsrcSettings reads the moved-in options.frame.
    explicit StillStation(Options o)
        : CaseStation(stationOptions(o))
        , options(std::move(o))
        , backend(appsrcSettings(options.frame.width(), options.frame.height()))
    {
        // An empty push gets numbered frames of the configured size; the size is captured by
        // value, so the lambda does not read options when it runs.
        if (!options.push) {
            const QSize size = options.frame;
            options.push = [size](GstElement *src, int n) { pushNumberedFrame(src, size.width(), size.height(), n); };
        }
        // Without a device the module gets a callable returning nullptr instead of the back-end.
        auto s = options.withDevice ? std::make_unique<StillCaptureModule>(backend, *cases)
                                    : std::make_unique<StillCaptureModule>([] { return nullptr; }, *cases);
        still = s.get();
        addModule(std::move(s));
        // controller() can be null, hence the check; a zero settle delay lets captures proceed
        // without the usual wait.
        if (still->controller())
            still->controller()->setSettleDelayOverride(0);
    }
    ~StillStation() override
    {
        // The pusher thread uses appsrc, so it has to be joined before the reference is dropped.
        stopFrames();
        if (appsrc)
            gst_object_unref(appsrc);
        backend.closeDevice();
        // The still-capture module goes before the back-end it grabs from.
        closeWindow();
    }

    // Returns false, without starting the thread, when the running pipeline has no element named
    // inject. Frames are numbered from 1.
    bool startVideo()
    {
        backend.openDevice();
        backend.startPreview();
        appsrc = backend.element(QStringLiteral("inject"));
        if (!appsrc)
            return false;
        pusher = std::thread([this] {
            int n = 1;
            // Only stop is atomic; options.push and periodUs are read from this thread unlocked,
            // so they must not change while it runs.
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
    CapturedStrip *strip() { return still->strip(); }
    QAction *captureCommand() { return shell->command(QStringLiteral("前台采集")); }
    // Counts strip entries and Told prompts, triggers the capture command, then waits up to 5 s
    // for either to grow; a warning ends the wait early but still returns false, because only a
    // grown strip counts as success.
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
    GstCaptureBackend backend;
    GstElement *appsrc = nullptr;
    std::atomic_bool stop{false};
    std::thread pusher;
    StillCaptureModule *still = nullptr;

private:
    // QString::arg fills the lowest placeholder first, so %1 is capCount, %2 the caller's extra
    // config appended after ImageCut, and %3 to %6 the cut. The defaults give capcont 40 and an
    // ImageCut of 40, 20, 80, 60.
    static CaseStation::Options stationOptions(const Options &o)
    {
        CaseStation::Options s;
        s.stateBitmaps = true;
        s.templatePictures = true;
        s.saveAnswer = CasePrompts::SaveAnswer::No;
        s.extraConfig = QStringLiteral("<Capture capcont=\"%1\"/>"
                                       "<ImageCut left=\"%3\" top=\"%4\" width=\"%5\" height=\"%6\"/>%2")
                            .arg(o.capCount)
                            .arg(o.extraConfig)
                            .arg(o.cut.left())
                            .arg(o.cut.top())
                            .arg(o.cut.width())
                            .arg(o.cut.height());
        return s;
    }
};

} // namespace usws::testing
