/*
 * Provides the default LoginPrompts, built on Qt message and input boxes, plus a process-wide hook
 * that lets another implementation take its place. standard() returns the prompts installed with
 * setStandard when there are any, else one function-local StandardPrompts created on first use.
 * ShellLoginPrompts forwards messages and questions to UserPrompt but borrows StandardPrompts'
 * masked input dialog.
 */
#include "users/ui/LoginPrompts.h"

#include "shell/UserPrompt.h"

#include <QInputDialog>
#include <QMessageBox>

namespace usws {

namespace {
class StandardPrompts final : public LoginPrompts
{
public:
    void inform(QWidget *parent, const QString &caption, const QString &text) override
    {
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
        // Keeps the information box above other windows.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text) override
    {
        // No is the default button, so accepting the box without choosing answers no.
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
    bool askSecret(QWidget *parent, const QString &caption, const QString &label, QString &value) override
    {
        return askSecretInDialog(parent, caption, label, value);
    }

    static bool askSecretInDialog(QWidget *parent, const QString &caption, const QString &label, QString &value)
    {
        bool ok = false;
        // A cancelled dialog clears value; the return value alone tells a cancel from an empty
        // entry confirmed with OK.
        value = QInputDialog::getText(parent, caption, label, QLineEdit::Password, QString(), &ok);
        if (!ok)
            value.clear();
        return ok;
    }
};

// Not owned: setStandard stores the pointer as given, so the object must outlive every use of
// standard(). Passing nullptr brings back the Qt boxes.
LoginPrompts *g_standard = nullptr;
} // namespace

LoginPrompts &LoginPrompts::standard()
{
    static StandardPrompts prompts;
    return g_standard ? *g_standard : prompts;
}

void LoginPrompts::setStandard(LoginPrompts *prompts)
{
    g_standard = prompts;
}

void ShellLoginPrompts::inform(QWidget *, const QString &caption, const QString &text)
{
    m_prompt.inform(caption, text);
}

bool ShellLoginPrompts::askYesNo(QWidget *, const QString &caption, const QString &text)
{
    return m_prompt.askYesNo(caption, text, false);
}

bool ShellLoginPrompts::askSecret(QWidget *parent, const QString &caption, const QString &label, QString &value)
{
    // parent is used only here; inform and askYesNo ignore it.
    return StandardPrompts::askSecretInDialog(parent, caption, label, value);
}

} // namespace usws
