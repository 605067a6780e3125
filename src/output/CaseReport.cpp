/*
 * Builds the report of one case. It takes a template, or loads one from a path, binds it with
 * ReportContract::apply to the contract values and the case row, and lays out the pages.
 * relayout() redoes only the layout from the kept data, so the bound template can be edited and
 * laid out again.
 */
#include "CaseReport.h"

#include "ReportLayouter.h"

namespace usws {

Result<CaseReport> CaseReport::build(const QString &templatePath, const ContractValues &values,
                                     const QVariantMap &caseRow, const QDateTime &printTime)
{
    Result<ReportTemplate> parsed = ReportTemplate::load(templatePath);
    // A load failure passes on only its text.
    if (!parsed)
        return Result<CaseReport>::failure(parsed.error());
    return build(std::move(parsed.value()), values, caseRow, printTime);
}

CaseReport CaseReport::build(ReportTemplate report, const ContractValues &values, const QVariantMap &caseRow,
                             const QDateTime &printTime)
{
    CaseReport out;
    out.bound = std::move(report);
    out.contract = ReportContract::apply(out.bound, values, caseRow);
    out.caseRow = caseRow;
    out.printTime = printTime;
    out.relayout();
    return out;
}

void CaseReport::relayout()
{
    // The fields are rebuilt from the kept row, print time and the picture count that apply()
    // returned, so each relayout uses the same data.
    ReportFields fields;
    fields.setDataset(QStringLiteral("db"), caseRow);
    fields.printTime = printTime;
    fields.pictures = contract.pictureCount;
    pages = ReportLayouter::layout(bound, fields);
}

} // namespace usws
