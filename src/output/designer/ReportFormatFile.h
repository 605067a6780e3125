#pragma once

#include "TemplateChecker.h"
#include "core/Result.h"
#include "output/ReportTemplate.h"

#include <QString>

namespace usws {

// Opening and saving a template of the report format folder for the
// designer. Only bare file names inside the folder are accepted. Saving
// checks the template first, keeps the file it replaces as "<name>.bak" and
// replaces the file at once, so that a failure leaves the old one whole.
class ReportFormatFile final
{
public:
    static Result<ReportTemplate> open(const QString &folder, const QString &fileName);
    static Status save(const QString &folder, const QString &fileName, const ReportTemplate &report,
                       const QStringList &columns = TemplateChecker::patientColumns());

    // The file name a typed name stands for: a bare name, given the template
    // extension when it has none; empty when the name is not a bare name.
    static QString fileNameFor(const QString &typed);
    static QString backupName(const QString &fileName) { return fileName + QStringLiteral(".bak"); }
    static QString notBareText(const QString &name);
};

} // namespace usws
