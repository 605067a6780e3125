/*
 * Holds the session's logged-in user and provides the switch-user command. A successful switch
 * updates the shared context and the status pane, then calls the switch callback. The user is
 * marked logged out once when the program ends.
 */
#include "UserModule.h"

#include "cases/StationDatabase.h"
#include "shell/WorkstationShell.h"
#include "users/UserRepository.h"
#include "users/ui/LoginRunner.h"
#include "users/ui/SwitchUserDialog.h"

#include <QLabel>

namespace usws {

UserModule::UserModule(StationDatabase &dm, LoggedInUser user, std::function<QString()> openCaseNumber)
    : m_dm(dm)
    , m_user(std::move(user))
    , m_openCaseNumber(std::move(openCaseNumber))
{}

void UserModule::onCreate(WorkstationShell &form)
{
    WorkstationShell *window = &form;
    form.provideCommand(QStringLiteral("切换用户"), [this, window] {
        UserRepository users(*m_dm.mainconnect());
        const QString csid = m_openCaseNumber ? m_openCaseNumber() : QString();
        // The open case number is passed on when a provider is set; an empty optional leaves the
        // current user unchanged.
        if (std::optional<LoggedInUser> next = runSwitchUser(users, m_user, csid, window->dialogParent())) {
            m_user = *next;
            window->context().userName = m_user.UserName;
            window->context().staffNumber = m_user.StaffNumber;
            window->userPane()->setText(QStringLiteral("〖用户〗: ") + m_user.UserName);
            if (m_userSwitched)
                m_userSwitched();
        }
    });
}

void UserModule::markLoggedOut()
{
    // onExit and onClose both call this, and the flag makes the second call do nothing. Without a
    // main connection nothing is marked and the flag stays clear.
    if (m_loggedOut || !m_dm.mainconnect())
        return;
    m_loggedOut = true;
    usws::markLoggedOut(*m_dm.mainconnect(), m_user);
}

void UserModule::onExit(WorkstationShell &)
{
    markLoggedOut();
}

void UserModule::onClose(WorkstationShell &)
{
    markLoggedOut();
}

} // namespace usws
