#pragma once

#include "config/SettingsCatalogue.h"

namespace usws::queuekeys {

// "/config/叫号系统"
// Keys the settings catalogue also holds are read with its defaults
// (storedBool/storedString); the others give their default where read.
inline constexpr SettingRef UseUdp{u"/config/叫号系统", u"Check_UseUdp"};                            // true
inline constexpr SettingRef TextEncoding{u"/config/叫号系统", u"S_TextEncoding"};                    // "GBK"
inline constexpr SettingRef AnyQueue{u"/config/叫号系统", u"B_HuJiao_DuiLieNotLimit"};               // false, "不限"
inline constexpr SettingRef ShowHint{u"/config/叫号系统", u"check_showHint"};                        // false
inline constexpr SettingRef SnapLeft{u"/config/叫号系统", u"Check_SnapScreenLeft"};                  // false
inline constexpr SettingRef AllowedQueueIds{u"/config/叫号系统", u"允许的队列id"};                   // ""
inline constexpr SettingRef DisableChosenCall{u"/config/叫号系统", u"B_Queue_DisableZhiDingHuJiao"}; // false
inline constexpr SettingRef AppointmentFilter{u"/config/叫号系统", u"预约检索条件"};                 // 0
inline constexpr SettingRef AutoRefresh{u"/config/叫号系统", u"B_Queue_AutoRefsh"};                  // false
inline constexpr SettingRef AutoRefreshSeconds{u"/config/叫号系统", u"i_QueueAutoRefshTimer"};       // 10
inline constexpr SettingRef LockAfterCall{u"/config/叫号系统", u"B_Lock_AfterHJ"};                   // false
inline constexpr SettingRef LockSeconds{u"/config/叫号系统", u"lockTime"};                           // 30
inline constexpr SettingRef RegistrationInstead{u"/config/叫号系统", u"B_NZHjlstToDengJilst"};       // false
inline constexpr SettingRef UseCallingSystem{u"/config/叫号系统", u"B_useJH"};                       // false
// "/config/RoomScreen"
inline constexpr SettingRef RoomScreenMask{u"/config/RoomScreen", u"s_RoomScreenMask"};
inline constexpr SettingRef RoomScreenTipMask{u"/config/RoomScreen", u"S_RoomScreenMask_Tips"};
inline constexpr SettingRef RoomScreenHint{u"/config/RoomScreen", u"S_RoomScreenHint"}; // "祝您健康!"
// "/config/QueueFrom": the window's place
inline constexpr SettingRef WindowLeft{u"/config/QueueFrom", u"left"};         // 0
inline constexpr SettingRef WindowTop{u"/config/QueueFrom", u"top"};           // 20
inline constexpr SettingRef WindowWidth{u"/config/QueueFrom", u"width"};       // 1024
inline constexpr SettingRef WindowHeight{u"/config/QueueFrom", u"height"};     // 800
inline constexpr SettingRef Splitter{u"/config/QueueFrom", u"uMspliter"};      // 250
inline constexpr SettingRef LastQueue{u"/config/QueueFrom", u"tmpLastDuiLie"}; // "不限"

inline QString section(const SettingRef &r)
{
    return QString::fromUtf16(r.section);
}
inline QString key(const SettingRef &r)
{
    return QString::fromUtf16(r.key);
}

} // namespace usws::queuekeys
