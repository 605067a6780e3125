#pragma once

#include "CaptureBackend.h"

namespace usws {

// Stands in for a kind that the settings name but this program was built
// without: no picture, and a grab fails with the reason.
class UnavailableBackend final : public CaptureBackend
{
    Q_OBJECT
public:
    UnavailableBackend(CaptureKind kind, const CaptureSettings &settings, QObject *parent = nullptr);

    // The log line and the grab failure.
    static QString reasonText(CaptureKind kind);

protected:
    void doOpenDevice() override;
    Result<quint64> doGrabStill(const QString &bitmapPath) override;
};

} // namespace usws
