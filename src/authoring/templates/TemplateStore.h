#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace usws {

// A node of the template tree as the tree shows it.
struct TemplateNode
{
    int zid = 0;
    int fid = 0;
    QString name;             // 疾病名称
    bool hasChildren = false; // rows below it exist, loaded or not
};

// One template: its place in the tree, its caption and its two texts.
struct TemplateRow
{
    int zid = 0;
    int fid = 0;
    QString name;       // 疾病名称
    QString findings;   // 超声表现: RTF or plain text, "" for null
    QString conclusion; // 超声诊断
    QString organ;      // 脏器
};

// What "模板自动维护" repaired.
struct TemplateRepair
{
    int reattached = 0;      // rows no path from the top reached, now at the top
    int renamed = 0;         // captions with blanks around them
    int defaultsCleared = 0; // exam parts whose default named no template
};

// The template store on the template database (`常见病变`, `脏器列表1`):
// what the template tree reads, what sending reads and what the template
// editor writes. Failures are logged under "模板" and returned; every value
// is bound.
class TemplateStore
{
public:
    explicit TemplateStore(Database &db)
        : m_db(db)
    {}

    static QString logTitle() { return QStringLiteral("模板"); }

    // Nodes whose parent is `parentZid` (0: the top level), sorted by caption.
    Result<QList<TemplateNode>> children(int parentZid);
    // Sorts by caption as the Chinese locale orders it (pinyin), then by zid.
    static void sortByName(QList<TemplateNode> &nodes);

    Result<std::optional<TemplateRow>> row(int zid);

    // The normal template of an exam part: `DefaultMod` as an integer. No row,
    // -1, blank or text that is no number (logged) give none.
    Result<std::optional<int>> defaultTemplateOf(const QString &part);
    // The normal templates of `parts`, in their order; parts without one are
    // left out. A part whose lookup fails is logged and skipped, so the others
    // still arrive.
    QList<TemplateRow> defaultTemplates(const QStringList &parts);

    // A new node below `parentZid` (0: top level); its new zid.
    Result<int> addNode(int parentZid, const QString &name, const QString &findings, const QString &conclusion);
    // Stores caption, texts and organ of an existing node in one statement.
    Status update(const TemplateRow &row);

    enum class RemoveOutcome { Removed, HasChildren, NotFound };
    // Deletes a node that has no children in the database; a node with
    // children (loaded in a tree or not) stays.
    Result<RemoveOutcome> remove(int zid);
    Result<int> childCount(int zid);

    // The exam parts of `脏器列表1` in display order.
    Result<QStringList> organs();
    // The exam part whose normal template is `zid`, "" when none.
    Result<QString> organLinkedTo(int zid);
    // Makes `zid` the normal template of `organ`; -1 removes the link.
    Status linkOrgan(const QString &organ, int zid);

    // "清除模板中所有文字的换行符": every template text loses its line breaks
    // (RTF decoded and written back). One transaction; the number of rows
    // changed.
    Result<int> removeLineBreaks();

    // "模板自动维护" (the procedure sp_modAutoFix): rows that no path from
    // the top reaches (missing or circular parents) move to the top, captions
    // are trimmed, and defaults of exam parts that name no template become
    // -1. One transaction.
    Result<TemplateRepair> sp_modAutoFix();

private:
    template <typename T> Result<T> logged(Result<T> r, const QString &what);
    Status logged(Status s, const QString &what);

    Database &m_db;
};

} // namespace usws
