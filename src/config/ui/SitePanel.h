#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace usws {

class Database;
class StationDatabase;
class SettingsEditor;
class UserPrompt;

// Page "站点管理": this station's room name (shown at once in the room label
// of the main window) and the rooms whose cases it may view.
class SitePanel final : public QWidget
{
    Q_OBJECT

public:
    SitePanel(StationDatabase *dm, SettingsEditor &editor, UserPrompt &prompt, QWidget *parent = nullptr);

    void reload();

    QComboBox *roomName() const { return m_roomName; }
    QComboBox *rooms() const { return m_rooms; }
    QLineEdit *allowedRooms() const { return m_allowed; }

private:
    void storeRoomName();
    void storeAllowedRooms();

    // The case database of the moment (it is opened again after a loss).
    Database *db() const;

    StationDatabase *m_dm;
    SettingsEditor &m_editor;
    UserPrompt &m_prompt;
    QComboBox *m_roomName = nullptr;
    QComboBox *m_rooms = nullptr;
    QLineEdit *m_allowed = nullptr;
};

} // namespace usws
