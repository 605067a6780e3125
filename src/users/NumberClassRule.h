#pragma once

#include "LoggedInUser.h"

#include <QStringList>

namespace usws {

// The number-class list and the patient-name field follow the user's rights;
// run when a case is created or opened and when the user changes.
struct NumberClassState
{
    QStringList classes;
    bool nameFieldEnabled = false;
};

// "绿色通道" is offered (once) only with B_useGreenMethod; the name field is
// enabled by B_EnableInputPname, and always for a green-channel case of a
// user who may use that class.
NumberClassState applyNumberClassRule(const LoggedInUser &user, const QStringList &classes,
                                      const QString &currentClass);

QString greenChannelClass(); // "绿色通道"

} // namespace usws
