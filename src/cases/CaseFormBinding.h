#pragma once

#include "CaseFormFields.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace usws {

// The case form's values and where they came from. The form shows value()
// and reports every edit with setValue(); the binding remembers which fields
// were loaded from the case row and which the user changed since, so that a
// save writes exactly the changed fields and never a field the form did not
// load (the stored value stays as it is).
//
// Values are the texts the form shows; columns() converts them to what the
// columns store.
class CaseFormBinding
{
public:
    // Loads the fields from a patient row (column names in any case). Every
    // field with a column is loaded, the number class and number from
    // patientsource and the class's number column. Nothing is changed after.
    void load(const QVariantMap &row);
    // Forgets everything: no field loaded or changed.
    void clear();

    QString value(const QString &field) const;
    QString loadedValue(const QString &field) const;
    bool isLoaded(const QString &field) const { return m_loaded.contains(field); }
    bool isChanged(const QString &field) const;
    bool hasChanges() const { return !changedFields().isEmpty(); }
    // Changed fields in the form's order.
    QStringList changedFields() const;

    // An edit of the form. Setting a field back to its loaded text makes it
    // unchanged again.
    void setValue(const QString &field, const QString &value);
    // Puts a value into the form as if it had been loaded (new-case defaults).
    void setLoaded(const QString &field, const QString &value);

    // Column values of the changed fields, ready to bind; keys are column
    // names as the schema spells them. A changed number or number class
    // writes the class's number column and blanks the other two.
    QVariantMap columns() const;

    // After a successful save: the current values become the loaded ones.
    void acceptChanges();

    // Values of every field (for the draft), and their restoration as edits.
    QVariantMap snapshot() const;
    void restoreEdits(const QVariantMap &values);

    static QVariant columnValue(FieldKind kind, const QString &text);
    static QString textOf(FieldKind kind, const QVariant &stored);

private:
    QHash<QString, QString> m_loaded;
    QHash<QString, QString> m_current;
};

} // namespace usws
