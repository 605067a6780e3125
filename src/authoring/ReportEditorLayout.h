#pragma once

#include <QRect>
#include <QSize>

namespace usws {

// Where a report editor sits in its panel: "RichWidth" wide, centred (the
// left edge rounds toward zero, also when the panel is narrower than the
// editor), 2 pixels from the top and 4 pixels shorter than the panel.
inline QRect reportEditorGeometry(const QSize &panel, int richWidth)
{
    const int left = (panel.width() - richWidth) / 2; // C++ division truncates toward zero
    return QRect(left, 2, richWidth, panel.height() - 4);
}

} // namespace usws
