/*
 * Wraps queries on the template tree 常见病变 and the exam-part table 脏器列表1 behind methods that return
 * Result or Status. Each failure is logged together with what was attempted. Multi-step writes run
 * inside m_db.transaction, and each lambda hands its outcome out through captured locals that are
 * read after the transaction returns. Parts link to templates through zids stored as text in
 * DefaultMod; an empty, non-numeric or negative value yields no default. Nodes with fid 0 are top
 * level, and rows whose fid equals their zid are excluded as children.
 */
#include "TemplateStore.h"

#include "TemplateDocuments.h"
#include "core/AppLog.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace usws {

namespace {

QString textOf(const QVariant &v)
{
    // NULL columns read as empty text.
    return v.isNull() ? QString() : v.toString();
}

} // namespace

template <typename T> Result<T> TemplateStore::logged(Result<T> r, const QString &what)
{
    // The result passes through unchanged and only a failure adds a log line, so callers can wrap
    // their return expressions.
    if (!r)
        appLog(logTitle(), what + QStringLiteral(": ") + r.error());
    return r;
}

Status TemplateStore::logged(Status s, const QString &what)
{
    if (!s)
        appLog(logTitle(), what + QStringLiteral(": ") + s.error());
    return s;
}

void TemplateStore::sortByName(QList<TemplateNode> &nodes)
{
    // Chinese collation with numeric mode puts captions such as "2" before "10". Equal captions
    // fall back to zid, so the order is the same on every load.
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setNumericMode(true);
    std::stable_sort(nodes.begin(), nodes.end(), [&collator](const TemplateNode &a, const TemplateNode &b) {
        const int c = collator.compare(a.name, b.name);
        return c != 0 ? c < 0 : a.zid < b.zid;
    });
}

Result<QList<TemplateNode>> TemplateStore::children(int parentZid)
{
    // A row naming itself as parent is not its own child.
    Result<QSqlQuery> q = m_db.exec(
        QStringLiteral("SELECT t.zid, t.fid, t.疾病名称, (SELECT COUNT(*) FROM 常见病变 c WHERE c.fid = t.zid AND "
                       "c.zid <> t.zid) FROM 常见病变 t WHERE t.fid = ? AND t.zid <> t.fid"),
        {parentZid});
    if (!q)
        return logged(Result<QList<TemplateNode>>::failure(q.error()), QStringLiteral("children of %1").arg(parentZid));
    QList<TemplateNode> nodes;
    while (q.value().next()) {
        TemplateNode n;
        n.zid = q.value().value(0).toInt();
        n.fid = q.value().value(1).toInt();
        n.name = textOf(q.value().value(2));
        // hasChildren uses the same self-parent exclusion as the outer query, so a row naming
        // itself as parent does not make a node expandable.
        n.hasChildren = q.value().value(3).toInt() > 0;
        nodes.append(n);
    }
    // finish releases the result set before the nodes are sorted and returned.
    q.value().finish();
    sortByName(nodes);
    return nodes;
}

Result<std::optional<TemplateRow>> TemplateStore::row(int zid)
{
    Result<QSqlQuery> q = m_db.exec(
        QStringLiteral("SELECT zid, fid, 疾病名称, 超声表现, 超声诊断, 脏器 FROM 常见病变 WHERE zid = ?"), {zid});
    if (!q)
        return logged(Result<std::optional<TemplateRow>>::failure(q.error()), QStringLiteral("template %1").arg(zid));
    std::optional<TemplateRow> found;
    // Only the first row is read. No row leaves found empty, which callers can tell apart from a
    // failed query.
    if (q.value().next()) {
        TemplateRow r;
        r.zid = q.value().value(0).toInt();
        r.fid = q.value().value(1).toInt();
        r.name = textOf(q.value().value(2));
        r.findings = textOf(q.value().value(3));
        r.conclusion = textOf(q.value().value(4));
        r.organ = textOf(q.value().value(5));
        found = r;
    }
    q.value().finish();
    return found;
}

Result<std::optional<int>> TemplateStore::defaultTemplateOf(const QString &part)
{
    const Result<QVariant> v = m_db.scalar(QStringLiteral("SELECT DefaultMod FROM 脏器列表1 WHERE 脏器 = ?"), {part});
    if (!v)
        return logged(Result<std::optional<int>>::failure(v.error()), QStringLiteral("DefaultMod of %1").arg(part));
    const QString text = textOf(v.value()).trimmed();
    // A NULL, empty or blank DefaultMod means no default; non-numeric text is logged and also
    // treated as none.
    if (text.isEmpty())
        return std::optional<int>();
    bool ok = false;
    const int zid = text.toInt(&ok);
    if (!ok) {
        appLog(logTitle(), QStringLiteral("DefaultMod of %1 is not a number: \"%2\"").arg(part, text));
        return std::optional<int>();
    }
    // Negative ids, such as the -1 that sp_modAutoFix and TemplateSeed write, mean no default.
    return zid < 0 ? std::optional<int>() : std::optional<int>(zid);
}

QList<TemplateRow> TemplateStore::defaultTemplates(const QStringList &parts)
{
    QList<TemplateRow> rows;
    for (const QString &part : parts) {
        const Result<std::optional<int>> id = defaultTemplateOf(part);
        // Parts with no default, or whose lookup failed and was already logged, are skipped. The
        // result can be shorter than parts, but it keeps their order.
        if (!id || !id.value())
            continue;
        const Result<std::optional<TemplateRow>> r = row(*id.value());
        if (!r)
            continue;
        if (!r.value()) {
            appLog(logTitle(), QStringLiteral("default template %1 of %2 does not exist").arg(*id.value()).arg(part));
            continue;
        }
        rows.append(*r.value());
    }
    return rows;
}

Result<int> TemplateStore::addNode(int parentZid, const QString &name, const QString &findings,
                                   const QString &conclusion)
{
    int zid = 0;
    const Status s = m_db.transaction([&]() -> Status {
        if (parentZid != 0) {
            // Another station may have deleted the parent meanwhile.
            const Result<QVariant> parent =
                m_db.scalar(QStringLiteral("SELECT 1 FROM 常见病变 WHERE zid = ?"), {parentZid});
            if (!parent)
                return Status::failure(parent.error());
            if (!parent.value().isValid())
                return Status::failure(QStringLiteral("parent %1 does not exist").arg(parentZid));
        }
        const Result<qint64> id = m_db.insertReturningId(
            QStringLiteral(
                "INSERT INTO 常见病变 (fid, 疾病名称, 超声表现, 超声诊断) VALUES (?, ?, ?, ?) RETURNING zid"),
            {parentZid, name, findings, conclusion});
        if (!id)
            return Status::failure(id.error());
        // zid is set inside the lambda and used only after the transaction reports success.
        zid = int(id.value());
        return {};
    });
    if (!s)
        return logged(Result<int>::failure(s.error()), QStringLiteral("add %1 below %2").arg(name).arg(parentZid));
    appLog(logTitle(), QStringLiteral("added %1 (zid %2) below %3").arg(name).arg(zid).arg(parentZid));
    return zid;
}

Status TemplateStore::update(const TemplateRow &row)
{
    // The organ column keeps one blank for "none", as older stations read it.
    const QString organ = row.organ.trimmed().isEmpty() ? QStringLiteral(" ") : row.organ;
    const Result<int> n = m_db.execAffected(
        QStringLiteral("UPDATE 常见病变 SET 疾病名称 = ?, 超声表现 = ?, 超声诊断 = ?, 脏器 = ? WHERE zid = ?"),
        {row.name, row.findings, row.conclusion, organ, row.zid});
    if (!n)
        return logged(Status::failure(n.error()), QStringLiteral("update %1").arg(row.zid));
    // Zero affected rows means the zid no longer exists; it is reported as a failure rather than a
    // silent success.
    if (n.value() == 0)
        return logged(Status::failure(QStringLiteral("template %1 does not exist").arg(row.zid)),
                      QStringLiteral("update %1").arg(row.zid));
    return {};
}

Result<int> TemplateStore::childCount(int zid)
{
    // Counts with the same self-parent exclusion as children, so the two agree.
    const Result<QVariant> v =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM 常见病变 WHERE fid = ? AND zid <> fid"), {zid});
    if (!v)
        return logged(Result<int>::failure(v.error()), QStringLiteral("children of %1").arg(zid));
    return v.value().toInt();
}

Result<TemplateStore::RemoveOutcome> TemplateStore::remove(int zid)
{
    RemoveOutcome outcome = RemoveOutcome::NotFound;
    const Status s = m_db.transaction([&]() -> Status {
        // One statement decides, so a child added meanwhile by another
        // station keeps its parent.
        const Result<int> n =
            m_db.execAffected(QStringLiteral("DELETE FROM 常见病变 WHERE zid = ? AND NOT EXISTS "
                                             "(SELECT 1 FROM 常见病变 c WHERE c.fid = ? AND c.zid <> ?)"),
                              {zid, zid, zid});
        if (!n)
            return Status::failure(n.error());
        if (n.value() > 0) {
            outcome = RemoveOutcome::Removed;
            return {};
        }
        // Nothing was deleted: a follow-up lookup tells a node that has children from one that no
        // longer exists.
        const Result<QVariant> present = m_db.scalar(QStringLiteral("SELECT 1 FROM 常见病变 WHERE zid = ?"), {zid});
        if (!present)
            return Status::failure(present.error());
        outcome = present.value().isValid() ? RemoveOutcome::HasChildren : RemoveOutcome::NotFound;
        return {};
    });
    if (!s)
        return logged(Result<RemoveOutcome>::failure(s.error()), QStringLiteral("delete %1").arg(zid));
    if (outcome == RemoveOutcome::Removed)
        appLog(logTitle(), QStringLiteral("deleted zid %1").arg(zid));
    return outcome;
}

Result<QStringList> TemplateStore::organs()
{
    // Parts are ordered by DisPlayIndex, with zid breaking ties.
    return logged(m_db.column(QStringLiteral("SELECT 脏器 FROM 脏器列表1 ORDER BY DisPlayIndex, zid")),
                  QStringLiteral("exam parts"));
}

Result<QString> TemplateStore::organLinkedTo(int zid)
{
    // DefaultMod is trimmed and compared as text, so a stored " 12" still matches zid 12. The
    // ordering decides which part comes first when several link to the same template. A NULL or
    // absent value yields an empty string.
    const Result<QVariant> v =
        m_db.scalar(QStringLiteral("SELECT 脏器 FROM 脏器列表1 WHERE TRIM(DefaultMod) = ? ORDER BY DisPlayIndex, zid"),
                    {QString::number(zid)});
    if (!v)
        return logged(Result<QString>::failure(v.error()), QStringLiteral("part of template %1").arg(zid));
    return textOf(v.value());
}

Status TemplateStore::linkOrgan(const QString &organ, int zid)
{
    // The zid is stored as text, matching how defaultTemplateOf and organLinkedTo read it.
    const Result<int> n = m_db.execAffected(QStringLiteral("UPDATE 脏器列表1 SET DefaultMod = ? WHERE 脏器 = ?"),
                                            {QString::number(zid), organ});
    if (!n)
        return logged(Status::failure(n.error()), QStringLiteral("link %1 to %2").arg(organ).arg(zid));
    if (n.value() == 0)
        return logged(Status::failure(QStringLiteral("no exam part %1").arg(organ)),
                      QStringLiteral("link %1 to %2").arg(organ).arg(zid));
    appLog(logTitle(), QStringLiteral("DefaultMod of %1 := %2").arg(organ).arg(zid));
    return {};
}

Result<int> TemplateStore::removeLineBreaks()
{
    int changed = 0;
    const Status s = m_db.transaction([&]() -> Status {
        struct Change
        {
            int zid;
            QString findings;
            QString conclusion;
        };
        // Changes are collected while reading and written only after finish, so no UPDATE runs
        // while the SELECT is still open.
        QList<Change> changes;
        Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT zid, 超声表现, 超声诊断 FROM 常见病变 ORDER BY zid"));
        if (!q)
            return Status::failure(q.error());
        while (q.value().next()) {
            const QString findings = textOf(q.value().value(1));
            const QString conclusion = textOf(q.value().value(2));
            const QString newFindings = TemplateDocuments::withoutLineBreaks(findings);
            const QString newConclusion = TemplateDocuments::withoutLineBreaks(conclusion);
            // A row is queued only when either text differs; withoutLineBreaks returns its input
            // unchanged when there is nothing to remove.
            if (newFindings != findings || newConclusion != conclusion)
                changes.append({q.value().value(0).toInt(), newFindings, newConclusion});
        }
        q.value().finish();
        for (const Change &c : changes) {
            const Result<int> n =
                m_db.execAffected(QStringLiteral("UPDATE 常见病变 SET 超声表现 = ?, 超声诊断 = ? WHERE zid = ?"),
                                  {c.findings, c.conclusion, c.zid});
            if (!n)
                return Status::failure(n.error());
        }
        // changed counts the rows updated and is set only after every update succeeded.
        changed = int(changes.size());
        return {};
    });
    if (!s)
        return logged(Result<int>::failure(s.error()), QStringLiteral("remove line breaks"));
    appLog(logTitle(), QStringLiteral("line breaks removed from %1 templates").arg(changed));
    return changed;
}

Result<TemplateRepair> TemplateStore::sp_modAutoFix()
{
    TemplateRepair repair;
    const Status s = m_db.transaction([&]() -> Status {
        // 1. Every row reachable from the top.
        QHash<int, QList<int>> below;
        // all keeps every zid seen, for the reachability pass and for checking DefaultMod values
        // later.
        QList<int> all;
        {
            Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT zid, fid FROM 常见病变"));
            if (!q)
                return Status::failure(q.error());
            while (q.value().next()) {
                const int zid = q.value().value(0).toInt();
                all.append(zid);
                // A NULL fid counts as top level (0).
                below[q.value().value(1).isNull() ? 0 : q.value().value(1).toInt()].append(zid);
            }
            q.value().finish();
        }
        QSet<int> reached;
        // Depth-first walk from the children of 0, with reached guarding against cycles. Example:
        // rows 5 (fid 6) and 6 (fid 5) are never reached, so both are moved to the top.
        QList<int> pending = below.value(0);
        while (!pending.isEmpty()) {
            const int zid = pending.takeLast();
            if (reached.contains(zid))
                continue;
            reached.insert(zid);
            pending.append(below.value(zid));
        }
        // Every unreached row gets fid 0, including the children of an orphan, so a detached
        // subtree comes back flattened at the top level.
        for (int zid : all) {
            if (reached.contains(zid))
                continue;
            const Result<int> n = m_db.execAffected(QStringLiteral("UPDATE 常见病变 SET fid = 0 WHERE zid = ?"), {zid});
            if (!n)
                return Status::failure(n.error());
            ++repair.reattached;
        }
        // 2. Captions without surrounding blanks.
        const Result<int> renamed = m_db.execAffected(
            QStringLiteral("UPDATE 常见病变 SET 疾病名称 = TRIM(疾病名称) WHERE 疾病名称 <> TRIM(疾病名称)"));
        if (!renamed)
            return Status::failure(renamed.error());
        // renamed is the affected-row count of the single trimming UPDATE.
        repair.renamed = renamed.value();
        // 3. Defaults that name no template.
        QList<int> stale;
        {
            Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT zid, DefaultMod FROM 脏器列表1"));
            if (!q)
                return Status::failure(q.error());
            // all was read before the reattachment, which changes only fid, so this set still
            // holds every template zid.
            const QSet<int> templates(all.cbegin(), all.cend());
            while (q.value().next()) {
                const QString text = textOf(q.value().value(1)).trimmed();
                bool ok = false;
                const int id = text.toInt(&ok);
                // A value is kept when it is empty, -1, or the zid of an existing template.
                // Anything else, such as non-numeric text, another negative number or a missing
                // id, is reset to "-1".
                if (text.isEmpty() || (ok && (id == -1 || templates.contains(id))))
                    continue;
                // This is the part row's own zid in 脏器列表1, used to address the update below.
                stale.append(q.value().value(0).toInt());
            }
            q.value().finish();
        }
        for (int zid : stale) {
            const Result<int> n = m_db.execAffected(QStringLiteral("UPDATE 脏器列表1 SET DefaultMod = ? WHERE zid = ?"),
                                                    {QStringLiteral("-1"), zid});
            if (!n)
                return Status::failure(n.error());
        }
        repair.defaultsCleared = int(stale.size());
        return {};
    });
    if (!s)
        return logged(Result<TemplateRepair>::failure(s.error()), QStringLiteral("sp_modAutoFix"));
    appLog(logTitle(), QStringLiteral("sp_modAutoFix: %1 moved to the top, %2 captions trimmed, %3 defaults cleared")
                           .arg(repair.reattached)
                           .arg(repair.renamed)
                           .arg(repair.defaultsCleared));
    return repair;
}

} // namespace usws
