#pragma once

#include "CaseQueryBuilder.h"
#include "cases/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace usws {

// How many cases matched and what they were billed.
struct CaseSearchTotals
{
    qint64 count = 0;
    double money = 0;
};

// One page of found cases; rows hold the search's columns with lower-case
// keys.
struct CaseSearchPage
{
    QList<QVariantMap> rows;
    // Where the next page starts: the id of the page's last row; 0 when the
    // page was the last one.
    qint64 nextAfterId = 0;
};

// Runs case searches page by page, so that a search that matches a hundred
// thousand cases shows its first rows at once and never holds them all.
// Pages continue after the last id seen, which stays correct while other
// stations add cases.
class CaseSearchService
{
public:
    explicit CaseSearchService(Database &db);

    static constexpr int DefaultPageSize = 200;

    // The columns of the result grid and the summary.
    static const QStringList &columns();

    Result<CaseSearchTotals> totals(const CaseCondition &where);
    // The page after `afterId` (0: the first page) in the order asked.
    Result<CaseSearchPage> page(const CaseCondition &where, CaseSearchCriteria::Order order, qint64 afterId = 0,
                                int pageSize = DefaultPageSize);
    // The earlier cases of the history window, newest first, at most `limit`.
    Result<QList<QVariantMap>> history(const CaseCondition &where, int limit = 5000);
    // The whole row of one case, lower-case keys; empty when it is gone.
    Result<QVariantMap> caseRow(qint64 id);

    // Texts of the totals labels.
    static QString countText(qint64 count);
    static QString moneyText(double money);

private:
    Database &m_db;
};

} // namespace usws
