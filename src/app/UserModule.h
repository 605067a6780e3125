#pragma once

#include "shell/WorkstationModule.h"
#include "users/LoggedInUser.h"

#include <functional>

namespace usws {

class StationDatabase;

// The logged-in user of the session: shown in the status bar, switched with
// "切换用户", marked logged out when the program ends.
class UserModule final : public WorkstationModule
{
public:
    // `openCaseNumber` gives the case open in the form (switching keeps it locked).
    UserModule(StationDatabase &dm, LoggedInUser user, std::function<QString()> openCaseNumber = {});

    QString moduleName() const override { return QStringLiteral("users"); }
    void onCreate(WorkstationShell &form) override;
    void onExit(WorkstationShell &form) override;
    void onClose(WorkstationShell &form) override;

    const LoggedInUser &user() const { return m_user; }
    void setOpenCaseNumber(std::function<QString()> openCaseNumber) { m_openCaseNumber = std::move(openCaseNumber); }
    // Called after another user has taken over the session: state that was
    // worked out from the previous user's rights is worked out again.
    void setUserSwitched(std::function<void()> userSwitched) { m_userSwitched = std::move(userSwitched); }

private:
    void markLoggedOut();

    StationDatabase &m_dm;
    LoggedInUser m_user;
    std::function<QString()> m_openCaseNumber;
    std::function<void()> m_userSwitched;
    bool m_loggedOut = false;
};

} // namespace usws
