/*
 * Confirms a part selection for a case across two databases. First the catalogue on the template
 * database records the selection and yields the case fields. Then, for parts that carry item
 * codes, self-made request items are created on the case database under the case's merged request
 * key. The fee written to the case comes from the typed fee text, not from the catalogue sum.
 */
#include "ExamPartConfirmation.h"

#include "ExamItemBinding.h"
#include "ExamPartCatalogue.h"
#include "core/AppLog.h"

#include <QHash>
#include <QRegularExpression>
#include <QUuid>

namespace usws {

ExamPartConfirmation::ExamPartConfirmation(Database &templates, Database &cases)
    : m_templates(templates)
    , m_cases(cases)
{}

QString ExamPartConfirmation::moneyText(double fee)
{
    return ExamItemBinding::moneyText(fee);
}

Result<double> ExamPartConfirmation::parseMoney(const QString &text)
{
    QString t = text.trimmed();
    // One leading "￥" or "$" is dropped, so "￥ 12.5" parses as 12.5. Empty text gives a fee of 0.
    if (t.startsWith(QStringLiteral("￥")) || t.startsWith(QLatin1Char('$')))
        t = t.mid(1).trimmed();
    if (t.isEmpty())
        return 0.0;
    // The fee allows up to nine integer digits and up to four decimals. "12." matches, while "-3",
    // "1e2" and "1,000" fail with badFeeText().
    static const QRegularExpression money(QStringLiteral("^\\d{1,9}(\\.\\d{0,4})?$"));
    if (!money.match(t).hasMatch())
        return Result<double>::failure(badFeeText());
    return t.toDouble();
}

Result<ExamPartCaseFields> ExamPartConfirmation::confirm(const QString &selectionText, const QString &feeText,
                                                         const ExamPartCase &target)
{
    // Both checks come first: a refused confirmation leaves the case as it was.
    if (ExamPartCatalogue::splitSelection(selectionText).isEmpty())
        return Result<ExamPartCaseFields>::failure(ExamPartCatalogue::noPartText());
    const Result<double> fee = parseMoney(feeText);
    if (!fee)
        return Result<ExamPartCaseFields>::failure(fee.error());

    ExamPartCatalogue catalogue(m_templates);
    const Result<ExamPartSelection> chosen = catalogue.confirm(selectionText);
    if (!chosen)
        return Result<ExamPartCaseFields>::failure(chosen.error());

    ExamPartCaseFields out;
    out.partText = chosen.value().partText;
    out.count = chosen.value().count;
    out.feeText = moneyText(fee.value());
    out.itemCodes = chosen.value().itemCodes;
    out.mergedKey = target.mergedKey.trimmed();
    QString studyId = target.hisStudyId.trimmed();
    // When the case has no merged key, a new braced upper-case UUID becomes the key and the case
    // number becomes the study id. newKey tells the caller that the key is new.
    if (out.mergedKey.isEmpty()) {
        out.mergedKey = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        out.newKey = true;
        studyId = target.csid;
    }
    // When the case has a key but no study id, the case number is used as the study id.
    if (studyId.isEmpty())
        studyId = target.csid;

    if (!chosen.value().codes.isEmpty()) {
        // Names and fees of the items come from the parts that carry the codes.
        const Result<QList<ExamPart>> parts = catalogue.parts();
        if (!parts)
            return Result<ExamPartCaseFields>::failure(parts.error());
        QHash<QString, ExamPart> byCode;
        for (const ExamPart &p : parts.value())
            if (!p.icode.isEmpty() && !byCode.contains(p.icode))
                byCode.insert(p.icode, p);
        ExamItemBinding binding(m_cases);
        const Status made = binding.createSelfItems(
            chosen.value().codes, out.mergedKey, studyId, target.csid,
            [&byCode](const QString &code) { return byCode.value(code).name; },
            [&byCode](const QString &code) { return byCode.value(code).fee; });
        // A failed item creation fails the whole confirmation, even though the last group has
        // already been stored by catalogue.confirm().
        if (!made)
            return Result<ExamPartCaseFields>::failure(made.error());
        appLog(QStringLiteral("检查部位"), QStringLiteral("self-made request items %1 for %2 under %3")
                                               .arg(chosen.value().itemCodes, target.csid, out.mergedKey));
    }
    return out;
}

} // namespace usws
