#pragma once

#include "CaseSaveService.h"
#include "core/Result.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace usws {

// What the user typed into a case that could not be saved: the changed form
// fields and the report texts. Kept as one JSON file in the station
// directory (private to its user) and offered at the next start.
struct CaseDraft
{
    qint64 caseId = 0;
    QString csid;
    QDateTime written;
    QVariantMap fields;
    std::optional<ReportTexts> texts;

    // "<station>/caseform-draft.json"
    static QString pathIn(const QString &stationDir);
    Status write(const QString &path) const;
    static Result<CaseDraft> read(const QString &path);
    static bool exists(const QString &path);
    static Status remove(const QString &path);
};

} // namespace usws
