/*
 * Maps the case prompts onto the shell's UserPrompt. confirm and inform pass straight through, and
 * askSave translates the three-way answer into SaveAnswer.
 */
#include "CasePrompts.h"

#include "shell/UserPrompt.h"

namespace usws {

CasePrompts::SaveAnswer ShellCasePrompts::askSave(const QString &caption, const QString &text)
{
    // Any answer not matched by a case falls out of the switch and counts as Cancel.
    switch (m_prompt.askYesNoCancel(caption, text)) {
    case UserPrompt::Answer::Yes:
        return SaveAnswer::Yes;
    case UserPrompt::Answer::No:
        return SaveAnswer::No;
    case UserPrompt::Answer::Cancel:
        break;
    }
    return SaveAnswer::Cancel;
}

bool ShellCasePrompts::confirm(const QString &caption, const QString &text)
{
    return m_prompt.confirm(caption, text);
}

void ShellCasePrompts::inform(const QString &caption, const QString &text)
{
    m_prompt.inform(caption, text);
}

} // namespace usws
