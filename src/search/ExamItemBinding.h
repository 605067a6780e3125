#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace usws {

// One requested item of a merged request form (Inteface_item).
struct ExamItem
{
    QString studyId;           // request form ("申请单号")
    QString itemId;            // "编号"
    QString name;              // "项目名称"
    double fee = 0;            // "金额"
    bool feeConfirmed = false; // "确费"
    QString accnu;             // "超声号": the case the item is bound to, "" when unbound
};

// The case fields recomputed from the ticked items.
struct ExamItemSummary
{
    QString names;   // jianchapart
    QString itemIds; // HisItemId
    int count = 0;   // partnum
    double fee = 0;  // money
};

// Binds requested items to cases. A bind or an unbind is written at once,
// before the case is saved, so that two stations never bill one item twice.
class ExamItemBinding
{
public:
    explicit ExamItemBinding(Database &db);

    static QString conflictCaption() { return QStringLiteral("更改项目到报告"); }
    // The question asked before an item of another case is moved to this one.
    static QString conflictQuestion(const QString &csid, const QString &name, const QString &room);

    Result<QList<ExamItem>> items(const QString &mergedKey);

    // The case that holds the item now, when it is another existing case:
    // its number, name and room; empty otherwise.
    struct Holder
    {
        QString csid;
        QString name;
        QString room;
        bool isOther() const { return !csid.isEmpty(); }
    };
    Result<Holder> otherHolder(const ExamItem &item, const QString &mergedKey, const QString &csid);

    // Binds the item to `csid` (a conditional write: true when it changed).
    Result<bool> bind(const ExamItem &item, const QString &mergedKey, const QString &csid);
    // Binds the item to `csid` only while it is still bound to `expected`
    // ("" for unbound; letter case ignored): false when another station
    // changed the binding meanwhile, which then stays as it is.
    Result<bool> bindFrom(const ExamItem &item, const QString &mergedKey, const QString &csid, const QString &expected);
    // Releases the item when it is bound to `csid`; another case's binding stays.
    Result<bool> unbind(const ExamItem &item, const QString &mergedKey, const QString &csid);

    // Self-made request items for the part codes of a confirmed selection,
    // one per code not yet on the form; `names` and `fees` by code.
    Status createSelfItems(const QStringList &codes, const QString &mergedKey, const QString &studyId,
                           const QString &csid, const std::function<QString(const QString &)> &nameOf,
                           const std::function<double(const QString &)> &feeOf);

    static ExamItemSummary summary(const QList<ExamItem> &ticked);
    static QString moneyText(double fee);

private:
    Database &m_db;
};

} // namespace usws
