#include "LookupSchema.h"

#include "Schema.h"

namespace usws::LookupSchema {

namespace {

Status run(Database &db, const QString &sql)
{
    const Result<QSqlQuery> q = db.exec(sql);
    return q ? Status() : Status::failure(q.error());
}

// A name search from the first character ("张%") must use an index. SQLite's
// LIKE ignores letter case and only uses an index of the same collation;
// PostgreSQL uses a btree for LIKE only with the pattern operator class when
// the database does not sort in the C locale.
QString namePrefixIndexSql(const Database &db)
{
    return db.isSQLite()
               ? QStringLiteral("CREATE INDEX IF NOT EXISTS ix_patient_name_prefix ON patient (name COLLATE NOCASE)")
               : QStringLiteral("CREATE INDEX IF NOT EXISTS ix_patient_name_prefix ON patient (name text_pattern_ops)");
}

} // namespace

Status create(Database &db)
{
    using namespace Schema;
    const QList<Table> tables = {
        // A saved selection of exam parts: the zid values of 脏器列表1 as
        // decimal text joined by ",".
        Table{QStringLiteral("组合"),
              {identity(QStringLiteral("id")), text(QStringLiteral("组合"), 100), memo(QStringLiteral("部位")),
               money(QStringLiteral("费用"))}},
        // An item requested by the hospital system, bound to a case by its
        // number in accnu (empty when unbound).
        Table{QStringLiteral("Inteface_item"),
              {identity(QStringLiteral("id")), text(QStringLiteral("Studyid"), 100),
               text(QStringLiteral("itemid"), 100), text(QStringLiteral("itemname")), money(QStringLiteral("itemfree")),
               text(QStringLiteral("accnu"), 100), text(QStringLiteral("hbSQDid"), 100),
               flag(QStringLiteral("feetag"), true), dateTime(QStringLiteral("sqdate")), text(QStringLiteral("sqdept")),
               text(QStringLiteral("sqdoctor")), text(QStringLiteral("fph"), 100)}},
    };
    for (const Table &t : tables) {
        const Status s = createTable(db, t);
        if (!s)
            return s;
    }
    const QList<Index> indexes = {
        Index{QStringLiteral("ix_patient_name_sex"),
              QStringLiteral("patient"),
              {QStringLiteral("name"), QStringLiteral("sex")}},
        Index{QStringLiteral("ix_patient_hisnum"), QStringLiteral("patient"), {QStringLiteral("PatientHISnum")}},
        Index{QStringLiteral("ix_patient_ris_patientid"), QStringLiteral("patient"), {QStringLiteral("Ris_PatientId")}},
        Index{QStringLiteral("ix_patient_zhuyuannum"), QStringLiteral("patient"), {QStringLiteral("zhuyuannum")}},
        Index{QStringLiteral("ix_patient_menzhennum"), QStringLiteral("patient"), {QStringLiteral("menzhennum")}},
        Index{QStringLiteral("ix_patient_tijiannum"), QStringLiteral("patient"), {QStringLiteral("tiJianNum")}},
        Index{QStringLiteral("ix_patient_hbsqdguid"), QStringLiteral("patient"), {QStringLiteral("hbsqdguid")}},
        Index{QStringLiteral("ix_组合_组合"), QStringLiteral("组合"), {QStringLiteral("组合")}},
        Index{QStringLiteral("ix_inteface_item_accnu"), QStringLiteral("Inteface_item"), {QStringLiteral("accnu")}},
        Index{QStringLiteral("ix_inteface_item_form"),
              QStringLiteral("Inteface_item"),
              {QStringLiteral("hbSQDid"), QStringLiteral("Studyid"), QStringLiteral("itemid")}},
    };
    for (const Index &i : indexes) {
        const Status s = createIndex(db, i);
        if (!s)
            return s;
    }
    const Status prefix = run(db, namePrefixIndexSql(db));
    if (!prefix)
        return prefix;
    // The last selection is updated by name, so its row must exist.
    const Result<QVariant> last =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 组合 WHERE 组合 = ?"), {lastGroupName()});
    if (!last)
        return Status::failure(last.error());
    if (last.value().toInt() == 0) {
        const Result<QSqlQuery> q =
            db.exec(QStringLiteral("INSERT INTO 组合 (组合, 部位, 费用) VALUES (?, '', 0)"), {lastGroupName()});
        if (!q)
            return Status::failure(q.error());
    }
    return {};
}

} // namespace usws::LookupSchema
