/*
 * Turns template text into printed text. forEachExpression finds the bracketed expressions,
 * readExpression reads them, and evaluate replaces them with built-in values or data set columns
 * shown through display. Data set rows are stored under lower-cased column names, so lookups
 * ignore case. The same scanner serves expand and references, so the references a checker sees are
 * those that printing will evaluate. condition evaluates visible-if expressions of two forms,
 * emptiness tests and integer comparisons against the picture and page counters, and treats
 * anything else as true.
 */
#include "ReportFields.h"

#include "core/AppLog.h"

#include <QRegularExpression>

namespace usws {

void ReportFields::setDataset(const QString &name, const QVariantMap &row)
{
    // Column names are lower-cased. Two names that differ only by case collapse to one key, and
    // the one later in the map's key order wins.
    QVariantMap lowered;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        lowered.insert(it.key().toLower(), it.value());
    m_datasets.insert(name, lowered);
}

QVariant ReportFields::value(const QString &dataset, const QString &column, bool *known) const
{
    const auto set = m_datasets.constFind(dataset);
    // The data set name must match exactly; only the column ignores case.
    const bool found = set != m_datasets.constEnd() && set->contains(column.toLower());
    if (known)
        *known = found;
    return found ? set->value(column.toLower()) : QVariant();
}

QString ReportFields::display(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : format);
    case QMetaType::QDate:
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::Double:
    case QMetaType::Float:
        if (!format.isEmpty()) {
            // "0.00" style: the count of digits after the point.
            const qsizetype dot = format.indexOf(QLatin1Char('.'));
            // A format counts the digits after its first point. "0.00" has size 4 and its point at
            // 1, so it gives 2 digits; a format without a point gives none.
            return QString::number(value.toDouble(), 'f', dot < 0 ? 0 : int(format.size() - dot - 1));
        }
        // Without a format, Qt's default form is used, with up to six significant digits.
        return QString::number(value.toDouble());
    default:
        break;
    }
    // Integers and text given a format change only when the text parses as this date-time pattern;
    // otherwise the plain string is returned.
    if (!format.isEmpty()) {
        // Date-times stored as text (SQLite) still take a date format.
        const QDateTime dt = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt.toString(format);
    }
    return value.toString();
}

namespace {

// One bracketed expression of a text: a built-in value, a data reference or
// something unreadable; `format` follows a "|".
struct Expression
{
    enum class Kind { Builtin, Data, Unreadable } kind = Kind::Unreadable;
    QString name; // the built-in value's name
    QString dataset;
    QString column;
    QString format;
};

Expression readExpression(const QString &inside)
{
    Expression e;
    QString expr = inside;
    // Only the first bar splits, so a format may itself contain bars.
    const qsizetype bar = inside.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        expr = inside.left(bar);
        e.format = inside.mid(bar + 1).trimmed();
    }
    expr = expr.trimmed();
    static const QStringList builtins = {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Page"),
                                         QStringLiteral("TotalPages")};
    // Built-in names match case-sensitively, so "date" falls through and, having no point, is
    // unreadable.
    if (builtins.contains(expr)) {
        e.kind = Expression::Kind::Builtin;
        e.name = expr;
        return e;
    }
    const qsizetype dot = expr.indexOf(QLatin1Char('.'));
    // No point, or a point in first place, leaves the expression unreadable.
    if (dot <= 0)
        return e;
    e.kind = Expression::Kind::Data;
    e.dataset = expr.left(dot).trimmed();
    e.column = expr.mid(dot + 1).trimmed();
    // A quoted column loses its quotes, so ` db."name" | yyyy ` reads as dataset db, column name,
    // format yyyy.
    if (e.column.size() >= 2 && e.column.startsWith(QLatin1Char('"')) && e.column.endsWith(QLatin1Char('"')))
        e.column = e.column.mid(1, e.column.size() - 2);
    return e;
}

// Calls `each` with the inside of every bracketed expression of `text`, the
// way expand() scans it: "[[" is a literal bracket, an unclosed one is text.
template <typename F> void forEachExpression(const QString &text, F each, QString *literal = nullptr)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            if (literal)
                *literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            if (literal)
                *literal += QLatin1Char('[');
            i += 2;
            continue;
        }
        // The first ']' closes the expression, so brackets cannot nest. An unclosed '[' copies the
        // rest of the text literally.
        const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
        if (end < 0) {
            if (literal)
                *literal += text.mid(i);
            break;
        }
        each(text.mid(i + 1, end - i - 1));
        i = end + 1;
    }
}

const QRegularExpression &emptinessTest()
{
    // Captures the function, the data set and the column, with optional quotes around the column.
    static const QRegularExpression fn(QStringLiteral("^(empty|notEmpty)\\(\\s*([^.\\s]+)\\.\"?([^\")]+)\"?\\s*\\)$"));
    return fn;
}

} // namespace

QString ReportFields::evaluate(const QString &inside) const
{
    const Expression e = readExpression(inside);
    // An unset print time falls back to the current time at each evaluation.
    const QDateTime now = printTime.isValid() ? printTime : QDateTime::currentDateTime();
    if (e.kind == Expression::Kind::Builtin) {
        if (e.name == QLatin1String("Date"))
            return now.toString(e.format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : e.format);
        if (e.name == QLatin1String("Time"))
            return now.toString(e.format.isEmpty() ? QStringLiteral("HH:mm:ss") : e.format);
        if (e.name == QLatin1String("Page"))
            return QString::number(page);
        return QString::number(totalPages);
    }
    if (e.kind == Expression::Kind::Unreadable) {
        appLog(QStringLiteral("报告格式"), QStringLiteral("无法识别的字段: ") + inside);
        return {};
    }
    bool known = false;
    const QVariant v = value(e.dataset, e.column, &known);
    if (!known) {
        appLog(QStringLiteral("报告格式"), QStringLiteral("未知的字段: ") + e.dataset + QLatin1Char('.') + e.column);
        return {};
    }
    return display(v, e.format);
}

QList<ReportFields::Reference> ReportFields::references(const QString &text)
{
    QList<Reference> out;
    forEachExpression(text, [&out](const QString &inside) {
        const Expression e = readExpression(inside);
        // Unreadable brackets are kept with readable false, so a checker can report them.
        if (e.kind != Expression::Kind::Builtin)
            out << Reference{e.dataset, e.column, inside, e.kind == Expression::Kind::Data};
    });
    return out;
}

QList<ReportFields::Reference> ReportFields::conditionReferences(const QString &expression)
{
    const QRegularExpressionMatch m = emptinessTest().match(expression.trimmed());
    if (!m.hasMatch())
        return {};
    // Comparisons carry no data reference, so only emptiness tests yield one.
    return {Reference{m.captured(2), m.captured(3), m.captured(2) + QLatin1Char('.') + m.captured(3), true}};
}

QString ReportFields::expand(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    forEachExpression(
        text, [&](const QString &inside) { out += evaluate(inside); }, &out);
    return out;
}

bool ReportFields::condition(const QString &expression) const
{
    const QString e = expression.trimmed();
    if (e.isEmpty())
        return true;
    QRegularExpressionMatch m = emptinessTest().match(e);
    if (m.hasMatch()) {
        // An unknown data set or column gives an invalid value, which shows as empty without a log
        // line.
        const bool empty = display(value(m.captured(2), m.captured(3))).trimmed().isEmpty();
        return m.captured(1) == QLatin1String("empty") ? empty : !empty;
    }
    static const QRegularExpression cmp(
        QStringLiteral("^(pictures|Page|TotalPages)\\s*(>=|<=|==|!=|>|<|=)\\s*(-?\\d+)$"));
    m = cmp.match(e);
    if (m.hasMatch()) {
        const int left = m.captured(1) == QLatin1String("pictures") ? pictures
                         : m.captured(1) == QLatin1String("Page")   ? page
                                                                    : totalPages;
        const int right = m.captured(3).toInt();
        const QString op = m.captured(2);
        if (op == QLatin1String(">="))
            return left >= right;
        if (op == QLatin1String("<="))
            return left <= right;
        if (op == QLatin1String(">"))
            return left > right;
        if (op == QLatin1String("<"))
            return left < right;
        if (op == QLatin1String("!="))
            return left != right;
        // Both "=" and "==" end here. For example, "pictures >= 3" with 2 pictures is false.
        return left == right;
    }
    appLog(QStringLiteral("报告格式"), QStringLiteral("无法识别的显示条件: ") + expression);
    return true;
}

bool ReportFields::mentionsTotalPages(const QString &text)
{
    // This is a substring test, so a formatted "[TotalPages|...]" counts too.
    return text.contains(QLatin1String("[TotalPages"));
}

} // namespace usws
