/*
 * Implements the three markup commands as ordered lists of literal string replacements, all run by
 * one helper. Each pair replaces every occurrence before the next pair runs.
 */
#include "MarkupEdits.h"

#include <initializer_list>
#include <utility>

namespace usws::MarkupEdits {

namespace {

using Replacement = std::pair<const char16_t *, const char16_t *>;

QString replaceAll(QString text, std::initializer_list<Replacement> steps)
{
    for (const Replacement &r : steps)
        text.replace(QString::fromUtf16(r.first), QString::fromUtf16(r.second));
    return text;
}

} // namespace

QString toChoiceGroups(QString text)
{
    // Order matters: "} {" and "}{" turn into "|" before single braces turn into brackets. So
    // "{a}{b}" goes to "{a|b}", then "[a|b}", then "[a|b]".
    return replaceAll(std::move(text), {{u"} {", u"|"},
                                        {u"}{", u"|"},
                                        {u"{&", u"["},
                                        {u"(", u"["},
                                        {u",", u"|"},
                                        {u")", u"]"},
                                        {u"{", u"["},
                                        {u"}", u"]"},
                                        {u"，", u"|"},
                                        {u"|&", u"|"},
                                        {u"&", u""},
                                        {u"[ ]", u""},
                                        {u"||", u"|"}});
}

QString repair(QString text)
{
    // Three spacings of adjacent groups all become the same "],[" join before the empty-end
    // cleanup runs.
    return replaceAll(
        std::move(text),
        {{u"][", u"],["}, {u"] [", u"],["}, {u"]  [", u"],["}, {u"|]", u"]"}, {u"[|", u"["}, {u"[]", u" "}});
}

QString clearBrackets(QString text)
{
    return replaceAll(std::move(text),
                      {{u"(", u""}, {u")", u""}, {u"{", u""}, {u"}", u""}, {u"|&", u""}, {u"&", u""}, {u"[ ]", u""}});
}

} // namespace usws::MarkupEdits
