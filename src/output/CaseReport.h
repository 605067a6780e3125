#pragma once

#include "RenderedReport.h"
#include "ReportContract.h"
#include "ReportTemplate.h"
#include "core/Result.h"

#include <QDateTime>
#include <QVariantMap>

namespace usws {

// The report of one case: its template bound to the contract and the case
// row, and the pages laid out from it. The preview keeps it to lay the page
// out again after a change (font size, an edited text).
struct CaseReport
{
    ReportTemplate bound;
    BoundContract contract;
    QVariantMap caseRow;
    QDateTime printTime;
    RenderedReport pages;

    // Loads the template at `templatePath`, binds and lays it out.
    static Result<CaseReport> build(const QString &templatePath, const ContractValues &values,
                                    const QVariantMap &caseRow, const QDateTime &printTime);
    static CaseReport build(ReportTemplate report, const ContractValues &values, const QVariantMap &caseRow,
                            const QDateTime &printTime);
    // Lays `bound` out again.
    void relayout();
};

} // namespace usws
