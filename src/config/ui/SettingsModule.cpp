#include "SettingsModule.h"

#include "SettingsWindow.h"
#include "config/SecretStore.h"
#include "config/SettingsEditor.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QMenu>

namespace usws {

SettingsModule::SettingsModule(std::function<LoggedInUser()> currentUser, StationDatabase *dm)
    : m_currentUser(std::move(currentUser))
    , m_dm(dm)
{}

SettingsModule::~SettingsModule()
{
    delete m_window;
}

void SettingsModule::onCreate(WorkstationShell &shell)
{
    WorkstationContext &ctx = shell.context();
    if (!ctx.params)
        return;
    m_editor = std::make_unique<SettingsEditor>(*ctx.params, ctx.settings, ctx.station.file(SecretStore::fileName()));
    m_window = new SettingsWindow(*m_editor, shell.prompt(), shell.dialogParent());

    const QString caption = QStringLiteral("系统设置");
    shell.provideCommand(caption, [this] { openCommand(); });
    // The menu "设置 " carries the command too.
    if (QMenu *menu = shell.topMenu(QStringLiteral("设置 "))) {
        bool present = false;
        for (QAction *a : menu->actions())
            present = present || a->text() == caption;
        if (!present) {
            QAction *a = menu->addAction(caption);
            a->setObjectName(caption);
            QObject::connect(a, &QAction::triggered, m_window, [this] { openCommand(); });
        }
    }
}

void SettingsModule::openCommand()
{
    if (!m_window)
        return;
    if (!checkRight(m_currentUser(), Right::SysSetup, QStringLiteral("系统设置")))
        return;
    m_window->open();
}

} // namespace usws
