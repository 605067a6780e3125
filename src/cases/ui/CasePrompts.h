#pragma once

#include <QString>

namespace usws {

class UserPrompt;

// The questions and messages of the new-case commands, behind an interface
// so that tests can answer them.
class CasePrompts
{
public:
    enum class SaveAnswer { Yes, No, Cancel };
    virtual ~CasePrompts() = default;
    // Yes/no/cancel, kept on top of every window.
    virtual SaveAnswer askSave(const QString &caption, const QString &text) = 0;
    // OK/cancel; true for OK.
    virtual bool confirm(const QString &caption, const QString &text) = 0;
    virtual void inform(const QString &caption, const QString &text) = 0;
};

// The real thing: the shell's prompts, so that unattended runs never block.
class ShellCasePrompts final : public CasePrompts
{
public:
    explicit ShellCasePrompts(UserPrompt &prompt)
        : m_prompt(prompt)
    {}
    SaveAnswer askSave(const QString &caption, const QString &text) override;
    bool confirm(const QString &caption, const QString &text) override;
    void inform(const QString &caption, const QString &text) override;

private:
    UserPrompt &m_prompt;
};

} // namespace usws
