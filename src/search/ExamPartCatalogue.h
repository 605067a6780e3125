#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace usws {

// One part of the catalogue 脏器列表1.
struct ExamPart
{
    qint64 zid = 0;
    QString name;
    double fee = 0;
    QString icode;
    QString className;
    int displayIndex = 0;
    QString defaultMod; // the zid of the part's normal template in 常见病变, as text
};

// A saved selection of parts (table 组合).
struct ExamPartGroup
{
    QString name;
    QList<qint64> zids;
    bool hasFee = false;
    double fee = 0;
};

// What a confirmed selection writes into the case.
struct ExamPartSelection
{
    QString partText;  // names joined by "|" (jianchapart)
    int count = 0;     // partnum
    double fee = 0;    // money
    QString itemCodes; // non-empty codes joined by "|" (HisItemId)
    QStringList codes;
};

// The exam-part catalogue, its groups and the last confirmed selection, on
// the template database. A part missing from the catalogue counts with fee 0
// and no item code.
class ExamPartCatalogue
{
public:
    explicit ExamPartCatalogue(Database &db);

    static QString emptyGroupNameText() { return QStringLiteral("组合名称为空!"); }
    static QString groupExistsText() { return QStringLiteral("该组合已存在!"); }
    static QString noGroupChosenText() { return QStringLiteral("请选择要修改的组合"); }
    static QString noPartText() { return QStringLiteral("没有选择检查部位!\r  请返回新选择检查部位!"); }
    static QString allClassesText() { return QStringLiteral("所有"); }
    static QString emptyPartNameText() { return QStringLiteral("部位名称为空!"); }
    static QString partExistsText() { return QStringLiteral("该部位已存在!"); }
    static QString noPartChosenText() { return QStringLiteral("请选择要修改的部位!"); }

    // Parts in display order; of one class unless `className` is empty or "所有".
    Result<QList<ExamPart>> parts(const QString &className = {});
    Result<QStringList> classNames();
    // Sum of the fees of `names` (each name once per occurrence).
    Result<double> feeOf(const QStringList &names);

    // Catalogue maintenance ("修改检查部位"): names stay unique.
    Status addPart(const ExamPart &part);
    // Changes the part `part.zid`.
    Status updatePart(const ExamPart &part);
    Status deletePart(qint64 zid);
    // The name of the part's normal template; empty when it has none.
    Result<QString> templateName(const QString &defaultMod);

    Result<QStringList> groupNames();
    // The group `name`; an empty name when there is none.
    Result<ExamPartGroup> group(const QString &name);
    Status addGroup(const QString &name, const QStringList &partNames, double fee);
    Status renameGroup(const QString &oldName, const QString &newName, const QStringList &partNames, double fee);
    Status deleteGroup(const QString &name);

    // Stores the selection as the last group and computes the case fields.
    // A selection without parts fails with noPartText().
    Result<ExamPartSelection> confirm(const QString &selectionText);
    // "重选": the last group becomes empty.
    Status resetLast();

    static QStringList splitSelection(const QString &text);

private:
    Result<QString> zidList(const QStringList &partNames);
    Result<ExamPart> partByName(const QString &name);

    Database &m_db;
};

} // namespace usws
