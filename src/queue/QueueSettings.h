#pragma once

#include "config/SettingsCatalogue.h"

// The queue's keys in config.xml. Each is in the settings catalogue, which
// gives its default: read them with storedBool/storedInt/storedString.
namespace usws::queuekeys {

inline constexpr SettingRef UseUdp{u"/config/叫号系统", u"Check_UseUdp"};
inline constexpr SettingRef TextEncoding{u"/config/叫号系统", u"S_TextEncoding"};
// List every queue ("不限") instead of the chosen one.
inline constexpr SettingRef AnyQueue{u"/config/叫号系统", u"B_HuJiao_DuiLieNotLimit"};
inline constexpr SettingRef ShowHint{u"/config/叫号系统", u"check_showHint"};
inline constexpr SettingRef SnapLeft{u"/config/叫号系统", u"Check_SnapScreenLeft"};
inline constexpr SettingRef AllowedQueueIds{u"/config/叫号系统", u"允许的队列id"};
inline constexpr SettingRef DisableChosenCall{u"/config/叫号系统", u"B_Queue_DisableZhiDingHuJiao"};
inline constexpr SettingRef AppointmentFilter{u"/config/叫号系统", u"预约检索条件"};
inline constexpr SettingRef AutoRefresh{u"/config/叫号系统", u"B_Queue_AutoRefsh"};
inline constexpr SettingRef AutoRefreshSeconds{u"/config/叫号系统", u"i_QueueAutoRefshTimer"};
inline constexpr SettingRef LockAfterCall{u"/config/叫号系统", u"B_Lock_AfterHJ"};
inline constexpr SettingRef LockSeconds{u"/config/叫号系统", u"lockTime"};
inline constexpr SettingRef RegistrationInstead{u"/config/叫号系统", u"B_NZHjlstToDengJilst"};
inline constexpr SettingRef UseCallingSystem = keys::UseJH;
// The door screen's texts.
inline constexpr SettingRef RoomScreenMask{u"/config/RoomScreen", u"s_RoomScreenMask"};
inline constexpr SettingRef RoomScreenTipMask{u"/config/RoomScreen", u"S_RoomScreenMask_Tips"};
inline constexpr SettingRef RoomScreenHint{u"/config/RoomScreen", u"S_RoomScreenHint"};
// The queue window's place and its last queue.
inline constexpr SettingRef WindowLeft{u"/config/QueueFrom", u"left"};
inline constexpr SettingRef WindowTop{u"/config/QueueFrom", u"top"};
inline constexpr SettingRef WindowWidth{u"/config/QueueFrom", u"width"};
inline constexpr SettingRef WindowHeight{u"/config/QueueFrom", u"height"};
inline constexpr SettingRef Splitter{u"/config/QueueFrom", u"uMspliter"};
inline constexpr SettingRef LastQueue{u"/config/QueueFrom", u"tmpLastDuiLie"};

} // namespace usws::queuekeys
