#include "CaptureBackendFactory.h"

#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "gstreamer/GstCaptureBackend.h"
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

namespace usws {

std::unique_ptr<CaptureBackend> createCaptureBackend(CaptureKind kind, const CaptureSettings &settings,
                                                     const QString &stationDir, QObject *parent)
{
    const bool simulate = settings.simulationEnabled();
    if (simulate && kind != CaptureKind::DirectShowGrabber)
        appLog(QStringLiteral("视频采集"), QStringLiteral("%1 使用模拟采集卡").arg(captureKindName(kind)));
    switch (kind) {
    case CaptureKind::Vt220:
        return std::make_unique<vt220::Vt220Backend>(
            settings, simulate ? std::make_unique<vt220::SimVtImage>() : nullptr, simulate, parent);
    case CaptureKind::OkSeries:
        return std::make_unique<okseries::OkBackend>(
            settings, simulate ? std::make_unique<okseries::SimOkApi>() : nullptr, simulate, parent);
    case CaptureKind::Sdk3000:
        return std::make_unique<sdk3000::Sdk3000Backend>(
            settings, simulate ? std::make_unique<sdk3000::SimSdk3000>() : nullptr, simulate, parent);
    case CaptureKind::DirectShowGrabber:
        return std::make_unique<GstCaptureBackend>(settings, parent);
    case CaptureKind::HdRgb:
        return std::make_unique<hdrgb::HdRgbBackend>(
            settings, simulate ? std::make_unique<hdrgb::SimRgbEasy>() : nullptr, simulate, stationDir, parent);
    case CaptureKind::Vt133:
        return std::make_unique<vt133::Vt133Backend>(settings, simulate ? std::make_unique<vt133::SimVtRgb>() : nullptr,
                                                     simulate, parent);
    }
    return nullptr;
}

std::unique_ptr<CaptureBackend> createCaptureBackend(ConfigStore &params, const QString &stationDir, QObject *parent)
{
    const CaptureSettings settings = readCaptureSettings(params);
    std::unique_ptr<CaptureBackend> backend = createCaptureBackend(settings.kind(), settings, stationDir, parent);
    backend->setSettingsReader([&params] { return readCaptureSettings(params); });
    return backend;
}

QList<CaptureKind> builtCaptureKinds()
{
    return {CaptureKind::Vt220, CaptureKind::OkSeries, CaptureKind::Sdk3000, CaptureKind::DirectShowGrabber,
            CaptureKind::HdRgb, CaptureKind::Vt133};
}

} // namespace usws
