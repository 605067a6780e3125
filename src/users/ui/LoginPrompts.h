#pragma once

#include <QString>

class QWidget;

namespace usws {

// The message boxes and input boxes of the user windows, behind a small
// interface so that tests can answer them and record what was shown.
class LoginPrompts
{
public:
    virtual ~LoginPrompts() = default;
    virtual void inform(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual bool askYesNo(QWidget *parent, const QString &caption, const QString &text) = 0;
    // A masked input box; nothing when cancelled.
    virtual bool askSecret(QWidget *parent, const QString &caption, const QString &label, QString &value) = 0;

    // The prompts used when none is given: the process's own (set at start,
    // so that unattended runs never meet a box), else Qt's standard boxes.
    static LoginPrompts &standard();
    static void setStandard(LoginPrompts *prompts);
};

class UserPrompt;

// The user windows' prompts through the shell's prompt: messages and
// questions take the same path as every other subsystem's (and so print to
// standard error in an unattended run); the masked input box stays a dialog,
// since only a person at the login window is asked for a password.
class ShellLoginPrompts final : public LoginPrompts
{
public:
    explicit ShellLoginPrompts(UserPrompt &prompt)
        : m_prompt(prompt)
    {}
    void inform(QWidget *parent, const QString &caption, const QString &text) override;
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text) override;
    bool askSecret(QWidget *parent, const QString &caption, const QString &label, QString &value) override;

private:
    UserPrompt &m_prompt;
};

} // namespace usws
