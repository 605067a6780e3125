/*
 * Maps each Right to its column name and back, and performs the logged refusal that guarded
 * commands go through. The column table is indexed by the enum's integer value, so the table and
 * the enum must list the rights in the same order.
 */
#include "LoggedInUser.h"

#include "core/AppLog.h"

namespace usws {

namespace {
const std::array<const char *, RightCount> kColumns = {
    "B_DengJi",
    "B_DelRecord",
    "B_EditReport",
    "B_PrinttoPaper",
    "B_uptoPacs",
    "B_SysSetup",
    "B_EditOtherReport",
    "B_inAndOut",
    "B_EditReportOnPrintView",
    "B_ChangeJianChaDocNameOnEditEditReport",
    "B_ChangeSheHeDocNameOnEditEditReport",
    "B_CanPrintAfter7Day",
    "B_DisablReportAfterPrint",
    "B_EnablePrintNoName",
    "B_useGreenMethod",
    "B_EnableInputPname",
    "B_EnableEditMod",
    "B_HisFeeChange",
    "B_IsManger",
    "B_CanUseSecondPwd",
};
} // namespace

QString rightColumn(Right right)
{
    return QString::fromLatin1(kColumns[static_cast<int>(right)]);
}

std::optional<Right> rightFromColumn(const QString &column)
{
    // A linear, case-sensitive search: "b_syssetup" finds nothing.
    for (int i = 0; i < RightCount; ++i) {
        if (column == QLatin1String(kColumns[size_t(i)]))
            return static_cast<Right>(i);
    }
    return std::nullopt;
}

QList<Right> allRights()
{
    QList<Right> list;
    for (int i = 0; i < RightCount; ++i)
        list << static_cast<Right>(i);
    return list;
}

QString noRightText()
{
    return QStringLiteral("    您没有权限来执行此操作！");
}

QString noRightCaption()
{
    return QStringLiteral("权限管理");
}

bool checkRight(const LoggedInUser &user, Right right, const QString &command)
{
    if (user.has(right))
        return true;
    // The record names the right's column and the user's staff number, and the command when one is
    // given, for example "B_SysSetup refused for 工号=12 (settings)".
    QString text = QStringLiteral("%1 refused for 工号=%2").arg(rightColumn(right), user.StaffNumber);
    if (!command.isEmpty())
        text += QStringLiteral(" (%1)").arg(command);
    appLog(noRightCaption(), text);
    return false;
}

} // namespace usws

namespace usws {

bool checkRightNamed(const LoggedInUser &user, const QString &column, const QString &command)
{
    const std::optional<Right> right = rightFromColumn(column);
    // A name outside the table is logged and refused, so a misspelt column denies the command
    // rather than allowing it.
    if (!right) {
        appLog(noRightCaption(), QStringLiteral("unknown right %1 refused").arg(column));
        return false;
    }
    return checkRight(user, *right, command);
}

} // namespace usws
