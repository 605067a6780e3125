#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace usws {

// One requested item bound to a case, as the fee notice needs it.
struct FeeNoticeItem
{
    QString risPatientId;
    QString patientSource;
    QString studyId;
    QString itemId;
};

// What the fee notices of one case came to.
struct FeeConfirmationOutcome
{
    int sent = 0;
    QStringList failures; // one line per item that was not sent, with the reason
};

// "确费": tells the image service, item by item, that the fees of the items
// bound to a case are confirmed. Each notice is one "^"-separated line; a
// value holding "^" or "~" would change the fields the peer reads, so such an
// item is refused instead of sent. Values keep their letter case (ids are
// case-sensitive); the peer's field names are written in capitals.
class ExamFeeConfirmation
{
public:
    // Sends one notice (without the final "~"); a failure carries the reason.
    using Sender = std::function<Status(const QString &notice)>;

    explicit ExamFeeConfirmation(Database &cases);

    static QString logTitle() { return QStringLiteral("Call_WebServicesReturnReportState_MudpSendMessage:"); }
    static QString noItemsText() { return QStringLiteral("当前病例没有绑定的检查项目!"); }
    static QString doneText(int count) { return QStringLiteral("已发送%1个项目的确费通知。").arg(count); }

    // The items bound to `csid` (letter case ignored), in their order.
    Result<QList<FeeNoticeItem>> items(const QString &csid);

    // "M" for outpatients and any other source, "Z" for "住院" and "体检".
    static QString requestType(const QString &patientSource);
    // The notice text, or a failure when a value would break the line.
    static Result<QString> notice(const FeeNoticeItem &item, const QString &deptCode, const QString &staffNumber,
                                  const QString &csid, const QString &databaseName);

    // Sends the notices of every item of the case; never reports an unsent
    // item as sent.
    Result<FeeConfirmationOutcome> confirm(const QString &csid, const QString &deptCode, const QString &staffNumber,
                                           const QString &databaseName, const Sender &send);

private:
    Database &m_cases;
};

} // namespace usws
