#pragma once

#include "users/LoggedInUser.h"

#include <QDialog>

class QLineEdit;

namespace usws {

class UserRepository;

// "报告修改授权": the logged-in user types the management password to edit
// a released report. Only "确定" with a matching, non-empty stored
// management password authorises; closing the window refuses.
class ReportEditAuthorisationDialog final : public QDialog
{
    Q_OBJECT
public:
    ReportEditAuthorisationDialog(UserRepository &users, const LoggedInUser &user, QWidget *parent = nullptr);

    bool authorised() const { return m_authorised; }
    QLineEdit *passwordEdit() const { return m_password; }
    void confirm();

private:
    UserRepository &m_users;
    LoggedInUser m_user;
    QLineEdit *m_password = nullptr;
    bool m_authorised = false;
};

// Runs the authorisation window; true when authorised.
bool authoriseReportEdit(UserRepository &users, const LoggedInUser &user, QWidget *parent);
// "获取管理权限": on authorisation the user may edit released reports.
bool acquireManagementRight(UserRepository &users, LoggedInUser &user, QWidget *parent);

} // namespace usws
