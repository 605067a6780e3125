#pragma once

#include "core/StationPaths.h"
#include "users/LoggedInUser.h"
#include "users/LoginGuard.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace usws {

class LoginPrompts;
class UserRepository;

// The login window. Shown modally before the main window; it ends with
// Accepted after a successful login (user() holds the user) and with
// Rejected when the user leaves ("退出", or the registration window).
class LoginWindow final : public QDialog
{
    Q_OBJECT
public:
    LoginWindow(UserRepository &users, const StationPaths &station, LoginPrompts &prompts, QWidget *parent = nullptr);

    void setProductTitle(const QString &title);
    // Fills the lists and applies the layout file (done on showing).
    void prepare();
    const LoggedInUser &user() const { return m_user; }
    // For tests: the clock of the failure guard.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QComboBox *nameBox() const { return m_userBox; }
    QComboBox *staffBox() const { return m_staffBox; }
    QLineEdit *passwordEdit() const { return m_password; }

    // The login ("确定"); public so that keyboard and tests share one path.
    void tryLogin();
    void changePassword();
    void openRegistration();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void nameChosen(int index);
    void staffEdited();
    void saveLayout();
    QString layoutFile() const;

    UserRepository &m_users;
    StationPaths m_station;
    LoginPrompts &m_prompts;
    LoggedInUser m_user;
    LoginGuard m_guard;
    std::function<QDateTime()> m_clock;
    bool m_prepared = false;

    QLabel *m_title = nullptr;
    QLabel *m_ver = nullptr;
    QLabel *m_verEx = nullptr;
    QLabel *m_staffLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QPushButton *m_passwordButton = nullptr;
    QComboBox *m_staffBox = nullptr;
    QComboBox *m_userBox = nullptr;
    QLineEdit *m_password = nullptr;
    QFrame *m_line = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_exit = nullptr;
    QPushButton *m_register = nullptr;
};

} // namespace usws
