#pragma once

#include "config/SettingsCatalogue.h"
#include "core/ConfigStore.h"
#include "core/StationPaths.h"
#include "shell/Branding.h"

namespace usws {

// Shared state of one running workstation, passed to windows and modules
// instead of being reached through globals.
struct WorkstationContext
{
    StationPaths station;
    ConfigStore *params = nullptr;
    StartupSettings settings;
    Branding branding = Branding::builtIn();

    // True while no unsaved case is open; the main window may close only then.
    bool caseSaved = true;
    // A case was opened or created since the program started.
    bool caseTouchedSinceStart = false;
    QString userName;
    QString staffNumber;
};

} // namespace usws
