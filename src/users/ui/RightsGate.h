#pragma once

#include "users/LoggedInUser.h"

#include <QString>

class QWidget;

namespace usws {

class LoginPrompts;

// The check every command guarded by a right goes through: true when the
// user holds it; otherwise the refusal is logged and shown ("    您没有权限来
// 执行此操作！" with the caption "权限管理", or the command's own text).
bool requireRight(const LoggedInUser &user, Right right, QWidget *parent, const QString &command = {});
bool requireRight(const LoggedInUser &user, Right right, QWidget *parent, const QString &refusalText,
                  const QString &caption, const QString &command);

// Where refusals are shown; the standard message boxes unless set (tests).
void setRightsPrompts(LoginPrompts *prompts);

} // namespace usws
