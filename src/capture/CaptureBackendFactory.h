#pragma once

#include "CaptureBackend.h"

#include <memory>

namespace usws {

class ConfigStore;

// Creates the back-end for the kind stored in the settings, read once per run,
// from the kinds built into this program. Vendor kinds get their simulator
// only when simulation is switched on; otherwise they have no library and
// show no picture. A kind the build left out gets a back-end without picture
// whose grabs fail with the reason.
//
// `params` must outlive the back-end (the main window owns both and closes
// the back-end first); `stationDir` is where working files such as
// "temp1.bmp" live.
std::unique_ptr<CaptureBackend> createCaptureBackend(ConfigStore &params, const QString &stationDir,
                                                     QObject *parent = nullptr);

// The same for given settings and kind (tests, the contract test over all kinds).
std::unique_ptr<CaptureBackend> createCaptureBackend(CaptureKind kind, const CaptureSettings &settings,
                                                     const QString &stationDir, QObject *parent = nullptr);

// Every kind built into this program.
QList<CaptureKind> builtCaptureKinds();

} // namespace usws
