#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QVariantMap>

#include <optional>

namespace usws {

// The case row's side of printing: reading the row the report shows, and
// recording a print (the counter, the report state and the preview's extra
// boxes) in one transaction keyed by the case id.
class PrintRecord final
{
public:
    // All columns of the case row ("db" of the template); fails when the case is gone.
    static Result<QVariantMap> caseRow(Database &db, qint64 caseId);
    // The same by examination number (matched as the case-number index
    // matches it, without regard to letter case).
    static Result<QVariantMap> caseRowByNumber(Database &db, const QString &csid);

    // The print counter procedure: PrintedCount + 1 (NULL counts as 0).
    // Returns the new count.
    static Result<int> sp_PrintCountAutoInc(Database &db, qint64 caseId);

    // The preview's boxes: "临床符合" (ExFieldBit0), "扩展" (ExFieldBit1) and
    // "阳性标记" (yinyangxing). A box that is not shown stays unset and its
    // column untouched.
    struct Extras
    {
        std::optional<bool> exFieldBit0;
        std::optional<bool> exFieldBit1;
        std::optional<QString> positiveMark;
    };
    // After a print job was accepted: the counter, the state columns
    // (ReportState=1, state, uptoris, ImgUpLoadtoCSServer, DoubleCheck,
    // uptozjk, WeriteReportStatus, capReportstatus = 0) and the preview's
    // boxes, all or nothing. Returns the new count.
    static Result<int> recordPrinted(Database &db, qint64 caseId, const Extras &extras = {});

    // PrintedCount of the case (NULL as 0), for the after-print lock.
    static Result<int> printedCount(Database &db, qint64 caseId);
};

} // namespace usws
