#include "TemplateStoreTables.h"

#include "Schema.h"

namespace usws::TemplateStoreTables {

Status create(Database &db)
{
    using namespace Schema;
    const QList<Table> tables = {
        // One node of the template tree; fid 0 is the top level. The texts are
        // RTF as the template editor writes them, or plain text.
        Table{QStringLiteral("常见病变"),
              {identity(QStringLiteral("zid")), integer(QStringLiteral("fid"), QStringLiteral("0")),
               text(QStringLiteral("疾病名称")), memo(QStringLiteral("超声表现")), memo(QStringLiteral("超声诊断")),
               text(QStringLiteral("脏器"))}},
        // DefaultMod stays text, as older databases hold it; readers parse it.
        Table{QStringLiteral("脏器列表1"),
              {identity(QStringLiteral("zid")), text(QStringLiteral("脏器"), 100), money(QStringLiteral("费用")),
               text(QStringLiteral("icode"), 50), integer(QStringLiteral("DisPlayIndex")),
               text(QStringLiteral("className"), 50), text(QStringLiteral("DefaultMod"), 50)}},
    };
    for (const Table &t : tables) {
        const Status s = createTable(db, t);
        if (!s)
            return s;
    }
    for (const Index &i :
         {Index{QStringLiteral("ix_常见病变_fid"), QStringLiteral("常见病变"), {QStringLiteral("fid")}},
          Index{QStringLiteral("ix_脏器列表1_脏器"), QStringLiteral("脏器列表1"), {QStringLiteral("脏器")}},
          Index{QStringLiteral("ix_脏器列表1_defaultmod"),
                QStringLiteral("脏器列表1"),
                {QStringLiteral("DefaultMod")}}}) {
        const Status s = createIndex(db, i);
        if (!s)
            return s;
    }
    return {};
}

} // namespace usws::TemplateStoreTables
