/*
 * Builds the registration form from four line edits and two buttons and passes what was typed to
 * UserRepository::registerUser, which does the checking; the dialog only reports the outcome.
 */
#include "RegisterUserDialog.h"

#include "users/UserRepository.h"
#include "users/ui/LoginPrompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace usws {

RegisterUserDialog::RegisterUserDialog(UserRepository &users, LoginPrompts &prompts, QWidget *parent)
    : QDialog(parent)
    , m_users(users)
    , m_prompts(prompts)
{
    setObjectName(QStringLiteral("RegisterUserDialog"));
    setWindowTitle(QStringLiteral("注册新用户"));
    auto *form = new QFormLayout;
    // Creates one named edit, adds it as a labelled row and returns it; secret fields echo as a
    // password.
    auto field = [this, form](const QString &label, const QString &name, bool secret) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setAccessibleName(label);
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        form->addRow(label, e);
        return e;
    };
    m_staff = field(QStringLiteral("工号:"), QStringLiteral("ed_GongHao"), false);
    // Accepts at most nine digits, with empty input allowed, so a typed staff number stays within
    // int range.
    m_staff->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_staff));
    m_name = field(QStringLiteral("用户名:"), QStringLiteral("ed_UserName"), false);
    m_password = field(QStringLiteral("请输入密码:"), QStringLiteral("ed_Pwd"), true);
    m_repeat = field(QStringLiteral("请重新输入密码:"), QStringLiteral("ed_Pwd2"), true);
    auto *ok = new QPushButton(QStringLiteral("注册"), this);
    ok->setAccessibleName(QStringLiteral("注册"));
    // Without auto-default, pressing Enter in a field does not press 注册 or 返回.
    ok->setAutoDefault(false);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setAccessibleName(QStringLiteral("返回"));
    back->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &RegisterUserDialog::registerClicked);
    connect(back, &QPushButton::clicked, this, &RegisterUserDialog::reject);
}

void RegisterUserDialog::registerClicked()
{
    const UserStatus s = m_users.registerUser({m_staff->text(), m_name->text(), m_password->text(), m_repeat->text()});
    // Success and failure both end in a message and the dialog stays open; only 返回 or closing the
    // window leaves it, with Rejected.
    m_prompts.inform(this, QStringLiteral("提示"), s ? UserRepository::registeredText() : s.error());
}

} // namespace usws
