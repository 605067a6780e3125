/*
 * Builds the fee-confirmation notices for a case and sends them. items() reads the request items
 * bound to the case number, together with the patient's RIS id and source. confirm() turns each
 * item into one notice line through notice() and passes it to the caller's Sender. It counts the
 * sends and collects one failure line per item that was not sent. A failed item does not stop the
 * items after it, and nothing is written back to the database.
 */
#include "ExamFeeConfirmation.h"

#include "core/AppLog.h"

namespace usws {

ExamFeeConfirmation::ExamFeeConfirmation(Database &cases)
    : m_cases(cases)
{}

Result<QList<FeeNoticeItem>> ExamFeeConfirmation::items(const QString &csid)
{
    // The join matches the case number against both Inteface_item.accnu and patient.csid with
    // letter case ignored, so "ab12" finds items stored under "AB12". Rows come back in item id
    // order.
    Result<QSqlQuery> q =
        m_cases.exec(QStringLiteral("SELECT p.Ris_PatientId, p.patientsource, i.Studyid, i.itemid FROM Inteface_item i "
                                    "JOIN patient p ON lower(p.csid) = lower(i.accnu) WHERE lower(i.accnu) = lower(?) "
                                    "ORDER BY i.id"),
                     {csid.trimmed()});
    if (!q)
        return Result<QList<FeeNoticeItem>>::failure(q.error());
    QList<FeeNoticeItem> list;
    while (q.value().next()) {
        FeeNoticeItem it;
        it.risPatientId = q.value().value(0).toString().trimmed();
        it.patientSource = q.value().value(1).toString().trimmed();
        it.studyId = q.value().value(2).toString().trimmed();
        it.itemId = q.value().value(3).toString().trimmed();
        list << it;
    }
    // finish() releases the query's result set before the list is returned.
    q.value().finish();
    return list;
}

QString ExamFeeConfirmation::requestType(const QString &patientSource)
{
    const QString s = patientSource.trimmed();
    // Example: " 住院 " trims to "住院" and gives "Z". "门诊", "" or any other source gives "M".
    return s == QStringLiteral("住院") || s == QStringLiteral("体检") ? QStringLiteral("Z") : QStringLiteral("M");
}

Result<QString> ExamFeeConfirmation::notice(const FeeNoticeItem &item, const QString &deptCode,
                                            const QString &staffNumber, const QString &csid,
                                            const QString &databaseName)
{
    const QList<std::pair<const char *, QString>> fields = {
        {"SQDTYPE", requestType(item.patientSource)},
        {"PATIENTID", item.risPatientId},
        {"SQDID", item.studyId},
        {"ITEMID", item.itemId},
        {"SQDSTATUS", QStringLiteral("1")},
        {"DEPTCODE", deptCode.trimmed()},
        {"DOCCODE", staffNumber.trimmed()},
        {"UACCNU", csid.trimmed()},
        {"IDBNAME", databaseName.trimmed()},
    };
    // For item id "I1", the result reads "WB^FUNTAG:1^SQDTYPE:M^PATIENTID:…^ITEMID:I1^…", with the
    // fields in the order of the list above. No trailing "~" is added here.
    QString text = QStringLiteral("WB^FUNTAG:1");
    for (const auto &[key, value] : fields) {
        // Each value is checked before it is appended, so a refused notice is never returned half
        // built. A value holding "^", "~", "\r" or "\n" fails the whole item, and the failure
        // names the field key.
        if (value.contains(QLatin1Char('^')) || value.contains(QLatin1Char('~')) || value.contains(QLatin1Char('\r')) ||
            value.contains(QLatin1Char('\n')))
            return Result<QString>::failure(
                QStringLiteral("%1 contains a separator: %2").arg(QString::fromLatin1(key), value));
        text += QLatin1Char('^') + QString::fromLatin1(key) + QLatin1Char(':') + value;
    }
    return text;
}

Result<FeeConfirmationOutcome> ExamFeeConfirmation::confirm(const QString &csid, const QString &deptCode,
                                                            const QString &staffNumber, const QString &databaseName,
                                                            const Sender &send)
{
    const Result<QList<FeeNoticeItem>> list = items(csid);
    if (!list)
        return Result<FeeConfirmationOutcome>::failure(list.error());
    // A case with no bound items is reported as a failure carrying noItemsText(), not as an
    // outcome with zero sent.
    if (list.value().isEmpty())
        return Result<FeeConfirmationOutcome>::failure(noItemsText());
    FeeConfirmationOutcome out;
    for (const FeeNoticeItem &item : list.value()) {
        const Result<QString> text = notice(item, deptCode, staffNumber, csid, databaseName);
        if (!text) {
            appLog(logTitle(), QStringLiteral("not sent: ") + text.error());
            out.failures << QStringLiteral("%1: %2").arg(item.itemId, text.error());
            continue;
        }
        appLog(logTitle(), text.value());
        // When no Sender is given, every item counts as a send failure, so sent stays 0 and each
        // item gets a failure line.
        const Status sent = send ? send(text.value()) : Status::failure(QStringLiteral("no link to the image service"));
        if (!sent) {
            appLog(logTitle(), QStringLiteral("not sent: ") + sent.error());
            out.failures << QStringLiteral("%1: %2").arg(item.itemId, sent.error());
            continue;
        }
        // sent rises only after a successful send. So sent plus the number of failure lines always
        // equals the number of items.
        ++out.sent;
    }
    return out;
}

} // namespace usws
