#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace usws {

class ConfigStore;

// The three name lists of the exam-part window: exam class "检查大类", exam
// method "检查方法" and exam route "检查途径", with the default of each in
// config.xml ("/config/默认"). Each change is one statement; a name is kept
// once per list.
class ExamCategoryLists
{
public:
    enum class Kind { Class, Method, Route };

    explicit ExamCategoryLists(Database &db);

    static QString addedText() { return QStringLiteral("增加成功！"); }
    static QString renamedText() { return QStringLiteral("修改成功！"); }
    static QString deletedText() { return QStringLiteral("删除成功！"); }

    // Trimmed, non-empty names in the order they were added.
    Result<QStringList> names(Kind kind);
    Status add(Kind kind, const QString &name);
    Status rename(Kind kind, const QString &newName, const QString &oldName);
    Status remove(Kind kind, const QString &name);

    // "/config/默认": "检查类别" ("彩色超声"), "检查方法" ("彩色多谱勒"),
    // "检查途径" ("经体表").
    static QString defaultName(ConfigStore &params, Kind kind);
    static Status setDefaultName(ConfigStore &params, Kind kind, const QString &name);

private:
    static QString table(Kind kind);

    Database &m_db;
};

} // namespace usws
