#pragma once

#include "WorkstationModule.h"
#include "users/TLoginQX.h"

#include <functional>

namespace usws {

class Tdm;

// The logged-in user of the session: shown in the status bar, switched with
// "切换用户", marked logged out when the program ends.
class UserModule final : public WorkstationModule
{
public:
    // `openCaseNumber` gives the case open in the form (switching keeps it locked).
    UserModule(Tdm &dm, TLoginQX user, std::function<QString()> openCaseNumber = {});

    QString moduleName() const override { return QStringLiteral("users"); }
    void onCreate(Tmainform &form) override;
    void onExit(Tmainform &form) override;
    void onClose(Tmainform &form) override;

    const TLoginQX &user() const { return m_user; }
    void setOpenCaseNumber(std::function<QString()> openCaseNumber) { m_openCaseNumber = std::move(openCaseNumber); }

private:
    void markLoggedOut();

    Tdm &m_dm;
    TLoginQX m_user;
    std::function<QString()> m_openCaseNumber;
    bool m_loggedOut = false;
};

} // namespace usws
