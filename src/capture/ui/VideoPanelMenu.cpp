/*
 * Builds the video panel's context menu and carries out its entries: settings, full screen, freeze
 * and the seven back-end entries listed in kindEntries. The settings and back-end entries ask the
 * hooks for the logged-in user and need the system-settings right. Choosing a back-end only writes
 * the kind for the next start. updateEntries recomputes the enabled and ticked states at
 * construction and each time the menu is about to show. Messages go to the hooks' prompt, or only
 * to the log when there is none.
 */
#include "VideoPanelMenu.h"

#include "capture/CaptureBackend.h"
#include "capture/CaptureSettings.h"
#include "core/AppLog.h"
#include "shell/UserPrompt.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QMenu>

namespace usws {

namespace {

struct KindEntry
{
    // Becomes the action's object name, so the entry can be looked up by name.
    const char *objectName;
    int kind; // -1: the entry that selects nothing
};

// Menu order of the back-end entries.
constexpr KindEntry kindEntries[] = {
    {"Check_Sdk3000", 2},         {"Check_VT220", 0}, {"Check_Ok", 1},     {"Check_DShow", 3},
    {"Check_HDcaptureDGC133", 4}, {"check_vt133", 5}, {"Check_vt330", -1},
};

QAction *addEntry(QMenu *menu, const QString &caption, const char *objectName)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

} // namespace

QString VideoPanelMenu::kindChangedMessage()
{
    return QStringLiteral("    你选择的视频采集卡设置成功，\r\n但要重新启动软件才会生效！");
}

QString VideoPanelMenu::kindChangedCaption()
{
    return QStringLiteral("切换视频采集卡");
}

VideoPanelMenu::VideoPanelMenu(CaptureBackend *backend, ConfigStore *params, VideoPanelMenuHooks hooks, QWidget *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_params(params)
    , m_hooks(std::move(hooks))
    , m_parentWidget(parent)
    , m_menu(new QMenu(parent))
{
    m_menu->setObjectName(QStringLiteral("videowindow_pop"));
    m_settings = addEntry(m_menu, QStringLiteral("视频设置"), "N6");
    m_fullScreen = addEntry(m_menu, QStringLiteral("全屏"), "N12");
    m_freeze = addEntry(m_menu, QStringLiteral("冻结/解冻视频"), "N_freez");
    m_menu->addSeparator();
    // The index i is shared by kindEntries, m_kindActions and hooks.entryEnabled, so the three
    // must keep the same order.
    for (int i = 0; i < int(std::size(kindEntries)); ++i) {
        const KindEntry &entry = kindEntries[i];
        const QString caption =
            entry.kind >= 0 ? captureKindCaption(CaptureKind(entry.kind)) : QStringLiteral("使用vt_330高清hdmi采集卡");
        QAction *action = addEntry(m_menu, caption, entry.objectName);
        action->setCheckable(entry.kind >= 0);
        if (entry.kind >= 0)
            connect(action, &QAction::triggered, this, [this, i] { chooseKind(i); });
        m_kindActions.append(action);
    }
    connect(m_settings, &QAction::triggered, this, &VideoPanelMenu::openSettings);
    connect(m_fullScreen, &QAction::triggered, m_backend, &CaptureBackend::toggleFullScreen);
    connect(m_freeze, &QAction::triggered, this, &VideoPanelMenu::toggleFreeze);
    connect(m_menu, &QMenu::aboutToShow, this, &VideoPanelMenu::updateEntries);
    updateEntries();
}

VideoPanelMenu::~VideoPanelMenu()
{
    // With a parent widget, Qt deletes the menu along with that widget; only a parentless menu is
    // deleted here.
    if (!m_parentWidget)
        delete m_menu;
}

void VideoPanelMenu::updateEntries()
{
    // The full-screen entry depends on the running kind; Unchanged keeps whatever enabled state
    // the entry already has.
    switch (fullScreenMenuRule(m_backend->kind())) {
    case FullScreenMenuRule::Enable:
        m_fullScreen->setEnabled(true);
        break;
    case FullScreenMenuRule::Disable:
        m_fullScreen->setEnabled(false);
        break;
    case FullScreenMenuRule::Unchanged:
        break;
    }
    for (int i = 0; i < m_kindActions.size(); ++i) {
        QAction *action = m_kindActions.at(i);
        // A false flag greys out the entry, but the tick can still sit on it if it is the running
        // kind.
        action->setEnabled(m_hooks.entryEnabled[size_t(i)]);
        action->setChecked(kindEntries[i].kind == int(m_backend->kind()));
    }
}

bool VideoPanelMenu::mayChangeSettings(const QString &command)
{
    // An unset hook and a null user are both refused.
    const LoggedInUser *user = m_hooks.user ? m_hooks.user() : nullptr;
    if (user && checkRight(*user, Right::SysSetup, command))
        return true;
    // Only the no-user case is logged here; both refusals then show the no-right message.
    if (!user)
        appLog(noRightCaption(), QStringLiteral("没有登录用户: %1").arg(command));
    inform(noRightCaption(), noRightText());
    return false;
}

void VideoPanelMenu::chooseKind(int entry)
{
    const int kind = kindEntries[entry].kind;
    // The running back-end is never changed: the tick stays on it.
    updateEntries();
    if (kind < 0 || !mayChangeSettings(kindChangedCaption()))
        return;
    if (!m_params) {
        warn(kindChangedCaption(), QStringLiteral("设置无法保存"));
        return;
    }
    // Only the stored setting changes; the running back-end keeps its kind until the program
    // restarts.
    const Status saved = writeCaptureKindForNextStart(*m_params, CaptureKind(kind));
    if (!saved) {
        appLog(QStringLiteral("切换视频采集卡"), saved.error());
        warn(kindChangedCaption(), QStringLiteral("设置无法保存: %1").arg(saved.error()));
        return;
    }
    appLog(QStringLiteral("切换视频采集卡"), QStringLiteral("下次启动使用 %1").arg(kind));
    // Success is also reported through warn, with the text saying a restart is needed.
    warn(kindChangedCaption(), kindChangedMessage());
}

void VideoPanelMenu::toggleFreeze()
{
    // The frozen state is kept here, not read from the back-end. The entry's caption names the
    // next action: "解冻" while frozen and "冻结" while running.
    if (!m_frozen) {
        m_freeze->setText(QStringLiteral("解冻"));
        m_frozen = true;
        m_backend->freeze();
    } else {
        m_freeze->setText(QStringLiteral("冻结"));
        m_frozen = false;
        m_backend->unfreeze();
    }
}

void VideoPanelMenu::openSettings()
{
    if (!mayChangeSettings(QStringLiteral("视频设置")))
        return;
    // A library's own dialog takes precedence; the hook's dialog is only the fallback, and with
    // neither nothing opens.
    if (m_backend->hasLibrarySettingsDialog()) {
        m_backend->showLibrarySettingsDialog();
        return;
    }
    if (m_hooks.showSettingsDialog)
        m_hooks.showSettingsDialog(m_backend->kind());
}

void VideoPanelMenu::inform(const QString &caption, const QString &text)
{
    // Without a prompt, the message is only written to the log.
    if (m_hooks.prompt)
        m_hooks.prompt->inform(caption, text);
    else
        appLog(caption, text);
}

void VideoPanelMenu::warn(const QString &caption, const QString &text)
{
    if (m_hooks.prompt)
        m_hooks.prompt->warn(caption, text);
    else
        appLog(caption, text);
}

} // namespace usws
