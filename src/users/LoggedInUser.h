#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace usws {

// The rights a user may hold, one per flag of the logged-in user's record.
enum class Right {
    DengJi,                               // B_DengJi: register and create cases
    DelRecord,                            // B_DelRecord: delete case records
    EditReport,                           // B_EditReport: save reports
    PrinttoPaper,                         // B_PrinttoPaper: print on paper
    UptoPacs,                             // B_uptoPacs
    SysSetup,                             // B_SysSetup: settings and device dialogs
    EditOtherReport,                      // B_EditOtherReport
    InAndOut,                             // B_inAndOut: export, open files and folders
    EditReportOnPrintView,                // B_EditReportOnPrintView
    ChangeJianChaDocNameOnEditEditReport, // change the examining doctor
    ChangeSheHeDocNameOnEditEditReport,   // change the reviewing doctor
    CanPrintAfter7Day,                    // B_CanPrintAfter7Day
    DisablReportAfterPrint,               // B_DisablReportAfterPrint
    EnablePrintNoName,                    // B_EnablePrintNoName
    UseGreenMethod,                       // B_useGreenMethod
    EnableInputPname,                     // B_EnableInputPname
    EnableEditMod,                        // B_EnableEditMod
    HisFeeChange,                         // B_HisFeeChange
    IsManger,                             // B_IsManger
    CanUseSecondPwd,                      // B_CanUseSecondPwd
};

constexpr int RightCount = 20;

// The column of vusermanger (and usis_role) that holds a right.
QString rightColumn(Right right);
// The right whose column is `column` ("B_SysSetup"); nothing for other names.
std::optional<Right> rightFromColumn(const QString &column);
QList<Right> allRights();

// The logged-in user. It holds no password: passwords are read only by the
// verification of one row (UserRepository).
struct LoggedInUser
{
    QString UserName;
    QString StaffNumber = QStringLiteral("-1"); // decimal; "-1" when no user is loaded
    std::array<bool, RightCount> rights{};      // indexed by Right
    bool MayEditReleased = false;

    bool has(Right right) const { return rights[static_cast<int>(right)]; }
    void set(Right right, bool on) { rights[static_cast<int>(right)] = on; }
    bool isLoaded() const { return StaffNumber != QLatin1String("-1"); }
    int staff() const { return StaffNumber.toInt(); }

    // Named accessors as the other subsystems call them.
    bool B_DengJi() const { return has(Right::DengJi); }
    bool B_DelRecord() const { return has(Right::DelRecord); }
    bool B_EditReport() const { return has(Right::EditReport); }
    bool B_PrinttoPaper() const { return has(Right::PrinttoPaper); }
    bool B_uptoPacs() const { return has(Right::UptoPacs); }
    bool B_SysSetup() const { return has(Right::SysSetup); }
    bool B_EditOtherReport() const { return has(Right::EditOtherReport); }
    bool B_inAndOut() const { return has(Right::InAndOut); }
    bool B_EditReportOnPrintView() const { return has(Right::EditReportOnPrintView); }
    bool B_ChangeJianChaDocNameOnEditEditReport() const { return has(Right::ChangeJianChaDocNameOnEditEditReport); }
    bool B_ChangeSheHeDocNameOnEditEditReport() const { return has(Right::ChangeSheHeDocNameOnEditEditReport); }
    bool B_CanPrintAfter7Day() const { return has(Right::CanPrintAfter7Day); }
    bool B_DisablReportAfterPrint() const { return has(Right::DisablReportAfterPrint); }
    bool B_EnablePrintNoName() const { return has(Right::EnablePrintNoName); }
    bool B_useGreenMethod() const { return has(Right::UseGreenMethod); }
    bool B_EnableInputPname() const { return has(Right::EnableInputPname); }
    bool B_EnableEditMod() const { return has(Right::EnableEditMod); }
    bool B_HisFeeChange() const { return has(Right::HisFeeChange); }
    bool B_IsManger() const { return has(Right::IsManger); }
    bool B_CanUseSecondPwd() const { return has(Right::CanUseSecondPwd); }
};

// The standard refusal.
QString noRightText();    // "    您没有权限来执行此操作！"
QString noRightCaption(); // "权限管理"

// The one check every guarded command goes through: true when `user` holds
// `right`; otherwise logs the refusal (title "权限管理", the right's name and
// the command) and returns false. Windows show the refusal through
// requireRight() of the users_ui library.
bool checkRight(const LoggedInUser &user, Right right, const QString &command = {});
// The same check for callers that name the right by its column; an unknown
// name is refused.
bool checkRightNamed(const LoggedInUser &user, const QString &column, const QString &command = {});

} // namespace usws
