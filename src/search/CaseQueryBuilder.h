#pragma once

#include "CaseSearchCriteria.h"
#include "cases/Database.h"
#include "core/Result.h"

#include <QString>
#include <QVariantList>

namespace usws {

// A condition on the patient table: SQL text made only of fixed column
// names, operators and '?' placeholders, and the values bound to them.
struct CaseCondition
{
    QString sql; // without "WHERE"
    QVariantList values;
};

// Extra conditions of the case history window, besides the name and sex.
struct HistoryCriteria
{
    QString name; // equal, or the start of the name with `namePrefix`
    bool namePrefix = false;
    QString sex;        // empty: any
    QString examPart;   // anywhere in the exam-part text; empty: any
    QStringList rooms;  // empty: any room
    QString examDoctor; // empty: any
    QDateTime from;     // invalid: open
    QDateTime to;       // invalid: open
};

// Turns search criteria into a condition. The user's criteria are joined by
// "并且" or "或者" inside one group; the room, follow-up and printed
// conditions always apply to the whole group, so that "或者" can never widen
// the search beyond the rooms this station may see.
class CaseQueryBuilder
{
public:
    explicit CaseQueryBuilder(Database::Engine engine);

    // Texts of the refusals.
    static QString noRoomText() { return QStringLiteral("请选择要查询的站点!"); }
    static QString emptyPatientIdText() { return QStringLiteral("查寻条件:[patientId]为空!"); }
    static QString emptyCaseNumberText() { return QStringLiteral("查寻条件:[超声号]为空!"); }

    // Fails with one of the texts above.
    Result<CaseCondition> build(const CaseSearchCriteria &criteria) const;
    CaseCondition history(const HistoryCriteria &criteria) const;

    // A LIKE pattern matching `text` literally (with "ESCAPE '\'").
    static QString containsPattern(const QString &text);
    static QString prefixPattern(const QString &text);
    static QString escapeLike(const QString &text);

private:
    QString caseNumberEquals() const;
    QString numericAge() const;

    Database::Engine m_engine;
};

} // namespace usws
