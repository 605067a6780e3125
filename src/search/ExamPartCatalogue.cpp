/*
 * Works on the exam-part catalogue (脏器列表1), the saved part groups (组合) and the lesion table (常见病变)
 * through one Database. Parts are looked up by name through partByName(), which gives a zero
 * ExamPart for an unknown name. Groups store their parts as comma-separated zid text built by
 * zidList(). The group named LookupSchema::lastGroupName() holds the last confirmed selection and
 * is kept out of listing, adding and deleting. confirm() cleans a "|" selection, writes it to that
 * group and computes the case fields.
 */
#include "ExamPartCatalogue.h"

#include "cases/LookupSchema.h"

#include <algorithm>

namespace usws {

namespace {

// The column indexes must follow the order of kPartColumns: zid, name, fee, icode, class, display
// index, default template.
ExamPart readPart(const QSqlQuery &q)
{
    ExamPart p;
    p.zid = q.value(0).toLongLong();
    p.name = q.value(1).toString();
    p.fee = q.value(2).toDouble();
    p.icode = q.value(3).toString().trimmed();
    p.className = q.value(4).toString();
    p.displayIndex = q.value(5).toInt();
    p.defaultMod = q.value(6).toString().trimmed();
    return p;
}

// Every part SELECT in this file uses this list, so readPart() finds each column at the same
// index.
const QString kPartColumns = QStringLiteral("zid, 脏器, 费用, icode, className, DisPlayIndex, DefaultMod");

} // namespace

ExamPartCatalogue::ExamPartCatalogue(Database &db)
    : m_db(db)
{}

QStringList ExamPartCatalogue::splitSelection(const QString &text)
{
    QStringList names;
    // Example: " 肝 ||胆| | 脾" gives ["肝", "胆", "脾"]. Empty and blank pieces are dropped, and each
    // name is trimmed.
    for (const QString &n : text.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    return names;
}

Result<QList<ExamPart>> ExamPartCatalogue::parts(const QString &className)
{
    // An empty class or "所有" lists every part. Parts with the same DisPlayIndex fall back to zid
    // order.
    const bool all = className.isEmpty() || className == allClassesText();
    Result<QSqlQuery> q =
        all ? m_db.exec(QStringLiteral("SELECT ") + kPartColumns +
                        QStringLiteral(" FROM 脏器列表1 ORDER BY DisPlayIndex, zid"))
            : m_db.exec(QStringLiteral("SELECT ") + kPartColumns +
                            QStringLiteral(" FROM 脏器列表1 WHERE className = ? ORDER BY DisPlayIndex, zid"),
                        {className});
    if (!q)
        return Result<QList<ExamPart>>::failure(q.error());
    QList<ExamPart> list;
    while (q.value().next())
        list << readPart(q.value());
    q.value().finish();
    return list;
}

Result<QStringList> ExamPartCatalogue::classNames()
{
    Result<QStringList> names =
        m_db.column(QStringLiteral("SELECT className FROM 脏器列表1 WHERE className IS NOT NULL AND className <> '' "
                                   "GROUP BY className ORDER BY className"));
    if (!names)
        return names;
    // "所有" is appended after the sorted class names, so it always comes last. It is the value that
    // parts() reads as all classes.
    names.value() << allClassesText();
    return names;
}

Result<ExamPart> ExamPartCatalogue::partByName(const QString &name)
{
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT ") + kPartColumns +
                                        QStringLiteral(" FROM 脏器列表1 WHERE 脏器 = ? ORDER BY zid"),
                                    {name});
    if (!q)
        return Result<ExamPart>::failure(q.error());
    ExamPart p;
    // Only the first row by zid is used. An unknown name gives a default ExamPart with zid 0 and
    // fee 0 rather than a failure.
    if (q.value().next())
        p = readPart(q.value());
    q.value().finish();
    return p;
}

Result<double> ExamPartCatalogue::feeOf(const QStringList &names)
{
    double sum = 0;
    // A repeated name adds its fee each time: ["肝", "肝"] at 30 each gives 60.
    for (const QString &n : names) {
        const Result<ExamPart> p = partByName(n);
        if (!p)
            return Result<double>::failure(p.error());
        sum += p.value().fee;
    }
    return sum;
}

Status ExamPartCatalogue::addPart(const ExamPart &part)
{
    const QString name = part.name.trimmed();
    if (name.isEmpty())
        return Status::failure(emptyPartNameText());
    // The duplicate count and the insert run inside one Database::transaction call. A name already
    // present fails with partExistsText() before anything is inserted.
    return m_db.transaction([&]() -> Status {
        const Result<QVariant> n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM 脏器列表1 WHERE 脏器 = ?"), {name});
        if (!n)
            return Status::failure(n.error());
        if (n.value().toInt() > 0)
            return Status::failure(partExistsText());
        const Result<QSqlQuery> q = m_db.exec(
            QStringLiteral("INSERT INTO 脏器列表1 (脏器, 费用, icode, DisPlayIndex, className) VALUES (?, ?, ?, ?, ?)"),
            {name, part.fee, part.icode.trimmed(), part.displayIndex, part.className.trimmed()});
        return q ? Status() : Status::failure(q.error());
    });
}

Status ExamPartCatalogue::updatePart(const ExamPart &part)
{
    const QString name = part.name.trimmed();
    if (part.zid <= 0)
        return Status::failure(noPartChosenText());
    if (name.isEmpty())
        return Status::failure(emptyPartNameText());
    return m_db.transaction([&]() -> Status {
        // The `zid <> ?` term lets a part keep its own name, while refusing a name used by any
        // other part.
        const Result<QVariant> n =
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM 脏器列表1 WHERE 脏器 = ? AND zid <> ?"), {name, part.zid});
        if (!n)
            return Status::failure(n.error());
        if (n.value().toInt() > 0)
            return Status::failure(partExistsText());
        const Result<int> q = m_db.execAffected(
            QStringLiteral(
                "UPDATE 脏器列表1 SET 脏器 = ?, 费用 = ?, icode = ?, DisPlayIndex = ?, className = ? WHERE zid = ?"),
            {name, part.fee, part.icode.trimmed(), part.displayIndex, part.className.trimmed(), part.zid});
        if (!q)
            return Status::failure(q.error());
        // Zero affected rows means no part has that zid, which is reported as noPartChosenText().
        return q.value() > 0 ? Status() : Status::failure(noPartChosenText());
    });
}

Status ExamPartCatalogue::deletePart(qint64 zid)
{
    if (zid <= 0)
        return Status::failure(noPartChosenText());
    const Result<QSqlQuery> q = m_db.exec(QStringLiteral("DELETE FROM 脏器列表1 WHERE zid = ?"), {zid});
    return q ? Status() : Status::failure(q.error());
}

Result<QString> ExamPartCatalogue::templateName(const QString &defaultMod)
{
    bool ok = false;
    const qint64 zid = defaultMod.trimmed().toLongLong(&ok);
    // DefaultMod holds a zid as text. Text that is not a number, or not above 0, gives "" without
    // querying. For example, "12" looks up zid 12, while "abc" returns "".
    if (!ok || zid <= 0)
        return QString();
    const Result<QVariant> v = m_db.scalar(QStringLiteral("SELECT 疾病名称 FROM 常见病变 WHERE zid = ?"), {zid});
    if (!v)
        return Result<QString>::failure(v.error());
    // A zid with no row in 常见病变 gives a null or empty value, which converts to "".
    return v.value().toString();
}

Result<QStringList> ExamPartCatalogue::groupNames()
{
    // The last-selection group is left out through the bound parameter, so it never shows as a
    // user group.
    return m_db.column(QStringLiteral("SELECT 组合 FROM 组合 WHERE 组合 <> ? GROUP BY 组合 ORDER BY 组合"),
                       {LookupSchema::lastGroupName()});
}

Result<ExamPartGroup> ExamPartCatalogue::group(const QString &name)
{
    Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("SELECT 组合, 部位, 费用 FROM 组合 WHERE 组合 = ? ORDER BY id"), {name});
    if (!q)
        return Result<ExamPartGroup>::failure(q.error());
    ExamPartGroup g;
    if (q.value().next()) {
        g.name = q.value().value(0).toString();
        // 部位 holds text such as "3, 7,,12". The pieces are trimmed, and pieces that are not
        // numbers or not above 0 are dropped, giving [3, 7, 12].
        for (const QString &z : q.value().value(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const qint64 id = z.trimmed().toLongLong(); id > 0)
                g.zids << id;
        // hasFee separates a NULL fee from a stored 0.
        g.hasFee = !q.value().value(2).isNull();
        g.fee = q.value().value(2).toDouble();
    }
    q.value().finish();
    return g;
}

// The zid values of the named parts in sorted name order, joined by ",";
// names missing from the catalogue are left out.
Result<QString> ExamPartCatalogue::zidList(const QStringList &partNames)
{
    // Sorting by name makes the stored text independent of tick order: ["胆", "肝"] and ["肝", "胆"]
    // give the same zid list.
    QStringList sorted = partNames;
    std::sort(sorted.begin(), sorted.end());
    QStringList zids;
    for (const QString &n : sorted) {
        const Result<ExamPart> p = partByName(n);
        if (!p)
            return Result<QString>::failure(p.error());
        if (p.value().zid > 0)
            zids << QString::number(p.value().zid);
    }
    return zids.join(QLatin1Char(','));
}

Status ExamPartCatalogue::addGroup(const QString &name, const QStringList &partNames, double fee)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Status::failure(emptyGroupNameText());
    const Result<QVariant> exists = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM 组合 WHERE 组合 = ?"), {n});
    if (!exists)
        return Status::failure(exists.error());
    // The reserved last-selection name counts as existing even when no row has it.
    if (exists.value().toInt() > 0 || n == LookupSchema::lastGroupName())
        return Status::failure(groupExistsText());
    const Result<QString> zids = zidList(partNames);
    if (!zids)
        return Status::failure(zids.error());
    const Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("INSERT INTO 组合 (组合, 部位, 费用) VALUES (?, ?, ?)"), {n, zids.value(), fee});
    return q ? Status() : Status::failure(q.error());
}

Status ExamPartCatalogue::renameGroup(const QString &oldName, const QString &newName, const QStringList &partNames,
                                      double fee)
{
    if (oldName.trimmed().isEmpty())
        return Status::failure(noGroupChosenText());
    if (newName.trimmed().isEmpty())
        return Status::failure(emptyGroupNameText());
    const Result<QString> zids = zidList(partNames);
    if (!zids)
        return Status::failure(zids.error());
    // Every row named oldName gets the new name, parts and fee. The result does not depend on how
    // many rows matched.
    const Result<QSqlQuery> q = m_db.exec(QStringLiteral("UPDATE 组合 SET 组合 = ?, 部位 = ?, 费用 = ? WHERE 组合 = ?"),
                                          {newName.trimmed(), zids.value(), fee, oldName.trimmed()});
    return q ? Status() : Status::failure(q.error());
}

Status ExamPartCatalogue::deleteGroup(const QString &name)
{
    // The last-selection group cannot be deleted here; resetLast() empties it instead.
    if (name.trimmed().isEmpty() || name.trimmed() == LookupSchema::lastGroupName())
        return Status::failure(QStringLiteral("组合名称为空"));
    const Result<QSqlQuery> q = m_db.exec(QStringLiteral("DELETE FROM 组合 WHERE 组合 = ?"), {name.trimmed()});
    return q ? Status() : Status::failure(q.error());
}

Result<ExamPartSelection> ExamPartCatalogue::confirm(const QString &selectionText)
{
    ExamPartSelection s;
    const QStringList names = splitSelection(selectionText);
    // partText is rebuilt from the cleaned names, so " 肝 ||胆" is stored as "肝|胆" with count 2.
    s.partText = names.join(QLatin1Char('|'));
    s.count = int(names.size());
    // Refused before anything is stored: an empty confirmation keeps the last
    // selection and the case as they were.
    if (s.count == 0)
        return Result<ExamPartSelection>::failure(noPartText());
    const Result<QString> zids = zidList(names);
    if (!zids)
        return Result<ExamPartSelection>::failure(zids.error());
    // The selection is stored as the last group's zid list before any fee is summed.
    const Result<QSqlQuery> last = m_db.exec(QStringLiteral("UPDATE 组合 SET 部位 = ? WHERE 组合 = ?"),
                                             {zids.value(), LookupSchema::lastGroupName()});
    if (!last)
        return Result<ExamPartSelection>::failure(last.error());
    for (const QString &n : names) {
        const Result<ExamPart> p = partByName(n);
        if (!p)
            return Result<ExamPartSelection>::failure(p.error());
        s.fee += p.value().fee;
        // A part without an icode adds its fee but no code, and codes keep selection order and
        // repeats. Example: 肝 (icode "A1", fee 30) with 胆 (no icode, fee 20) gives fee 50 and
        // itemCodes "A1".
        if (!p.value().icode.isEmpty())
            s.codes << p.value().icode;
    }
    s.itemCodes = s.codes.join(QLatin1Char('|'));
    return s;
}

Status ExamPartCatalogue::resetLast()
{
    // Only 部位 is cleared. The row stays, so confirm() can update it again.
    const Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("UPDATE 组合 SET 部位 = '' WHERE 组合 = ?"), {LookupSchema::lastGroupName()});
    return q ? Status() : Status::failure(q.error());
}

} // namespace usws
