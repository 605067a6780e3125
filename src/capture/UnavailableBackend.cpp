#include "UnavailableBackend.h"

namespace usws {

UnavailableBackend::UnavailableBackend(CaptureKind kind, const CaptureSettings &settings, QObject *parent)
    : CaptureBackend(kind, settings, parent)
{}

QString UnavailableBackend::reasonText(CaptureKind kind)
{
    return QStringLiteral("%1 采集卡未编入本程序").arg(captureKindName(kind));
}

void UnavailableBackend::doOpenDevice()
{
    // Logged when the back-end was made; here only the status bar is told.
    Q_EMIT errorOccurred(reasonText(kind()));
}

Result<quint64> UnavailableBackend::doGrabStill(const QString &)
{
    return Result<quint64>::failure(reasonText(kind()));
}

} // namespace usws
