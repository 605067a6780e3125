#pragma once

#include "config/SettingsCatalogue.h"

// Settings of the template tree and its send window in config.xml; their
// defaults are in the settings catalogue.
namespace usws::TemplateSettings {

// Keep the editors' text in front of a sent template ("追加").
inline constexpr SettingRef AppendToLast{u"/config/modform", u"B_ModInsertAddToLast"};
// Keep the send window open for choosing instead of writing at once.
inline constexpr SettingRef ShowSendWindow{u"/config/mod", u"B_ShowModTreeFrom"};
// The send window stays on top.
inline constexpr SettingRef SendWindowOnTop{u"/config/modform", u"ontop"};
// Width of the send window.
inline constexpr SettingRef SendWindowWidth{u"/config/modform", u"modformwidth"};

} // namespace usws::TemplateSettings
