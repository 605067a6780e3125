/*
 * A fixed-size login dialog laid out by hand, whose widgets LogoLayout can reposition from the
 * station's LogoConfig.ini. The lists are filled from loginList on first show, not at
 * construction. Picking a name fills in its staff number, and editing the number looks up its
 * name. The OK button and Enter in the password field go through the m_guard throttle to
 * UserRepository::login. The password label runs the password-change dialogue through the injected
 * LoginPrompts, and the register button opens RegisterUserDialog, then closes this window
 * unaccepted.
 */
#include "LoginWindow.h"

#include "RegisterUserDialog.h"
#include "core/AppLog.h"
#include "core/IniFile.h"
#include "users/UserRepository.h"
#include "users/ui/LoginPrompts.h"
#include "users/ui/LogoLayout.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace usws {

namespace {
const QString kCaption = QStringLiteral("提示");

// Auto-default is off, so a focused button does not become the dialog's default button. The
// accessible name repeats the visible text.
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    b->setGeometry(geometry);
    return b;
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, const QPoint &at)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAccessibleName(text);
    l->move(at);
    l->adjustSize();
    return l;
}
} // namespace

LoginWindow::LoginWindow(UserRepository &users, const StationPaths &station, LoginPrompts &prompts, QWidget *parent)
    : QDialog(parent)
    , m_users(users)
    , m_station(station)
    , m_prompts(prompts)
    , m_clock([]() { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("LoginWindow"));
    setWindowTitle(QStringLiteral("用户登录"));
    build();
}

void LoginWindow::build()
{
    setFixedSize(480, 300);
    QFont base(QStringLiteral("宋体"));
    base.setPointSize(10);
    setFont(base);

    auto *background = new QLabel(this);
    background->setObjectName(QStringLiteral("backimage"));
    background->setGeometry(0, 0, 480, 300);
    // The background picture is optional: without backimage\logo.jpg in the station folder the
    // label stays blank.
    const QString picture = m_station.file(QStringLiteral("backimage\\logo.jpg"));
    if (QFile::exists(picture)) {
        background->setPixmap(QPixmap(picture));
        background->setScaledContents(true);
    }

    m_title = makeLabel(this, QStringLiteral("L_CanPinName"), QStringLiteral("超声工作站"), {24, 18});
    QFont titleFont = m_title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->adjustSize();
    m_ver = makeLabel(this, QStringLiteral("L_Ver"), QStringLiteral("Version 1.0"), {26, 62});
    m_verEx = makeLabel(this, QStringLiteral("L_VerEX"), QStringLiteral("专业版"), {150, 62});
    // Double-clicking the version label saves the current layout; see eventFilter.
    m_ver->installEventFilter(this);

    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("Bevel_Line"));
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    m_line->setGeometry(20, 90, 440, 4);

    m_staffLabel = makeLabel(this, QStringLiteral("L_GongHao"), QStringLiteral("工　号:"), {70, 114});
    m_staffBox = new QComboBox(this);
    m_staffBox->setObjectName(QStringLiteral("ghcombox"));
    m_staffBox->setAccessibleName(QStringLiteral("工号"));
    m_staffBox->setEditable(true);
    // Typed text is not added to the list, so the lists hold only rows from loginList.
    m_staffBox->setInsertPolicy(QComboBox::NoInsert);
    m_staffBox->setGeometry(150, 110, 200, 26);

    m_nameLabel = makeLabel(this, QStringLiteral("L_userName"), QStringLiteral("用户名:"), {70, 150});
    m_userBox = new QComboBox(this);
    m_userBox->setObjectName(QStringLiteral("usercombox"));
    m_userBox->setAccessibleName(QStringLiteral("用户名"));
    m_userBox->setEditable(true);
    m_userBox->setInsertPolicy(QComboBox::NoInsert);
    m_userBox->setGeometry(150, 146, 200, 26);

    m_passwordButton =
        makeButton(this, QStringLiteral("Sb_PassWord"), QStringLiteral("密　码:"), QRect(60, 182, 80, 26));
    m_passwordButton->setFlat(true);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("pwedit"));
    m_password->setAccessibleName(QStringLiteral("密码"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(150, 182, 200, 26);

    m_ok = makeButton(this, QStringLiteral("SB_OK"), QStringLiteral("确定"), QRect(150, 230, 90, 30));
    m_exit = makeButton(this, QStringLiteral("SB_Exit"), QStringLiteral("退出"), QRect(260, 230, 90, 30));
    m_register = makeButton(this, QStringLiteral("SB_Reg"), QStringLiteral("注册"), QRect(380, 266, 80, 24));
    m_register->setFlat(true);

    connect(m_ok, &QPushButton::clicked, this, &LoginWindow::tryLogin);
    connect(m_exit, &QPushButton::clicked, this, &LoginWindow::reject);
    connect(m_register, &QPushButton::clicked, this, &LoginWindow::openRegistration);
    connect(m_passwordButton, &QPushButton::clicked, this, &LoginWindow::changePassword);
    connect(m_userBox, &QComboBox::activated, this, &LoginWindow::nameChosen);
    connect(m_userBox->lineEdit(), &QLineEdit::returnPressed, this, [this]() { m_password->setFocus(); });
    connect(m_staffBox, &QComboBox::activated, this, [this](int) { staffEdited(); });
    // textEdited fires only for typing, not for setEditText. So nameChosen filling the staff box
    // does not trigger staffEdited and wipe the chosen name.
    connect(m_staffBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &) { staffEdited(); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginWindow::tryLogin);
}

void LoginWindow::setProductTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setAccessibleName(title);
    m_title->adjustSize();
}

QString LoginWindow::layoutFile() const
{
    return m_station.file(QStringLiteral("LogoConfig.ini"));
}

void LoginWindow::prepare()
{
    // Set first, so a failed load is not repeated on the next show.
    m_prepared = true;
    // Positions from LogoConfig.ini are applied before the lists are filled.
    LogoLayout::apply(this, IniFile::load(layoutFile()));
    m_userBox->clear();
    m_staffBox->clear();
    const Result<QList<UserListEntry>> list = m_users.loginList();
    if (!list) {
        appLog(QStringLiteral("登录"), list.error());
        return;
    }
    for (const UserListEntry &u : list.value()) {
        // Each name carries its staff number as item data, which nameChosen reads back. Both lists
        // are filled in the same order, so index 0 of each is the same user.
        m_userBox->addItem(u.name, u.staffNumber);
        m_staffBox->addItem(QString::number(u.staffNumber));
    }
    if (!list.value().isEmpty()) {
        m_userBox->setCurrentIndex(0);
        m_staffBox->setCurrentIndex(0);
    }
    m_password->setFocus();
}

void LoginWindow::showEvent(QShowEvent *event)
{
    // Preparation waits for the first show, so a window that is built but never shown reads no
    // user list.
    if (!m_prepared)
        prepare();
    QDialog::showEvent(event);
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ver && event->type() == QEvent::MouseButtonDblClick) {
        saveLayout();
        // The double-click is consumed and goes no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::saveLayout()
{
    const Status s = LogoLayout::save(this, layoutFile());
    if (!s) {
        appLog(QStringLiteral("LogoConfig"), s.error());
        m_prompts.inform(this, kCaption, s.error());
        return;
    }
    m_prompts.inform(this, kCaption, QStringLiteral("保存成功!"));
}

void LoginWindow::nameChosen(int index)
{
    // Listed names carry their number. A name without item data is looked up by its text, and the
    // staff box is left unchanged when that lookup fails or finds nothing.
    const QVariant staff = m_userBox->itemData(index);
    if (staff.isValid()) {
        m_staffBox->setEditText(QString::number(staff.toInt()));
    } else {
        const Result<std::optional<int>> found = m_users.staffNumberOf(m_userBox->currentText());
        if (found && found.value())
            m_staffBox->setEditText(QString::number(*found.value()));
    }
    m_password->setFocus();
}

void LoginWindow::staffEdited()
{
    // The name is cleared first so it never stays beside a number it does not belong to. It is
    // refilled only when the number parses and nameOf succeeds.
    m_userBox->setEditText(QString());
    const std::optional<int> staff = UserRepository::parseStaffNumber(m_staffBox->currentText());
    if (!staff)
        return;
    const Result<QString> name = m_users.nameOf(*staff);
    if (name)
        m_userBox->setEditText(name.value());
}

void LoginWindow::tryLogin()
{
    const QString name = m_userBox->currentText().trimmed();
    if (name.isEmpty()) {
        m_prompts.inform(this, kCaption, UserRepository::enterNameText());
        return;
    }
    const QDateTime now = m_clock();
    // The throttle is checked before the database. A refusal here neither calls login nor records
    // another failure.
    if (!m_guard.mayTry(now)) {
        appLog(QStringLiteral("登录"),
               QStringLiteral("失败次数过多, 拒绝 工号=%1").arg(m_staffBox->currentText().left(20)));
        m_prompts.inform(this, kCaption,
                         QStringLiteral("登录失败次数过多，请%1秒后再试").arg(m_guard.secondsToWait(now)));
        return;
    }
    const Result<LoggedInUser, UserError> user = m_users.login(m_staffBox->currentText(), name, m_password->text());
    if (!user) {
        // Only refusals count toward the throttle. A database failure shows 连接失败 and leaves the
        // count unchanged.
        const bool refused = user.errorKind() == UserError::WrongPassword || user.errorKind() == UserError::NameMissing;
        if (refused)
            m_guard.recordFailure(now);
        m_prompts.inform(this, kCaption, refused ? user.error() : QStringLiteral("连接失败!"));
        m_password->selectAll();
        m_password->setFocus();
        return;
    }
    m_guard.recordSuccess();
    // The user is stored before accept() so runLogin can read it once exec returns.
    m_user = user.value();
    accept();
}

void LoginWindow::changePassword()
{
    const QString name = m_userBox->currentText().trimmed();
    if (name.isEmpty()) {
        m_prompts.inform(this, kCaption, UserRepository::enterNameText());
        return;
    }
    const QString staff = m_staffBox->currentText();
    // The typed password is checked before a new one is asked for; changePassword checks it again
    // when it writes.
    const UserStatus ok = m_users.verify(staff, name, m_password->text());
    if (!ok) {
        if (ok.errorKind() == UserError::Database) {
            m_prompts.inform(this, kCaption, QStringLiteral("连接失败!"));
            return;
        }
        appLog(QStringLiteral("登录"), QStringLiteral("修改密码: 密码错误 工号=%1").arg(staff.left(20)));
        m_prompts.inform(this, kCaption, UserRepository::changeNeedsLoginText());
        return;
    }
    QString fresh;
    // A cancel and an empty entry get the same message.
    if (!m_prompts.askSecret(this, QStringLiteral("修改用户密码   _"), QStringLiteral("请输入新密码   _"), fresh) ||
        fresh.isEmpty()) {
        m_prompts.inform(this, kCaption, QStringLiteral("输入内容为空,请重新点修改密码"));
        return;
    }
    const UserStatus changed = m_users.changePassword(staff, name, m_password->text(), fresh);
    if (!changed) {
        m_prompts.inform(this, kCaption, changed.error());
        return;
    }
    // The field now holds the new password, so pressing OK next logs in with it.
    m_password->setText(fresh);
    m_prompts.inform(this, kCaption, QStringLiteral("密码修改成功!"));
    if (!m_prompts.askYesNo(this, QStringLiteral("管理密码"), QStringLiteral("需要修改管理密码吗?     !")))
        return;
    QString management;
    // A cancel leaves management empty, so it counts as an empty entry and gets one more chance
    // before giving up.
    m_prompts.askSecret(this, QStringLiteral("管理密码   _"), QStringLiteral("请输入管理密码   _"), management);
    if (management.isEmpty()) {
        m_prompts.inform(this, kCaption, QStringLiteral("管理密码为空!,请重新输入"));
        m_prompts.askSecret(this, QStringLiteral("管理密码   _"), QStringLiteral("请输入管理密码   _"), management);
        if (management.isEmpty()) {
            m_prompts.inform(this, kCaption, QStringLiteral("管理密码为空!"));
            return;
        }
    }
    // Verified with the fresh password, because the login password has just changed.
    const UserStatus set = m_users.changeManagementPassword(staff, name, fresh, management);
    m_prompts.inform(this, kCaption, set ? QStringLiteral("管理密码设置成功!") : set.error());
}

void LoginWindow::openRegistration()
{
    RegisterUserDialog form(m_users, m_prompts, this);
    form.exec();
    // Leaving the registration window ends the program.
    reject();
}

} // namespace usws
