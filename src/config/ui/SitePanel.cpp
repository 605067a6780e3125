/*
 * Lays out the "站点管理" panel. An editable combo holds this station's room name and is stored by
 * "确定". A second combo lists the known rooms, and "增加到允许" appends the chosen one to a free-text
 * allowed-rooms line, which "清空重新设置" empties and "保存" stores. reload fills both combos from the
 * room names in the main database and restores the stored values. Each store goes through the
 * editor, and any error is shown as a warning.
 */
#include "SitePanel.h"

#include "CataloguePage.h"
#include "cases/StationDatabase.h"
#include "config/SettingsEditor.h"
#include "config/data/SettingsLists.h"
#include "shell/UserPrompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace usws {

namespace {

QPushButton *button(const QString &caption, QWidget *parent)
{
    // The caption also serves as the object name.
    return CataloguePage::namedButton(caption, caption, parent);
}

} // namespace

SitePanel::SitePanel(StationDatabase *dm, SettingsEditor &editor, UserPrompt &prompt, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_editor(editor)
    , m_prompt(prompt)
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"本诊室名称"_s, this), 0, 0);
    m_roomName = new QComboBox(this);
    m_roomName->setObjectName(u"本诊室名称"_s);
    // Editable, so a name that is not among the database rooms can be typed and stored.
    m_roomName->setEditable(true);
    grid->addWidget(m_roomName, 0, 1);
    QPushButton *ok = button(u"确定"_s, this);
    grid->addWidget(ok, 0, 2);

    grid->addWidget(new QLabel(u"允许查看的诊室"_s, this), 1, 0);
    m_rooms = new QComboBox(this);
    m_rooms->setObjectName(u"诊室列表"_s);
    grid->addWidget(m_rooms, 1, 1);
    QPushButton *append = button(u"增加到允许"_s, this);
    grid->addWidget(append, 1, 2);
    m_allowed = new QLineEdit(this);
    m_allowed->setObjectName(u"允许查看的诊室"_s);
    grid->addWidget(m_allowed, 2, 1);
    QPushButton *clear = button(u"清空重新设置"_s, this);
    grid->addWidget(clear, 2, 2);
    QPushButton *save = button(u"保存"_s, this);
    grid->addWidget(save, 3, 2);
    grid->setColumnStretch(1, 1);

    connect(ok, &QPushButton::clicked, this, &SitePanel::storeRoomName);
    connect(save, &QPushButton::clicked, this, &SitePanel::storeAllowedRooms);
    connect(append, &QPushButton::clicked, this, [this] {
        // An empty room list gives index -1, and nothing is appended.
        if (m_rooms->currentIndex() < 0)
            return;
        m_allowed->setText(RoomFilter::append(m_allowed->text(), m_rooms->currentText()));
    });
    // Only the line is emptied; the stored filter changes only when "保存" is pressed.
    connect(clear, &QPushButton::clicked, m_allowed, &QLineEdit::clear);
}

void SitePanel::reload()
{
    const Result<QStringList> names = StationLists::roomNames(db());
    // A failed query leaves both combos empty, but the stored values are still shown below.
    const QStringList rooms = names ? names.value() : QStringList();
    m_roomName->clear();
    m_roomName->addItems(rooms);
    // Set after addItems, which would otherwise show the first room, so the stored name appears
    // even when it is not in the list.
    m_roomName->setEditText(m_editor.storedText(keys::WorkRoomName));
    m_rooms->clear();
    m_rooms->addItems(rooms);
    m_allowed->setText(m_editor.storedText(keys::RoomFilter));
}

void SitePanel::storeRoomName()
{
    const QString name = m_roomName->currentText().trimmed();
    // A blank name is ignored without any message.
    if (name.isEmpty())
        return;
    if (const Status st = m_editor.store(keys::WorkRoomName, name); !st)
        m_prompt.warn(CataloguePage::promptCaption(), st.error());
}

void SitePanel::storeAllowedRooms()
{
    // RoomFilter::checked validates the trimmed text and gives the form that is stored; on error a
    // warning is shown and nothing is stored.
    const Result<QString> checked = RoomFilter::checked(m_allowed->text().trimmed());
    if (!checked) {
        m_prompt.warn(CataloguePage::promptCaption(), checked.error());
        return;
    }
    if (const Status st = m_editor.store(keys::RoomFilter, checked.value()); !st) {
        m_prompt.warn(CataloguePage::promptCaption(), st.error());
        return;
    }
    // Only this save confirms success; storeRoomName stays silent when it succeeds.
    m_prompt.inform(CataloguePage::promptCaption(), u"保存成功!"_s);
}

Database *SitePanel::db() const
{
    // Null when no StationDatabase was given, and StationLists::roomNames then receives nullptr.
    return m_dm ? m_dm->mainconnect() : nullptr;
}

} // namespace usws
