/*
 * Builds a capture back-end of the chosen kind around a freshly made simulator. It keeps plain
 * pointers to that simulator and its call log, so a test can read calls and flip fault switches
 * after the back-end has taken ownership. runOperation turns a scripted operation name into the
 * matching back-end call, so one scenario list can be replayed against each vendor. The pointers
 * stay valid only while the back-end that owns the simulator lives.
 */
#pragma once

#include "capture/CaptureBackend.h"
#include "hdrgb/HdRgbBackend.h"
#include "hdrgb/SimRgbEasy.h"
#include "okseries/OkBackend.h"
#include "okseries/SimOkApi.h"
#include "sdk3000/Sdk3000Backend.h"
#include "sdk3000/SimSdk3000.h"
#include "vt133/SimVtRgb.h"
#include "vt133/Vt133Backend.h"
#include "vt220/SimVtImage.h"
#include "vt220/Vt220Backend.h"

#include <memory>

namespace usws::test {

// A vendor back-end wired to its simulator, with the simulator kept at hand
// for its call log and fault switches.
struct VendorRig
{
    // Null for DirectShowGrabber, which gets no simulator; for the other kinds it owns the
    // simulator.
    std::unique_ptr<CaptureBackend> backend;
    // Points into the simulator held by backend, so it dies with backend.
    CallLog *log = nullptr;
    // Only the pointer matching the chosen kind is set; the others stay null.
    vt220::SimVtImage *vt220 = nullptr;
    okseries::SimOkApi *ok = nullptr;
    sdk3000::SimSdk3000 *sdk = nullptr;
    hdrgb::SimRgbEasy *rgb = nullptr;
    vt133::SimVtRgb *vt133 = nullptr;
};

inline VendorRig makeVendorRig(CaptureKind kind, CaptureSettings settings, const QString &stationDir)
{
    // The kind passed in overrides whatever kindValue the caller's settings carried.
    settings.kindValue = int(kind);
    VendorRig rig;
    switch (kind) {
    case CaptureKind::Vt220: {
        auto sim = std::make_unique<vt220::SimVtImage>();
        // Taken before the move below, because sim is empty once it has been moved into the
        // back-end.
        rig.vt220 = sim.get();
        rig.log = &sim->callLog();
        rig.backend = std::make_unique<vt220::Vt220Backend>(settings, std::move(sim), true);
        break;
    }
    case CaptureKind::OkSeries: {
        auto sim = std::make_unique<okseries::SimOkApi>();
        rig.ok = sim.get();
        rig.log = &sim->callLog();
        rig.backend = std::make_unique<okseries::OkBackend>(settings, std::move(sim), true);
        break;
    }
    case CaptureKind::Sdk3000: {
        auto sim = std::make_unique<sdk3000::SimSdk3000>();
        rig.sdk = sim.get();
        rig.log = &sim->callLog();
        rig.backend = std::make_unique<sdk3000::Sdk3000Backend>(settings, std::move(sim), true);
        break;
    }
    case CaptureKind::HdRgb: {
        auto sim = std::make_unique<hdrgb::SimRgbEasy>();
        rig.rgb = sim.get();
        rig.log = &sim->callLog();
        auto backend = std::make_unique<hdrgb::HdRgbBackend>(settings, std::move(sim), true, stationDir);
        // Only this back-end gets a frame wait, set to 2000 ms before it is handed out.
        backend->setFrameWaitMs(2000);
        rig.backend = std::move(backend);
        break;
    }
    case CaptureKind::Vt133: {
        auto sim = std::make_unique<vt133::SimVtRgb>();
        rig.vt133 = sim.get();
        rig.log = &sim->callLog();
        rig.backend = std::make_unique<vt133::Vt133Backend>(settings, std::move(sim), true);
        break;
    }
    // Leaves the rig with a null backend and null pointers, so callers must check before use.
    case CaptureKind::DirectShowGrabber:
        break;
    }
    return rig;
}

// Runs one named operation: open, start, rescale, freeze, unfreeze,
// fullscreen, input0..input2, grab, close, windowchanged, minimise, restore.
inline void runOperation(CaptureBackend &backend, const QString &op, const QString &bitmapPath)
{
    // Names are compared in order. A name starting with input takes its number from the sixth
    // character on, so input2 selects 2, and a bare input or a non-number gives 0 from toInt.
    // Rescale always asks for 800x600, and an unknown name stops the whole run through qFatal.
    if (op == QLatin1String("open"))
        backend.openDevice();
    else if (op == QLatin1String("start"))
        backend.startPreview();
    else if (op == QLatin1String("rescale"))
        backend.rescale(QSize(800, 600));
    else if (op == QLatin1String("freeze"))
        backend.freeze();
    else if (op == QLatin1String("unfreeze"))
        backend.unfreeze();
    else if (op == QLatin1String("fullscreen"))
        backend.toggleFullScreen();
    else if (op.startsWith(QLatin1String("input")))
        backend.selectInput(op.mid(5).toInt());
    else if (op == QLatin1String("grab"))
        backend.grabStill(bitmapPath);
    else if (op == QLatin1String("close"))
        backend.closeDevice();
    else if (op == QLatin1String("windowchanged"))
        backend.hostWindowChanged();
    else if (op == QLatin1String("minimise"))
        backend.hostWindowMinimised();
    else if (op == QLatin1String("restore"))
        backend.hostWindowRestored();
    else
        qFatal("unknown operation %s", qPrintable(op));
}

} // namespace usws::test
