#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace usws {

class ConfigStore;

enum class SettingType { Bool, Int, String };

// When a change made in the settings window reaches the running program.
enum class SettingEffect {
    AtOnce,        // the running value changes and the change is announced
    NextLogin,     // stored; the running program keeps its value until the next login
    NextStart,     // stored; the running program keeps its value until the next start
    NoRunningCopy, // stored; read from the store each time it is used
};

// One setting of config.xml: where it lives, its type and default (as text,
// the way the file stores it), the subsystem that uses it and when a change
// takes effect.
struct SettingDef
{
    QString section;
    QString key;
    SettingType type;
    QString defaultText;
    QString usedBy;
    SettingEffect effect = SettingEffect::AtOnce;
};

// A reference to a catalogue entry, for code that reads one setting.
struct SettingRef
{
    const char16_t *section;
    const char16_t *key;

    QString sectionName() const { return QString::fromUtf16(section); }
    QString keyName() const { return QString::fromUtf16(key); }
};

// Every setting read while the main window is created, in the order it is
// read. Near-duplicate section names ("/config/MainForm", "/config/MainFrom",
// "/config/mainform") are distinct settings and stay exactly as written.
const QList<SettingDef> &startupSettingsCatalogue();
const SettingDef *findSetting(const QString &section, const QString &key);
const SettingDef *findSetting(SettingRef ref);

// The value config.xml holds for a catalogued key, or the catalogue's default
// (bool, int or QString by the key's type): for code that reads the store
// where it uses a value rather than the start-up copy. An integer that is not
// decimal text gives the default and a log line. A key missing from the
// catalogue is a programmer error: it asserts in debug builds and reads as
// an invalid value.
QVariant readStoredSetting(ConfigStore &store, SettingRef ref);
bool storedBool(ConfigStore &store, SettingRef ref);
int storedInt(ConfigStore &store, SettingRef ref);
QString storedString(ConfigStore &store, SettingRef ref);

// Announces changes of running values, so that no subsystem keeps a stale
// copy: the hot keys are bound again, the room label shows the new name.
class SettingsNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed(const QString &section, const QString &key);
};

// Values of the start-up settings, read once in catalogue order.
class StartupSettings
{
public:
    StartupSettings();

    // Reads every catalogued setting. An integer that is not decimal text
    // takes its default and is logged, so one hand-edited value cannot stop
    // the program from starting.
    void readAll(ConfigStore &store);
    // The start of a station: passwords still found in config.xml move to
    // `secretsFile` first, then every setting is read, passwords from there.
    void readStation(ConfigStore &store, const QString &secretsFile);
    // Takes the passwords from the secrets file.
    void readSecrets(const QString &secretsFile);

    // Where changes of running values are announced.
    SettingsNotifier &notifier() const { return *m_notifier; }
    // Changes a running value and announces it.
    void apply(SettingRef ref, const QVariant &value);
    void apply(const QString &section, const QString &key, const QVariant &value);

    bool boolValue(SettingRef ref) const;
    int intValue(SettingRef ref) const;
    QString stringValue(SettingRef ref) const;

    // Changes a value in memory (the settings window saves the file itself).
    void setValue(SettingRef ref, const QVariant &value);

private:
    QVariant value(SettingRef ref) const;
    QHash<QString, QVariant> m_values;
    std::shared_ptr<SettingsNotifier> m_notifier;
};

// Named keys used by code. Each must be in the catalogue (checked by a test).
namespace keys {
inline constexpr SettingRef Demo{u"/config/Application", u"Demo"};
inline constexpr SettingRef MainDBLinkFile{u"/config/DataBase", u"MainDBLinkFile"};
inline constexpr SettingRef VideoCardType{u"/config/VideoCard", u"type"};
inline constexpr SettingRef ServerSharePath{u"/config/ServerStore", u"S_ServerSahrePath"};
inline constexpr SettingRef ServerUser{u"/config/ServerStore", u"S_serverUser"};
inline constexpr SettingRef ServerPwd{u"/config/ServerStore", u"S_ServerPwd"};
inline constexpr SettingRef NetuseSharePathOnStart{u"/config/ServerStore", u"B_NetuseSharePathOnStart"};
inline constexpr SettingRef ToolbarCanke{u"/config/MainForm/toolbar", u"canke"};
inline constexpr SettingRef ToolbarCeling{u"/config/MainForm/toolbar", u"celing"};
inline constexpr SettingRef ToolbarLishi{u"/config/MainForm/toolbar", u"lishi"};
inline constexpr SettingRef ToolbarXinzang{u"/config/MainForm/toolbar", u"xinzang"};
inline constexpr SettingRef ToolbarTuichu{u"/config/MainForm/toolbar", u"tuichu"};
inline constexpr SettingRef MainSplitter{u"/config/mainform", u"mainsplter"};
inline constexpr SettingRef NetMonitor{u"/config/Net", u"B_NetMontor"};
inline constexpr SettingRef NetMonitorPath{u"/config/Net", u"S_NetMontorPath"};
inline constexpr SettingRef UseJH{u"/config/叫号系统", u"B_useJH"};
inline constexpr SettingRef CallServerHost{u"/config/叫号系统", u"Screen_ip"};
inline constexpr SettingRef CallServerPort{u"/config/叫号系统", u"port"};
inline constexpr SettingRef UseRoomScreen{u"/config/RoomScreen", u"B_useRoomScreen"};
inline constexpr SettingRef RoomScreenHost{u"/config/RoomScreen", u"S_RoomScreenIp"};
inline constexpr SettingRef RoomScreenPort{u"/config/RoomScreen", u"I_RoomScreenPort"};
inline constexpr SettingRef CapCount{u"/config/Capture", u"capcont"};
inline constexpr SettingRef TitleNum{u"/config/ReportTitle", u"title_num"};
inline constexpr SettingRef ReportTitle{u"/config/ReportTitle", u"报告标题"};
inline constexpr SettingRef WorkRoomName{u"/config/WorkRoom", u"WorkRoomName"};
inline constexpr SettingRef WorkRoomClass{u"/config/Workroom", u"WorkRoomClass"};
inline constexpr SettingRef WordPrint{u"/config/Print", u"WordPrint"};
inline constexpr SettingRef UseExtraPanel{u"/config/CustomUI", u"B_useExFiedNvarchar0"};
inline constexpr SettingRef ExtraPanelCaption{u"/config/CustomUI", u"ExFiedNvarchar0"};
inline constexpr SettingRef ScreenDisplayTagAuto{u"/config/Display", u"ScreenDisplayTag_Auto"};
inline constexpr SettingRef ScreenSelfWidth{u"/config/Display", u"screenSelfWidth"};
inline constexpr SettingRef ScreenSelfHeight{u"/config/Display", u"screenselftHeight"};
inline constexpr SettingRef VideopanelWH{u"/config/Display", u"Videopanel_W_h"};
inline constexpr SettingRef VideoWindowWidth{u"/config/MainForm", u"VideoWindow_width"};
inline constexpr SettingRef VideoWindowHeight{u"/config/MainForm", u"VideoWindow_height"};
inline constexpr SettingRef ClosrFireTran{u"config/FireTran", u"B_ClosrFireTran"};
inline constexpr SettingRef ShowDirectPrintButton{u"/config/MainFrom", u"B_ShowDirectPrintButton"};
inline constexpr SettingRef UseHouTaiCap{u"/config/Capture", u"UseHouTaiCap"};
inline constexpr SettingRef UseTitleOpenHouTaiCap{u"/config/RightTab", u"B_useTitleOpenHouTaiCap"};
inline constexpr SettingRef UseTabCeliang{u"/config/RightTab", u"B_UseTab_Celiang"};
inline constexpr SettingRef UseTabChangYongCiTiao{u"/config/RightTab", u"B_useTab_ChangYongCiTiao"};
inline constexpr SettingRef UseTabTeShuFuHao{u"/config/RightTab", u"B_UseTab_TeShuFuHao"};
inline constexpr SettingRef UseTabDengJiInfo{u"/config/RightTab", u"B_UseTab_DengJiInfo"};
inline constexpr SettingRef UseChangYongMode{u"/config/模板", u"useChangYongMode"};
inline constexpr SettingRef UseThirdMode{u"/config/模板", u"UseThirdMode"};
inline constexpr SettingRef UseDicomReceivedImgTab{u"/config/pacs", u"useDicomReceivedImgTab"};
inline constexpr SettingRef DisplaySqdViewButton{u"/config/SQD", u"B_DisplaySQDViewButtonOnMainForm"};
inline constexpr SettingRef AutoFreeMemory{u"/config/other", u"AutoFreeMemory"};
inline constexpr SettingRef CapHotkey{u"/config/Capture", u"caphotkey"};
inline constexpr SettingRef ScanHotkey{u"/config/Capture", u"scanhotkey"};
inline constexpr SettingRef GpyHotkey{u"/config/Capture", u"gpy_hotkey"};
inline constexpr SettingRef QuickHouTaiHotkey{u"/config/Capture", u"QuickHouTai_hotkey"};
inline constexpr SettingRef FootSwitchPort{u"/config/FootSwich", u"port"};
inline constexpr SettingRef FootSwitchInUse{u"/config/FootSwich", u"footswitchoff"};
inline constexpr SettingRef FootSwitchDelay{u"/config/FootSwich", u"footswitchdelay"};
inline constexpr SettingRef UseJoyControl{u"/config/Joy", u"B_useJoyControl"};
inline constexpr SettingRef JoyTimer{u"/config/Joy", u"I_JoyTimer"};
inline constexpr SettingRef JoyDelayCanCap{u"/config/Joy", u"I_JoyDelayCanCap"};
inline constexpr SettingRef JoyButton1{u"/config/Joy", u"I_joyBt1"};
inline constexpr SettingRef JoyButton2{u"/config/Joy", u"I_joyBt2"};
inline constexpr SettingRef JoyButton3{u"/config/Joy", u"I_joyBt3"};
inline constexpr SettingRef JoyButton4{u"/config/Joy", u"I_joyBt4"};
// Folder of the day's log files; empty means <station>/cslog.
inline constexpr SettingRef LogFolder{u"/config/Log", u"Folder"};
inline constexpr SettingRef AutoSave{u"/config/Store", u"AutoSave"};
inline constexpr SettingRef AutoSaveMinutes{u"/config/Store", u"autosavetime"};
inline constexpr SettingRef HospitalName{u"/config/医院", u"医院名称"};
inline constexpr SettingRef HospitalLogo{u"/config/医院", u"院标"};
inline constexpr SettingRef FtpPwd{u"/config/FileTrans", u"RftpInfo_pwd"};
inline constexpr SettingRef RoomFilter{u"/config/Room", u"Room_filterString"};
inline constexpr SettingRef UseUncDownFile{u"/config/FileTrans", u"B_useUNCDownFile"};
inline constexpr SettingRef UseFtpDownFile{u"/config/FileTrans", u"B_UseFTPDownFile"};
inline constexpr SettingRef DeviceModel{u"/config/设备", u"设备型号"};
inline constexpr SettingRef HisDBlink{u"/config/HIS", u"HisDBlink"};
inline constexpr SettingRef OtherRecordPath{u"/config/录像", u"OtherRecordPath"};
inline constexpr SettingRef OtherRecordPathTag{u"/config/录像", u"OtherRecordPath_Tag"};
inline constexpr SettingRef WorkListScuAE{u"/config/pacs", u"Pacs_workListScu_AE"};
inline constexpr SettingRef UseOutImgDir{u"/config/pacs", u"B_UseOutImgDir"};
inline constexpr SettingRef WebAddress{u"/config/pacs", u"web-address"};
inline constexpr SettingRef ForceAutoSave{u"/config/Store", u"ForceAutoSave"};
inline constexpr SettingRef DeleteEmptyCase{u"/config/Store", u"DeleteEmptyBingLI"};
inline constexpr SettingRef EditTimeLimit{u"/config/Competence", u"I_FenZhong_ReportEditTimeLimt"};
inline constexpr SettingRef AutoSaveWhenNameEdited{u"/config/AutoSave", u"B_AutoSaveWhenNameEdited"};
inline constexpr SettingRef ListAroundToday{u"/config/TodayList", u"B_useCurrentList_BeforeAndAfterOnday"};
inline constexpr SettingRef PortSelectIndex{u"/config/MainForm", u"Port_Select_index"};
inline constexpr SettingRef OpenLastCase{u"/config/Patient", u"Default_OpenLastPatient"};
inline constexpr SettingRef NewCaseAfterPrint{u"/config/patient", u"CreateNewPatientArterPrinted"};
inline constexpr SettingRef RichWidth{u"/config/报告编辑器", u"RichWidth"};
inline constexpr SettingRef ExFieldBit0Caption{u"/config/CustomUI", u"ExFieldBit0"};
inline constexpr SettingRef UseExFieldBit0{u"/config/CustomUI", u"B_useExFieldBit0"};
inline constexpr SettingRef ExFieldBit1Caption{u"/config/CustomUI", u"ExFieldBit1"};
inline constexpr SettingRef UseExFieldBit1{u"/config/CustomUI", u"B_useExFieldBit1"};
inline constexpr SettingRef FeeCheckSystem{u"/config/HIS", u"FangLouFei_System"};

// The case-number rule.
inline constexpr SettingRef CaseNumberCounter{u"/config/超声号", u"NO"};
inline constexpr SettingRef CaseNumberPrefix{u"/config/超声号", u"前缀"};
inline constexpr SettingRef CaseNumberSeparator{u"/config/超声号", u"分隔符"};
inline constexpr SettingRef CaseNumberDateFormat{u"/config/超声号", u"日期格式"};
inline constexpr SettingRef CaseNumberAutoIncrement{u"/config/超声号", u"超声号自动加1"};
inline constexpr SettingRef NetCheckServer{u"/config/NetCheck", u"s_ServerIp"};
inline constexpr SettingRef NetCheckServerPort{u"/config/NetCheck", u"s_ServerPort"};
inline constexpr SettingRef CheckNetConnect{u"/config/NetCheck", u"B_CheckNetconect"};
inline constexpr SettingRef CheckSqlServerPort{u"/config/NetCheck", u"B_CheckSqlServerPort"};

// Capture: the card and the video area.
inline constexpr SettingRef VideoCardSimulate{u"/config/VideoCard", u"simulate"};
inline constexpr SettingRef VideoImageWidth{u"/config/video", u"ImageWidth"};
inline constexpr SettingRef VideoImageHeight{u"/config/video", u"ImageHeight"};
inline constexpr SettingRef VideoDefaultInput{u"/config/video", u"DefaultVideoinputPort"};
inline constexpr SettingRef VideoStandard{u"/config/video", u"VideoStandard"};
inline constexpr SettingRef VideoBrightness{u"/config/video", u"VideoBrightNess"};
inline constexpr SettingRef VideoContrast{u"/config/video", u"VideoContrast"};
inline constexpr SettingRef VideoHue{u"/config/video", u"VideoHue"};
inline constexpr SettingRef VideoSaturation{u"/config/video", u"VideoSaturation"};
inline constexpr SettingRef VideoSharpness{u"/config/video", u"VT_I_SharpValue"};
inline constexpr SettingRef VideoScaleToScreen{u"/config/video", u"ScaleToScreen"};
inline constexpr SettingRef VideoInterlaced{u"/config/video", u"B_vt_videoGeHang"};
inline constexpr SettingRef DsSourceIndex{u"/config/video", u"ds_VideoSourceIndex"};
inline constexpr SettingRef DsInputIndex{u"/config/video", u"ds_VideoInputIndex"};
inline constexpr SettingRef DsSizeIndex{u"/config/video", u"ds_VideoSizeIndex"};
inline constexpr SettingRef DsStandardIndex{u"/config/video", u"ds_videoStandardIndex"};
inline constexpr SettingRef DsCompressIndex{u"/config/video", u"ds_videocompressIndex"};
inline constexpr SettingRef DsDeinterlacing{u"/config/video", u"dvsg_video_deinterlacing"};
inline constexpr SettingRef CapDelay{u"/config/video", u"ds_iCapDelay"};
// A GStreamer source description that replaces the V4L2 source.
inline constexpr SettingRef GstSource{u"/config/video", u"gst_source"};
inline constexpr SettingRef DgcInput{u"/config/dgc133", u"dgc133inputNumber"};
inline constexpr SettingRef DgcUseCallback{u"/config/dgc133", u"dgc133cap_useNeiFunc"};
inline constexpr SettingRef SdkCard{u"/config/sdk3000", u"DefaultCard"};
inline constexpr SettingRef SdkVideoSize{u"/config/sdk3000", u"VideoSize"};
inline constexpr SettingRef SdkInputPort{u"/config/sdk3000", u"VIDEO_IN_port"};
inline constexpr SettingRef SdkFrameRate{u"/config/sdk3000", u"FramrRate"};
inline constexpr SettingRef SdkCompressor{u"/config/sdk3000", u"VideoCompress"};
inline constexpr SettingRef SdkAutoStandard{u"/config/sdk3000", u"AutoSelectVideoStandard"};
inline constexpr SettingRef SdkUseOverlay{u"/config/sdk3000", u"UseOverlay"};
inline constexpr SettingRef SdkCapDelay{u"/config/sdk3000", u"CapDelay"};
inline constexpr SettingRef SdkVideoStandard{u"/config/sdk3000", u"VideoStandard"};
inline constexpr SettingRef SdkOsdText{u"/config/sdk3000", u"Osd_str"};
inline constexpr SettingRef SdkOsdTextColor{u"/config/sdk3000", u"OsdText_TextColor"};

// One overlay of the Sdk3000 card; the text and the date overlay spell some
// of their keys differently, and only the text overlay has a text and a
// text colour (above).
struct SdkOverlayKeys
{
    SettingRef show, x, y, transparent, charHeight, charWidth, weight, spacing, italic, underline, strikeOut,
        backgroundColor, faceName;
};
inline constexpr SdkOverlayKeys SdkTextOverlay{
    {u"/config/sdk3000", u"OsdT_show"},         {u"/config/sdk3000", u"OsdT_point_x"},
    {u"/config/sdk3000", u"OsdT_point_y"},      {u"/config/sdk3000", u"OsDT_Transparent"},
    {u"/config/sdk3000", u"OsdText_height"},    {u"/config/sdk3000", u"OsdText_width"},
    {u"/config/sdk3000", u"OsdText_weight"},    {u"/config/sdk3000", u"OsdText_Spacing"},
    {u"/config/sdk3000", u"OsdText_Italic"},    {u"/config/sdk3000", u"OsdText_Underline"},
    {u"/config/sdk3000", u"OsdText_StrikeOut"}, {u"/config/sdk3000", u"OsdText_BkColor"},
    {u"/config/sdk3000", u"OsdText_FaceName"}};
inline constexpr SdkOverlayKeys SdkDateOverlay{
    {u"/config/sdk3000", u"OsdD_show"},      {u"/config/sdk3000", u"OsdD_point_x"},
    {u"/config/sdk3000", u"OsdD_point_y"},   {u"/config/sdk3000", u"OsDD_Transparent"},
    {u"/config/sdk3000", u"OsdD_height"},    {u"/config/sdk3000", u"OsdD_width"},
    {u"/config/sdk3000", u"OsdD_weight"},    {u"/config/sdk3000", u"OsdD_Spacing"},
    {u"/config/sdk3000", u"OsdD_Italic"},    {u"/config/sdk3000", u"OsdD_Underline"},
    {u"/config/sdk3000", u"OsdD_StrikeOut"}, {u"/config/sdk3000", u"OsdD_BkColor"},
    {u"/config/sdk3000", u"OsdD_FaceName"}};

// Capture: stills and the strip.
inline constexpr SettingRef ImageCutLeft{u"/config/ImageCut", u"left"};
inline constexpr SettingRef ImageCutTop{u"/config/ImageCut", u"top"};
inline constexpr SettingRef ImageCutWidth{u"/config/ImageCut", u"width"};
inline constexpr SettingRef ImageCutHeight{u"/config/ImageCut", u"height"};
inline constexpr SettingRef CapBeep{u"/config/Capture", u"Cap_Beep"};
inline constexpr SettingRef BeepUseSpeaker{u"/config/Capture", u"B_BeepUseSpeaker"};
inline constexpr SettingRef AfterCapShowStrip{u"/config/MainForm", u"B_AfterCap_ts_capSshow"};
inline constexpr SettingRef SplitCaptureAndReport{u"/config/WriteReport", u"B_capRptStatusSplite"};
inline constexpr SettingRef FirstImageToPrintBox{u"/config/report", u"B_useFirstImgToPrintBox"};
} // namespace keys

} // namespace usws
