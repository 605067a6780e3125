#pragma once

#include "core/Result.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace usws {

class IniFile;

// The login window's layout file "LogoConfig.ini": one section per control
// with caption, Top, Left, FontName, FontColor, FontSize, FontStyles, Color,
// Transparent and Visible. Colours are written as the old tools wrote them:
// a name such as "clNavy", "$00BBGGRR", or a decimal BGR number.
namespace LogoLayout {

const QStringList &controlNames();

std::optional<QColor> parseColor(const QString &text);
QString colorText(const QColor &color);
// "[fsBold,fsItalic,fsUnderline,fsStrikeOut]"
void applyStyles(QFont &font, const QString &styles);
QString stylesText(const QFont &font);

// Applies the file's sections to the children of `form` named like them.
void apply(QWidget *form, const IniFile &ini);
// Writes the current layout of those children to `path` (UTF-8).
Status save(QWidget *form, const QString &path);

} // namespace LogoLayout
} // namespace usws
