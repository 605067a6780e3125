/*
 * Asks the logged-in user for the management password and records whether
 * UserRepository::authorise accepted it. The two free functions run the dialog modally and read
 * that flag afterwards; the second also grants the right to edit released reports.
 */
#include "ReportEditAuthorisationDialog.h"

#include "core/AppLog.h"
#include "users/UserRepository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace usws {

ReportEditAuthorisationDialog::ReportEditAuthorisationDialog(UserRepository &users, const LoggedInUser &user,
                                                             QWidget *parent)
    : QDialog(parent)
    , m_users(users)
    , m_user(user)
{
    setObjectName(QStringLiteral("ReportEditAuthorisationDialog"));
    setWindowTitle(QStringLiteral("报告修改授权"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入当前用户的管理密码"), this));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("ed_SecondPwd"));
    m_password->setAccessibleName(QStringLiteral("管理密码"));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setAccessibleName(QStringLiteral("确定"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The status bar shows whose management password is being asked for.
    status->addWidget(new QLabel(QStringLiteral("工号:") + user.StaffNumber, status));
    status->addWidget(new QLabel(QStringLiteral("姓名") + QLatin1Char(' ') + user.UserName, status));
    layout->addWidget(status);
    connect(ok, &QPushButton::clicked, this, &ReportEditAuthorisationDialog::confirm);
    connect(m_password, &QLineEdit::returnPressed, this, &ReportEditAuthorisationDialog::confirm);
}

void ReportEditAuthorisationDialog::confirm()
{
    const Result<bool> r = m_users.authorise(m_user.staff(), m_password->text());
    // A repository error is logged and counts as a refusal.
    if (!r)
        appLog(QStringLiteral("报告修改授权"), r.error());
    m_authorised = r && r.value();
    // The dialog closes with Accepted whether or not the password matched, so callers must read
    // authorised() rather than the exec() result.
    m_password->clear();
    accept();
}

bool authoriseReportEdit(UserRepository &users, const LoggedInUser &user, QWidget *parent)
{
    ReportEditAuthorisationDialog form(users, user, parent);
    form.exec();
    return form.authorised();
}

// Changes the caller's user only on success; a refusal leaves MayEditReleased as it was.
bool acquireManagementRight(UserRepository &users, LoggedInUser &user, QWidget *parent)
{
    if (!authoriseReportEdit(users, user, parent))
        return false;
    user.MayEditReleased = true;
    return true;
}

} // namespace usws
