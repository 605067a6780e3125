/*
 * Keeps two text maps keyed by field name, the texts as loaded and the texts as now shown, and a
 * field counts as changed only when the two differ. load() fills both from a patient row through
 * textOf(), setValue() changes only the current map, and columns() turns just the changed fields
 * back into column values through columnValue(). After a save, acceptChanges() copies the current
 * texts into the loaded map. snapshot() and restoreEdits() carry changed texts through a draft and
 * replay them as edits, so restoreEdits() belongs after load().
 */
#include "CaseFormBinding.h"

#include "Database.h"

#include <QDate>
#include <QDateTime>

namespace usws {

namespace {

const char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
const char kDateFormat[] = "yyyy-MM-dd";

// Tries the lowercased name first, then a case-insensitive scan, so "JZCardNo" is found whether
// the row spells it "jzcardno" or "JZCardNo". An absent column gives an invalid QVariant, which
// textOf() turns into "".
QVariant columnOf(const QVariantMap &row, const QString &column)
{
    const auto it = row.constFind(column.toLower());
    if (it != row.constEnd())
        return it.value();
    for (auto i = row.cbegin(); i != row.cend(); ++i) {
        if (i.key().compare(column, Qt::CaseInsensitive) == 0)
            return i.value();
    }
    return {};
}

// Separates a missing column from a NULL one: load() skips missing columns, so those fields stay
// unloaded and columns() never writes them, while a NULL column loads as "".
bool rowHasColumn(const QVariantMap &row, const QString &column)
{
    for (auto i = row.cbegin(); i != row.cend(); ++i) {
        if (i.key().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// Examples: Money 12.5 gives "12.50", and a non-numeric money text is shown unchanged; Integer
// goes through toLongLong(), so a non-numeric text shows as "0".
QString CaseFormBinding::textOf(FieldKind kind, const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    switch (kind) {
    case FieldKind::DateTime: {
        const QDateTime dt = Database::toDateTime(stored);
        return dt.isValid() ? dt.toString(QLatin1String(kDateTimeFormat)) : QString();
    }
    case FieldKind::Date: {
        const QDateTime dt = Database::toDateTime(stored);
        if (dt.isValid())
            return dt.date().toString(QLatin1String(kDateFormat));
        // Fallback when Database::toDateTime() cannot read the value: only the first ten
        // characters are parsed as yyyy-MM-dd, so anything after the date part is ignored.
        const QDate d = QDate::fromString(stored.toString().left(10), QLatin1String(kDateFormat));
        return d.isValid() ? d.toString(QLatin1String(kDateFormat)) : QString();
    }
    case FieldKind::Money: {
        bool ok = false;
        const double v = stored.toString().toDouble(&ok);
        return ok ? QString::number(v, 'f', 2) : stored.toString();
    }
    case FieldKind::Integer:
        return QString::number(stored.toLongLong());
    case FieldKind::Text:
        break;
    }
    return stored.toString();
}

// Text is returned untrimmed; the other kinds are trimmed and parsed. Empty or unparsable text
// yields a null QVariant of the column's type, so the bind writes NULL. Example: " 3 " gives Int
// 3, and "" gives a null Int.
QVariant CaseFormBinding::columnValue(FieldKind kind, const QString &text)
{
    const QString t = text.trimmed();
    switch (kind) {
    case FieldKind::Text:
        return text;
    case FieldKind::Integer: {
        bool ok = false;
        const int v = t.toInt(&ok);
        return ok ? QVariant(v) : QVariant(QMetaType(QMetaType::Int));
    }
    case FieldKind::Money: {
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? QVariant(v) : QVariant(QMetaType(QMetaType::Double));
    }
    case FieldKind::DateTime: {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(kDateTimeFormat));
        return dt.isValid() ? QVariant(dt) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    case FieldKind::Date: {
        const QDate d = QDate::fromString(t, QLatin1String(kDateFormat));
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    }
    return text;
}

// Clearing first keeps fields of the previously loaded case from surviving into this one.
void CaseFormBinding::load(const QVariantMap &row)
{
    clear();
    for (const CaseFormField &f : CaseFormFields::all()) {
        if (f.column.isEmpty() || !rowHasColumn(row, f.column))
            continue;
        setLoaded(f.name, textOf(f.kind, columnOf(row, f.column)));
    }
    // The case number has no column in the table, so it is loaded here for display only, and
    // columns() never writes it.
    setLoaded(CaseFormFields::CaseNumber, columnOf(row, QStringLiteral("csid")).toString());
    // The number class follows the stored source; the number is the one of
    // that class, when stored.
    if (rowHasColumn(row, QStringLiteral("patientsource"))) {
        // Example: source "住院" becomes class "住院号" and is read from zhuyuannum. An empty or
        // unknown source falls back to the first class, "门诊号".
        const QString source = columnOf(row, QStringLiteral("patientsource")).toString().trimmed();
        const QString numberClass = CaseFormFields::classForSource(source);
        setLoaded(CaseFormFields::NumberClass, CaseFormFields::numberClasses().contains(numberClass)
                                                   ? numberClass
                                                   : CaseFormFields::numberClasses().constFirst());
        // Reads back the class just set by setLoaded(), including the fallback class.
        const QString column = CaseFormFields::numberColumnForClass(value(CaseFormFields::NumberClass));
        if (!column.isEmpty() && rowHasColumn(row, column))
            setLoaded(CaseFormFields::Number, columnOf(row, column).toString().trimmed());
    }
}

void CaseFormBinding::clear()
{
    m_loaded.clear();
    m_current.clear();
}

QString CaseFormBinding::value(const QString &field) const
{
    return m_current.value(field);
}

QString CaseFormBinding::loadedValue(const QString &field) const
{
    return m_loaded.value(field);
}

// Not in the current map means never loaded and never given a non-empty text, so unchanged.
// Current but not loaded means set by the user, so changed.
bool CaseFormBinding::isChanged(const QString &field) const
{
    if (!m_current.contains(field))
        return false;
    const auto loaded = m_loaded.constFind(field);
    if (loaded == m_loaded.constEnd())
        return true;
    return loaded.value() != m_current.value(field);
}

QStringList CaseFormBinding::changedFields() const
{
    QStringList out;
    for (const CaseFormField &f : CaseFormFields::all()) {
        if (isChanged(f.name))
            out << f.name;
    }
    return out;
}

void CaseFormBinding::setValue(const QString &field, const QString &value)
{
    // A field the form never loaded and the user leaves empty stays unwritten.
    if (!m_loaded.contains(field) && value.isEmpty()) {
        m_current.remove(field);
        return;
    }
    m_current.insert(field, value);
}

void CaseFormBinding::setLoaded(const QString &field, const QString &value)
{
    m_loaded.insert(field, value);
    m_current.insert(field, value);
}

// The field loop runs first, so when the PatientSource field and the number class both changed,
// the source derived from the class overwrites the typed one.
QVariantMap CaseFormBinding::columns() const
{
    QVariantMap out;
    for (const CaseFormField &f : CaseFormFields::all()) {
        if (f.column.isEmpty() || !isChanged(f.name))
            continue;
        out.insert(f.column, columnValue(f.kind, value(f.name)));
    }
    if (isChanged(CaseFormFields::Number) || isChanged(CaseFormFields::NumberClass)) {
        const QString numberClass = value(CaseFormFields::NumberClass);
        const QString column = CaseFormFields::numberColumnForClass(numberClass);
        if (!column.isEmpty()) {
            // The number belongs to one class; the other two are blanked as
            // other programs reading the row expect.
            for (const QString &c :
                 {QStringLiteral("menzhennum"), QStringLiteral("zhuyuannum"), QStringLiteral("tiJianNum")})
                out.insert(c, c == column ? value(CaseFormFields::Number) : QStringLiteral(" "));
        }
        // For "绿色通道" no number column is written, but its source is. The source is written only
        // when the class itself changed; a changed number alone leaves patientsource as stored.
        const QString source = CaseFormFields::sourceForClass(numberClass);
        if (!source.isEmpty() && isChanged(CaseFormFields::NumberClass))
            out.insert(QStringLiteral("patientsource"), source);
    }
    return out;
}

// Fields removed by setValue() keep their loaded text. Afterwards every current field compares
// equal, so hasChanges() is false until the next edit.
void CaseFormBinding::acceptChanges()
{
    for (auto it = m_current.cbegin(); it != m_current.cend(); ++it)
        m_loaded.insert(it.key(), it.value());
}

// Holds only the changed fields, keyed by field name and not by column.
QVariantMap CaseFormBinding::snapshot() const
{
    QVariantMap out;
    for (const QString &f : changedFields())
        out.insert(f, value(f));
    return out;
}

// Names unknown to CaseFormFields are dropped. Going through setValue() means empty texts of
// fields that were never loaded are not recorded.
void CaseFormBinding::restoreEdits(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (CaseFormFields::find(it.key()))
            setValue(it.key(), it.value().toString());
    }
}

} // namespace usws
