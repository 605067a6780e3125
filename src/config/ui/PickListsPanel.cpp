/*
 * Builds the "临床信息" panel: the three pick-list groups sit side by side in the top row, and the
 * patient-source group sits below them. Each group has a list, an edit box and buttons. Clicking a
 * row copies its text into the box, and the add, delete and modify buttons send either the box
 * text or the row's stored id to the PickListTable for that list. After a successful edit the box
 * is cleared and that list is read again from the database. Patient sources are one database
 * setting rather than a table, so each edit rebuilds the whole entry list and writes it back
 * through storeSources. Any failure is shown as a warning by failed(). The constructor fills
 * nothing, so the lists stay empty until reload() is called.
 */
#include "PickListsPanel.h"

#include "CataloguePage.h"
#include "cases/StationDatabase.h"
#include "config/SettingsEditor.h"
#include "shell/UserPrompt.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace usws {

namespace {

QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    return CataloguePage::namedButton(caption, name, parent);
}

// Shown when a box is empty or holds only spaces; used by pick-list add and change and by the
// patient-source add.
const QString kEmpty = u"内容为空,请重新输入"_s;

} // namespace

PickListsPanel::PickListsPanel(StationDatabase *dm, SettingsEditor &editor, UserPrompt &prompt, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_editor(editor)
    , m_prompt(prompt)
{
    // The handlers in buildList and the list()/box() accessors find a list as m_lists[int(kind)],
    // so slot i must hold the kind whose value is i.
    m_lists[0].kind = PickListTable::Kind::ClinicalDiagnosis;
    m_lists[1].kind = PickListTable::Kind::AuxiliaryDiagnosis;
    m_lists[2].kind = PickListTable::Kind::DeviceModel;
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < 3; ++i)
        grid->addWidget(buildList(m_lists[i]), 0, i);

    auto *sources = new QGroupBox(u"病人来源"_s, this);
    auto *sg = new QGridLayout(sources);
    m_sources = new QListWidget(sources);
    m_sources->setObjectName(u"patientSources"_s);
    m_sourceBox = new QLineEdit(sources);
    m_sourceBox->setObjectName(u"patientSourceBox"_s);
    QPushButton *add = button(u"添加"_s, u"病人来源|添加"_s, sources);
    QPushButton *del = button(u"删除"_s, u"病人来源|删除"_s, sources);
    sg->addWidget(m_sources, 0, 0, 1, 3);
    sg->addWidget(m_sourceBox, 1, 0);
    sg->addWidget(add, 1, 1);
    sg->addWidget(del, 1, 2);
    grid->addWidget(sources, 1, 0);
    connect(m_sources, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { m_sourceBox->setText(item->text()); });
    // Appends the trimmed text to the current entries and stores the whole list; this handler does
    // not check for an entry that is already there.
    connect(add, &QPushButton::clicked, this, [this] {
        const QString text = m_sourceBox->text().trimmed();
        if (text.isEmpty()) {
            m_prompt.inform(CataloguePage::promptCaption(), kEmpty);
            return;
        }
        QStringList entries;
        for (int i = 0; i < m_sources->count(); ++i)
            entries << m_sources->item(i)->text();
        storeSources(entries << text);
    });
    // Acts only on a current item that is still selected. The remaining entries are stored in
    // their order, and unlike pick-list rows nothing is asked first.
    connect(del, &QPushButton::clicked, this, [this] {
        QListWidgetItem *item = m_sources->currentItem();
        if (!item || !item->isSelected())
            return;
        QStringList entries;
        for (int i = 0; i < m_sources->count(); ++i)
            if (i != m_sources->row(item))
                entries << m_sources->item(i)->text();
        m_sourceBox->clear();
        storeSources(entries);
    });
}

QWidget *PickListsPanel::buildList(PickList &p)
{
    // The table name is both the group title and the prefix of the child object names, such as
    // "<table>|list" and "<table>|添加".
    const QString table = PickListTable::tableName(p.kind);
    auto *group = new QGroupBox(table, this);
    auto *g = new QGridLayout(group);
    p.list = new QListWidget(group);
    p.list->setObjectName(table + u"|list"_s);
    p.box = new QLineEdit(group);
    p.box->setObjectName(table + u"|box"_s);
    g->addWidget(p.list, 0, 0, 1, 3);
    g->addWidget(p.box, 1, 0, 1, 3);
    QPushButton *add = button(u"添加"_s, table + u"|添加"_s, group);
    QPushButton *del = button(u"删除"_s, table + u"|删除"_s, group);
    QPushButton *mod = button(u"修改"_s, table + u"|修改"_s, group);
    g->addWidget(add, 2, 0);
    g->addWidget(del, 2, 1);
    g->addWidget(mod, 2, 2);
    // The handlers capture this index rather than the reference p and look up m_lists[index] when
    // they fire.
    const int index = int(p.kind);
    connect(p.list, &QListWidget::itemClicked, this,
            [this, index](QListWidgetItem *item) { m_lists[index].box->setText(item->text()); });
    connect(add, &QPushButton::clicked, this, [this, index] { this->add(m_lists[index]); });
    connect(del, &QPushButton::clicked, this, [this, index] { remove(m_lists[index]); });
    connect(mod, &QPushButton::clicked, this, [this, index] { change(m_lists[index]); });
    if (p.kind == PickListTable::Kind::DeviceModel) {
        QPushButton *def = button(u"默认"_s, table + u"|默认"_s, group);
        g->addWidget(def, 3, 0);
        connect(def, &QPushButton::clicked, this, &PickListsPanel::makeDefaultModel);
    }
    return group;
}

// Clinical diagnoses use the template connection when there is one; every other case uses the main
// connection. Without a StationDatabase both connections are null.
PickListTable PickListsPanel::table(const PickList &p) const
{
    Database *main = m_dm ? m_dm->mainconnect() : nullptr;
    Database *templates = m_dm ? m_dm->modconnect() : nullptr;
    if (p.kind == PickListTable::Kind::ClinicalDiagnosis && templates)
        return PickListTable(templates, p.kind);
    return PickListTable(main, p.kind);
}

void PickListsPanel::reload()
{
    for (PickList &p : m_lists)
        reloadList(p);
    reloadSources();
}

// The list is cleared before the query, so a failed query leaves it empty rather than stale. Each
// item keeps its row id under Qt::UserRole for remove and change.
void PickListsPanel::reloadList(PickList &p)
{
    p.list->clear();
    const Result<QList<PickListRow>> rows = table(p).rows();
    if (!rows)
        return;
    for (const PickListRow &r : rows.value()) {
        auto *item = new QListWidgetItem(r.text, p.list);
        item->setData(Qt::UserRole, r.id);
    }
}

void PickListsPanel::add(PickList &p)
{
    const QString text = p.box->text().trimmed();
    if (text.isEmpty()) {
        m_prompt.inform(CataloguePage::promptCaption(), kEmpty);
        return;
    }
    // On failure the text stays in the box, so the user can try again.
    if (failed(table(p).add(text).error()))
        return;
    p.box->clear();
    reloadList(p);
}

void PickListsPanel::remove(PickList &p)
{
    QListWidgetItem *item = p.list->currentItem();
    if (!item || !item->isSelected())
        return;
    // Names the row in the question; a "no" changes nothing.
    if (!m_prompt.askYesNo(CataloguePage::promptCaption(), u"确定要删除〖%1〗吗?"_s.arg(item->text()), false))
        return;
    if (failed(table(p).remove(item->data(Qt::UserRole).toLongLong()).error()))
        return;
    p.box->clear();
    reloadList(p);
}

// The new value comes from the box, not from the row; clicking a row first puts its old text in
// the box for editing.
void PickListsPanel::change(PickList &p)
{
    const QString text = p.box->text().trimmed();
    if (text.isEmpty()) {
        m_prompt.inform(CataloguePage::promptCaption(), kEmpty);
        return;
    }
    QListWidgetItem *item = p.list->currentItem();
    if (!item || !item->isSelected())
        return;
    if (failed(table(p).update(item->data(Qt::UserRole).toLongLong(), text).error()))
        return;
    p.box->clear();
    reloadList(p);
}

void PickListsPanel::makeDefaultModel()
{
    // Stores the box text rather than the selected row, so a typed name that is not in the list
    // can become the default.
    const QString text = m_lists[int(PickListTable::Kind::DeviceModel)].box->text().trimmed();
    if (text.isEmpty()) {
        m_prompt.inform(CataloguePage::promptCaption(), u"未选择设备型号！"_s);
        return;
    }
    failed(m_editor.store(keys::DeviceModel, text).error());
}

// The setting is one string that PatientSources::split turns into entries; without a database the
// list stays empty.
void PickListsPanel::reloadSources()
{
    m_sources->clear();
    if (m_dm)
        m_sources->addItems(PatientSources::split(m_dm->readSetting(PatientSources::settingName())));
}

void PickListsPanel::storeSources(const QStringList &entries)
{
    if (!m_dm) {
        // Without a database nothing is written, and the connect-failure text is shown as a
        // warning.
        failed(StationDatabase::connectFailedText());
        return;
    }
    if (failed(m_dm->writeSetting(PatientSources::settingName(), PatientSources::join(entries)).error()))
        return;
    // Read back after the write, so the list shows what was actually stored.
    reloadSources();
}

// An empty text means success and returns false; otherwise the text is shown as a warning and true
// is returned.
bool PickListsPanel::failed(const QString &error)
{
    if (error.isEmpty())
        return false;
    m_prompt.warn(CataloguePage::promptCaption(), error);
    return true;
}

} // namespace usws
