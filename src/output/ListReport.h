#pragma once

#include "RenderedReport.h"
#include "core/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace usws {

// The case search's list report ("打印报表"): the list template laid out with
// the search result's rows as the data set "dbMqry", one masterData band per
// row, and the hospital name in "hostname" when the template has it.
class ListReport final
{
public:
    // The list template of the format folder, as the case search names it.
    static QString templateName() { return QStringLiteral("病案管理-病人列表.rptml"); }
    static QString datasetName() { return QStringLiteral("dbMqry"); }

    static Result<RenderedReport> build(const QString &templatePath, const QList<QVariantMap> &rows,
                                        const QString &hospitalName, const QDateTime &printTime);
};

} // namespace usws
