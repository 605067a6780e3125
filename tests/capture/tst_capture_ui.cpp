/*
 * Exercises the widgets around a capture back-end: the video panel that paints frames, its
 * full-screen window, the context menu that switches card kinds and opens settings, the freeze
 * entry, the input radio buttons, and the route by which back-end messages reach the user. Most
 * tests create a GStreamer test-pattern back-end through createCaptureBackend. The freeze, input
 * and message tests instead build a Vt220Backend over a simulated board whose call log records
 * each driver call. The menu reaches the logged-in user, the prompt and the settings dialog only
 * through VideoPanelMenuHooks. Tests therefore swap in a RecordingPrompt that stores messages
 * instead of showing them, and lambdas that record what was asked.
 */
#include "capture/CaptureBackendFactory.h"
#include "capture/ui/CaptureMessages.h"
#include "capture/ui/FullScreenVideoWindow.h"
#include "capture/ui/VideoInputSelector.h"
#include "capture/ui/VideoPanel.h"
#include "capture/ui/VideoPanelMenu.h"
#include "core/ConfigStore.h"
#include "shell/support/RecordingPrompt.h"
#include "users/LoggedInUser.h"
#include "vt220/SimVtImage.h"
#include "vt220/Vt220Backend.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using testing::RecordingPrompt;

namespace {

// With the right: a user holding only the system-settings right. Without it:
// one holding every right but that one, so that checking any other right
// would let the user through.
LoggedInUser settingsUser(bool withRight)
{
    LoggedInUser user;
    user.UserName = QStringLiteral("王医生");
    user.StaffNumber = QStringLiteral("9002");
    for (Right r : allRights())
        user.set(r, withRight ? r == Right::SysSetup : r != Right::SysSetup);
    return user;
}

CaptureSettings testSourceSettings()
{
    CaptureSettings s;
    // A moving ball at 30 fps gives frames that change over time, which panelRepaintsLiveVideo
    // relies on.
    s.kindValue = 3;
    s.gstSource =
        QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=30/1");
    return s;
}

ConfigStore emptyStore(const QString &dir)
{
    QFile file(dir + QStringLiteral("/config.xml"));
    file.open(QIODevice::WriteOnly);
    // The stored VideoCard type 3 is the baseline: choosingBackend reads the file back and expects
    // 3 whenever no switch was written.
    file.write("<?xml version=\"1.0\"?><config><VideoCard type=\"3\"/></config>");
    file.close();
    ConfigStore params;
    params.loadFromFile(dir + QStringLiteral("/config.xml"));
    return params;
}

} // namespace

class TestCaptureUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void panelRepaintsLiveVideo();
    void fullScreenWindowFollowsBackend();
    void menuEntries();
    void fullScreenEntryRule_data();
    void fullScreenEntryRule();
    void choosingBackend_data();
    void choosingBackend();
    void freezeToggle();
    void inputRadioButtons();
    void settingsEntry();
    void backendMessagesGoThroughThePrompt();
};

void TestCaptureUi::panelRepaintsLiveVideo()
{
    QTemporaryDir dir;
    auto backend = createCaptureBackend(CaptureKind::DirectShowGrabber, testSourceSettings(), dir.path());
    // The panel is shown and exposed before the preview starts, so painting can begin with the
    // first frame.
    VideoPanel panel(backend.get());
    panel.resize(400, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    backend->openDevice();
    backend->startPreview();

    QList<quint64> painted;
    // Records the sequence number of each painted frame; the second argument is ignored.
    connect(&panel, &VideoPanel::framePainted, this,
            [&painted](quint64 sequence, qint64) { painted.append(sequence); });
    // 60 paints at 30 fps take about two seconds of video.
    QTRY_VERIFY_WITH_TIMEOUT(painted.size() >= 60, 20000);
    const QImage first = panel.grab().toImage();
    QTest::qWait(500);
    const QImage second = panel.grab().toImage();
    // Painted frames only ever move forward, and the picture moves.
    for (int i = 1; i < painted.size(); ++i)
        QVERIFY(painted.at(i) >= painted.at(i - 1));
    QVERIFY(painted.last() > painted.first());
    // Two grabs half a second apart must differ because the ball moves.
    QVERIFY(first != second);
    bool anyLit = false;
    // Sampling every second pixel in each direction is enough to find the lit picture; both loops
    // stop at the first pixel that is not black.
    for (int y = 0; y < second.height() && !anyLit; y += 2) {
        for (int x = 0; x < second.width() && !anyLit; x += 2)
            anyLit = second.pixel(x, y) != qRgb(0, 0, 0);
    }
    QVERIFY(anyLit);
    backend->closeDevice();
}

void TestCaptureUi::fullScreenWindowFollowsBackend()
{
    QTemporaryDir dir;
    auto backend = createCaptureBackend(CaptureKind::DirectShowGrabber, testSourceSettings(), dir.path());
    VideoPanel panel(backend.get());
    panel.show();
    backend->startPreview();
    // The full-screen window exists only while the back-end is in full screen: toggleFullScreen
    // creates it, and it is gone again after Esc.
    QVERIFY(!panel.fullScreenWindow());
    backend->toggleFullScreen();
    QVERIFY(panel.fullScreenWindow());
    QVERIFY(panel.fullScreenWindow()->isVisible());
    // At least two paints show the window keeps receiving frames after its first picture.
    QTRY_VERIFY_WITH_TIMEOUT(panel.fullScreenWindow()->paintCount() >= 2, 10000);
    // Esc in the full-screen window returns to the panel.
    QTest::keyClick(panel.fullScreenWindow(), Qt::Key_Escape);
    QVERIFY(!backend->isFullScreen());
    QVERIFY(!panel.fullScreenWindow());
    backend->closeDevice();
}

void TestCaptureUi::menuEntries()
{
    QTemporaryDir dir;
    ConfigStore params = emptyStore(dir.path());
    auto backend = createCaptureBackend(CaptureKind::DirectShowGrabber, testSourceSettings(), dir.path());
    QWidget host;
    VideoPanelMenu menu(backend.get(), &params, {}, &host);
    // Object names and captions are fixed values, and the separator appears as '-' in the name
    // list.
    QCOMPARE(menu.menu()->objectName(), QStringLiteral("videowindow_pop"));
    QStringList names;
    QStringList captions;
    for (QAction *action : menu.menu()->actions()) {
        names.append(action->isSeparator() ? QStringLiteral("-") : action->objectName());
        captions.append(action->text());
    }
    QCOMPARE(names, (QStringList{"N6", "N12", "N_freez", "-", "Check_Sdk3000", "Check_VT220", "Check_Ok", "Check_DShow",
                                 "Check_HDcaptureDGC133", "check_vt133", "Check_vt330"}));
    // Captions are compared on either side of the separator at index 3, whose text is skipped.
    QCOMPARE(captions.mid(0, 3), (QStringList{"视频设置", "全屏", "冻结/解冻视频"}));
    QCOMPARE(captions.mid(4), (QStringList{"使用天敏SDK3000采集卡", "使用VT-220/230/330采集卡", "使用ok系列采集卡",
                                           "使用Dshow(支持所有采集卡)", "使用高清HD图像采集卡(HDMI/VGA/DVI/RGB)",
                                           "使用VT-133高清采集卡(HDMI/VGA/DVI/RGB)", "使用vt_330高清hdmi采集卡"}));
    // Exactly the active kind is ticked.
    QStringList ticked;
    for (QAction *action : menu.kindActions()) {
        if (action->isChecked())
            ticked.append(action->objectName());
    }
    // DirectShowGrabber shows as Check_DShow, the fourth kind entry, which choosingBackend reaches
    // as index 3.
    QCOMPARE(ticked, QStringList{"Check_DShow"});
}

void TestCaptureUi::fullScreenEntryRule_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("enabledAfter");
    // Each row gives a kind and the full-screen entry's state before updateEntries; kinds 0, 2 and
    // 3 enable the entry, kind 1 disables it, and kinds 4 and 5 leave it as it was.
    QTest::newRow("vt220 enabled") << 0 << false << true;
    QTest::newRow("ok series disabled") << 1 << true << false;
    QTest::newRow("sdk3000 enabled") << 2 << false << true;
    QTest::newRow("gstreamer enabled") << 3 << false << true;
    QTest::newRow("hd unchanged (off)") << 4 << false << false;
    QTest::newRow("hd unchanged (on)") << 4 << true << true;
    QTest::newRow("vt133 unchanged") << 5 << false << false;
}

void TestCaptureUi::fullScreenEntryRule()
{
    QFETCH(int, kind);
    QFETCH(bool, enabledBefore);
    QFETCH(bool, enabledAfter);
    QTemporaryDir dir;
    CaptureSettings s = testSourceSettings();
    s.kindValue = kind;
    auto backend = createCaptureBackend(CaptureKind(kind), s, dir.path());
    VideoPanelMenuHooks hooks;
    // One flag per kind entry; the second is false, so the second kind entry must come out
    // disabled whatever the back-end.
    hooks.entryEnabled = {true, false, true, true, true, true, true};
    // No config store is passed; updateEntries must still work without one.
    VideoPanelMenu menu(backend.get(), nullptr, hooks);
    menu.fullScreenAction()->setEnabled(enabledBefore);
    menu.updateEntries();
    QCOMPARE(menu.fullScreenAction()->isEnabled(), enabledAfter);
    QCOMPARE(menu.kindActions().at(1)->isEnabled(), false); // edition flag off
    QCOMPARE(menu.kindActions().at(0)->isEnabled(), true);
}

void TestCaptureUi::choosingBackend_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("storedKind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("kind");
    // Each row gives whether the user holds the right, which kind entry to trigger, the kind
    // expected in the file afterwards, and the expected prompt text, caption and kind, or none.
    QTest::newRow("without right") << false << 0 << 3 << QStringLiteral("    您没有权限来执行此操作！")
                                   << QStringLiteral("权限管理") << int(RecordingPrompt::Information);
    QTest::newRow("sdk3000 with right") << true << 0 << 2
                                        << QStringLiteral(
                                               "    你选择的视频采集卡设置成功，\r\n但要重新启动软件才会生效！")
                                        << QStringLiteral("切换视频采集卡") << int(RecordingPrompt::Warning);
    QTest::newRow("vt133 with right") << true << 5 << 5
                                      << QStringLiteral(
                                             "    你选择的视频采集卡设置成功，\r\n但要重新启动软件才会生效！")
                                      << QStringLiteral("切换视频采集卡") << int(RecordingPrompt::Warning);
    // The last entry is accepted silently and writes nothing, even with the right.
    QTest::newRow("vt330 selects nothing") << true << 6 << 3 << QString() << QString() << -1;
}

void TestCaptureUi::choosingBackend()
{
    QFETCH(bool, right);
    QFETCH(int, entry);
    QFETCH(int, storedKind);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(int, kind);
    QTemporaryDir dir;
    ConfigStore params = emptyStore(dir.path());
    auto backend = createCaptureBackend(CaptureKind::DirectShowGrabber, testSourceSettings(), dir.path());
    // TakeDefaults lets the prompt answer without waiting for a person, and messages keeps every
    // message shown.
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    const QList<RecordingPrompt::Message> &shown = prompt.messages;
    const LoggedInUser user = settingsUser(right);
    VideoPanelMenuHooks hooks;
    // The hook returns the address of user, which lives until the end of the test, past the menu.
    hooks.user = [&user] { return &user; };
    hooks.prompt = &prompt;
    VideoPanelMenu menu(backend.get(), &params, hooks);
    // With the right, entry 0 writes kind 2 and entry 5 writes 5; without it, the file keeps 3.
    menu.kindActions().at(entry)->trigger();

    if (message.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, message);
        QCOMPARE(shown.first().caption, caption);
        QCOMPARE(int(shown.first().kind), kind);
    }
    ConfigStore reread;
    QVERIFY(reread.loadFromFile(dir.path() + QStringLiteral("/config.xml")).ok());
    QCOMPARE(readCaptureSettings(reread).kindValue, storedKind);
    // The running back-end stays, and so does the tick.
    QCOMPARE(backend->kind(), CaptureKind::DirectShowGrabber);
    // A switch takes effect only on restart, so Check_DShow stays ticked and the triggered entry
    // is ticked only when it is that same entry.
    QVERIFY(menu.kindActions().at(3)->isChecked());
    QCOMPARE(menu.kindActions().at(entry)->isChecked(), entry == 3);
}

void TestCaptureUi::freezeToggle()
{
    // The call log is taken before the simulator moves into the back-end, so the test can still
    // read it afterwards.
    auto sim = std::make_unique<vt220::SimVtImage>();
    CallLog &log = sim->callLog();
    vt220::Vt220Backend backend(CaptureSettings(), std::move(sim), true);
    backend.openDevice();
    // Calls made while opening are cleared, so the check below sees only the calls made by the
    // freeze entry.
    log.clear();
    VideoPanelMenu menu(&backend, nullptr, {});
    QCOMPARE(menu.freezeAction()->text(), QStringLiteral("冻结/解冻视频"));
    // The caption changes after each trigger, and the two triggers must reach the board as one
    // VT_Freeze followed by one VT_UnFreeze.
    menu.freezeAction()->trigger();
    QCOMPARE(menu.freezeAction()->text(), QStringLiteral("解冻"));
    QVERIFY(menu.frozen());
    menu.freezeAction()->trigger();
    QCOMPARE(menu.freezeAction()->text(), QStringLiteral("冻结"));
    QVERIFY(!menu.frozen());
    QCOMPARE(log.ownThreadEntries(), (QStringList{"VT_Freeze()", "VT_UnFreeze()"}));
}

void TestCaptureUi::inputRadioButtons()
{
    auto sim = std::make_unique<vt220::SimVtImage>();
    CallLog &log = sim->callLog();
    CaptureSettings s;
    // Input 2 is the default, so after opening, the third button, av3, must be checked.
    s.defaultInput = 2;
    vt220::Vt220Backend backend(s, std::move(sim), true);
    VideoInputSelector selector(&backend);
    auto *av1 = selector.findChild<QRadioButton *>(QStringLiteral("av1_check"));
    auto *av3 = selector.findChild<QRadioButton *>(QStringLiteral("av3_check"));
    QVERIFY(av1 && av3);
    QCOMPARE(av3->text(), QStringLiteral("S_Video"));

    // Before the board is initialised the buttons do nothing.
    av1->click();
    // A click before openDevice must reach no driver call at all.
    QVERIFY(log.entries().isEmpty());

    backend.openDevice();
    QVERIFY(av3->isChecked());
    log.clear();
    av1->click();
    // Selecting input 0 must start with setting the video source, followed by six more calls on
    // this thread, seven in all.
    QCOMPARE(log.ownThreadEntries().first(), QStringLiteral("VT_SetVideoSource(0)"));
    QCOMPARE(log.ownThreadEntries().size(), 7);
}

void TestCaptureUi::settingsEntry()
{
    QTemporaryDir dir;
    auto backend = createCaptureBackend(CaptureKind::DirectShowGrabber, testSourceSettings(), dir.path());
    QList<CaptureKind> opened;
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    const QList<RecordingPrompt::Message> &shown = prompt.messages;
    bool right = false;
    LoggedInUser refused = settingsUser(false);
    LoggedInUser allowed = settingsUser(true);
    VideoPanelMenuHooks hooks;
    // The hook is called on each trigger, so flipping right between triggers changes which user
    // the menu sees.
    hooks.user = [&] { return right ? &allowed : &refused; };
    hooks.showSettingsDialog = [&](CaptureKind kind) { opened.append(kind); };
    hooks.prompt = &prompt;
    VideoPanelMenu menu(backend.get(), nullptr, hooks);
    // Without the right, no dialog opens and exactly one information prompt is shown.
    menu.settingsAction()->trigger();
    QVERIFY(opened.isEmpty());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().caption, QStringLiteral("权限管理"));
    QCOMPARE(shown.first().text, QStringLiteral("    您没有权限来执行此操作！"));
    QCOMPARE(shown.first().kind, RecordingPrompt::Information);
    right = true;
    menu.settingsAction()->trigger();
    QCOMPARE(opened, QList<CaptureKind>{CaptureKind::DirectShowGrabber});
    // An allowed opening adds no prompt, so the count stays at one.
    QCOMPARE(shown.size(), 1);
    // Nobody logged in: refused the same way.
    VideoPanelMenuHooks noUser;
    // No user hook is set here, and the menu must treat that like a user without the right.
    noUser.prompt = &prompt;
    noUser.showSettingsDialog = hooks.showSettingsDialog;
    VideoPanelMenu anonymous(backend.get(), nullptr, noUser);
    anonymous.settingsAction()->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().text, QStringLiteral("    您没有权限来执行此操作！"));
}

void TestCaptureUi::backendMessagesGoThroughThePrompt()
{
    // A second opening of the vt220 board is refused with a message; it must
    // reach the prompt (never a box of its own that would wait for a person).
    auto sim = std::make_unique<vt220::SimVtImage>();
    vt220::Vt220Backend backend(CaptureSettings(), std::move(sim), true);
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    // Connected before the first open, so the refusal of the second open is caught by the prompt.
    showCaptureMessagesThrough(&backend, prompt, &backend);
    backend.openDevice();
    QVERIFY(prompt.messages.isEmpty());
    // The second open of the same board is refused and must produce exactly one message.
    backend.openDevice();
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.first().text,
             QStringLiteral("初始化视频失败，\r请检查视频驱动是否正确安装，\r然后在视频设置中设置正确的视频参数!"));
}

QTEST_MAIN(TestCaptureUi)
#include "tst_capture_ui.moc"
