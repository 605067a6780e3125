/*
 * Holds the case-number rule: load() and save() move its prefix, separator, date pattern and
 * counter between the config store and the struct, each through its settings-catalogue key. The
 * check functions vet each text part before it goes into folder and file names. validate() runs
 * all three checks and returns the first failure. numberFor() joins the parts into a number,
 * withTimeSuffix() extends a number that clashes, and nextCounter() advances the counter without
 * overflowing.
 */
#include "CaseNumberRule.h"

#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "core/LegacyDateFormat.h"

#include <limits>

namespace usws {

namespace {

// Qt's letter-or-number test accepts non-Latin letters and digits as well as ASCII ones; '-' and
// '_' are the only punctuation allowed.
bool isSafeNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
}

// Lengths that keep a number (prefix, date, counter, time suffix and
// separators) well inside the csid column of 255 characters and a file name.
constexpr int MaxPrefix = 32;
constexpr int MaxSeparator = 4;
constexpr int MaxDateFormat = 32;

// The checks run in order: emptiness, then length, then characters, and the first rule broken
// gives the failure, with the caption in front of the message. Length is QString::size(), so it
// counts UTF-16 code units.
Status checkNamePart(const QString &text, const QString &caption, bool mayBeEmpty, int maxLength)
{
    if (text.isEmpty() && !mayBeEmpty)
        return Status::failure(caption + QStringLiteral("不能为空"));
    // Example: a 33-character prefix fails here with MaxPrefix 32, before any character is looked
    // at.
    if (text.size() > maxLength)
        return Status::failure(caption + QStringLiteral("不能超过%1个字符").arg(maxLength));
    for (const QChar c : text) {
        if (!isSafeNameChar(c))
            return Status::failure(caption + QStringLiteral("只能包含字母、数字、\"-\"和\"_\""));
    }
    return {};
}

} // namespace

// AutoIncrement is read here, but save() does not write it back, so it keeps its stored value.
CaseNumberRule CaseNumberRule::load(ConfigStore &params)
{
    CaseNumberRule rule;
    rule.Prefix = storedString(params, keys::CaseNumberPrefix);
    rule.Separator = storedString(params, keys::CaseNumberSeparator);
    rule.DateFormat = storedString(params, keys::CaseNumberDateFormat);
    rule.Counter = storedInt(params, keys::CaseNumberCounter);
    rule.AutoIncrement = storedBool(params, keys::CaseNumberAutoIncrement);
    return rule;
}

namespace {

// Returns the store's status for the single write; the file is not saved here.
Status write(ConfigStore &params, SettingRef key, const QString &value)
{
    return params.writeString(key.sectionName(), key.keyName(), value);
}

} // namespace

// The returned status is the one from params.save(); the statuses of the four writes before it are
// not looked at.
Status CaseNumberRule::save(ConfigStore &params) const
{
    write(params, keys::CaseNumberPrefix, Prefix);
    write(params, keys::CaseNumberSeparator, Separator);
    write(params, keys::CaseNumberDateFormat, DateFormat);
    params.writeInteger(keys::CaseNumberCounter.sectionName(), keys::CaseNumberCounter.keyName(), Counter);
    return params.save();
}

// Unlike save(), a failed counter write returns before the store is saved.
Status CaseNumberRule::saveCounter(ConfigStore &params) const
{
    const Status w =
        params.writeInteger(keys::CaseNumberCounter.sectionName(), keys::CaseNumberCounter.keyName(), Counter);
    if (!w)
        return w;
    return params.save();
}

Status CaseNumberRule::checkPrefix(const QString &text)
{
    // The prefix may not be empty, because it also forms the first folder level.
    return checkNamePart(text, QStringLiteral("前缀"), false, MaxPrefix);
}

Status CaseNumberRule::checkSeparator(const QString &text)
{
    // The separator alone may be empty, and then the parts run together.
    return checkNamePart(text, QStringLiteral("分隔符"), true, MaxSeparator);
}

Status CaseNumberRule::checkDateFormat(const QString &text)
{
    // The number names files and folders on stations and shares: what a file
    // name cannot hold is refused; ":" and blanks (a time of day) are kept.
    if (text.size() > MaxDateFormat)
        return Status::failure(QStringLiteral("日期格式不能超过%1个字符").arg(MaxDateFormat));
    static const QString refused = QStringLiteral("/\\*?<>|\"");
    for (const QChar c : text) {
        // Control characters such as a tab or a newline fail here, as well as the listed
        // characters.
        if (refused.contains(c) || c.category() == QChar::Other_Control)
            return Status::failure(QStringLiteral("日期格式不能包含 / \\ * ? < > | \" 或控制字符"));
    }
    // ".." anywhere in the pattern is refused, so "yy..mm" fails even though each character
    // passes.
    if (text.contains(QLatin1String("..")))
        return Status::failure(QStringLiteral("日期格式不能包含\"..\""));
    return {};
}

Status CaseNumberRule::validate() const
{
    // The initializer list evaluates all three checks before the loop runs; the loop then returns
    // the first failure in the order prefix, separator, date.
    for (const Status &s : {checkPrefix(Prefix), checkSeparator(Separator), checkDateFormat(DateFormat)})
        if (!s)
            return s;
    return {};
}

QString CaseNumberRule::numberFor(const QDateTime &when, int counter) const
{
    // Example: Prefix "cs", Separator "-", counter 42 gives "cs-" + formatted date + "-42". The
    // separator appears twice, on both sides of the date.
    return Prefix + Separator + formatLegacyDateTime(when, DateFormat) + Separator + QString::number(counter);
}

QString CaseNumberRule::withTimeSuffix(const QString &number, const QDateTime &when)
{
    return number + QLatin1Char('_') + formatLegacyDateTime(when, QStringLiteral("hhmmss"));
}

int CaseNumberRule::nextCounter(int counter)
{
    // Adding 1 to INT_MAX would be signed overflow, so that value wraps to 1 instead; 0 and 5 give
    // 1 and 6.
    return counter == std::numeric_limits<int>::max() ? 1 : counter + 1;
}

} // namespace usws
