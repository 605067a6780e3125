/*
 * Builds and checks the rule for case numbers. The rule has a prefix, a separator, a date format,
 * a running counter and an auto-increment flag, all kept in one section of the system parameters.
 * load and save move the rule to and from TSystemParams, and saveCounter writes only the counter
 * back. The check functions refuse characters that cannot go into a number; numberFor and
 * withTimeSuffix join the parts into a number, and nextCounter steps the counter.
 */
#include "Tcsno.h"

#include "core/AppLog.h"
#include "core/LegacyDateFormat.h"
#include "core/SystemParams.h"

#include <limits>

namespace usws {

namespace {

bool isSafeNameChar(QChar c)
{
    // isLetterOrNumber accepts any Unicode letter or digit, not only ASCII, so a prefix written in
    // Chinese characters passes.
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
}

Status checkNamePart(const QString &text, const QString &caption, bool mayBeEmpty)
{
    // Only the prefix calls this with mayBeEmpty false. An empty separator is allowed and leaves
    // the parts joined directly.
    if (text.isEmpty() && !mayBeEmpty)
        return Status::failure(caption + QStringLiteral("不能为空"));
    for (const QChar c : text) {
        if (!isSafeNameChar(c))
            return Status::failure(caption + QStringLiteral("只能包含字母、数字、\"-\"和\"_\""));
    }
    return {};
}

} // namespace

Tcsno Tcsno::load(TSystemParams &params)
{
    // A default-constructed rule supplies the fallback for each text field, so a key missing from
    // the parameters keeps the class default.
    Tcsno rule;
    rule.Prefix = params.readString(section(), prefixKey(), rule.Prefix);
    rule.Separator = params.readString(section(), separatorKey(), rule.Separator);
    rule.DateFormat = params.readString(section(), dateFormatKey(), rule.DateFormat);
    rule.Counter = params.readIntegerOr(section(), counterKey(), 0);
    // AutoIncrement is read here with a default of true, but save does not write it.
    rule.AutoIncrement = params.readBool(section(), autoIncrementKey(), true);
    return rule;
}

Status Tcsno::save(TSystemParams &params) const
{
    params.writeString(section(), prefixKey(), Prefix);
    params.writeString(section(), separatorKey(), Separator);
    params.writeString(section(), dateFormatKey(), DateFormat);
    params.writeInteger(section(), counterKey(), Counter);
    return params.save();
}

Status Tcsno::saveCounter(TSystemParams &params) const
{
    // A failed write returns at once, so params.save() is not reached and nothing is flushed.
    const Status w = params.writeInteger(section(), counterKey(), Counter);
    if (!w)
        return w;
    return params.save();
}

Status Tcsno::checkPrefix(const QString &text)
{
    return checkNamePart(text, QStringLiteral("前缀"), false);
}

Status Tcsno::checkSeparator(const QString &text)
{
    return checkNamePart(text, QStringLiteral("分隔符"), true);
}

Status Tcsno::checkDateFormat(const QString &text)
{
    for (const QChar c : text) {
        // Rejects the path separators and ':', plus control characters. An empty format passes.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            return Status::failure(QStringLiteral("日期格式不能包含\"/\"、\"\\\"、\":\"或控制字符"));
    }
    return {};
}

Status Tcsno::validate() const
{
    // The checks run in a fixed order: prefix, then separator, then date format. Only the first
    // failure is returned.
    for (const Status &s : {checkPrefix(Prefix), checkSeparator(Separator), checkDateFormat(DateFormat)})
        if (!s)
            return s;
    return {};
}

QString Tcsno::numberFor(const QDateTime &when, int counter) const
{
    // The separator appears twice. For example, Prefix "US", Separator "-", date text D and
    // counter 7 give "US-D-7". The date text D depends on formatLegacyDateTime and DateFormat.
    return Prefix + Separator + formatLegacyDateTime(when, DateFormat) + Separator + QString::number(counter);
}

QString Tcsno::withTimeSuffix(const QString &number, const QDateTime &when)
{
    // Appends "_" followed by the time formatted with "hhmmss", so two numbers made in the same
    // second still match.
    return number + QLatin1Char('_') + formatLegacyDateTime(when, QStringLiteral("hhmmss"));
}

int Tcsno::nextCounter(int counter)
{
    // Avoids signed overflow. 41 becomes 42, and INT_MAX wraps to 1, so the counter never becomes
    // 0 or negative.
    return counter == std::numeric_limits<int>::max() ? 1 : counter + 1;
}

} // namespace usws
