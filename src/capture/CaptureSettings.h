#pragma once

#include "CaptureKind.h"
#include "core/Result.h"

#include <QSize>
#include <QString>

namespace usws {

class ConfigStore;

// One overlay of the Sdk3000 card (text or date), as stored by its settings dialog.
struct Sdk3000Overlay
{
    bool show = false;
    int x = 0;
    int y = 0;
    bool transparent = false;
    QString text; // text overlay only
    int charHeight = 12;
    int charWidth = 10;
    int weight = 400;
    int spacing = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString backgroundColor;
    QString textColor;
    QString faceName = QStringLiteral("宋体");
};

// Every setting the capture layer reads, read once at start-up by
// readCaptureSettings() through the settings catalogue, which holds the keys
// and their defaults.
struct CaptureSettings
{
    int kindValue = 0; // as stored; kind() maps invalid values to Vt220
    bool demo = false;
    bool simulateSetting = false;

    // Video area.
    int videoWindowWidth = 640;
    int videoWindowHeight = 480;
    int panelAspect = 0; // 0 4:3, 1 16:9, 2 16:10

    // Vt220.
    int imageWidth = 768;
    int imageHeight = 576;
    int defaultInput = 0;
    int videoStandard = 4;
    int brightness = 128;
    int contrast = 128;
    int hue = 0;
    int saturation = 128;
    int sharpness = 0;
    bool scaleToScreen = true;
    bool interlacedDisplay = false;

    // GStreamer (kind 3).
    int dsSourceIndex = 0;
    int dsInputIndex = 0;
    int dsSizeIndex = 0;
    int dsStandardIndex = 0;
    int dsCompressIndex = 0;
    int deinterlacing = 0;
    int capDelayMs = 800;
    QString gstSource; // replaces the V4L2 source when not empty

    // Sdk3000.
    int sdkCard = 0;
    QSize sdkVideoSize{720, 576};
    int sdkInputPort = 0;
    int sdkFrameRate = 0;
    QString sdkCompressor = QStringLiteral("XviD MPEG-4 Codec");
    bool sdkAutoStandard = false;
    bool sdkUseOverlay = false;
    int sdkCapDelayMs = 0;
    QString sdkStandardName;
    Sdk3000Overlay sdkTextOverlay;
    Sdk3000Overlay sdkDateOverlay;

    // HdRgb.
    int dgcInput = 0;
    bool dgcUseCallback = true;

    CaptureKind kind() const;
    // Simulators run only when the setting or USWS_CAPTURE_SIMULATE=1 asks for them.
    bool simulationEnabled() const;
};

namespace CaptureKeys {
// Set to "1", it switches the vendor simulators on whatever the settings say.
inline constexpr char SimulateEnvironment[] = "USWS_CAPTURE_SIMULATE";
} // namespace CaptureKeys

CaptureSettings readCaptureSettings(ConfigStore &params);

// "720x576" / "720 * 576": the first and the last three characters are the numbers.
Result<QSize> parseSdk3000VideoSize(const QString &text);
// Name of an analog standard to the code the Sdk3000 library expects;
// std::nullopt for a name that has no code.
std::optional<int> sdk3000StandardCode(const QString &name);

// The size the main window lays its video area out for.
QSize videoAreaSize(const CaptureSettings &settings);

// Writes the back-end chosen in the menu; it takes effect at the next start.
Status writeCaptureKindForNextStart(ConfigStore &params, CaptureKind kind);

} // namespace usws
