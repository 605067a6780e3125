/*
 * Describes the settings window as data: an ordered list of pages, each made of groups of
 * controls. Every control names a catalogue key, says what kind of editor it uses, and says
 * whether it stores itself on change or waits for its group's button. Small helpers fill in
 * PageControl and PageGroup values with consistent defaults, and buildPages assembles them page by
 * page. The list is built once, on the first call to settingsPages. Every other public function
 * reads that same list, so pointers and references into it stay valid for the rest of the program.
 */
#include "SettingsPages.h"

using namespace Qt::StringLiterals;

namespace usws {

namespace {

// Tick box with storesOnChange left at its default. checkByButton below is the same control with
// that flag switched off. The hint is optional extra text.
PageControl check(const QString &caption, SettingRef key, const QString &hint = {})
{
    PageControl c;
    c.kind = ControlKind::Check;
    c.caption = caption;
    c.key = key;
    c.hint = hint;
    return c;
}

// A tick box that the button of its group stores.
PageControl checkByButton(const QString &caption, SettingRef key)
{
    PageControl c = check(caption, key);
    c.storesOnChange = false;
    return c;
}

// Common base for every non-tick control: storesOnChange is switched off, so the value waits for
// its group's button. Callers that want immediate storing set the flag back to true, as the
// foot-switch port, the down-time box and the auto-save interval do.
PageControl box(ControlKind kind, const QString &caption, SettingRef key, const QString &suffix = {})
{
    PageControl c;
    c.kind = kind;
    c.caption = caption;
    c.key = key;
    c.storesOnChange = false;
    c.suffix = suffix;
    return c;
}

// Integer-kind box with no range set. Of all the integer boxes in this file, only the foot-switch
// down time gets a minimum and maximum.
PageControl integer(const QString &caption, SettingRef key, const QString &suffix = {})
{
    return box(ControlKind::Integer, caption, key, suffix);
}

PageControl text(const QString &caption, SettingRef key)
{
    return box(ControlKind::Text, caption, key);
}

// Groups with an empty button text have no save button of their own. checks() builds exactly such
// groups for tick boxes that store themselves. The confirmText is the message paired with the
// button.
PageGroup group(const QString &title, QList<PageControl> controls, const QString &button = {},
                const QString &confirmText = {})
{
    PageGroup g;
    g.title = title;
    g.controls = std::move(controls);
    g.button = button;
    g.confirmText = confirmText;
    return g;
}

// A row of tick boxes that store themselves.
PageGroup checks(const QString &title, QList<PageControl> controls)
{
    return group(title, std::move(controls));
}

// Function-key box that waits for its group's button and always carries the same fixed hint asking
// for a key between F1 and F12.
PageControl functionKey(const QString &caption, SettingRef key)
{
    PageControl c = box(ControlKind::FunctionKey, caption, key);
    c.hint = u"请设置F1-F12之间的功能键,因是系统z功能键,请不要设与windows相冲突的键"_s;
    return c;
}

// Pages are appended in display order. A page whose groups need extra set-up is built in a local p
// inside braces and then appended. The fourth field of SettingsPageDef is left empty on every page
// except the call-system page. Pages given an empty group list, such as the first one, contribute
// no controls.
QList<SettingsPageDef> buildPages()
{
    // Confirmation and button texts shared by many groups below.
    const QString saved = u"保存成功!"_s;
    const QString save = u"保存"_s;
    QList<SettingsPageDef> pages;

    pages << SettingsPageDef{u"申请科室"_s, u"临床科室"_s, u"Tab_SQKeshi"_s, {}, {}};

    pages << SettingsPageDef{u"临床信息"_s,
                             u"临床信息"_s,
                             u"Tab_LCXX"_s,
                             {},
                             {checks({}, {check(u"自动记忆临床诊断"_s, {u"/config/LCZD", u"B_AutoRemberLCZD"})})}};

    {
        SettingsPageDef p{u"图像采集设置"_s, u"图像采集设置"_s, u"Tab_CapSet"_s, {}, {}};
        // Each hotkey and the capture count get a group and button of their own. A button press
        // therefore stores only that one key, with its own confirmation message.
        p.groups << group({}, {functionKey(u"捕捉图像的功能键:"_s, keys::CapHotkey)}, u"设置"_s, u"功能键设置成功!"_s)
                 << group({}, {functionKey(u"扫描申请单功能键:"_s, keys::ScanHotkey)}, u"设置"_s, u"功能键设置成功!"_s)
                 << group({}, {functionKey(u"高拍仪功能键:"_s, keys::GpyHotkey)}, u"设置"_s, u"功能键设置成功!"_s)
                 << group({}, {functionKey(u"快速新建后台病人功能键:"_s, keys::QuickHouTaiHotkey)}, u"设置"_s,
                          u"功能键设置成功!"_s)
                 << group({}, {integer(u"最多采集图片数量:"_s, keys::CapCount)}, u"设置"_s,
                          u"图片采集数量设置成功,程序重新登录后生效"_s);
        // The port selector and the down-time box are switched back to storing on change. The
        // delay box in the same group still waits for the group's save button.
        PageControl port = box(ControlKind::SerialPort, u"端口:"_s, keys::FootSwitchPort);
        port.storesOnChange = true;
        PageControl downTime =
            box(ControlKind::Integer, u"脚踏开关踏下"_s, {u"/config/FootSwich", u"FootSwich_DownTime_Start"},
                u"秒后，开始录像，脚踏开关抬起时，停止录像!"_s);
        downTime.storesOnChange = true;
        // The only control in this file given a range: 0 to 100.
        downTime.minimum = 0;
        downTime.maximum = 100;
        p.groups << group(u"脚踏开关"_s,
                          {port, check(u"打开"_s, {u"/config/FootSwich", u"footswitchoff"}), downTime,
                           integer(u"脚踏开关采集延时（毫秒）"_s, {u"/config/FootSwich", u"footswitchdelay"})},
                          save);
        p.groups << checks({}, {check(u"显示图像缓冲区按钮"_s, keys::UseHouTaiCap),
                                check(u"图像采集成功后声音提示"_s, {u"/config/Capture", u"Cap_Beep"}),
                                check(u"使用声卡"_s, {u"/config/Capture", u"B_BeepUseSpeaker"}),
                                check(u"启用其它录像存储路径"_s, {u"/config/录像", u"UseOtherRecordPath"})});
        p.groups << group({}, {text(u"其它录像存储路径:"_s, {u"/config/录像", u"OtherRecordPath"})}, u"保存路径"_s,
                          saved);
        // Every joystick button offers these same four actions as its choices.
        const QStringList joyActions{u"前台采集"_s, u"后台采集"_s, u"开始录像"_s, u"停止录像"_s};
        // This enable tick box waits for the group's save button, so enabling the joystick is
        // stored together with the button mapping.
        QList<PageControl> joy{checkByButton(u"启用采集手柄"_s, {u"/config/Joy", u"B_useJoyControl"})};
        const char16_t *joyKeys[] = {u"I_joyBt1", u"I_joyBt2", u"I_joyBt3", u"I_joyBt4"};
        // The bound of 4 matches the four entries of joyKeys. For example, i = 0 gives the caption
        // numbered 1 and the key I_joyBt1.
        for (int i = 0; i < 4; ++i) {
            PageControl b = box(ControlKind::ChoiceIndex, u"按钮%1"_s.arg(i + 1), {u"/config/Joy", joyKeys[i]});
            b.choices = joyActions;
            joy << b;
        }
        joy << integer(u"检测按钮是否按下的时钟周期(ms)"_s, {u"/config/Joy", u"I_JoyTimer"})
            << integer(u"持续按下时,连续两次采集图像的时间间隔"_s, {u"/config/Joy", u"I_JoyDelayCanCap"});
        p.groups << group(u"采集操作手柄"_s, joy, save);
        // VideoWindowWidth and VideoWindowHeight are also edited on the main-display page. Both
        // pages write the same two keys.
        p.groups << group(u"视频区大小"_s,
                          {integer(u"宽度:"_s, keys::VideoWindowWidth), integer(u"高度:"_s, keys::VideoWindowHeight)},
                          save);
        p.groups << group({}, {text(u"高拍仪程序标题"_s, {u"/config/GaoPaiYi", u"Gpy_AppTitle"})}, save);
        p.groups << group({}, {integer(u"采集后延时取图时间(毫秒)"_s, {u"/config/video", u"ds_iCapDelay"})}, save);
        pages << p;
    }

    pages << SettingsPageDef{u"站点管理"_s, u"站点管理"_s, u"Tab_SiteManger"_s, {}, {}};

    // Two tick boxes store themselves. The manual-resolution group and the video-window group each
    // wait for their save button and show their own confirmation message.
    pages << SettingsPageDef{
        u"主界面显示设置"_s,
        u"主界面显示设置"_s,
        u"Tab_MainFromSet"_s,
        {},
        {checks({}, {check(u"在工具栏显示\"退出\"按钮"_s, keys::ToolbarTuichu),
                     check(u"程序自动适应不同分辨率"_s, keys::ScreenDisplayTagAuto)}),
         group({},
               {integer(u"不使用自适应分辨率,强制使用手工指定的分辨率 宽"_s, keys::ScreenSelfWidth),
                integer(u"高:"_s, keys::ScreenSelfHeight)},
               save, u"保存成功下次启动时生效!"_s),
         group(u"视频窗大小"_s, {integer(u"宽:"_s, keys::VideoWindowWidth), integer(u"高:"_s, keys::VideoWindowHeight)},
               save, u"保存视频窗宽度、高度成功，下次启动时生效!"_s)}};

    // The HIS tick boxes all store on change. In the web upload group, the enable box waits for
    // the button so it is stored together with the address.
    pages << SettingsPageDef{
        u"His接口"_s,
        u"His接口"_s,
        u"Tab_HisPort"_s,
        {},
        {checks(
             {},
             {check(u"启用HIS接口"_s, {u"/config/HIS", u"useHisPort"}),
              check(u"启用HIS_直接回传接口"_s, {u"/config/MainForm", u"B_useHis_ReturnPort"}),
              check(u"启用体检_直接回传接口"_s, {u"/config/MainForm", u"B_useTiJian_ReturnPort"}),
              check(u"登记时使用完his接口后，自动锁定接口"_s, {u"/config/HIS", u"B_LockHisPort"}),
              check(u"打印预览时回传His结果"_s, {u"/config/HIS", u"B_Retun_ToHisOnPrintView"}),
              check(u"打印预览时回传His结果"_s, {u"/config/HIS", u"B_Retun_ToTJOnPrintView"}),
              check(u"打印预览时回传His报告完成人"_s, {u"/config/HIS", u"B_return_ReportFinsher"},
                    u"报告预览时是否给his回传操作都，以方便其统计"_s),
              check(u"使用简单接口模式"_s, {u"/config/HIS", u"B_UseEasyHisPort"},
                    u"启用简单接口模式,不匹配intefae_patient\\study\\item表,仅取到主界面文本框,保存到patient表!"_s)}),
         group(u"Web上传设置"_s,
               {checkByButton(u"启用HIS接口"_s, {u"/config/pacs", u"B_useWebUpload"}),
                text(u"WebServices上传地址"_s, {u"/config/pacs", u"S_WebUPloadAddress"})},
               save)}};

    {
        // AutoFreeMemory appears again on the system page, so those two tick boxes edit one key.
        SettingsPageDef p{u"其它设置"_s, u"其它设置"_s, u"Tab_OtherSet"_s, {}, {}};
        p.groups << checks(
            {}, {check(u"选择完检查部位后，自动发送默认正常模板!"_s, {u"/config/模板", u"ModAutoSend"}),
                 check(u"Auto Free Memory!"_s, keys::AutoFreeMemory),
                 check(u"打开软件后默认打开最后一个病例!"_s, {u"/config/Patient", u"Default_OpenLastPatient"}),
                 check(u"发送默认模板后，在报告中启用启条选择功能！"_s, {u"/config/模板", u"ModSend_HintSelected"}),
                 check(u"超声号自动加1"_s, {u"/config/超声号", u"超声号自动加1"}),
                 check(u"保存或打印时自动裁剪测量表格"_s, {u"/config/测量表格", u"B_useGridjpgCut"}),
                 check(u"打印报告前自动删除多余的回车换行."_s, {u"/config/报告编辑器", u"DeleteEnter"}),
                 check(u"打印完成后自动建新病例"_s, {u"/config/patient", u"CreateNewPatientArterPrinted"}),
                 check(u"检查部位关联表格"_s, {u"/config/part", u"B_JcBWuseGrid"}),
                 check(u"启用图像动态放大功能"_s, {u"/config/part", u"B_useImgDongTaiFanda"}),
                 check(u"新建病例时自动插入“结合临床”"_s, {u"/config/MainForm", u"B_AutoInsertJieHeLinchuan"}),
                 check(u"强制阴阳性提示"_s, {u"/config/YinYangXing", u"B_ForceYinYanXing"}),
                 check(u"强制删除空病例"_s, {u"/config/Store", u"DeleteEmptyBingLI"}),
                 check(u"强制自动保存病例"_s, {u"/config/Store", u"ForceAutoSave"}),
                 check(u"新建病例时显示检查部位选择框"_s, {u"/config/模板", u"usePartWindow"}),
                 check(u"启用Word测量表格"_s, {u"/config/CeLiang", u"B_UseWordCeLiang"}),
                 check(u"编辑报告时自动插入第一幅图"_s, {u"/config/report", u"B_useFirstImgToPrintBox"}),
                 check(u"采集图像和报告状态分离"_s, {u"/config/WriteReport", u"B_capRptStatusSplite"}),
                 check(u"当日列表默认检索前后各一天的日期"_s,
                       {u"/config/TodayList", u"B_useCurrentList_BeforeAndAfterOnday"}),
                 check(u"当姓名被修改时自动执行保存"_s, {u"/config/AutoSave", u"B_AutoSaveWhenNameEdited"}),
                 check(u"强制选择检查项目"_s, {u"/config/Item", u"B_ForceSeletPartItem"})});
        p.groups << checks(u"界面显示配置"_s, {check(u"显示测量选项卡"_s, keys::UseTabCeliang),
                                               check(u"显示常用模板"_s, keys::UseChangYongMode),
                                               check(u"显示我的模板"_s, keys::UseThirdMode),
                                               check(u"显示常用词条选项卡"_s, keys::UseTabChangYongCiTiao),
                                               check(u"显示特殊符号选项卡"_s, keys::UseTabTeShuFuHao),
                                               check(u"显示登记信息选项卡"_s, keys::UseTabDengJiInfo),
                                               check(u"显示标题栏后台采集开关"_s, keys::UseTitleOpenHouTaiCap),
                                               check(u"显示直接打印按钮"_s, keys::ShowDirectPrintButton)});
        p.groups << group({}, {integer(u"文本编辑器宽度"_s, {u"/config/报告编辑器", u"RichWidth"})}, save);
        // The suffix continues the caption around the minutes value. The group's button uses its
        // own text and message instead of the shared save text.
        p.groups << group({},
                          {integer(u"报告完成后"_s, {u"/config/Competence", u"I_FenZhong_ReportEditTimeLimt"},
                                   u"分钟后，不允许再修改报告（仅对权限控制用户生效）"_s)},
                          u"生效"_s, u"设置成功"_s);
        p.groups << group({},
                          {integer(u"宽"_s, {u"/config/dongtaifangda", u"i_DongTaiFangDaWidth"}),
                           integer(u"高"_s, {u"/config/dongtaifangda", u"i_DongTaiFangDaHeight"})},
                          u"存"_s);
        pages << p;
    }

    // The PACS tick boxes store themselves. The AE title is stored only through its group's
    // button, which confirms with the shared saved text.
    pages << SettingsPageDef{
        u"PACS"_s,
        u"PACS"_s,
        u"Tab_Pacs"_s,
        {},
        {checks({}, {check(u"启动时启动Dicom图像接收模块"_s, {u"/config/pacs", u"opendicom"}),
                     check(u"显示Dicom图像接收列表"_s, keys::UseDicomReceivedImgTab),
                     check(u"启动时启动WorkList模块"_s, {u"/config/pacs", u"B_StartWorkListMOde"}),
                     check(u"作为单机版使用时关闭图像转发模块"_s, keys::ClosrFireTran),
                     check(u"启用输出图像目录\"当前记录图像路径\\out\""_s, {u"/config/pacs", u"B_UseOutImgDir"})}),
         group(u"WorkList(SCP)登记模块配置"_s,
               {text(u"设备AE(WorkList Scu AE)"_s, {u"/config/pacs", u"Pacs_workListScu_AE"})}, save, saved)}};

    {
        SettingsPageDef p{u"系统"_s, u"系统设置"_s, u"Tab_SysSet"_s, {}, {}};
        // Offers 1 to 15 minutes, then 20, 25 and 30: eighteen choices in all. It stores on
        // change, like the enable tick box placed beside it in a button-less group.
        PageControl interval = box(ControlKind::ChoiceValue, u"间隔时间:"_s, keys::AutoSaveMinutes, u"分钟"_s);
        interval.storesOnChange = true;
        for (int m = 1; m <= 15; ++m)
            interval.choices << QString::number(m);
        interval.choices << u"20"_s << u"25"_s << u"30"_s;
        p.groups << checks(u"自动保存"_s, {check(u"启用"_s, keys::AutoSave), interval});
        p.groups << checks({}, {check(u"自动释放内存"_s, keys::AutoFreeMemory)});
        p.groups << checks(u"程序功能"_s, {check(u"演示"_s, keys::Demo)});
        // The start-up tick box waits for the button, so it is stored together with the monitor
        // program's file path.
        p.groups << group(u"网络监测保护"_s,
                          {checkByButton(u"软件启动时自动开启网络监测模块"_s, keys::NetMonitor),
                           box(ControlKind::File, u"网络监测程序完整路径"_s, keys::NetMonitorPath)},
                          save);
        // Path, user, Password-kind box and start-up tick box are all stored together by one save
        // button.
        p.groups << group(u"服务器共享路径自动登录"_s,
                          {text(u"共享路径地址:"_s, keys::ServerSharePath),
                           text(u"用户名:(域名\\用户名)"_s, keys::ServerUser),
                           box(ControlKind::Password, u"密码"_s, keys::ServerPwd),
                           checkByButton(u"软件启动时自动登录映射服力器共享路径"_s, keys::NetuseSharePathOnStart)},
                          save, saved);
        pages << p;
    }

    {
        // The only page that sets the fourth field.
        SettingsPageDef p{u"叫号/登记系统"_s, u"叫号系统"_s, u"Tab_JhSys"_s, u"  叫号/登记系统系统"_s, {}};
        p.groups << group({},
                          {check(u"使用叫号系统"_s, keys::UseJH),
                           text(u"电视机主机IP:"_s, {u"/config/叫号系统", u"Screen_ip"}),
                           integer(u"端口:"_s, {u"/config/叫号系统", u"port"})},
                          save);
        // This tick box carries its own confirmText although it stores itself. The integer beside
        // it has no caption and waits for the group's save button.
        PageControl lock = check(u"叫号后锁定 (秒)"_s, {u"/config/叫号系统", u"B_Lock_AfterHJ"});
        lock.confirmText = saved;
        p.groups << group({}, {lock, integer({}, {u"/config/叫号系统", u"lockTime"})}, save, saved);
        p.groups << checks({}, {check(u"工作列表功能打开登记列表"_s, {u"/config/叫号系统", u"B_NZHjlstToDengJilst"}),
                                check(u"禁用指定呼叫"_s, {u"/config/叫号系统", u"B_Queue_DisableZhiDingHuJiao"})});
        // Both tick boxes wait for the button, so they are stored together with the scanner file
        // name box.
        p.groups << group(u"申请单"_s,
                          {checkByButton(u"提示扫描申请单"_s, {u"/config/SQD", u"B_HintSanSQD"}),
                           box(ControlKind::File, u"快速扫描仪生成本地文件名称"_s, {u"/config/SQD", u"S_SQD_LocalFn"}),
                           checkByButton(u"主界面显示查看申请单按钮"_s, keys::DisplaySqdViewButton)},
                          save, u"保存成功"_s);
        p.groups << group(
            u"诊室门前小屏配置参数"_s,
            {checkByButton(u"启用诊室门前小屏"_s, {u"/config/RoomScreen", u"B_useRoomScreen"}),
             text(u"小屏IP:"_s, {u"/config/RoomScreen", u"S_RoomScreenIp"}),
             integer(u"端口："_s, {u"/config/RoomScreen", u"I_RoomScreenPort"}),
             box(ControlKind::MultiLine, u"小屏通讯格式字串Fmt"_s, {u"/config/RoomScreen", u"s_RoomScreenMask"}),
             box(ControlKind::MultiLine, u"小屏通讯格式字串Tips"_s, {u"/config/RoomScreen", u"S_RoomScreenMask_Tips"}),
             box(ControlKind::MultiLine, u"提示语"_s, {u"/config/RoomScreen", u"S_RoomScreenHint"})},
            save);
        pages << p;
    }

    {
        // skipWhenEmpty is set only on this hospital-name group.
        SettingsPageDef p{u"医院信息"_s, u"医院信息"_s, u"Tab_HostInfo"_s, {}, {}};
        PageGroup name = group({}, {text(u"医院名称"_s, keys::HospitalName)}, u"保存医院名称"_s,
                               u"医院名称设置成功，重新登录时生效!"_s);
        name.skipWhenEmpty = true;
        p.groups << name;
        pages << p;
    }

    {
        SettingsPageDef p{u"扩展字段"_s, u"备用扩展字段"_s, u"Tab_ExField"_s, {}, {}};
        // Each entry gives a group title, a column name used both as the text key and in the note,
        // and the key of that field's enable switch. For example, the first entry builds the key
        // ExFiedNvarchar0 and a note ending in ExFiedNvarchar0.
        const struct
        {
            const char16_t *title;
            const char16_t *column;
            const char16_t *switchKey;
        } fields[] = {{u"扩展1", u"ExFiedNvarchar0", u"B_useExFiedNvarchar0"},
                      {u"扩展2", u"ExFieldBit0", u"B_useExFieldBit0"},
                      {u"扩展3", u"ExFieldBit1", u"B_useExFieldBit1"}};
        for (const auto &f : fields) {
            PageGroup g = group(QString::fromUtf16(f.title),
                                {text(u"标题名称"_s, {u"/config/CustomUI", f.column}),
                                 checkByButton(u"启用"_s, {u"/config/CustomUI", f.switchKey})},
                                save, u"完成!"_s);
            g.note = u"字段名称:"_s + QString::fromUtf16(f.column);
            p.groups << g;
        }
        pages << p;
    }

    // Both groups save through a button. Only the first FTP tick box stores itself; the other tick
    // boxes and the boxes wait for save.
    pages << SettingsPageDef{
        u"网络连接"_s,
        u"网络连接"_s,
        u"tab_connect"_s,
        {},
        {group(u"服务器信息"_s,
               {text(u"服务器"_s, {u"/config/NetCheck", u"s_ServerIp"}),
                text(u"数据库服务端口"_s, {u"/config/NetCheck", u"s_ServerPort"}),
                checkByButton(u"检测到Ping不能服务器后自动终止程序"_s, {u"/config/NetCheck", u"B_CheckNetconect"}),
                checkByButton(u"检测到连接不上数据库服务端口后自动终止程序"_s,
                              {u"/config/NetCheck", u"B_CheckSqlServerPort"})},
               save),
         group(u"Ftp文件传输"_s,
               {check(u"使用Ftp上传文件(发消息到Dastrel)"_s, {u"/config/FileTran", u"B_userFtp"}),
                checkByButton(u"启用共享路径下载图像功能"_s, {u"/config/FileTrans", u"B_useUNCDownFile"}),
                checkByButton(u"使用Ftp下载图像"_s, {u"/config/FileTrans", u"B_UseFTPDownFile"}),
                text(u"Ftp服务器"_s, {u"/config/FileTrans", u"RftpInfo_server"}),
                text(u"Ftp用户"_s, {u"/config/FileTrans", u"RftpInfo_user"}),
                box(ControlKind::Password, u"Ftp密码"_s, keys::FtpPwd),
                integer(u"Ftp端口"_s, {u"/config/FileTrans", u"RftpInfo_port"}),
                text(u"Ftp根目录"_s, {u"/config/FileTrans", u"RftpInfo_rootDir"})},
               save)}};
    return pages;
}

} // namespace

const QList<SettingsPageDef> &settingsPages()
{
    // Function-local static: it is built on the first call, initialised once even when several
    // threads call, and kept until exit. This is why returned references stay valid.
    static const QList<SettingsPageDef> pages = buildPages();
    return pages;
}

const SettingsPageDef *findSettingsPage(const QString &node)
{
    // Linear search. The first page whose node matches is returned, and nullptr means no page has
    // that node.
    for (const SettingsPageDef &p : settingsPages())
        if (p.node == node)
            return &p;
    return nullptr;
}

QString settingsWindowHint()
{
    // Fixed warning text that does not depend on the page list.
    return u"进入高入级系统设置,设置错误有可能导致软件不能正常工作请小心操作!"_s;
}

QList<PageControl> allPageControls()
{
    // Collects controls page by page, then group by group. A key placed on two pages, such as
    // VideoWindowWidth, therefore appears twice.
    QList<PageControl> all;
    for (const SettingsPageDef &p : settingsPages())
        for (const PageGroup &g : p.groups)
            all << g.controls;
    return all;
}

} // namespace usws
