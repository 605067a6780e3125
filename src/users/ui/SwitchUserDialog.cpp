/*
 * Switches the workstation to another user. The constructor fills the name and staff-number boxes
 * from loginList and keeps them paired as either one changes. switchClicked runs the shared
 * failure guard and verifies the credentials. It then asks the repository whether the switch is
 * forbidden for the open case, loads the new user, moves the logged-in flags and the case lock,
 * and stores the user for runSwitchUser to return.
 */
#include "SwitchUserDialog.h"

#include "users/LoginGuard.h"

#include "core/AppLog.h"
#include "users/UserRepository.h"
#include "users/ui/LoginPrompts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace usws {

SwitchUserDialog::SwitchUserDialog(UserRepository &users, LoginPrompts &prompts, const LoggedInUser &current,
                                   const QString &openCsid, QWidget *parent)
    : QDialog(parent)
    , m_users(users)
    , m_prompts(prompts)
    , m_current(current)
    , m_csid(openCsid)
{
    setObjectName(QStringLiteral("SwitchUserDialog"));
    setWindowTitle(QStringLiteral("切换用户"));
    auto *form = new QFormLayout;
    m_name = new QComboBox(this);
    m_name->setEditable(true);
    // Editable without insertion, so typed text is never added to the lists.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setAccessibleName(QStringLiteral("用户"));
    m_staff = new QComboBox(this);
    m_staff->setEditable(true);
    m_staff->setInsertPolicy(QComboBox::NoInsert);
    m_staff->setAccessibleName(QStringLiteral("工号"));
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(QStringLiteral("密码"));
    form->addRow(QStringLiteral("用户"), m_name);
    form->addRow(QStringLiteral("工号"), m_staff);
    form->addRow(QStringLiteral("密码"), m_password);
    auto *ok = new QPushButton(QStringLiteral("切换"), this);
    ok->setAccessibleName(QStringLiteral("切换"));
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setAccessibleName(QStringLiteral("取消"));
    cancel->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);

    const Result<QList<UserListEntry>> list = m_users.loginList();
    // If the list cannot be read the boxes stay empty, and both values can still be typed.
    if (list) {
        for (const UserListEntry &u : list.value()) {
            m_name->addItem(u.name, u.staffNumber);
            m_staff->addItem(QString::number(u.staffNumber));
        }
    }
    // Each name item carries its staff number as data, which fills the staff box when a name is
    // picked.
    connect(m_name, &QComboBox::activated, this, [this](int index) {
        const QVariant staff = m_name->itemData(index);
        if (staff.isValid())
            m_staff->setEditText(QString::number(staff.toInt()));
        m_password->setFocus();
    });
    // textEdited fires only on typing, not on the setEditText calls here. The name is cleared
    // first so that an unknown or unparsable number leaves no stale name beside it.
    connect(m_staff->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        m_name->setEditText(QString());
        if (const auto staff = UserRepository::parseStaffNumber(text)) {
            const Result<QString> name = m_users.nameOf(*staff);
            if (name)
                m_name->setEditText(name.value());
        }
    });
    connect(m_password, &QLineEdit::returnPressed, this, &SwitchUserDialog::switchClicked);
    connect(ok, &QPushButton::clicked, this, &SwitchUserDialog::switchClicked);
    connect(cancel, &QPushButton::clicked, this, &SwitchUserDialog::reject);
}

void SwitchUserDialog::switchClicked()
{
    const QString name = m_name->currentText().trimmed();
    if (name.isEmpty()) {
        m_prompts.inform(this, QStringLiteral("提示"), UserRepository::enterNameText());
        return;
    }
    const QString staffText = m_staff->currentText();
    // The same slowing of guesses as at the login window, kept across the
    // openings of this window for the whole run.
    static LoginGuard guard;
    // One time value serves both the check and any failure recorded below.
    const QDateTime now = QDateTime::currentDateTime();
    if (!guard.mayTry(now)) {
        // The staff text is cut to 20 characters in the log.
        appLog(QStringLiteral("切换用户"), QStringLiteral("失败次数过多, 拒绝 工号=%1").arg(staffText.left(20)));
        m_prompts.inform(this, QStringLiteral("提示"),
                         QStringLiteral("登录失败次数过多，请%1秒后再试").arg(guard.secondsToWait(now)));
        return;
    }
    const UserStatus ok = m_users.verify(staffText, name, m_password->text());
    if (!ok) {
        // A database that does not answer is not a wrong guess.
        if (ok.errorKind() == UserError::Database) {
            m_prompts.inform(this, QStringLiteral("提示"), QStringLiteral("连接失败!"));
            return;
        }
        // Only wrong credentials count against the guard.
        guard.recordFailure(now);
        appLog(QStringLiteral("切换用户"), QStringLiteral("密码错误 工号=%1").arg(staffText.left(20)));
        m_prompts.inform(this, QStringLiteral("提示"), ok.error());
        return;
    }
    const int staff = *UserRepository::parseStaffNumber(staffText);
    const Result<bool> forbidden = m_users.switchForbidden(m_csid, m_current.StaffNumber, staff);
    // A refusal or an unreadable answer closes the window with Rejected. The other failures keep
    // it open for another try.
    if (!forbidden || forbidden.value()) {
        m_prompts.inform(this, QStringLiteral("切换用户"),
                         forbidden ? UserRepository::switchRefusedText() : QStringLiteral("连接失败!"));
        reject();
        return;
    }
    const Result<LoggedInUser> user = m_users.loadUser(staff);
    // The guard is not touched here, so a load failure after a correct password neither counts as
    // a failure nor clears earlier ones.
    if (!user) {
        m_prompts.inform(this, QStringLiteral("提示"), QStringLiteral("连接失败!"));
        return;
    }
    // Only a completed switch clears the failures.
    guard.recordSuccess();
    // The first user is logged out: the flag must not stay set for good.
    const std::optional<int> previous = UserRepository::parseStaffNumber(m_current.StaffNumber);
    // Switching to the same staff number keeps the flag set.
    if (previous && *previous != staff)
        m_users.setLogined(*previous, false);
    m_users.setLogined(staff, true);
    // Without an open case nothing is moved; a failed move is logged but does not stop the switch.
    if (!m_csid.isEmpty()) {
        const Status moved = m_users.moveCaseLock(m_csid, user.value().UserName);
        if (!moved)
            appLog(QStringLiteral("切换用户"), moved.error());
    }
    appLog(QStringLiteral("切换用户"), QStringLiteral("工号=%1 -> 工号=%2").arg(m_current.StaffNumber).arg(staff));
    // Stored just before accept, so newUser() is filled only after a completed switch.
    m_newUser = user.value();
    accept();
}

std::optional<LoggedInUser> runSwitchUser(UserRepository &users, const LoggedInUser &current, const QString &openCsid,
                                          QWidget *parent)
{
    // Runs modally with the standard message boxes; cancelling or a refusal returns an empty
    // optional.
    SwitchUserDialog form(users, LoginPrompts::standard(), current, openCsid, parent);
    form.exec();
    return form.newUser();
}

} // namespace usws
