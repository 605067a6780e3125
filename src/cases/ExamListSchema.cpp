/*
 * Creates the three name-list tables and the fee-line table, then their lookup indexes, through
 * the Schema helpers. The first table or index that fails ends the step with its status.
 */
#include "ExamListSchema.h"

#include "Schema.h"

namespace usws::ExamListSchema {

Status create(Database &db)
{
    using namespace Schema;
    const QList<Table> tables = {
        // One name per row; the exam-part window lists them in insertion order.
        Table{QStringLiteral("jc_class"), {identity(QStringLiteral("id")), text(QStringLiteral("cname"), 100)}},
        Table{QStringLiteral("jc_method"), {identity(QStringLiteral("id")), text(QStringLiteral("cname"), 100)}},
        Table{QStringLiteral("jc_tujing"), {identity(QStringLiteral("id")), text(QStringLiteral("cname"), 100)}},
        // Fee lines of a requested item, written by the hospital system.
        Table{QStringLiteral("Interface_Free"),
              {identity(QStringLiteral("id")), text(QStringLiteral("studyid"), 100),
               text(QStringLiteral("itemid"), 100), text(QStringLiteral("freeitemid"), 100),
               text(QStringLiteral("freeitemname")), money(QStringLiteral("freemoney"))}},
    };
    // Tables are created before indexes because each index names a column of its table.
    for (const Table &t : tables) {
        const Status s = createTable(db, t);
        if (!s)
            return s;
    }
    // The last index is on 脏器列表1, which this function does not create, so that table must already
    // exist when the step runs.
    for (const Index &i :
         {Index{QStringLiteral("ix_jc_class_cname"), QStringLiteral("jc_class"), {QStringLiteral("cname")}},
          Index{QStringLiteral("ix_jc_method_cname"), QStringLiteral("jc_method"), {QStringLiteral("cname")}},
          Index{QStringLiteral("ix_jc_tujing_cname"), QStringLiteral("jc_tujing"), {QStringLiteral("cname")}},
          Index{
              QStringLiteral("ix_interface_free_itemid"), QStringLiteral("Interface_Free"), {QStringLiteral("itemid")}},
          Index{QStringLiteral("ix_脏器列表1_icode"), QStringLiteral("脏器列表1"), {QStringLiteral("icode")}}}) {
        const Status s = createIndex(db, i);
        if (!s)
            return s;
    }
    return {};
}

} // namespace usws::ExamListSchema
