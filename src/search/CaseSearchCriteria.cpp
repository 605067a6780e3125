/*
 * Stores and restores search criteria under the "Select" group of a QSettings file. Each text
 * field is kept as "key/on" and "key/value" under its fieldKey, and the other criteria use fixed
 * keys. Dates are written as text in kDateFormat, the printed state as a number, and join and
 * order as words. load starts from a default-constructed CaseSearchCriteria, so missing keys fall
 * back to the struct's defaults or to the defaults passed to value. The rooms list is not stored,
 * so loaded criteria have none until the caller sets them.
 */
#include "CaseSearchCriteria.h"

#include <QSettings>

namespace usws {

namespace {

const char kGroup[] = "Select";
// save and load share this format, so a date round-trips to the second. An empty or unparsable
// stored text loads as an invalid QDateTime.
const char kDateFormat[] = "yyyy-MM-dd HH:mm:ss";

} // namespace

QString CaseSearchCriteria::fieldKey(Field f)
{
    // This array is indexed by the Field value, so it must list the keys in the enumeration's
    // order and hold exactly FieldCount entries. For example, Field::Name at index 2 is stored
    // under "name".
    static const char *const keys[FieldCount] = {"PatientID",        "csid",          "name",       "sex",
                                                 "songjianpart",     "patientsource", "bednum",     "zhuyuannum",
                                                 "ZhunShengZhengNo", "tiJianNum",     "dizhi",      "shenqingdoc",
                                                 "jianchadoc",       "baogaodoc",     "HuiZhenDoc", "jianchapart",
                                                 "linchuanzhenduan"};
    return QString::fromLatin1(keys[static_cast<int>(f)]);
}

void CaseSearchCriteria::save(QSettings &s) const
{
    s.beginGroup(QString::fromLatin1(kGroup));
    for (int i = 0; i < FieldCount; ++i) {
        const QString key = fieldKey(static_cast<Field>(i));
        s.setValue(key + QStringLiteral("/on"), fields[i].on);
        s.setValue(key + QStringLiteral("/value"), fields[i].value);
    }
    s.setValue(QStringLiteral("age/on"), ageOn);
    s.setValue(QStringLiteral("age/from"), ageFrom);
    s.setValue(QStringLiteral("age/to"), ageTo);
    s.setValue(QStringLiteral("age/unit"), ageUnit);
    s.setValue(QStringLiteral("jianchajielun/on"), conclusionOn);
    s.setValue(QStringLiteral("jianchajielun/value"), conclusionWords);
    s.setValue(QStringLiteral("SQDScaned/on"), scanOn);
    s.setValue(QStringLiteral("SQDScaned/value"), scanned);
    s.setValue(QStringLiteral("baogaoriqi/on"), dateOn);
    s.setValue(QStringLiteral("baogaoriqi/from"), dateFrom.toString(QString::fromLatin1(kDateFormat)));
    s.setValue(QStringLiteral("baogaoriqi/to"), dateTo.toString(QString::fromLatin1(kDateFormat)));
    s.setValue(QStringLiteral("yinyangxing/on"), positivityOn);
    s.setValue(QStringLiteral("yinyangxing/value"), positivity);
    s.setValue(QStringLiteral("Bsuifang"), followUp);
    // Printed is stored as its enumerator index: Any is 0, Printed is 1 and Unprinted is 2.
    s.setValue(QStringLiteral("reportstate"), static_cast<int>(printed));
    // load checks only for "or" and "desc", so any other stored text reads back as And and
    // Ascending.
    s.setValue(QStringLiteral("join"), join == Join::Or ? QStringLiteral("or") : QStringLiteral("and"));
    s.setValue(QStringLiteral("order"), order == Order::Descending ? QStringLiteral("desc") : QStringLiteral("asc"));
    s.endGroup();
    // sync writes the changes to storage at once rather than waiting until QSettings is destroyed.
    s.sync();
}

CaseSearchCriteria CaseSearchCriteria::load(QSettings &s)
{
    CaseSearchCriteria c;
    s.beginGroup(QString::fromLatin1(kGroup));
    for (int i = 0; i < FieldCount; ++i) {
        const QString key = fieldKey(static_cast<Field>(i));
        c.fields[i].on = s.value(key + QStringLiteral("/on"), false).toBool();
        c.fields[i].value = s.value(key + QStringLiteral("/value")).toString();
    }
    c.ageOn = s.value(QStringLiteral("age/on"), false).toBool();
    // Passing the current value as the default means a missing key keeps the range of 0 to 150 and
    // the unit the struct sets.
    c.ageFrom = s.value(QStringLiteral("age/from"), c.ageFrom).toInt();
    c.ageTo = s.value(QStringLiteral("age/to"), c.ageTo).toInt();
    c.ageUnit = s.value(QStringLiteral("age/unit"), c.ageUnit).toString();
    c.conclusionOn = s.value(QStringLiteral("jianchajielun/on"), false).toBool();
    c.conclusionWords = s.value(QStringLiteral("jianchajielun/value")).toString();
    c.scanOn = s.value(QStringLiteral("SQDScaned/on"), false).toBool();
    // A missing scan value reads as true, matching the field's default.
    c.scanned = s.value(QStringLiteral("SQDScaned/value"), true).toBool();
    c.dateOn = s.value(QStringLiteral("baogaoriqi/on"), false).toBool();
    c.dateFrom =
        QDateTime::fromString(s.value(QStringLiteral("baogaoriqi/from")).toString(), QString::fromLatin1(kDateFormat));
    c.dateTo =
        QDateTime::fromString(s.value(QStringLiteral("baogaoriqi/to")).toString(), QString::fromLatin1(kDateFormat));
    c.positivityOn = s.value(QStringLiteral("yinyangxing/on"), false).toBool();
    c.positivity = s.value(QStringLiteral("yinyangxing/value"), c.positivity).toString();
    c.followUp = s.value(QStringLiteral("Bsuifang"), false).toBool();
    const int printed = s.value(QStringLiteral("reportstate"), 0).toInt();
    // A stored number outside 0 to 2, such as 5 or -1, falls back to Any rather than being cast to
    // an invalid enumerator.
    c.printed = printed >= 0 && printed <= 2 ? static_cast<Printed>(printed) : Printed::Any;
    c.join = s.value(QStringLiteral("join")).toString() == QLatin1String("or") ? Join::Or : Join::And;
    c.order =
        s.value(QStringLiteral("order")).toString() == QLatin1String("desc") ? Order::Descending : Order::Ascending;
    s.endGroup();
    return c;
}

void CaseSearchCriteria::clear(QSettings &s)
{
    // Removing the group name drops every key that save wrote, since all of them sit under that
    // group.
    s.remove(QString::fromLatin1(kGroup));
    s.sync();
}

} // namespace usws
