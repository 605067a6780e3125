#pragma once

#include "config/data/SettingsLists.h"

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace usws {

class SettingsEditor;
class StationDatabase;
class UserPrompt;

// Page "临床信息": the three pick lists of the case form, each with a box and
// "添加", "删除", "修改" (device models also "默认"), and the patient-source
// list kept as a database setting. "删除" and "修改" act on the clicked row;
// "删除" asks first.
class PickListsPanel final : public QWidget
{
    Q_OBJECT

public:
    // Clinical diagnoses are in the template database, or in the case
    // database of a station without one.
    PickListsPanel(StationDatabase *dm, SettingsEditor &editor, UserPrompt &prompt, QWidget *parent = nullptr);

    void reload();

    QListWidget *list(PickListTable::Kind kind) const { return m_lists[int(kind)].list; }
    QLineEdit *box(PickListTable::Kind kind) const { return m_lists[int(kind)].box; }
    QListWidget *sources() const { return m_sources; }
    QLineEdit *sourceBox() const { return m_sourceBox; }

private:
    struct PickList
    {
        PickListTable::Kind kind;
        QListWidget *list = nullptr;
        QLineEdit *box = nullptr;
    };
    QWidget *buildList(PickList &p);
    PickListTable table(const PickList &p) const;
    void reloadList(PickList &p);
    void add(PickList &p);
    void remove(PickList &p);
    void change(PickList &p);
    void makeDefaultModel();
    void reloadSources();
    void storeSources(const QStringList &entries);
    bool failed(const QString &error);

    StationDatabase *m_dm;
    SettingsEditor &m_editor;
    UserPrompt &m_prompt;
    PickList m_lists[3];
    QListWidget *m_sources = nullptr;
    QLineEdit *m_sourceBox = nullptr;
};

} // namespace usws
