/*
 * Builds capture back-ends from one shared registry, which is filled with the built-in makers on
 * first use. The ConfigStore overload reads the settings, creates the back-end for the stored kind
 * and gives it a reader that can read them again later.
 */
#include "CaptureBackendFactory.h"

#include "CaptureBackendRegistry.h"
#include "core/ConfigStore.h"

namespace usws {

namespace {

const CaptureBackendRegistry &builtRegistry()
{
    static const CaptureBackendRegistry registry = [] {
        CaptureBackendRegistry r;
        registerBuiltCaptureBackends(r);
        return r;
    }();
    return registry;
}

} // namespace

std::unique_ptr<CaptureBackend> createCaptureBackend(CaptureKind kind, const CaptureSettings &settings,
                                                     const QString &stationDir, QObject *parent)
{
    return builtRegistry().create(kind, settings, stationDir, parent);
}

std::unique_ptr<CaptureBackend> createCaptureBackend(ConfigStore &params, const QString &stationDir, QObject *parent)
{
    const CaptureSettings settings = readCaptureSettings(params);
    std::unique_ptr<CaptureBackend> backend = createCaptureBackend(settings.kind(), settings, stationDir, parent);
    // The lambda keeps a reference to params, which is why params must outlive the back-end.
    backend->setSettingsReader([&params] { return readCaptureSettings(params); });
    return backend;
}

QList<CaptureKind> builtCaptureKinds()
{
    return builtRegistry().kinds();
}

} // namespace usws
