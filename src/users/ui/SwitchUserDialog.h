#pragma once

#include "users/LoggedInUser.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

namespace usws {

class LoginPrompts;
class UserRepository;

// "切换用户": hands the workstation, and the open case's lock, to another
// user after checking that user's staff number, name and password.
class SwitchUserDialog final : public QDialog
{
    Q_OBJECT
public:
    SwitchUserDialog(UserRepository &users, LoginPrompts &prompts, const LoggedInUser &current, const QString &openCsid,
                     QWidget *parent = nullptr);

    // The new user after "切换"; nothing when nothing changed.
    const std::optional<LoggedInUser> &newUser() const { return m_newUser; }

    QComboBox *nameBox() const { return m_name; }
    QComboBox *staffBox() const { return m_staff; }
    QLineEdit *passwordEdit() const { return m_password; }
    void switchClicked();

private:
    UserRepository &m_users;
    LoginPrompts &m_prompts;
    LoggedInUser m_current;
    QString m_csid;
    QComboBox *m_name = nullptr;
    QComboBox *m_staff = nullptr;
    QLineEdit *m_password = nullptr;
    std::optional<LoggedInUser> m_newUser;
};

// Runs the window. With a new user, the caller shows "〖用户〗: " + name,
// makes the user the examining doctor and applies the print state, the
// doctor-box rights and the number-class rule.
std::optional<LoggedInUser> runSwitchUser(UserRepository &users, const LoggedInUser &current, const QString &openCsid,
                                          QWidget *parent);

} // namespace usws
