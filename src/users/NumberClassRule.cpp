/*
 * Fits the class list and the name field to the user's green-channel and name-input rights.
 */
#include "users/NumberClassRule.h"

namespace usws {

QString greenChannelClass()
{
    return QStringLiteral("绿色通道");
}

NumberClassState applyNumberClassRule(const LoggedInUser &user, const QStringList &classes, const QString &currentClass)
{
    NumberClassState state;
    state.classes = classes;
    // Removing before appending leaves the green class at most once and at the end: [A, green, B]
    // becomes [A, B, green] with the right, and [A, B] without it.
    state.classes.removeAll(greenChannelClass());
    if (user.B_useGreenMethod())
        state.classes.append(greenChannelClass());
    state.nameFieldEnabled =
        user.B_EnableInputPname() || (user.B_useGreenMethod() && currentClass == greenChannelClass());
    return state;
}

} // namespace usws
