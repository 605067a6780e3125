/*
 * Maps each capture kind to a maker and creates back-ends through it. A kind with no maker gets an
 * UnavailableBackend instead, and the reason is logged.
 */
#include "CaptureBackendRegistry.h"

#include "UnavailableBackend.h"
#include "core/AppLog.h"

namespace usws {

void CaptureBackendRegistry::add(CaptureKind kind, CaptureBackendMaker maker)
{
    // Adding the same kind again replaces its maker.
    m_makers[int(kind)] = maker;
}

QList<CaptureKind> CaptureBackendRegistry::kinds() const
{
    QList<CaptureKind> out;
    for (const auto &entry : m_makers)
        out << CaptureKind(entry.first);
    return out;
}

std::unique_ptr<CaptureBackend> CaptureBackendRegistry::create(CaptureKind kind, const CaptureSettings &settings,
                                                               const QString &stationDir, QObject *parent) const
{
    const auto it = m_makers.find(int(kind));
    if (it == m_makers.end()) {
        appLog(QStringLiteral("视频采集"), UnavailableBackend::reasonText(kind));
        return std::make_unique<UnavailableBackend>(kind, settings, parent);
    }
    // The simulation flag is passed to every maker; DirectShowGrabber only skips the log line.
    const bool simulate = settings.simulationEnabled();
    if (simulate && kind != CaptureKind::DirectShowGrabber)
        appLog(QStringLiteral("视频采集"), QStringLiteral("%1 使用模拟采集卡").arg(captureKindName(kind)));
    return it->second(settings, simulate, stationDir, parent);
}

} // namespace usws
