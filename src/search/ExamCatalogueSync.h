#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QString>

namespace usws {

// What one synchronisation did.
struct CatalogueSyncOutcome
{
    int added = 0;
    int updated = 0;
    int skipped = 0; // fee lines whose item the hospital system does not name
};

// Brings the exam-part catalogue (脏器列表1) up to the items the hospital
// system publishes: every item id with fee lines becomes a part named after
// the item, with the sum of its fee lines as fee and the id as item code;
// a part with that code already is renamed and repriced. One transaction on
// the template database: a failure leaves the catalogue as it was.
class ExamCatalogueSync
{
public:
    ExamCatalogueSync(Database &cases, Database &templates);

    static QString doneText() { return QStringLiteral("同步成功"); }

    Result<CatalogueSyncOutcome> run();

private:
    Database &m_cases;
    Database &m_templates;
};

} // namespace usws
