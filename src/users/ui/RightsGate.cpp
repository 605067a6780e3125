/*
 * Lets commands check a right with checkRight and show a refusal message when it is missing; the
 * second overload takes its own message and caption.
 */
#include "users/ui/RightsGate.h"

#include "users/ui/LoginPrompts.h"

namespace usws {

namespace {
// When null, LoginPrompts::standard() shows the refusal.
LoginPrompts *g_prompts = nullptr;
}

void setRightsPrompts(LoginPrompts *prompts)
{
    g_prompts = prompts;
}

bool requireRight(const LoggedInUser &user, Right right, QWidget *parent, const QString &command)
{
    return requireRight(user, right, parent, noRightText(), noRightCaption(), command);
}

bool requireRight(const LoggedInUser &user, Right right, QWidget *parent, const QString &refusalText,
                  const QString &caption, const QString &command)
{
    if (checkRight(user, right, command))
        return true;
    LoginPrompts &prompts = g_prompts ? *g_prompts : LoginPrompts::standard();
    prompts.inform(parent, caption, refusalText);
    return false;
}

} // namespace usws
