/*
 * Creates the settings editor and the settings window when the shell is created. It adds the
 * database-backed panels and the PageExtras to the window's pages, then registers "系统设置" both as a
 * shell command and in the "设置 " menu. The command checks the user's SysSetup right each time it
 * runs, before the window is opened.
 */
#include "SettingsModule.h"

#include "CataloguePage.h"
#include "DepartmentsPanel.h"
#include "PageExtras.h"
#include "PickListsPanel.h"
#include "SettingsWindow.h"
#include "SitePanel.h"
#include "config/SecretStore.h"
#include "config/SettingsEditor.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

namespace usws {

SettingsModule::SettingsModule(std::function<LoggedInUser()> currentUser, StationDatabase *dm)
    : m_currentUser(std::move(currentUser))
    , m_dm(dm)
{}

SettingsModule::~SettingsModule()
{
    // m_window is a QPointer, so if the window was already destroyed elsewhere this deletes null
    // and does nothing.
    delete m_window;
}

void SettingsModule::onCreate(WorkstationShell &shell)
{
    WorkstationContext &ctx = shell.context();
    // Without params no editor or window is made, and openCommand then returns at once.
    if (!ctx.params)
        return;
    m_editor = std::make_unique<SettingsEditor>(*ctx.params, ctx.settings, ctx.station.file(SecretStore::fileName()));
    m_window = new SettingsWindow(*m_editor, shell.prompt(), shell.dialogParent());
    attachDatabasePages(shell.prompt());
    // Parented to the window, so it lives exactly as long as the window.
    new PageExtras(*m_window, *m_editor, shell.prompt(), m_dm, ctx.station, m_window);

    const QString caption = QStringLiteral("系统设置");
    shell.provideCommand(caption, [this] { openCommand(); });
    // The menu "设置 " carries the command too.
    if (QMenu *menu = shell.topMenu(QStringLiteral("设置 "))) {
        // The action is added only when no action with this caption exists, so the menu carries
        // the command once.
        bool present = false;
        for (QAction *a : menu->actions())
            present = present || a->text() == caption;
        if (!present) {
            QAction *a = menu->addAction(caption);
            a->setObjectName(caption);
            // With the window as context, the connection ends when the window is destroyed.
            QObject::connect(a, &QAction::triggered, m_window, [this] { openCommand(); });
        }
    }
}

void SettingsModule::attachDatabasePages(UserPrompt &prompt)
{
    // Puts the panel under the page's own content and registers the panel's reload with the page.
    const auto attach = [this](const QString &node, auto *panel) {
        CataloguePage *page = m_window->page(node);
        page->extraLayout()->addWidget(panel);
        page->addReloader([panel] { panel->reload(); });
    };
    attach(QStringLiteral("申请科室"), new DepartmentsPanel(m_dm, prompt));
    attach(QStringLiteral("临床信息"), new PickListsPanel(m_dm, *m_editor, prompt));
    attach(QStringLiteral("站点管理"), new SitePanel(m_dm, *m_editor, prompt));
}

void SettingsModule::openCommand()
{
    if (!m_window)
        return;
    // The user is fetched at each command, so a user switch is honoured.
    if (!checkRight(m_currentUser(), Right::SysSetup, QStringLiteral("系统设置")))
        return;
    m_window->open();
}

} // namespace usws
