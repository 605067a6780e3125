#pragma once

#include "config/SettingsCatalogue.h"
#include "core/Result.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QTextCharFormat;

namespace usws {

class ConfigStore;

// The stored default font and background colours of the report editors.
//
// Colours are stored as colour text: a colour name ("clGreen"), a system
// colour name ("clWindowText", "clWindow") that follows the desktop's
// palette, or "$" with eight hexadecimal digits 00BBGGRR.
namespace EditorSettings {

inline constexpr SettingRef FontName{u"/config/Font", u"name"};
inline constexpr SettingRef FontSize{u"/config/Font", u"Size"};
inline constexpr SettingRef FontStyle{u"/config/Font", u"style"};
inline constexpr SettingRef FontColour{u"/config/Font", u"color"};
inline constexpr SettingRef FindingsColour{u"/config/Richedit", u"sj_color"};
inline constexpr SettingRef ConclusionColour{u"/config/Richedit", u"ts_color"};
// Width of both rich editors on the report page.
inline constexpr SettingRef RichWidthSetting{u"/config/报告编辑器", u"RichWidth"};

// A colour read from colour text; no value for a system colour or text that
// names no colour (the caller then uses its palette colour).
std::optional<QColor> parseColourText(const QString &text);
// Colour text for `colour`: its name when it has one, else "$00BBGGRR".
QString colourText(const QColor &colour);

// "[fsBold,fsItalic,fsUnderline,fsStrikeOut]" with the members present, in
// that order; reading takes a member as set when its name occurs anywhere.
QString styleText(bool bold, bool italic, bool underline, bool strikeOut);
void applyStyleText(QFont &font, const QString &text);

struct EditorFont
{
    QFont font;
    std::optional<QColor> colour; // none: the palette's text colour
};

// The default font of both editors (name "宋体", style "[]", colour
// "clWindowText", size 14 when not stored).
EditorFont readEditorFont(ConfigStore &params);
// Stores the font of `selection` (family, size, styles, colour) as the
// default font and saves the settings file. `fallback` fills what the
// selection's format does not say.
Status writeEditorFont(ConfigStore &params, const QTextCharFormat &selection, const QFont &fallback,
                       const QColor &paletteText);

struct EditorColours
{
    std::optional<QColor> findings;   // none: the palette's base colour
    std::optional<QColor> conclusion; // none: the palette's base colour
};
EditorColours readEditorColours(ConfigStore &params);
// Stores both background colours; a colour equal to `paletteBase` is stored
// as "clWindow". Saves the settings file.
Status writeEditorColours(ConfigStore &params, const QColor &findings, const QColor &conclusion,
                          const QColor &paletteBase);

} // namespace EditorSettings
} // namespace usws
