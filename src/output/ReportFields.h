#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace usws {

// The values a template's field expressions read: data sets by name (one row
// each; "db" is the case row), the print time, the page numbers and the
// picture count. Column names match without regard to case, because
// PostgreSQL reports them in lower case.
class ReportFields
{
public:
    void setDataset(const QString &name, const QVariantMap &row);
    QVariantMap dataset(const QString &name) const { return m_datasets.value(name); }
    bool hasDataset(const QString &name) const { return m_datasets.contains(name); }
    // A data set of many rows (the case search's "dbMqry"): a masterData band
    // naming it is printed once per row, with that row as the data set.
    void setRows(const QString &name, const QList<QVariantMap> &rows) { m_rows.insert(name, rows); }
    bool hasRows(const QString &name) const { return m_rows.contains(name); }
    QList<QVariantMap> rows(const QString &name) const { return m_rows.value(name); }
    // The value of a column; invalid when the data set or column is unknown.
    QVariant value(const QString &dataset, const QString &column, bool *known = nullptr) const;

    QDateTime printTime;
    int page = 1;
    int totalPages = 1;
    int pictures = 0;

    // Expands "[db."name"]", "[db.name]", "[Date]", "[Time]", "[Page]",
    // "[TotalPages]" with an optional "| format"; "[[" is a literal "[".
    // NULL gives "", an unknown data set or column gives "" and a log line.
    QString expand(const QString &text) const;
    // A value as the report shows it: date-times "yyyy-MM-dd HH:mm:ss",
    // booleans "是"/"否", or through `format` (a Qt date-time or number format).
    static QString display(const QVariant &value, const QString &format = {});

    // visible-if: "pictures >= 3", "notEmpty(db.jianyi)", "empty(db.HuiZhenDoc)".
    // An expression it cannot read is true (and logged), so nothing vanishes
    // from a report by a typing error.
    bool condition(const QString &expression) const;

    // A data reference of a template text: "[db."name"]" gives dataset "db"
    // and column "name". `readable` is false for a bracket that is neither a
    // data reference nor one of the built-in values.
    struct Reference
    {
        QString dataset;
        QString column;
        QString text; // as written between the brackets
        bool readable = true;
    };
    // The data references of a text as expand() reads it (built-in values
    // such as [Date] are left out), and those of a visible-if expression.
    static QList<Reference> references(const QString &text);
    static QList<Reference> conditionReferences(const QString &expression);

    // Whether a text mentions the page count (laid out twice then).
    static bool mentionsTotalPages(const QString &text);

private:
    QString evaluate(const QString &inside) const;
    QHash<QString, QVariantMap> m_datasets;
    QHash<QString, QList<QVariantMap>> m_rows;
};

} // namespace usws
