#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace usws {

// The capture hot keys are stored as Windows virtual-key codes; only the
// function keys F1..F12 (codes 112..123) without a modifier are accepted.
struct FunctionKeys
{
    // The code for a key typed into a hot-key box, or nothing when it is not
    // a plain F1..F12.
    static std::optional<int> codeFor(int qtKey, Qt::KeyboardModifiers modifiers)
    {
        if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return std::nullopt;
        if (qtKey < Qt::Key_F1 || qtKey > Qt::Key_F12)
            return std::nullopt;
        return 112 + (qtKey - Qt::Key_F1);
    }
    // The Qt key of a stored code, or nothing for a code outside F1..F12.
    static std::optional<int> qtKeyFor(int code)
    {
        if (code < 112 || code > 123)
            return std::nullopt;
        return Qt::Key_F1 + (code - 112);
    }
    static QString refusalText() { return QStringLiteral("功能键设置失败,请设置F1-F12之间的功能键!"); }
    static QString acceptedText() { return QStringLiteral("功能键设置成功!"); }
};

} // namespace usws
