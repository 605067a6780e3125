/*
 * Holds the table of every config.xml setting the program knows, each with section, key, type,
 * default text, a group tag and on some rows an effect value, and reads settings through it.
 * findSetting looks a key up in the table; the stored* helpers read config.xml typed, with the
 * table's default passed along. StartupSettings keeps a copy of all of them in a hash keyed by
 * section and key: readStation fills it from config.xml and the secrets file, value answers from
 * it or from the table, and apply changes one entry and announces the change through its notifier.
 */
#include "SettingsCatalogue.h"

#include "SecretStore.h"
#include "core/ConfigStore.h"

using namespace Qt::StringLiterals;

namespace usws {

// Built once, on the first call, as a function-local static; C++ runs that initialisation once
// even with concurrent first calls, and the returned reference and every pointer findSetting hands
// out stay valid for the rest of the program.
const QList<SettingDef> &startupSettingsCatalogue()
{
    // A setting is identified by section and key together, compared exactly: port under
    // /config/FootSwich, /config/Dastrel and /config/叫号系统 is three settings, and sections
    // differing only in letter case, such as /config/part and /config/Part, are separate rows. The
    // default is text and takes the row's type only when read, so "800" becomes the int 800. The
    // sixth field is given only on some rows; the others get SettingDef's value for an omitted
    // field.
    static const QList<SettingDef> table{
        {u"/config/Application"_s, u"Demo"_s, SettingType::Bool, u"false"_s, u"app"_s, SettingEffect::NextStart},
        {u"/config/DataBase"_s, u"MainDBLinkFile"_s, SettingType::String, u""_s, u"cases"_s},
        {u"/config/FileTran"_s, u"B_userFtp"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/FileTrans"_s, u"B_useUNCDownFile"_s, SettingType::Bool, u"true"_s, u"integration"_s},
        {u"/config/FileTrans"_s, u"B_UseFTPDownFile"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/FileTrans"_s, u"RftpInfo_server"_s, SettingType::String, u""_s, u"integration"_s},
        {u"/config/FileTrans"_s, u"RftpInfo_user"_s, SettingType::String, u""_s, u"integration"_s},
        {u"/config/FileTrans"_s, u"RftpInfo_pwd"_s, SettingType::String, u""_s, u"integration"_s},
        {u"/config/FileTrans"_s, u"RftpInfo_rootDir"_s, SettingType::String, u"/"_s, u"integration"_s},
        {u"/config/FileTrans"_s, u"RftpInfo_port"_s, SettingType::Int, u"21"_s, u"integration"_s},
        {u"/config/NetCheck"_s, u"s_ServerIp"_s, SettingType::String, u"127.0.0.1"_s, u"cases"_s},
        {u"/config/NetCheck"_s, u"s_ServerPort"_s, SettingType::String, u"80"_s, u"cases"_s},
        {u"/config/NetCheck"_s, u"B_CheckNetconect"_s, SettingType::Bool, u"false"_s, u"cases"_s},
        {u"/config/NetCheck"_s, u"B_CheckSqlServerPort"_s, SettingType::Bool, u"false"_s, u"cases"_s},
        {u"/config/report"_s, u"B_useFirstImgToPrintBox"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/VideoGrabber"_s, u"VideoSourceIndex"_s, SettingType::Int, u"0"_s, u"app"_s},
        {u"/config/VideoGrabber"_s, u"VideoSourceName"_s, SettingType::String, u"Default_Video_Device"_s, u"app"_s},
        {u"/config/video"_s, u"ds_VideoSourceIndex"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"ds_videoStandardIndex"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"ds_VideoInputIndex"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"ds_VideoSizeIndex"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"dvsg_video_deinterlacing"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"B_vt_videoGeHang"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/video"_s, u"ds_videocompressIndex"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"ds_iCapDelay"_s, SettingType::Int, u"800"_s, u"capture"_s},
        {u"/config/VideoCard"_s, u"type"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/GaoPaiYi"_s, u"Gpy_AppTitle"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/LCZD"_s, u"B_AutoRemberLCZD"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainFrom"_s, u"B_ShowDirectPrintButton"_s, SettingType::Bool, u"false"_s, u"app"_s,
         SettingEffect::NextStart},
        {u"/config/modform"_s, u"B_ModInsertAddToLast"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/mod"_s, u"B_ShowModTreeFrom"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/ServerStore"_s, u"S_ServerSahrePath"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/ServerStore"_s, u"S_serverUser"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/ServerStore"_s, u"S_ServerPwd"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/ServerStore"_s, u"B_NetuseSharePathOnStart"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm"_s, u"B_AfterCap_ts_capSshow"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm"_s, u"Port_Select_index"_s, SettingType::Int, u"0"_s, u"app"_s},
        {u"/config/MainForm"_s, u"B_useTiJian_ReturnPort"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm"_s, u"B_useHis_ReturnPort"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm"_s, u"VideoWindow_width"_s, SettingType::Int, u"640"_s, u"app"_s, SettingEffect::NextStart},
        {u"/config/MainForm"_s, u"VideoWindow_height"_s, SettingType::Int, u"480"_s, u"app"_s,
         SettingEffect::NextStart},
        {u"/config/MainForm"_s, u"B_AutoInsertJieHeLinchuan"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm/toolbar"_s, u"canke"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm/toolbar"_s, u"celing"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm/toolbar"_s, u"lishi"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm/toolbar"_s, u"xinzang"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/MainForm/toolbar"_s, u"tuichu"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/mainform"_s, u"mainsplter"_s, SettingType::Int, u"999"_s, u"app"_s},
        {u"/config/PrtImageCut"_s, u"Autocut"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Net"_s, u"B_NetMontor"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Net"_s, u"S_NetMontorPath"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/Joy"_s, u"B_useJoyControl"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/Joy"_s, u"I_JoyTimer"_s, SettingType::Int, u"125"_s, u"capture"_s},
        {u"/config/Joy"_s, u"I_joyBt1"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/Joy"_s, u"I_joyBt2"_s, SettingType::Int, u"1"_s, u"capture"_s},
        {u"/config/Joy"_s, u"I_joyBt3"_s, SettingType::Int, u"2"_s, u"capture"_s},
        {u"/config/Joy"_s, u"I_joyBt4"_s, SettingType::Int, u"3"_s, u"capture"_s},
        {u"/config/Joy"_s, u"I_JoyDelayCanCap"_s, SettingType::Int, u"500"_s, u"capture"_s},
        {u"/config/HIS"_s, u"B_LockHisPort"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/HIS"_s, u"B_UseEasyHisPort"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/HIS"_s, u"FangLouFei_System"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/HIS"_s, u"useHisPort"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/HIS"_s, u"B_Retun_ToTJOnPrintView"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/HIS"_s, u"B_Retun_ToHisOnPrintView"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/HIS"_s, u"B_return_ReportFinsher"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/Competence"_s, u"I_FenZhong_ReportEditTimeLimt"_s, SettingType::Int, u"120"_s, u"cases"_s},
        {u"/config/Room"_s, u"Room_filterString"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/CeLiang"_s, u"B_UseWordCeLiang"_s, SettingType::Bool, u"false"_s, u"imaging"_s},
        {u"/config/Record"_s, u"vt133_RecordType"_s, SettingType::Int, u"0"_s, u"app"_s},
        {u"/config/叫号系统"_s, u"B_NZHjlstToDengJilst"_s, SettingType::Bool, u"false"_s, u"queue"_s},
        {u"/config/叫号系统"_s, u"B_useJH"_s, SettingType::Bool, u"false"_s, u"queue"_s},
        {u"/config/叫号系统"_s, u"B_Queue_AutoRefsh"_s, SettingType::Bool, u"false"_s, u"queue"_s},
        {u"/config/叫号系统"_s, u"i_QueueAutoRefshTimer"_s, SettingType::Int, u"10"_s, u"queue"_s},
        {u"/config/叫号系统"_s, u"B_Lock_AfterHJ"_s, SettingType::Bool, u"false"_s, u"queue"_s},
        {u"/config/叫号系统"_s, u"lockTime"_s, SettingType::Int, u"30"_s, u"queue"_s},
        {u"/config/叫号系统"_s, u"Screen_ip"_s, SettingType::String, u"127.0.0.1"_s, u"queue"_s},
        {u"/config/叫号系统"_s, u"port"_s, SettingType::Int, u"8192"_s, u"queue"_s},
        {u"/config/SQD"_s, u"B_HintSanSQD"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/SQD"_s, u"B_DisplaySQDViewButtonOnMainForm"_s, SettingType::Bool, u"false"_s, u"app"_s,
         SettingEffect::NextStart},
        {u"/config/SQD"_s, u"S_SQD_LocalFn"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/RightTab"_s, u"B_UseTab_Celiang"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/RightTab"_s, u"B_useTab_ChangYongCiTiao"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/RightTab"_s, u"B_UseTab_TeShuFuHao"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/RightTab"_s, u"B_UseTab_DengJiInfo"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/RightTab"_s, u"B_useTitleOpenHouTaiCap"_s, SettingType::Bool, u"true"_s, u"app"_s},
        {u"/config/Capture"_s, u"caphotkey"_s, SettingType::Int, u"118"_s, u"app"_s},
        {u"/config/Capture"_s, u"capcont"_s, SettingType::Int, u"40"_s, u"app"_s, SettingEffect::NextLogin},
        {u"/config/Capture"_s, u"scanhotkey"_s, SettingType::Int, u"120"_s, u"app"_s},
        {u"/config/Capture"_s, u"gpy_hotkey"_s, SettingType::Int, u"121"_s, u"app"_s},
        {u"/config/Capture"_s, u"QuickHouTai_hotkey"_s, SettingType::Int, u"122"_s, u"app"_s},
        {u"/config/Capture"_s, u"FootSwichHouTai"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Capture"_s, u"Cap_Beep"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Capture"_s, u"B_BeepUseSpeaker"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Capture"_s, u"UseHouTaiCap"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Store"_s, u"DeleteEmptyBingLI"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Store"_s, u"ForceAutoSave"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/FootSwich"_s, u"port"_s, SettingType::String, u"COM1"_s, u"capture"_s},
        {u"/config/FootSwich"_s, u"footswitchdelay"_s, SettingType::Int, u"1000"_s, u"capture"_s,
         SettingEffect::NextStart},
        {u"/config/FootSwich"_s, u"footswitchoff"_s, SettingType::Bool, u"false"_s, u"capture"_s,
         SettingEffect::NextStart},
        {u"/config/FootSwich"_s, u"FootSwich_DownTime_Start"_s, SettingType::Int, u"2"_s, u"capture"_s},
        {u"/config/part"_s, u"B_useImgDongTaiFanda"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/part"_s, u"B_JcBWuseGrid"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Part"_s, u"B_AutoSelect_NotExamPart"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/patient"_s, u"CreateNewPatientArterPrinted"_s, SettingType::Bool, u"true"_s, u"app"_s},
        {u"/config/Patient"_s, u"Default_OpenLastPatient"_s, SettingType::Bool, u"false"_s, u"cases"_s},
        {u"/config/YinYangXing"_s, u"B_ForceYinYanXing"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/医院"_s, u"院标"_s, SettingType::String, u""_s, u"app"_s, SettingEffect::NextStart},
        {u"/config/医院"_s, u"医院名称"_s, SettingType::String, u"xx人民医院"_s, u"app"_s, SettingEffect::NextLogin},
        {u"/config/Dastrel"_s, u"port"_s, SettingType::Int, u"5600"_s, u"app"_s},
        {u"/config/Dastrel"_s, u"ip"_s, SettingType::String, u"127.0.0.1"_s, u"app"_s},
        {u"/config/模板"_s, u"usePartWindow"_s, SettingType::Bool, u"false"_s, u"cases"_s},
        {u"/config/模板"_s, u"ChangYounModeAdded"_s, SettingType::Bool, u"false"_s, u"authoring"_s},
        {u"/config/模板"_s, u"useChangYongMode"_s, SettingType::Bool, u"false"_s, u"authoring"_s},
        {u"/config/模板"_s, u"ModSend_HintSelected"_s, SettingType::Bool, u"false"_s, u"authoring"_s},
        {u"/config/模板"_s, u"UseThirdMode"_s, SettingType::Bool, u"false"_s, u"authoring"_s},
        {u"/config/模板"_s, u"ModdAdd_JY"_s, SettingType::Bool, u"true"_s, u"authoring"_s},
        {u"/config/测量表格"_s, u"B_useGridjpgCut"_s, SettingType::Bool, u"true"_s, u"app"_s},
        {u"/config/Print"_s, u"WordPrint"_s, SettingType::Bool, u"false"_s, u"output"_s},
        {u"/config/Print"_s, u"DefaultRptFmt"_s, SettingType::String, u"a4.fr3"_s, u"output"_s},
        {u"/config/Print"_s, u"Wysiwyg"_s, SettingType::Bool, u"false"_s, u"output"_s},
        {u"/config/Print"_s, u"showprintdialog"_s, SettingType::Bool, u"false"_s, u"output"_s},
        {u"/config/other"_s, u"AutoFreeMemory"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/pacs"_s, u"B_UseOutImgDir"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/pacs"_s, u"Pacs_workListScu_AE"_s, SettingType::String, u"ge"_s, u"integration"_s},
        {u"/config/pacs"_s, u"opendicom"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/pacs"_s, u"B_StartWorkListMOde"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/pacs"_s, u"B_useWebUpload"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/pacs"_s, u"S_WebUPloadAddress"_s, SettingType::String, u""_s, u"integration"_s},
        {u"/config/pacs"_s, u"useDicomReceivedImgTab"_s, SettingType::Bool, u"false"_s, u"integration"_s},
        {u"/config/pacs"_s, u"orlenta_address"_s, SettingType::String, u""_s, u"integration"_s},
        {u"/config/报告编辑器"_s, u"DeleteEnter"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/报告编辑器"_s, u"RichWidth"_s, SettingType::Int, u"620"_s, u"app"_s, SettingEffect::NextStart},
        {u"/config/招告编辑器"_s, u"ReportFontSize"_s, SettingType::Int, u"12"_s, u"app"_s},
        {u"/config/Richedit"_s, u"sj_color"_s, SettingType::String, u"clWindow"_s, u"app"_s},
        {u"/config/Richedit"_s, u"ts_color"_s, SettingType::String, u"clWindow"_s, u"app"_s},
        {u"/config/ReportTitle"_s, u"title_num"_s, SettingType::Int, u"0"_s, u"app"_s},
        {u"/config/ReportTitle"_s, u"报告标题"_s, SettingType::String, u"超声检查报告单"_s, u"app"_s},
        {u"/config/WorkRoom"_s, u"WorkRoomName"_s, SettingType::String, u"超声一室"_s, u"app"_s},
        {u"/config/Workroom"_s, u"WorkRoomClass"_s, SettingType::String, u"超声一科"_s, u"app"_s},
        {u"/config/Display"_s, u"ScreenDisplayTag_Auto"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/Display"_s, u"screenSelfWidth"_s, SettingType::Int, u"1440"_s, u"app"_s, SettingEffect::NextStart},
        {u"/config/Display"_s, u"screenselftHeight"_s, SettingType::Int, u"900"_s, u"app"_s, SettingEffect::NextStart},
        {u"/config/Display"_s, u"Videopanel_W_h"_s, SettingType::Int, u"0"_s, u"app"_s},
        {u"config/FireTran"_s, u"B_ClosrFireTran"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/dgc133"_s, u"dgc133cap_useNeiFunc"_s, SettingType::Bool, u"true"_s, u"app"_s},
        {u"/config/dgc133"_s, u"dgc133inputNumber"_s, SettingType::Int, u"0"_s, u"app"_s},
        {u"/config/录像"_s, u"WmvPrxFile"_s, SettingType::String, u""_s, u"capture"_s},
        {u"/config/录像"_s, u"UseWMEconfig"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/录像"_s, u"RecordDevice"_s, SettingType::String, u"Default_Video_Device"_s, u"capture"_s},
        {u"/config/RoomScreen"_s, u"B_useRoomScreen"_s, SettingType::Bool, u"false"_s, u"queue"_s},
        {u"/config/RoomScreen"_s, u"S_RoomScreenIp"_s, SettingType::String, u"127.0.0.1"_s, u"queue"_s},
        {u"/config/RoomScreen"_s, u"I_RoomScreenPort"_s, SettingType::Int, u"6688"_s, u"queue"_s},
        {u"/config/RoomScreen"_s, u"s_RoomScreenMask"_s, SettingType::String, u"#WAITOR::NAME={name}&WINID={num}"_s,
         u"queue"_s},
        {u"/config/RoomScreen"_s, u"S_RoomScreenMask_Tips"_s, SettingType::String, u"#TIP::{tipinfo}#"_s, u"queue"_s},
        {u"/config/RoomScreen"_s, u"S_RoomScreenHint"_s, SettingType::String, u"祝您健康!"_s, u"queue"_s},
        {u"/config/ImageCut"_s, u"top"_s, SettingType::Int, u"0"_s, u"imaging"_s},
        {u"/config/ImageCut"_s, u"left"_s, SettingType::Int, u"0"_s, u"imaging"_s},
        {u"/config/ImageCut"_s, u"width"_s, SettingType::Int, u"768"_s, u"imaging"_s},
        {u"/config/ImageCut"_s, u"height"_s, SettingType::Int, u"0"_s, u"imaging"_s},
        {u"/config/WriteReport"_s, u"B_capRptStatusSplite"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/TodayList"_s, u"B_useCurrentList_BeforeAndAfterOnday"_s, SettingType::Bool, u"false"_s, u"cases"_s},
        {u"/config/AutoSave"_s, u"B_AutoSaveWhenNameEdited"_s, SettingType::Bool, u"true"_s, u"cases"_s},
        {u"/config/dongtaifangda"_s, u"i_DongTaiFangDaWidth"_s, SettingType::Int, u"720"_s, u"imaging"_s},
        {u"/config/dongtaifangda"_s, u"i_DongTaiFangDaHeight"_s, SettingType::Int, u"576"_s, u"imaging"_s},
        {u"/config/Item"_s, u"B_ForceSeletPartItem"_s, SettingType::Bool, u"true"_s, u"app"_s},
        {u"/config/CustomUI"_s, u"B_useExFiedNvarchar0"_s, SettingType::Bool, u"false"_s, u"app"_s},
        {u"/config/CustomUI"_s, u"ExFiedNvarchar0"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/设备"_s, u"设备型号"_s, SettingType::String, u""_s, u"app"_s},
        {u"/config/超声号"_s, u"NO"_s, SettingType::Int, u"0"_s, u"cases"_s},
        {u"/config/超声号"_s, u"前缀"_s, SettingType::String, u"cs"_s, u"cases"_s},
        {u"/config/超声号"_s, u"分隔符"_s, SettingType::String, u"-"_s, u"cases"_s},
        {u"/config/超声号"_s, u"日期格式"_s, SettingType::String, u"yyyy-mm-dd"_s, u"cases"_s},
        {u"/config/Font"_s, u"style"_s, SettingType::String, u"[]"_s, u"authoring"_s},
        {u"/config/Font"_s, u"name"_s, SettingType::String, u"宋体"_s, u"authoring"_s},
        {u"/config/Font"_s, u"Size"_s, SettingType::Int, u"14"_s, u"authoring"_s},
        {u"/config/Font"_s, u"color"_s, SettingType::String, u"clWindowText"_s, u"authoring"_s},
        {u"/config/Log"_s, u"Folder"_s, SettingType::String, u""_s, u"app"_s},
        // Read where they are used rather than at creation; listed here so
        // that the settings window describes them like every other key.
        {u"/config/录像"_s, u"UseOtherRecordPath"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/录像"_s, u"OtherRecordPath"_s, SettingType::String, u"d:\\"_s, u"capture"_s},
        {u"/config/录像"_s, u"OtherRecordPath_Tag"_s, SettingType::String, u""_s, u"capture"_s},
        {u"/config/HIS"_s, u"HisDBlink"_s, SettingType::String, u""_s, u"integration"_s},
        {u"/config/模板"_s, u"ModAutoSend"_s, SettingType::Bool, u"false"_s, u"authoring"_s},
        {u"/config/超声号"_s, u"超声号自动加1"_s, SettingType::Bool, u"true"_s, u"cases"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/Store"_s, u"AutoSave"_s, SettingType::Bool, u"false"_s, u"cases"_s, SettingEffect::NoRunningCopy},
        {u"/config/Store"_s, u"autosavetime"_s, SettingType::Int, u"1"_s, u"cases"_s, SettingEffect::NoRunningCopy},
        {u"/config/叫号系统"_s, u"B_Queue_DisableZhiDingHuJiao"_s, SettingType::Bool, u"false"_s, u"queue"_s},
        {u"/config/叫号系统"_s, u"Check_UseUdp"_s, SettingType::Bool, u"true"_s, u"queue"_s},
        // Code page of the texts sent to the calling server and the door
        // screen: "GBK", or "GB18030" for names outside GBK.
        {u"/config/叫号系统"_s, u"S_TextEncoding"_s, SettingType::String, u"GBK"_s, u"queue"_s},
        {u"/config/CustomUI"_s, u"ExFieldBit0"_s, SettingType::String, u""_s, u"cases"_s},
        {u"/config/CustomUI"_s, u"B_useExFieldBit0"_s, SettingType::Bool, u"false"_s, u"cases"_s},
        {u"/config/CustomUI"_s, u"ExFieldBit1"_s, SettingType::String, u""_s, u"cases"_s},
        {u"/config/CustomUI"_s, u"B_useExFieldBit1"_s, SettingType::Bool, u"false"_s, u"cases"_s},
        // The capture card's own settings, read when the back-end is made.
        {u"/config/VideoCard"_s, u"simulate"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/video"_s, u"ImageWidth"_s, SettingType::Int, u"768"_s, u"capture"_s},
        {u"/config/video"_s, u"ImageHeight"_s, SettingType::Int, u"576"_s, u"capture"_s},
        {u"/config/video"_s, u"DefaultVideoinputPort"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"VideoStandard"_s, SettingType::Int, u"4"_s, u"capture"_s},
        {u"/config/video"_s, u"VideoBrightNess"_s, SettingType::Int, u"128"_s, u"capture"_s},
        {u"/config/video"_s, u"VideoContrast"_s, SettingType::Int, u"128"_s, u"capture"_s},
        {u"/config/video"_s, u"VideoHue"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"VideoSaturation"_s, SettingType::Int, u"128"_s, u"capture"_s},
        {u"/config/video"_s, u"VT_I_SharpValue"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/video"_s, u"ScaleToScreen"_s, SettingType::Bool, u"true"_s, u"capture"_s},
        {u"/config/video"_s, u"gst_source"_s, SettingType::String, u""_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"DefaultCard"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"VideoSize"_s, SettingType::String, u""_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"VIDEO_IN_port"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"FramrRate"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"VideoCompress"_s, SettingType::String, u"XviD MPEG-4 Codec"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"AutoSelectVideoStandard"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"UseOverlay"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"CapDelay"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"VideoStandard"_s, SettingType::String, u""_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"Osd_str"_s, SettingType::String, u""_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_TextColor"_s, SettingType::String, u"clBlack"_s, u"capture"_s},
        // The overlays start from the card's font block (12 x 10, weight 400,
        // white background, "宋体") before the stored values are read.
        {u"/config/sdk3000"_s, u"OsdT_show"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdT_point_x"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdT_point_y"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsDT_Transparent"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_height"_s, SettingType::Int, u"12"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_width"_s, SettingType::Int, u"10"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_weight"_s, SettingType::Int, u"400"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_Spacing"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_Italic"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_Underline"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_StrikeOut"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_BkColor"_s, SettingType::String, u"clWhite"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdText_FaceName"_s, SettingType::String, u"宋体"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_show"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_point_x"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_point_y"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsDD_Transparent"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_height"_s, SettingType::Int, u"12"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_width"_s, SettingType::Int, u"10"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_weight"_s, SettingType::Int, u"400"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_Spacing"_s, SettingType::Int, u"0"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_Italic"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_Underline"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_StrikeOut"_s, SettingType::Bool, u"false"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_BkColor"_s, SettingType::String, u"clWhite"_s, u"capture"_s},
        {u"/config/sdk3000"_s, u"OsdD_FaceName"_s, SettingType::String, u"宋体"_s, u"capture"_s},
        {u"/config/pacs"_s, u"web-address"_s, SettingType::String, u""_s, u"search"_s},
        // The queue window's options and place, read when it is shown.
        {u"/config/叫号系统"_s, u"B_HuJiao_DuiLieNotLimit"_s, SettingType::Bool, u"false"_s, u"queue"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/叫号系统"_s, u"check_showHint"_s, SettingType::Bool, u"false"_s, u"queue"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/叫号系统"_s, u"Check_SnapScreenLeft"_s, SettingType::Bool, u"false"_s, u"queue"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/叫号系统"_s, u"允许的队列id"_s, SettingType::String, u""_s, u"queue"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/叫号系统"_s, u"预约检索条件"_s, SettingType::Int, u"0"_s, u"queue"_s, SettingEffect::NoRunningCopy},
        {u"/config/QueueFrom"_s, u"left"_s, SettingType::Int, u"0"_s, u"queue"_s, SettingEffect::NoRunningCopy},
        {u"/config/QueueFrom"_s, u"top"_s, SettingType::Int, u"20"_s, u"queue"_s, SettingEffect::NoRunningCopy},
        {u"/config/QueueFrom"_s, u"width"_s, SettingType::Int, u"1024"_s, u"queue"_s, SettingEffect::NoRunningCopy},
        {u"/config/QueueFrom"_s, u"height"_s, SettingType::Int, u"800"_s, u"queue"_s, SettingEffect::NoRunningCopy},
        {u"/config/QueueFrom"_s, u"uMspliter"_s, SettingType::Int, u"250"_s, u"queue"_s, SettingEffect::NoRunningCopy},
        {u"/config/QueueFrom"_s, u"tmpLastDuiLie"_s, SettingType::String, u"不限"_s, u"queue"_s,
         SettingEffect::NoRunningCopy},
        // The template send window.
        {u"/config/modform"_s, u"ontop"_s, SettingType::Bool, u"true"_s, u"authoring"_s, SettingEffect::NoRunningCopy},
        {u"/config/modform"_s, u"modformwidth"_s, SettingType::Int, u"769"_s, u"authoring"_s,
         SettingEffect::NoRunningCopy},
        // The forced font of printed reports ("强制使用字符集").
        {u"/config/Print"_s, u"font_used"_s, SettingType::Bool, u"true"_s, u"output"_s, SettingEffect::NoRunningCopy},
        {u"/config/Print"_s, u"font_fontChange"_s, SettingType::Bool, u"true"_s, u"output"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/Print"_s, u"font_fontname"_s, SettingType::String, u"宋体"_s, u"output"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/Print"_s, u"font_charset"_s, SettingType::String, u"DEFAULT_CHARSET"_s, u"output"_s,
         SettingEffect::NoRunningCopy},
        // Where this station mounts the storage roots that are stored as
        // paths of another system; empty: the stored path is used.
        {u"/config/LocalMount"_s, u"CSServer1"_s, SettingType::String, u""_s, u"cases"_s, SettingEffect::NextLogin},
        {u"/config/LocalMount"_s, u"RecordServer1"_s, SettingType::String, u""_s, u"cases"_s, SettingEffect::NextLogin},
        {u"/config/LocalMount"_s, u"ServerImageRoot"_s, SettingType::String, u""_s, u"search"_s,
         SettingEffect::NoRunningCopy},
        // The class, method and route the exam-part window starts with.
        {u"/config/默认"_s, u"检查类别"_s, SettingType::String, u"彩色超声"_s, u"search"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/默认"_s, u"检查方法"_s, SettingType::String, u"彩色多谱勒"_s, u"search"_s,
         SettingEffect::NoRunningCopy},
        {u"/config/默认"_s, u"检查途径"_s, SettingType::String, u"经体表"_s, u"search"_s,
         SettingEffect::NoRunningCopy}};
    // Returned by reference: every caller walks the one shared table.
    return table;
}

// Joins section and key with the 0x1f separator, which no section or key in the table contains, so
// two different pairs cannot join to the same string: "/config/Joy" and "I_JoyTimer" give
// "/config/Joy", the separator, then "I_JoyTimer".
static QString hashKey(const QString &section, const QString &key)
{
    return section + QChar(0x1f) + key;
}

// Linear scan in table order, exact and case-sensitive on both parts; the first matching row wins,
// and nullptr means the key is not catalogued. The pointer points into the static table.
const SettingDef *findSetting(const QString &section, const QString &key)
{
    for (const SettingDef &def : startupSettingsCatalogue())
        if (def.section == section && def.key == key)
            return &def;
    return nullptr;
}

// Same lookup for a SettingRef, whose UTF-16 section and key are turned into QString first.
const SettingDef *findSetting(SettingRef ref)
{
    return findSetting(QString::fromUtf16(ref.section), QString::fromUtf16(ref.key));
}

namespace {

// The catalogue's default of a key, typed.
QVariant defaultValue(const SettingDef &def)
{
    // Gives the default text the row's type; used by value() before readAll and by storedValue as
    // the fallback handed to the Bool and Int reads.
    switch (def.type) {
    case SettingType::Bool:
        // Parsed with ConfigStore::parseBool, false passed as its second argument; every Bool
        // row's default text is "true" or "false".
        return ConfigStore::parseBool(def.defaultText, false);
    case SettingType::Int:
        // QString::toInt: "125" gives 125, and text that is not a whole number gives 0.
        return def.defaultText.toInt();
    case SettingType::String:
        return def.defaultText;
    }
    // Reached only for a type value outside the three cases; the invalid QVariant then converts to
    // false, 0 or an empty string.
    return {};
}

// What config.xml holds for a key, typed, or its default.
QVariant storedValue(ConfigStore &store, const SettingDef &def)
{
    // Each read is handed the row's typed default as its last argument; String passes the default
    // text as it stands, as no conversion is needed.
    switch (def.type) {
    case SettingType::Bool:
        return store.readBool(def.section, def.key, defaultValue(def).toBool());
    case SettingType::Int:
        return store.readIntegerOr(def.section, def.key, defaultValue(def).toInt());
    case SettingType::String:
        return store.readString(def.section, def.key, def.defaultText);
    }
    return {};
}

} // namespace

// Reads one setting straight from config.xml, bypassing any StartupSettings cache, so it sees what
// the store holds at the moment of the call.
QVariant readStoredSetting(ConfigStore &store, SettingRef ref)
{
    const SettingDef *def = findSetting(ref);
    // In debug builds an uncatalogued key stops here; in release builds the call returns an
    // invalid QVariant, which the stored* helpers turn into false, 0 or an empty string.
    Q_ASSERT_X(def, "readStoredSetting", "key missing from the settings catalogue");
    return def ? storedValue(store, *def) : QVariant();
}

// These three convert the typed QVariant back by QVariant's rules; an Int row read as bool, for
// example, is true when non-zero.
bool storedBool(ConfigStore &store, SettingRef ref)
{
    return readStoredSetting(store, ref).toBool();
}

int storedInt(ConfigStore &store, SettingRef ref)
{
    return readStoredSetting(store, ref).toInt();
}

// A Bool row read as a string gives "true" or "false".
QString storedString(ConfigStore &store, SettingRef ref)
{
    return readStoredSetting(store, ref).toString();
}

// The notifier exists from construction, so apply can emit at once; m_values starts empty, so
// until readAll or readStation every value() is the table default.
StartupSettings::StartupSettings()
    : m_notifier(std::make_shared<SettingsNotifier>())
{}

// Order matters: passwords still in config.xml are first moved into the secrets file and blanked,
// then every catalogued key is read from config.xml, and last the secret keys are overwritten from
// the secrets file, so for those keys the cache ends with the secrets file's values whatever
// config.xml held.
void StartupSettings::readStation(ConfigStore &store, const QString &secretsFile)
{
    // Loads the file for the move; readSecrets builds its own SecretStore from the same path, so
    // it reads the file as the move left it.
    SecretStore secrets(secretsFile);
    // When config.xml holds no non-empty password, this writes nothing at all.
    moveSecretsOutOfConfig(store, secrets);
    readAll(store);
    readSecrets(secretsFile);
}

// Uses setValue, not apply, so no changed signal is sent; a password absent from the file is set
// to the empty string SecretStore::value returns for a missing key.
void StartupSettings::readSecrets(const QString &secretsFile)
{
    const SecretStore secrets(secretsFile);
    // Only the secret keys are read; other entries in the secrets file never reach the cache.
    for (SettingRef ref : SecretStore::secretKeys())
        setValue(ref, secrets.value(ref));
}

// Converts the UTF-16 section and key and forwards, so both overloads store under the same
// hashKey.
void StartupSettings::apply(SettingRef ref, const QVariant &value)
{
    apply(QString::fromUtf16(ref.section), QString::fromUtf16(ref.key), value);
}

// Stores under the joined key and then emits changed(section, key), so a slot that reads value()
// back sees the new value. No catalogue check is made: any section and key is accepted, and the
// value's type is not compared with the row's.
void StartupSettings::apply(const QString &section, const QString &key, const QVariant &value)
{
    m_values.insert(hashKey(section, key), value);
    Q_EMIT m_notifier->changed(section, key);
}

// Clears first, so keys set by apply or setValue that are not in the table are dropped; then every
// row is read from config.xml, after which value() never falls back to the default for a
// catalogued key.
void StartupSettings::readAll(ConfigStore &store)
{
    m_values.clear();
    // No changed signal is sent for these reads; only apply notifies.
    for (const SettingDef &def : startupSettingsCatalogue())
        m_values.insert(hashKey(def.section, def.key), storedValue(store, def));
}

QVariant StartupSettings::value(SettingRef ref) const
{
    const QString section = QString::fromUtf16(ref.section);
    const QString key = QString::fromUtf16(ref.key);
    // The lookup key must be joined exactly as readAll and apply join it, or the lookup misses and
    // falls through to the default.
    const auto it = m_values.constFind(hashKey(section, key));
    if (it != m_values.constEnd())
        return *it;
    // Not read yet: answer the catalogue default.
    const SettingDef *def = findSetting(section, key);
    // A key neither cached nor in the table gives an invalid QVariant. Example: before readAll,
    // caphotkey under /config/Capture answers the default "118" as the int 118, which
    // FunctionKeys::qtKeyFor maps to Qt::Key_F7, six keys past F1.
    return def ? defaultValue(*def) : QVariant();
}

// The typed getters convert value() by QVariant's rules; an invalid QVariant gives false, 0 or an
// empty string.
bool StartupSettings::boolValue(SettingRef ref) const
{
    return value(ref).toBool();
}

int StartupSettings::intValue(SettingRef ref) const
{
    return value(ref).toInt();
}

QString StartupSettings::stringValue(SettingRef ref) const
{
    return value(ref).toString();
}

// Like apply but silent: it stores without emitting changed, which is how readSecrets fills the
// password keys; it replaces any earlier value from readAll or apply.
void StartupSettings::setValue(SettingRef ref, const QVariant &value)
{
    m_values.insert(hashKey(QString::fromUtf16(ref.section), QString::fromUtf16(ref.key)), value);
}

} // namespace usws
