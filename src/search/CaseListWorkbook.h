#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace usws {

// Writes a list of cases to an .xlsx workbook, one row per case under a row
// of captions. The workbook is written beside the target under another name
// and moved over the target only when complete, so a cancelled or failed
// export leaves no half-written file (and an older file stays as it was).
class CaseListWorkbook
{
public:
    struct Column
    {
        QString key;     // lower-case key of the row map
        QString caption; // header text
    };

    // Called after each row with the number written; false cancels.
    using Progress = std::function<bool(qint64 written)>;
    // Gives the next chunk of rows; an empty chunk ends the list.
    using Source = std::function<Result<QList<QVariantMap>>()>;

    static QString cancelledText() { return QStringLiteral("导出已取消"); }

    static Status write(const QString &path, const QList<Column> &columns, const Source &rows,
                        const Progress &progress = {});
};

} // namespace usws
