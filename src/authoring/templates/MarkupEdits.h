#pragma once

#include <QString>

namespace usws {

// The template editor's commands that rewrite the selected text into choice
// groups or tidy them. Each applies its replacements in a fixed order, every
// occurrence at a time.
namespace MarkupEdits {

// "(a,b,c) ==>[|a|b|c]": brackets and commas of an enumeration become a
// choice group, so "(增大,缩小)" gives "[增大|缩小]". Full-width parentheses
// stay; full-width commas become "|".
QString toChoiceGroups(QString text);

// "格式化非法字符": separates adjacent groups with "," and drops empty
// alternatives at either end of a group; an empty group becomes a blank.
QString repair(QString text);

// "清除{}[]": removes parentheses and braces, then "|&", "&" and "[ ]".
QString clearBrackets(QString text);

} // namespace MarkupEdits
} // namespace usws
