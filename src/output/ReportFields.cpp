#include "ReportFields.h"

#include "core/AppLog.h"

#include <QRegularExpression>

namespace usws {

void ReportFields::setDataset(const QString &name, const QVariantMap &row)
{
    QVariantMap lowered;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        lowered.insert(it.key().toLower(), it.value());
    m_datasets.insert(name, lowered);
}

QVariant ReportFields::value(const QString &dataset, const QString &column, bool *known) const
{
    const auto set = m_datasets.constFind(dataset);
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
            return QString::number(value.toDouble(), 'f', dot < 0 ? 0 : int(format.size() - dot - 1));
        }
        return QString::number(value.toDouble());
    default:
        break;
    }
    if (!format.isEmpty()) {
        // Date-times stored as text (SQLite) still take a date format.
        const QDateTime dt = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt.toString(format);
    }
    return value.toString();
}

QString ReportFields::evaluate(const QString &inside) const
{
    QString expr = inside;
    QString format;
    const qsizetype bar = inside.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        expr = inside.left(bar);
        format = inside.mid(bar + 1).trimmed();
    }
    expr = expr.trimmed();
    const QDateTime now = printTime.isValid() ? printTime : QDateTime::currentDateTime();
    if (expr == QLatin1String("Date"))
        return now.toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    if (expr == QLatin1String("Time"))
        return now.toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
    if (expr == QLatin1String("Page"))
        return QString::number(page);
    if (expr == QLatin1String("TotalPages"))
        return QString::number(totalPages);
    const qsizetype dot = expr.indexOf(QLatin1Char('.'));
    if (dot <= 0) {
        appLog(QStringLiteral("报告格式"), QStringLiteral("无法识别的字段: ") + inside);
        return {};
    }
    const QString dataset = expr.left(dot).trimmed();
    QString column = expr.mid(dot + 1).trimmed();
    if (column.size() >= 2 && column.startsWith(QLatin1Char('"')) && column.endsWith(QLatin1Char('"')))
        column = column.mid(1, column.size() - 2);
    bool known = false;
    const QVariant v = value(dataset, column, &known);
    if (!known) {
        appLog(QStringLiteral("报告格式"), QStringLiteral("未知的字段: ") + dataset + QLatin1Char('.') + column);
        return {};
    }
    return display(v, format);
}

QString ReportFields::expand(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            out += QLatin1Char('[');
            i += 2;
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
        if (end < 0) {
            out += text.mid(i);
            break;
        }
        out += evaluate(text.mid(i + 1, end - i - 1));
        i = end + 1;
    }
    return out;
}

bool ReportFields::condition(const QString &expression) const
{
    const QString e = expression.trimmed();
    if (e.isEmpty())
        return true;
    static const QRegularExpression fn(QStringLiteral("^(empty|notEmpty)\\(\\s*([^.\\s]+)\\.\"?([^\")]+)\"?\\s*\\)$"));
    QRegularExpressionMatch m = fn.match(e);
    if (m.hasMatch()) {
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
        return left == right;
    }
    appLog(QStringLiteral("报告格式"), QStringLiteral("无法识别的显示条件: ") + expression);
    return true;
}

bool ReportFields::mentionsTotalPages(const QString &text)
{
    return text.contains(QLatin1String("[TotalPages"));
}

} // namespace usws
