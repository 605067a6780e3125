/*
 * Runs the SQL behind the case search against the patient table. Callers pass a CaseCondition,
 * holding SQL text and its bound values, to one of three queries. totals returns the count and fee
 * sum, page returns keyset pages in id order, and history returns a capped newest-first list.
 * caseRow fetches every column of a single case. Rows become maps through CaseOpenService::rowMap,
 * and each query is finished once read so its result set is released.
 */
#include "CaseSearchService.h"

#include "cases/CaseOpenService.h"

#include <QSqlRecord>

namespace usws {

CaseSearchService::CaseSearchService(Database &db)
    : m_db(db)
{}

// The list is built once, on first call, from a single comma-separated string. Its order is the
// order of the SELECT list used by page and history.
const QStringList &CaseSearchService::columns()
{
    static const QStringList list =
        QStringLiteral(
            "id,csid,name,sex,age,ageunit,songjianpart,patientsource,bednum,zhuyuannum,menzhennum,tiJianNum,"
            "shenqingdoc,"
            "linchuanzhenduan,jianchadoc,baogaodoc,shenhedoc,jinchasuojian,jianchajielun,jianyi,yinyangxing,"
            "shebeixinghao,baogaoriqi,baogaoshijian,jianchapart,partnum,suifang,money,imageY,imagepath,imagenum,cdrw,"
            "cdno,rep_format,lock,dizhi,telnum,hunfou,yunci,canci,shebalhao,PatientHISnum,minzu,jianchazhuangtai,"
            "yunqiz,"
            "yunqit,liushuihao,yuejingmoqi,fuzhuzhenduan,WorkRoomName,DOCuser,ReportState,State,Ris_PatientId,"
            "HuiZhenDoc,DoubleCheck,UPtoRis,EnName,HisItemId,CeLiangGrid,ImgUpLoadToCSServer,RecordPath,WorkRoomClass,"
            "UPtoTJ,UPtoEmr,UptoHis,idCard,TanTouRate,TiXing,ImgQuality,JZCardNo,BingQu,TanTouXingHao,"
            "CEGridFileName_mod,CeLiang_txt,SQDSubPath,SQDImg,UptoZJK,ZhunShengZhengNo,ExFieldBit0,ExFieldBit1,"
            "ExFieldBit2,ExFieldBit3,ExFieldBit4,ExFiedInt0,ExFiedInt1,ExFiedInt2,ExFiedInt3,ExFiedInt4,"
            "ExFiedNvarchar0,ExFiedNvarchar1,ExFiedNvarchar2,ExFiedNvarchar3,ExFiedNvarchar4,PrintedCount,SQDScaned,"
            "bsuifang,jbingqu,hbsqdguid")
            .split(QLatin1Char(','));
    return list;
}

namespace {

QString selectList()
{
    return CaseSearchService::columns().join(QStringLiteral(", "));
}

// Rounds to two decimals, then drops trailing zeros and a trailing point. For example, 12.5 gives
// "12.50" and then "12.5", and 30 gives "30.00" and then "30".
QString trimmedNumber(double v)
{
    QString s = QString::number(v, 'f', 2);
    // Zeros are stripped only when the text has a decimal point, so the loop never removes the
    // zeros of a whole number.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

} // namespace

Result<CaseSearchTotals> CaseSearchService::totals(const CaseCondition &where)
{
    Result<QSqlQuery> q =
        m_db.exec(QStringLiteral("SELECT COUNT(*), SUM(money) FROM patient WHERE ") + where.sql, where.values);
    if (!q)
        return Result<CaseSearchTotals>::failure(q.error());
    CaseSearchTotals t;
    // An aggregate query returns one row; if none comes back, the zero defaults stand.
    if (q.value().next()) {
        t.count = q.value().value(0).toLongLong();
        t.money = q.value().value(1).toDouble();
    }
    q.value().finish();
    return t;
}

// Keyset paging: the condition is wrapped in parentheses so that the added id bound applies to all
// of it, even when it contains OR. Descending pages continue with smaller ids, ascending pages
// with larger ones.
Result<CaseSearchPage> CaseSearchService::page(const CaseCondition &where, CaseSearchCriteria::Order order,
                                               qint64 afterId, int pageSize)
{
    const bool desc = order == CaseSearchCriteria::Order::Descending;
    QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM patient WHERE (") + where.sql +
                  QStringLiteral(")");
    QVariantList values = where.values;
    // An afterId of 0 or below means the first page, with no bound on id.
    if (afterId > 0) {
        sql += desc ? QStringLiteral(" AND id < ?") : QStringLiteral(" AND id > ?");
        values << afterId;
    }
    // One row more than shown tells whether another page follows.
    sql += desc ? QStringLiteral(" ORDER BY id DESC LIMIT ?") : QStringLiteral(" ORDER BY id ASC LIMIT ?");
    // For example, a pageSize of 200 asks for 201 rows. If 201 come back, the extra one is dropped
    // and nextAfterId becomes the id of row 200; otherwise nextAfterId stays 0.
    values << pageSize + 1;
    Result<QSqlQuery> q = m_db.exec(sql, values);
    if (!q)
        return Result<CaseSearchPage>::failure(q.error());
    CaseSearchPage page;
    while (q.value().next())
        page.rows << CaseOpenService::rowMap(q.value().record());
    q.value().finish();
    if (page.rows.size() > pageSize) {
        page.rows.removeLast();
        // The next page starts after the last row kept, so the dropped row becomes the first row
        // of the next page.
        page.nextAfterId = page.rows.last().value(QStringLiteral("id")).toLongLong();
    }
    return page;
}

// Always newest first, whatever order the criteria ask for, and with no continuation: at most
// `limit` rows.
Result<QList<QVariantMap>> CaseSearchService::history(const CaseCondition &where, int limit)
{
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM patient WHERE ") +
                                        where.sql + QStringLiteral(" ORDER BY id DESC LIMIT ?"),
                                    where.values + QVariantList{limit});
    if (!q)
        return Result<QList<QVariantMap>>::failure(q.error());
    QList<QVariantMap> rows;
    while (q.value().next())
        rows << CaseOpenService::rowMap(q.value().record());
    q.value().finish();
    return rows;
}

Result<QVariantMap> CaseSearchService::caseRow(qint64 id)
{
    // Selects every column rather than just columns(), so the row also holds fields the grid does
    // not show.
    Result<QSqlQuery> q = m_db.exec(QStringLiteral("SELECT * FROM patient WHERE id = ?"), {id});
    if (!q)
        return Result<QVariantMap>::failure(q.error());
    QVariantMap row;
    // A missing id gives an empty map rather than a failure.
    if (q.value().next())
        row = CaseOpenService::rowMap(q.value().record());
    q.value().finish();
    return row;
}

QString CaseSearchService::countText(qint64 count)
{
    return QStringLiteral("共查询到") + QString::number(count) + QStringLiteral("条符合条件的记录! ");
}

QString CaseSearchService::moneyText(double money)
{
    return QStringLiteral("共计收费: ￥") + trimmedNumber(money) + QStringLiteral(" 元");
}

} // namespace usws
