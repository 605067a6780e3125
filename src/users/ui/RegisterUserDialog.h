#pragma once

#include <QDialog>

class QLineEdit;

namespace usws {

class LoginPrompts;
class UserRepository;

// "注册新用户": registration of a new account from the login window. The
// account gets no role (no rights) and is not listed until an administrator
// sets it up.
class RegisterUserDialog final : public QDialog
{
    Q_OBJECT
public:
    RegisterUserDialog(UserRepository &users, LoginPrompts &prompts, QWidget *parent = nullptr);

    void registerClicked();

    QLineEdit *staffEdit() const { return m_staff; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *repeatEdit() const { return m_repeat; }

private:
    UserRepository &m_users;
    LoginPrompts &m_prompts;
    QLineEdit *m_staff = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_repeat = nullptr;
};

} // namespace usws
