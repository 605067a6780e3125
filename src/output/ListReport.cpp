/*
 * Lays out the case-list template with the search rows as one data set. The hospital name is first
 * put into the template's "hostname" text object.
 */
#include "ListReport.h"

#include "ReportFields.h"
#include "ReportLayouter.h"
#include "ReportTemplate.h"

namespace usws {

Result<RenderedReport> ListReport::build(const QString &templatePath, const QList<QVariantMap> &rows,
                                         const QString &hospitalName, const QDateTime &printTime)
{
    Result<ReportTemplate> loaded = ReportTemplate::load(templatePath);
    if (!loaded)
        return Result<RenderedReport>::failure(loaded.error());
    ReportTemplate &t = loaded.value();
    // Only a Text object named "hostname" is changed. With no such object, or one of another kind,
    // the template stays as loaded. Example: "A[1]" is stored as "A[[1]".
    if (ReportObject *host = t.findObject(QStringLiteral("hostname")); host && host->kind == ObjectKind::Text)
        host->content = QString(hospitalName).replace(QLatin1Char('['), QStringLiteral("[[")); // taken literally
    ReportFields fields;
    fields.setRows(datasetName(), rows);
    fields.printTime = printTime;
    return ReportLayouter::layout(t, fields);
}

} // namespace usws
