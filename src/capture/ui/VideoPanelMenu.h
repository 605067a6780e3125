#pragma once

#include "capture/CaptureKind.h"

#include <QObject>

#include <array>
#include <functional>

class QAction;
class QMenu;

namespace usws {

class CaptureBackend;
class ConfigStore;
struct LoggedInUser;
class UserPrompt;

// What the video panel menu needs from the rest of the program.
struct VideoPanelMenuHooks
{
    // The logged-in user, asked at each click of a guarded entry ("视频设置"
    // and the back-end entries need the system-settings right). Unset or
    // null: refused.
    std::function<const LoggedInUser *()> user;
    // Opens the card settings dialog of a kind (the settings windows provide it).
    std::function<void(CaptureKind kind)> showSettingsDialog;
    // Where the menu's messages go (the shell's prompt); unset: logged only.
    UserPrompt *prompt = nullptr;
    // Edition flags of the seven back-end entries, in menu order.
    std::array<bool, 7> entryEnabled{true, true, true, true, true, true, true};
};

// The video panel's context menu `videowindow_pop`: "视频设置", "全屏",
// "冻结/解冻视频", and the back-end entries. Choosing a back-end only writes the
// setting for the next start.
class VideoPanelMenu final : public QObject
{
    Q_OBJECT
public:
    VideoPanelMenu(CaptureBackend *backend, ConfigStore *params, VideoPanelMenuHooks hooks, QWidget *parent = nullptr);
    ~VideoPanelMenu() override;

    QMenu *menu() const { return m_menu; }
    QAction *settingsAction() const { return m_settings; }
    QAction *fullScreenAction() const { return m_fullScreen; }
    QAction *freezeAction() const { return m_freeze; }
    // The seven back-end entries in menu order.
    QList<QAction *> kindActions() const { return m_kindActions; }

    bool frozen() const { return m_frozen; }

    // Also run by the main menu's "冻结" and "解冻".
    void toggleFreeze();
    void openSettings();
    // Brings the entries' enabled and ticked states up to date (run when the menu opens).
    void updateEntries();

    static QString kindChangedMessage();
    static QString kindChangedCaption();

private:
    bool mayChangeSettings(const QString &command);
    void chooseKind(int entry);
    void inform(const QString &caption, const QString &text);
    void warn(const QString &caption, const QString &text);

    CaptureBackend *m_backend;
    ConfigStore *m_params;
    VideoPanelMenuHooks m_hooks;
    QWidget *m_parentWidget;
    QMenu *m_menu;
    QAction *m_settings;
    QAction *m_fullScreen;
    QAction *m_freeze;
    QList<QAction *> m_kindActions;
    bool m_frozen = false;
};

} // namespace usws
