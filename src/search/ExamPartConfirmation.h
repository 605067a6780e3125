#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QString>

namespace usws {

// The case the exam-part window confirms for, as the case form holds it.
struct ExamPartCase
{
    QString csid;       // the case number
    QString mergedKey;  // hbsqdguid; empty when the case has no merged request form
    QString hisStudyId; // the HIS request-form id of the case
};

// What "确认" writes into the case form.
struct ExamPartCaseFields
{
    QString partText;  // jianchapart: the names joined by "|"
    int count = 0;     // partnum
    QString feeText;   // money, as currency text
    QString itemCodes; // HisItemId: the parts' item codes joined by "|"
    QString mergedKey; // hbsqdguid: the case's key, or a new one
    bool newKey = false;
};

// "确认" of the exam-part window: checks the selection and the fee before
// anything changes, stores the last selection, and creates the self-made
// request items for the parts' item codes in one transaction. The part
// catalogue lives in the template database, the items in the case database
// (one database may serve both).
class ExamPartConfirmation
{
public:
    ExamPartConfirmation(Database &templates, Database &cases);

    static QString badFeeText() { return QStringLiteral("费用必须是数字!"); }

    Result<ExamPartCaseFields> confirm(const QString &selectionText, const QString &feeText,
                                       const ExamPartCase &target);

    // Currency text as the case form shows it ("50.00"); empty text is 0.
    static QString moneyText(double fee);
    // Strict: digits with at most one decimal point (and an optional "￥").
    static Result<double> parseMoney(const QString &text);

private:
    Database &m_templates;
    Database &m_cases;
};

} // namespace usws
