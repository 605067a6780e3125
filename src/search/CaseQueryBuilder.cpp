/*
 * Turns the search form's criteria and the history window's criteria into a condition of fixed SQL
 * text and bound values. build walks a table that maps each form field to one column and a match
 * kind. It collects the user's conditions into one group joined by AND or OR, then ANDs the room,
 * follow-up and printed limits outside that group. Text matches use escaped LIKE patterns, and the
 * case number and age use SQL chosen by the engine given at construction. history ANDs whichever
 * history fields are set.
 */
#include "CaseQueryBuilder.h"

#include <QRegularExpression>

namespace usws {

namespace {

using Field = CaseSearchCriteria::Field;

// Equal binds the trimmed text as it is; Contains wraps it in an escaped %...% pattern.
enum class Match { Equal, Contains };

struct FieldColumn
{
    Field field;
    const char *column;
    Match match;
};

// The only columns a criterion can name.
constexpr FieldColumn kColumns[] = {
    {Field::PatientId, "Ris_PatientId", Match::Equal},
    {Field::CaseNumber, "csid", Match::Equal},
    {Field::Name, "name", Match::Contains},
    {Field::Sex, "sex", Match::Equal},
    {Field::Department, "songjianpart", Match::Contains},
    {Field::Source, "patientsource", Match::Equal},
    {Field::Bed, "bednum", Match::Equal},
    {Field::PatientNumber, "zhuyuannum", Match::Equal},
    {Field::BirthPermit, "ZhunShengZhengNo", Match::Equal},
    {Field::CheckupNumber, "tiJianNum", Match::Equal},
    {Field::Address, "dizhi", Match::Contains},
    {Field::RequestDoctor, "shenqingdoc", Match::Contains},
    {Field::ExamDoctor, "jianchadoc", Match::Contains},
    {Field::ReportDoctor, "baogaodoc", Match::Contains},
    {Field::ConsultDoctor, "HuiZhenDoc", Match::Contains},
    {Field::ExamPart, "jianchapart", Match::Contains},
    {Field::ClinicalDiagnosis, "linchuanzhenduan", Match::Contains},
};

// Every LIKE names backslash as its escape character, so the marks escapeLike adds are honoured on
// both engines.
const QString kLikeTail = QStringLiteral(" LIKE ? ESCAPE '\\'");

// Gives n question marks joined by commas, e.g. 3 gives "?,?,?". Both callers only use it for a
// non-empty room list.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

} // namespace

CaseQueryBuilder::CaseQueryBuilder(Database::Engine engine)
    : m_engine(engine)
{}

// Backslash, % and _ each get a backslash in front, so "5%_a" becomes "5\%\_a" and matches those
// characters literally.
QString CaseQueryBuilder::escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString CaseQueryBuilder::containsPattern(const QString &text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

QString CaseQueryBuilder::prefixPattern(const QString &text)
{
    return escapeLike(text) + QLatin1Char('%');
}

// Case numbers that differ only in letter case are one number; each engine
// compares them the way its unique index does, so the index serves the search.
QString CaseQueryBuilder::caseNumberEquals() const
{
    return m_engine == Database::Engine::SQLite ? QStringLiteral("csid = ? COLLATE NOCASE")
                                                : QStringLiteral("lower(csid) = lower(?)");
}

// The age column is text; only whole numbers take part in a range, so that
// "10" is more than "5" and a text such as "未知" matches no range.
QString CaseQueryBuilder::numericAge() const
{
    // Trimmed ages of one to nine digits become integers, e.g. " 12 " gives 12. Text such as "12y"
    // or a longer number gives NULL, and BETWEEN never matches NULL.
    return m_engine == Database::Engine::SQLite
               ? QStringLiteral("(CASE WHEN trim(age) <> '' AND trim(age) NOT GLOB '*[^0-9]*' AND length(trim(age)) "
                                "<= 9 THEN CAST(trim(age) AS INTEGER) END)")
               : QStringLiteral("(CASE WHEN trim(age) ~ '^[0-9]{1,9}$' THEN CAST(trim(age) AS INTEGER) END)");
}

Result<CaseCondition> CaseQueryBuilder::build(const CaseSearchCriteria &c) const
{
    // Rooms are checked first, so no condition is ever built without the room limit.
    if (c.rooms.isEmpty())
        return Result<CaseCondition>::failure(noRoomText());
    // A ticked patient-id or case-number box with nothing typed is refused, while other empty
    // fields are simply skipped.
    if (c.field(Field::PatientId).on && c.field(Field::PatientId).value.trimmed().isEmpty())
        return Result<CaseCondition>::failure(emptyPatientIdText());
    if (c.field(Field::CaseNumber).on && c.field(Field::CaseNumber).value.trimmed().isEmpty())
        return Result<CaseCondition>::failure(emptyCaseNumberText());

    QStringList group;
    QVariantList values;
    const auto add = [&](const QString &sql, const QVariantList &v) {
        group << sql;
        values << v;
    };
    const auto fieldCondition = [&](const FieldColumn &fc) {
        const CaseSearchCriteria::Text &t = c.field(fc.field);
        const QString value = t.value.trimmed();
        // A ticked box with nothing typed adds no condition.
        if (!t.on || value.isEmpty())
            return;
        const QString column = QString::fromLatin1(fc.column);
        // The case number goes through caseNumberEquals, whatever its Match entry says.
        if (fc.field == Field::CaseNumber)
            add(caseNumberEquals(), {value});
        else if (fc.field == Field::PatientNumber)
            // The one box holds either number of the patient.
            add(QStringLiteral("(zhuyuannum = ? OR menzhennum = ?)"), {value, value});
        else if (fc.match == Match::Equal)
            add(column + QStringLiteral(" = ?"), {value});
        else
            add(column + kLikeTail, {containsPattern(value)});
    };

    for (const FieldColumn &fc : kColumns) {
        fieldCondition(fc);
        // The age range is added right after sex, so it joins the group like any field, and its
        // values go in at the same point as its placeholders.
        if (fc.field == Field::Sex && c.ageOn) {
            QString sql = numericAge() + QStringLiteral(" BETWEEN ? AND ?");
            // Bounds given backwards are swapped, e.g. 60 and 18 bind as 18 and 60.
            QVariantList v{qMin(c.ageFrom, c.ageTo), qMax(c.ageFrom, c.ageTo)};
            if (!c.ageUnit.trimmed().isEmpty()) {
                // A row with a blank or NULL unit counts as 岁, so searching in that unit also
                // finds rows stored without a unit.
                sql = QStringLiteral("(") + sql + QStringLiteral(" AND COALESCE(NULLIF(trim(ageunit), ''), ?) = ?)");
                v << QStringLiteral("岁") << c.ageUnit.trimmed();
            }
            add(sql, v);
        }
    }
    if (c.conclusionOn) {
        // Words are split on whitespace and any one of them suffices, e.g. "a b" gives two LIKEs
        // bound to %a% and %b%.
        const QStringList words =
            c.conclusionWords.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (!words.isEmpty()) {
            QStringList likes;
            QVariantList v;
            for (const QString &w : words) {
                likes << QStringLiteral("jianchajielun") + kLikeTail;
                v << containsPattern(w);
            }
            add(QStringLiteral("(") + likes.join(QStringLiteral(" OR ")) + QStringLiteral(")"), v);
        }
    }
    if (c.scanOn)
        add(c.scanned ? QStringLiteral("SQDScaned = 1") : QStringLiteral("(SQDScaned = 0 OR SQDScaned IS NULL)"), {});
    if (c.dateOn) {
        QStringList range;
        QVariantList v;
        // Either bound may be open; with both invalid no condition is added, even though the box
        // is ticked.
        if (c.dateFrom.isValid()) {
            range << QStringLiteral("baogaoriqi >= ?");
            v << Database::bindable(c.dateFrom);
        }
        if (c.dateTo.isValid()) {
            range << QStringLiteral("baogaoriqi <= ?");
            v << Database::bindable(c.dateTo);
        }
        if (!range.isEmpty())
            add(QStringLiteral("(") + range.join(QStringLiteral(" AND ")) + QStringLiteral(")"), v);
    }
    if (c.positivityOn && !c.positivity.trimmed().isEmpty())
        add(QStringLiteral("yinyangxing = ?"), {c.positivity.trimmed()});

    QStringList all;
    QVariantList allValues;
    // With no user conditions the group is left out, and only the room and status limits remain.
    if (!group.isEmpty()) {
        const QString joiner =
            c.join == CaseSearchCriteria::Join::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        // The parentheses keep an OR inside the group, so a row outside the rooms can never match
        // through it.
        all << QStringLiteral("(") + group.join(joiner) + QStringLiteral(")");
        // Group values go first, matching the order of their placeholders in the joined text.
        allValues << values;
    }
    if (c.rooms.size() == 1) {
        all << QStringLiteral("WorkRoomName = ?");
        allValues << c.rooms.first();
    } else {
        all << QStringLiteral("WorkRoomName IN (") + placeholders(c.rooms.size()) + QStringLiteral(")");
        for (const QString &r : c.rooms)
            allValues << r;
    }
    // The follow-up flag always filters: only follow-ups or only the rest, with NULL counting as
    // not a follow-up.
    all << (c.followUp ? QStringLiteral("BSuiFang = 1") : QStringLiteral("(BSuiFang = 0 OR BSuiFang IS NULL)"));
    // Only Printed and Unprinted add a condition; any other choice leaves the report state open.
    if (c.printed == CaseSearchCriteria::Printed::Printed)
        all << QStringLiteral("ReportState = 1");
    else if (c.printed == CaseSearchCriteria::Printed::Unprinted)
        all << QStringLiteral("(ReportState = 0 OR ReportState IS NULL)");
    return CaseCondition{all.join(QStringLiteral(" AND ")), allValues};
}

CaseCondition CaseQueryBuilder::history(const HistoryCriteria &h) const
{
    QStringList all;
    QVariantList values;
    if (!h.name.trimmed().isEmpty()) {
        // A prefix search escapes the name and appends %, so "Li" matches "Lina" but not "ALi".
        if (h.namePrefix) {
            all << QStringLiteral("name") + kLikeTail;
            values << prefixPattern(h.name.trimmed());
        } else {
            all << QStringLiteral("name = ?");
            values << h.name.trimmed();
        }
    }
    if (!h.sex.trimmed().isEmpty()) {
        all << QStringLiteral("sex = ?");
        values << h.sex.trimmed();
    }
    if (!h.examPart.trimmed().isEmpty()) {
        all << QStringLiteral("jianchapart") + kLikeTail;
        values << containsPattern(h.examPart.trimmed());
    }
    if (!h.rooms.isEmpty()) {
        all << QStringLiteral("WorkRoomName IN (") + placeholders(h.rooms.size()) + QStringLiteral(")");
        for (const QString &r : h.rooms)
            values << r;
    }
    if (!h.examDoctor.trimmed().isEmpty()) {
        all << QStringLiteral("jianchadoc = ?");
        values << h.examDoctor.trimmed();
    }
    if (h.from.isValid()) {
        all << QStringLiteral("baogaoriqi >= ?");
        values << Database::bindable(h.from);
    }
    if (h.to.isValid()) {
        all << QStringLiteral("baogaoriqi <= ?");
        values << Database::bindable(h.to);
    }
    // Without a name or sex the history would be the whole department.
    if (all.isEmpty())
        return CaseCondition{QStringLiteral("1 = 0"), {}};
    return CaseCondition{all.join(QStringLiteral(" AND ")), values};
}

} // namespace usws
