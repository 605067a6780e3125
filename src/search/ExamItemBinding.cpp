/*
 * Reads and changes which case (accnu) each request item of a merged request form (hbSQDid)
 * belongs to, in Inteface_item. Every item is addressed by Studyid, itemid and hbSQDid together.
 * items() lists a form's items, and otherHolder() finds whether another case holds one, for the
 * conflictQuestion() prompt. bind(), bindFrom() and unbind() write a binding at once and report
 * whether a row changed. createSelfItems() inserts missing items inside one transaction call.
 * summary() and moneyText() turn the ticked items into case fields.
 */
#include "ExamItemBinding.h"

#include "core/AppLog.h"

namespace usws {

ExamItemBinding::ExamItemBinding(Database &db)
    : m_db(db)
{}

QString ExamItemBinding::conflictQuestion(const QString &csid, const QString &name, const QString &room)
{
    // Lines are separated by "\r\n". The last two lines tell the user what a Y or an N answer
    // does.
    return QStringLiteral("当前项目已被另一病例记录使用\r\n\r\n【超声号】: ") + csid + QStringLiteral("\r\n") +
           QStringLiteral("【姓名】:") + name + QStringLiteral("\r\n") + QStringLiteral("【诊室】:") + room +
           QStringLiteral("\r\n\r\n") + QStringLiteral("你确定要更改为当前报告使用此项目吗？") +
           QStringLiteral("\r\n") + QStringLiteral("Y-是，更改为当前报告使用 ") + QStringLiteral("\r\n") +
           QStringLiteral("N-否，不更改!");
}

Result<QList<ExamItem>> ExamItemBinding::items(const QString &mergedKey)
{
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT Studyid, itemid, itemname, itemfree, COALESCE(feetag, 0), "
                                                   "accnu FROM Inteface_item WHERE hbSQDid = ? ORDER BY id"),
                                    {mergedKey});
    if (!q)
        return Result<QList<ExamItem>>::failure(q.error());
    QList<ExamItem> list;
    while (q.value().next()) {
        ExamItem i;
        i.studyId = q.value().value(0).toString();
        i.itemId = q.value().value(1).toString();
        i.name = q.value().value(2).toString();
        i.fee = q.value().value(3).toDouble();
        // COALESCE in the query makes a NULL feetag read as 0, which means not confirmed.
        i.feeConfirmed = q.value().value(4).toInt() != 0;
        // accnu is trimmed so that an unbound item, stored as '' or as blanks, reads as "".
        i.accnu = q.value().value(5).toString().trimmed();
        list << i;
    }
    q.value().finish();
    return list;
}

Result<ExamItemBinding::Holder> ExamItemBinding::otherHolder(const ExamItem &item, const QString &mergedKey,
                                                             const QString &csid)
{
    const Result<QVariant> stored =
        m_db.scalar(QStringLiteral("SELECT accnu FROM Inteface_item WHERE Studyid = ? AND itemid = ? AND hbSQDid = ?"),
                    {item.studyId, item.itemId, mergedKey});
    if (!stored)
        return Result<Holder>::failure(stored.error());
    const QString bound = stored.value().toString().trimmed();
    Holder h;
    // No holder is returned when the item is unbound, or when it is already bound to this case
    // with letter case ignored. For example, stored "ab1" with csid "AB1" gives an empty Holder.
    if (bound.isEmpty() || bound.compare(csid, Qt::CaseInsensitive) == 0)
        return h;
    Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("SELECT csid, name, WorkRoomName FROM patient WHERE csid = ?"), {bound});
    if (!q)
        return Result<Holder>::failure(q.error());
    // When the stored case number has no row in patient, the Holder stays empty. isOther() is then
    // false, and the item is treated as not held by another case.
    if (q.value().next()) {
        h.csid = q.value().value(0).toString();
        h.name = q.value().value(1).toString();
        h.room = q.value().value(2).toString();
    }
    q.value().finish();
    return h;
}

Result<bool> ExamItemBinding::bind(const ExamItem &item, const QString &mergedKey, const QString &csid)
{
    const Result<int> n = m_db.execAffected(
        QStringLiteral("UPDATE Inteface_item SET accnu = ? WHERE Studyid = ? AND itemid = ? AND hbSQDid = ?"),
        {csid, item.studyId, item.itemId, mergedKey});
    if (!n)
        return Result<bool>::failure(n.error());
    appLog(QStringLiteral("绑定项目编号到Accnu:"),
           QStringLiteral("accnu=%1 studyid=%2 itemid=%3 hbSQDid=%4").arg(csid, item.studyId, item.itemId, mergedKey));
    // This write ignores who holds the item now. The result is false only when the UPDATE reports
    // no affected row.
    return n.value() > 0;
}

Result<bool> ExamItemBinding::bindFrom(const ExamItem &item, const QString &mergedKey, const QString &csid,
                                       const QString &expected)
{
    // The extra condition compares the stored accnu with `expected`, counting NULL as "" and
    // ignoring letter case. If another station rebinds the item between the caller's read and this
    // call, no row matches and the binding stays as it is.
    const Result<int> n = m_db.execAffected(
        QStringLiteral("UPDATE Inteface_item SET accnu = ? WHERE Studyid = ? AND itemid = ? AND hbSQDid = ? AND "
                       "lower(COALESCE(accnu, '')) = lower(COALESCE(?, ''))"),
        {csid, item.studyId, item.itemId, mergedKey, expected.trimmed()});
    if (!n)
        return Result<bool>::failure(n.error());
    if (n.value() > 0)
        appLog(QStringLiteral("绑定项目编号到Accnu:"),
               QStringLiteral("accnu=%1 (was '%2') studyid=%3 itemid=%4 hbSQDid=%5")
                   .arg(csid, expected, item.studyId, item.itemId, mergedKey));
    return n.value() > 0;
}

Result<bool> ExamItemBinding::unbind(const ExamItem &item, const QString &mergedKey, const QString &csid)
{
    // Only a row still bound to `csid` (letter case ignored) is cleared. An item bound to another
    // case, or a NULL accnu, matches nothing, and false is returned.
    const Result<int> n = m_db.execAffected(QStringLiteral("UPDATE Inteface_item SET accnu = '' WHERE Studyid = ? AND "
                                                           "itemid = ? AND hbSQDid = ? AND lower(accnu) = lower(?)"),
                                            {item.studyId, item.itemId, mergedKey, csid});
    if (!n)
        return Result<bool>::failure(n.error());
    if (n.value() > 0)
        appLog(QStringLiteral("绑定项目编号到Accnu:"),
               QStringLiteral("accnu='' studyid=%1 itemid=%2 hbSQDid=%3").arg(item.studyId, item.itemId, mergedKey));
    return n.value() > 0;
}

Status ExamItemBinding::createSelfItems(const QStringList &codes, const QString &mergedKey, const QString &studyId,
                                        const QString &csid, const std::function<QString(const QString &)> &nameOf,
                                        const std::function<double(const QString &)> &feeOf)
{
    // The checks and the inserts run inside one Database::transaction call. A failing query stops
    // the loop, and its Status becomes the call's result.
    return m_db.transaction([&]() -> Status {
        for (const QString &code : codes) {
            const Result<QVariant> exists = m_db.scalar(
                QStringLiteral("SELECT COUNT(*) FROM Inteface_item WHERE hbSQDid = ? AND Studyid = ? AND itemid = ?"),
                {mergedKey, studyId, code});
            if (!exists)
                return Status::failure(exists.error());
            // A code already on the form under this study id is skipped, so confirming the same
            // selection twice creates no second item. A code repeated in `codes` is also inserted
            // only once, because the later COUNT sees the earlier insert.
            if (exists.value().toInt() > 0)
                continue;
            const Result<QSqlQuery> q = m_db.exec(
                QStringLiteral(
                    "INSERT INTO Inteface_item (Studyid, itemid, itemname, itemfree, accnu, hbSQDid, feetag) "
                    "VALUES (?, ?, ?, ?, ?, ?, 0)"),
                {studyId, code, nameOf ? nameOf(code) : QString(), feeOf ? feeOf(code) : 0.0, csid, mergedKey});
            if (!q)
                return Status::failure(q.error());
        }
        return Status();
    });
}

ExamItemSummary ExamItemBinding::summary(const QList<ExamItem> &ticked)
{
    ExamItemSummary s;
    QStringList names;
    QStringList ids;
    for (const ExamItem &i : ticked) {
        names << i.name;
        ids << i.itemId;
        // Example: items "A" at 20 and "B" at 35.5 give names "A|B", their ids joined the same
        // way, count 2 and fee 55.5.
        s.fee += i.fee;
    }
    s.names = names.join(QLatin1Char('|'));
    s.itemIds = ids.join(QLatin1Char('|'));
    s.count = int(ticked.size());
    return s;
}

QString ExamItemBinding::moneyText(double fee)
{
    // The fee always has two decimals: 55.5 becomes "55.50" and 0 becomes "0.00".
    return QString::number(fee, 'f', 2);
}

} // namespace usws
