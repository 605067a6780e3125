/*
 * Qt Test suite that builds each capture backend kind on a simulated board through makeVendorRig
 * and checks what the backend does: the exact vendor calls it logs, the user messages it emits,
 * panel state, frames reaching the frame store, and still pictures written to disk. Most tests
 * share one pattern: open or start the backend, clear the rig's call log, run the operations under
 * test, then compare the log. The log separates calls made on the test's thread (ownThreadEntries)
 * from board-thread calls, which entries() shows prefixed by CallLog::threadMark. Fault fields on
 * the simulated boards (faults()) are set before the backend call they should affect.
 */
#include "VendorRig.h"
#include "capture/BitmapFile.h"
#include "capture/CaptureBackendFactory.h"
#include "sim/SimulatedBoard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace usws;
using namespace usws::test;

// Registers CaptureKind with the meta-type system so it can serve as a QTest data column and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(usws::CaptureKind)

namespace {

// Settings shared by every test; defaultInput 1 is why the VT220 opening list expects
// VT_SetVideoSource(1) and why vt220RefusesSecondOpening sees input 1 selected.
CaptureSettings baseSettings()
{
    CaptureSettings s;
    s.defaultInput = 1;
    s.sdkStandardName = QStringLiteral("PAL_B");
    return s;
}

// Builds the VT220 property block for a given input, in the order the backend logs it; list
// comparison is order-sensitive, so a reordering in the backend fails every row that uses this.
QStringList vtProperties(int input)
{
    return {QStringLiteral("VT_SetVideoSource(%1)").arg(input),
            QStringLiteral("VT_SetVideoRevolution(768,576)"),
            QStringLiteral("VT_SetVideoStandard(4)"),
            QStringLiteral("VT_SetBrightness(128)"),
            QStringLiteral("VT_SetContrast(128)"),
            QStringLiteral("VT_SetHue(0)"),
            QStringLiteral("VT_SetSaturation(128)")};
}

// Counts pixels of the "SIMULATED" mark's colour in the middle band of a picture.
int markPixels(const QImage &image)
{
    int count = 0;
    // The band covers height/9 rows either side of the middle; for a 576-row picture that is rows
    // 288-64=224 up to 351, 128 rows in all.
    const int top = image.height() / 2 - image.height() / 9;
    const int bottom = image.height() / 2 + image.height() / 9;
    // qMax and qMin keep the band inside the picture, so a tiny or empty image just yields zero
    // instead of reading outside it.
    for (int y = qMax(0, top); y < qMin(image.height(), bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Only an exact colour match counts, so any conversion that changes the red or green
            // value (for example a 16-bit round trip) makes the count zero.
            if (qRed(p) == 255 && qGreen(p) == 40 && qBlue(p) == 40)
                ++count;
        }
    }
    return count;
}

} // namespace

// Each private slot is a test function, and each one with a _data partner runs once per row added
// in that partner.
class TestCaptureVendors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callSequences_data();
    void callSequences();
    void vt220RefusesSecondOpening();
    void okSeriesOpeningMessages_data();
    void okSeriesOpeningMessages();
    void okSeriesDisplayFormats_data();
    void okSeriesDisplayFormats();
    void okSeriesCallbacksRunOnBoardThread();
    void sdk3000FullScreenModes_data();
    void sdk3000FullScreenModes();
    void hdRgbNonzeroStopsSequenceSilently_data();
    void hdRgbNonzeroStopsSequenceSilently();
    void hdRgbGrabWaitIsBounded();
    void hdRgbScriptGrab();
    void simulatedFramesCarryMark_data();
    void simulatedFramesCarryMark();
    void withoutSimulationNoPicture_data();
    void withoutSimulationNoPicture();
    void vt220SlowBitmapWrite();
};

// Rows give a backend kind, operations run before the log is cleared, the operations under test,
// and the exact ordered list of calls those operations must log. runOperation maps each operation
// name onto the backend.
void TestCaptureVendors::callSequences_data()
{
    QTest::addColumn<CaptureKind>("kind");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("expected");

    // Shared lists: none for rows that start from a fresh backend or expect no calls, open for
    // rows that need an opened device, openStart when the preview must also be running.
    const QStringList none;
    const QStringList open = {QStringLiteral("open")};
    const QStringList openStart = {QStringLiteral("open"), QStringLiteral("start")};

    // VT220 opening sets the board up once, then repeats the property block for the default input;
    // note the block here sets the resolution before the source, while vtProperties sets the
    // source first.
    QStringList vtOpening = {QStringLiteral("VT_InitBoard(wnd,4)"),   QStringLiteral("VT_SetVideoRevolution(768,576)"),
                             QStringLiteral("VT_SetVideoSource(1)"),  QStringLiteral("VT_SetVideoStandard(4)"),
                             QStringLiteral("VT_SetBrightness(128)"), QStringLiteral("VT_SetContrast(128)"),
                             QStringLiteral("VT_SetHue(0)"),          QStringLiteral("VT_SetSaturation(128)"),
                             QStringLiteral("VT_SetVtSharpness(0)"),  QStringLiteral("VT_ScaleToWindow(1)")};
    vtOpening += vtProperties(1);
    vtOpening += QStringLiteral("VT_SetProgressive(1)");
    // The full VT220 opening: the initial setup, then vtProperties(1), then progressive mode at
    // the end.
    QTest::newRow("vt220 opening") << CaptureKind::Vt220 << none << open << vtOpening;
    QTest::newRow("vt220 preview and rescale")
        << CaptureKind::Vt220 << open << QStringList{QStringLiteral("start"), QStringLiteral("rescale")}
        << QStringList{QStringLiteral("VT_ScaleToWindow(1)"), QStringLiteral("VT_ScaleToWindow(1)")};
    // Switching input on an opened VT220 reissues the whole property block with the new input
    // number.
    QTest::newRow("vt220 input switch") << CaptureKind::Vt220 << open << QStringList{QStringLiteral("input2")}
                                        << vtProperties(2);
    // Before opening, the VT220 backend makes no board calls for input, freeze or close, so these
    // rows expect an empty list.
    QTest::newRow("vt220 input switch before initialisation")
        << CaptureKind::Vt220 << none << QStringList{QStringLiteral("input2")} << none;
    QTest::newRow("vt220 freeze") << CaptureKind::Vt220 << open
                                  << QStringList{QStringLiteral("freeze"), QStringLiteral("unfreeze")}
                                  << QStringList{QStringLiteral("VT_Freeze()"), QStringLiteral("VT_UnFreeze()")};
    QTest::newRow("vt220 freeze before initialisation")
        << CaptureKind::Vt220 << none << QStringList{QStringLiteral("freeze"), QStringLiteral("unfreeze")} << none;
    QTest::newRow("vt220 full screen") << CaptureKind::Vt220 << open << QStringList{QStringLiteral("fullscreen")}
                                       << QStringList{QStringLiteral("VT_SetFullScreenDisplay()")};
    QTest::newRow("vt220 grab") << CaptureKind::Vt220 << open << QStringList{QStringLiteral("grab")}
                                << QStringList{QStringLiteral("VT_SaveFileToBMP(<bmp>)")};
    QTest::newRow("vt220 close") << CaptureKind::Vt220 << open << QStringList{QStringLiteral("close")}
                                 << QStringList{QStringLiteral("VT_ExitBoard()")};
    QTest::newRow("vt220 close without board")
        << CaptureKind::Vt220 << none << QStringList{QStringLiteral("close")} << none;

    // OK series opening logs okSetNTDriver(0) twice because the backend queries the driver twice;
    // okSeriesOpeningMessages sets separate fault values for the first and second query.
    QTest::newRow("ok opening")
        << CaptureKind::OkSeries << none << open
        << QStringList{QStringLiteral("okGetSlotBoard()"),        QStringLiteral("okGetAvailBuffer()"),
                       QStringLiteral("okSetNTDriver(0)"),        QStringLiteral("okSetNTDriver(0)"),
                       QStringLiteral("okOpenBoard(-1)"),         QStringLiteral("okSetTargetRect(1,-1)"),
                       QStringLiteral("okSetCaptureParam(3,-1)"), QStringLiteral("okSetToWndRect(wnd,0,0,768,576)"),
                       QStringLiteral("okSetConvertParam(6,0)"),  QStringLiteral("okSetConvertParam(5,0)"),
                       QStringLiteral("okGetTypeCode(0)"),        QStringLiteral("okSetVideoParam(15,-1)")};
    // Starting the preview makes no OK series calls; live display only begins when the host window
    // changes, as the next row shows.
    QTest::newRow("ok preview starts nothing")
        << CaptureKind::OkSeries << open << QStringList{QStringLiteral("start")} << none;
    // The okSetTargetRect request made by the begin callback is absent here because it is logged
    // from the board thread, and only ownThreadEntries is compared.
    QTest::newRow("ok live display on window move")
        << CaptureKind::OkSeries << open << QStringList{QStringLiteral("windowchanged")}
        << QStringList{QStringLiteral("okSetToWndRect(wnd,0,0,768,576)"), QStringLiteral("okSetSeqCallback(set)"),
                       QStringLiteral("okCaptureByBuffer(1,0,0)")};
    QTest::newRow("ok minimise and restore")
        << CaptureKind::OkSeries << open << QStringList{QStringLiteral("minimise"), QStringLiteral("restore")}
        << QStringList{QStringLiteral("okStopCapture()"), QStringLiteral("okSetToWndRect(wnd,0,0,768,576)"),
                       QStringLiteral("okSetSeqCallback(set)"), QStringLiteral("okCaptureByBuffer(1,0,0)")};
    // The rectangle spans 784-16=768 by 588-12=576, the full frame size, offset by 16 and 12 from
    // the window origin.
    QTest::newRow("ok rescale centres a smaller frame")
        << CaptureKind::OkSeries << open << QStringList{QStringLiteral("rescale")}
        << QStringList{QStringLiteral("okSetToWndRect(wnd,16,12,784,588)")};
    // Freezing stops capture and changes the conversion parameter; unfreezing re-registers the
    // sequence callback and restarts capture by buffer.
    QTest::newRow("ok freeze") << CaptureKind::OkSeries << open
                               << QStringList{QStringLiteral("freeze"), QStringLiteral("unfreeze")}
                               << QStringList{QStringLiteral("okStopCapture()"),
                                              QStringLiteral("okSetConvertParam(2,0)"),
                                              QStringLiteral("okSetSeqCallback(set)"),
                                              QStringLiteral("okCaptureByBuffer(1,0,0)")};
    QTest::newRow("ok full screen does nothing")
        << CaptureKind::OkSeries << open << QStringList{QStringLiteral("fullscreen")} << none;
    QTest::newRow("ok input switch does nothing")
        << CaptureKind::OkSeries << open << QStringList{QStringLiteral("input1")} << none;
    // With the default faults a grab asks for the buffer size first and saves from the frame
    // buffer; okSeriesDisplayFormats sets frameBufferBytes to 0 to take the display-block path
    // instead.
    QTest::newRow("ok grab from frame buffer")
        << CaptureKind::OkSeries << open << QStringList{QStringLiteral("grab")}
        << QStringList{QStringLiteral("okGetBufferSize()"), QStringLiteral("okSaveImageFile(<bmp>,0,buffer,1)")};
    QTest::newRow("ok close") << CaptureKind::OkSeries << open << QStringList{QStringLiteral("close")}
                              << QStringList{
                                     QStringLiteral("okSetConvertParam(6,0)"), QStringLiteral("okSetConvertParam(5,0)"),
                                     QStringLiteral("okSetCaptureParam(16,0)"), QStringLiteral("okCloseBoard()")};

    // The font name and window handle are logged as given; an empty text field shows up as
    // consecutive commas in the VCASetTextOSD entry.
    QTest::newRow("sdk3000 opening") << CaptureKind::Sdk3000 << none << open
                                     << QStringList{QStringLiteral("VCAEnumAudioCaptureDev(0)"),
                                                    QStringLiteral("VCAInitSdk()"),
                                                    QStringLiteral("VCAConnectDevice(0,1,wnd,720x576,0,0,2)"),
                                                    QStringLiteral("VCASetVideoStandard(0,16)"),
                                                    QStringLiteral("VCASetTextOSD(0,0,,0,0,0,宋体,wnd)"),
                                                    QStringLiteral("VCASetDateTimeOSD(0,0,0,0,0,宋体,wnd)")};
    // Each toggle queries the current mode first, so two toggles log four calls and switch full
    // screen on then off; sdk3000FullScreenModes covers the mode values one at a time.
    QTest::newRow("sdk3000 full screen twice")
        << CaptureKind::Sdk3000 << open << QStringList{QStringLiteral("fullscreen"), QStringLiteral("fullscreen")}
        << QStringList{QStringLiteral("VCAIsFullSrcMode(0)"), QStringLiteral("VCASetFullScreen(0,1)"),
                       QStringLiteral("VCAIsFullSrcMode(0)"), QStringLiteral("VCASetFullScreen(0,0)")};
    QTest::newRow("sdk3000 freeze and input do nothing")
        << CaptureKind::Sdk3000 << open
        << QStringList{QStringLiteral("freeze"), QStringLiteral("unfreeze"), QStringLiteral("input1"),
                       QStringLiteral("start"), QStringLiteral("rescale")}
        << none;
    QTest::newRow("sdk3000 grab") << CaptureKind::Sdk3000 << open << QStringList{QStringLiteral("grab")}
                                  << QStringList{QStringLiteral("VCACapturePicture(0,<bmp>,1,0,100,1,0)")};
    // Without a prior open there is no connected device, so the grab logs nothing.
    QTest::newRow("sdk3000 grab before connect")
        << CaptureKind::Sdk3000 << none << QStringList{QStringLiteral("grab")} << none;
    QTest::newRow("sdk3000 close") << CaptureKind::Sdk3000 << open << QStringList{QStringLiteral("close")}
                                   << QStringList{QStringLiteral("VCADisConnectDevice(0)"),
                                                  QStringLiteral("VCAUnInitSdk()")};

    // The HD RGB backend defers everything to the preview start, which loads the library and opens
    // both the preview and the capture input with the same three settings each.
    QTest::newRow("hd opening does nothing") << CaptureKind::HdRgb << none << open << none;
    QTest::newRow("hd preview opens both inputs") << CaptureKind::HdRgb << open << QStringList{QStringLiteral("start")}
                                                  << QStringList{QStringLiteral("RGBLoad()"),
                                                                 QStringLiteral("RGBOpenInput(0)"),
                                                                 QStringLiteral("RGBSetWindow(preview,wnd)"),
                                                                 QStringLiteral("RGBSetFrameDropping(preview,0)"),
                                                                 QStringLiteral("RGBSetDMADirect(preview,0)"),
                                                                 QStringLiteral("RGBOpenInput(0)"),
                                                                 QStringLiteral("RGBSetWindow(capture,wnd)"),
                                                                 QStringLiteral("RGBSetFrameDropping(capture,0)"),
                                                                 QStringLiteral("RGBSetDMADirect(capture,0)")};
    // A grab switches the capture input's pixel format, registers the frame callback, runs one
    // capture and unregisters the callback again; the callback's own save call happens on the
    // board thread and is not in this list.
    QTest::newRow("hd grab through callback")
        << CaptureKind::HdRgb << openStart << QStringList{QStringLiteral("grab")}
        << QStringList{QStringLiteral("RGBSetPixelFormat(capture,3)"),
                       QStringLiteral("RGBSetFrameCapturedFn(capture,fn,1)"),
                       QStringLiteral("RGBStartCapture(capture)"), QStringLiteral("RGBStopCapture(capture)"),
                       QStringLiteral("RGBSetFrameCapturedFn(capture,none,0)")};
    QTest::newRow("hd freeze, full screen, input do nothing")
        << CaptureKind::HdRgb << openStart
        << QStringList{QStringLiteral("freeze"), QStringLiteral("unfreeze"), QStringLiteral("fullscreen"),
                       QStringLiteral("input1"), QStringLiteral("rescale")}
        << none;
    // Closing only releases the preview input and the library in the logged calls.
    QTest::newRow("hd close") << CaptureKind::HdRgb << openStart << QStringList{QStringLiteral("close")}
                              << QStringList{QStringLiteral("RGBSetWindow(preview,none)"),
                                             QStringLiteral("RGBCloseInput(preview)"), QStringLiteral("RGBFree()")};

    // VT133 opening is just the board setup; unlike VT220 it ignores input switching (see the
    // freeze row, where input2 logs nothing) and needs an explicit preview open and close.
    QTest::newRow("vt133 opening") << CaptureKind::Vt133 << none << open
                                   << QStringList{QStringLiteral("VT_InitBoard(wnd,4)")};
    QTest::newRow("vt133 preview") << CaptureKind::Vt133 << open << QStringList{QStringLiteral("start")}
                                   << QStringList{QStringLiteral("VT_OpenPreview(0)"),
                                                  QStringLiteral("VT_ScaleToWindow(1)")};
    QTest::newRow("vt133 rescale") << CaptureKind::Vt133 << openStart << QStringList{QStringLiteral("rescale")}
                                   << QStringList{QStringLiteral("VT_ScaleToWindow(1)")};
    QTest::newRow("vt133 freeze and full screen")
        << CaptureKind::Vt133 << openStart
        << QStringList{QStringLiteral("freeze"), QStringLiteral("unfreeze"), QStringLiteral("fullscreen"),
                       QStringLiteral("input2")}
        << QStringList{QStringLiteral("VT_Freeze()"), QStringLiteral("VT_UnFreeze()"),
                       QStringLiteral("VT_SetFullScreenDisplay()")};
    QTest::newRow("vt133 grab") << CaptureKind::Vt133 << openStart << QStringList{QStringLiteral("grab")}
                                << QStringList{QStringLiteral("VT_SaveFileToBMP(<bmp>)")};
    QTest::newRow("vt133 close") << CaptureKind::Vt133 << openStart << QStringList{QStringLiteral("close")}
                                 << QStringList{QStringLiteral("VT_ClosePreview()"), QStringLiteral("VT_ExitBoard()")};
}

// Runs the before operations, clears the log so only the operations under test are compared, and
// fills in the temporary bitmap path that the expected entries carry as <bmp>.
void TestCaptureVendors::callSequences()
{
    QFETCH(CaptureKind, kind);
    QFETCH(QStringList, before);
    QFETCH(QStringList, operations);
    QFETCH(QStringList, expected);
    // A fresh temporary directory per row keeps bitmap files from one row out of the next and is
    // removed when the test function returns.
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));
    VendorRig rig = makeVendorRig(kind, baseSettings(), dir.path());
    for (const QString &op : before)
        runOperation(*rig.backend, op, bmp);
    rig.log->clear();
    for (const QString &op : operations)
        runOperation(*rig.backend, op, bmp);
    // replaceInStrings edits the fetched copy of the row, so the data table itself is not changed
    // between rows.
    expected.replaceInStrings(QStringLiteral("<bmp>"), bmp);
    QCOMPARE(rig.log->ownThreadEntries(), expected);
}

// Opening a VT220 twice must fail on the second call without touching the board and then leave the
// backend marked as not initialised.
void TestCaptureVendors::vt220RefusesSecondOpening()
{
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(CaptureKind::Vt220, baseSettings(), dir.path());
    QSignalSpy messages(rig.backend.get(), &CaptureBackend::userMessage);
    QSignalSpy inputs(rig.backend.get(), &CaptureBackend::inputSelected);
    // The first opening shows live video and emits inputSelected once with the default input.
    rig.backend->openDevice();
    QCOMPARE(rig.backend->panelState(), VideoPanelState::LiveVideo);
    QCOMPARE(inputs.count(), 1);
    QCOMPARE(inputs.first().first().toInt(), 1);
    QVERIFY(rig.vt220->initialised());

    rig.log->clear();
    // The second opening makes no board calls at all, emits the Chinese initialisation-failure
    // message, and drops the panel back to NoLiveVideo.
    rig.backend->openDevice(); // the recording window's button
    QCOMPARE(rig.log->ownThreadEntries(), QStringList());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(),
             QStringLiteral("初始化视频失败，\r请检查视频驱动是否正确安装，\r然后在视频设置中设置正确的视频参数!"));
    QCOMPARE(rig.backend->panelState(), VideoPanelState::NoLiveVideo);
    // The cast is valid only because the rig was built for CaptureKind::Vt220.
    auto *vt = static_cast<vt220::Vt220Backend *>(rig.backend.get());
    QVERIFY(!vt->boardInitialised());
    // Marked as not initialised: freeze, input and close leave the board alone.
    rig.backend->freeze();
    rig.backend->selectInput(2);
    rig.backend->closeDevice();
    // After the refused second opening the backend treats the board as absent, so even closeDevice
    // logs nothing and VT_ExitBoard is never called.
    QCOMPARE(rig.log->ownThreadEntries(), QStringList());
}

// Each row sets the simulated OK board's fault values, lists the messages expected in order, and
// says whether a board ends up open.
void TestCaptureVendors::okSeriesOpeningMessages_data()
{
    QTest::addColumn<int>("ntFirst");
    QTest::addColumn<int>("ntSecond");
    QTest::addColumn<int>("boards");
    QTest::addColumn<int>("staticVxd");
    QTest::addColumn<int>("availBuffer");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<int>("lastError");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("boardOpen");

    QTest::newRow("all present") << 1 << 1 << 1 << 1 << 4096 << false << 0 << QStringList() << true;
    // A missing service driver only produces a warning; the board still opens.
    QTest::newRow("no service driver") << 0 << 1 << 1 << 1 << 4096 << false << 0
                                       << QStringList{QStringLiteral(
                                              "There are not yet registered device service driver!")}
                                       << true;
    // Rows with lastError set and either no boards found or openFails pick the message from the
    // error code: 1 board not found, 2 no VxD for the board, 7 open failed.
    QTest::newRow("no vxd driver") << 1 << -1 << 0 << 0 << 4096 << false << 1
                                   << QStringList{QStringLiteral("There are not yet registered vxd device driver!"),
                                                  QStringLiteral("Not found Ok series Image Board !")}
                                   << false;
    // With the second driver query failing but the static VxD call succeeding, only the
    // board-not-found message remains.
    QTest::newRow("vxd call succeeds") << 1 << -1 << 0 << 1 << 4096 << false << 1
                                       << QStringList{QStringLiteral("Not found Ok series Image Board !")} << false;
    // A zero available buffer is reported but does not stop the board from opening.
    QTest::newRow("no pre-allocated buffer")
        << 1 << 1 << 1 << 1 << 0 << false << 0 << QStringList{QStringLiteral("There are no buffer pre-allocated !")}
        << true;
    QTest::newRow("board not found") << 1 << 1 << 1 << 1 << 4096 << true << 1
                                     << QStringList{QStringLiteral("Not found Ok series Image Board !")} << false;
    QTest::newRow("no vxd for board") << 1 << 1 << 1 << 1 << 4096 << true << 2
                                      << QStringList{QStringLiteral("Not found VxD driver for Ok series Image Board !")}
                                      << false;
    QTest::newRow("open failed") << 1 << 1 << 1 << 1 << 4096 << true << 7
                                 << QStringList{QStringLiteral("Open selected board failed!")} << false;
}

// Applies the row's faults before opening, collects every userMessage argument in emission order,
// and checks that grab and close only reach the board when it opened.
void TestCaptureVendors::okSeriesOpeningMessages()
{
    QFETCH(int, ntFirst);
    QFETCH(int, ntSecond);
    QFETCH(int, boards);
    QFETCH(int, staticVxd);
    QFETCH(int, availBuffer);
    QFETCH(bool, openFails);
    QFETCH(int, lastError);
    QFETCH(QStringList, messages);
    QFETCH(bool, boardOpen);
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(CaptureKind::OkSeries, baseSettings(), dir.path());
    // faults() is taken by reference, so these assignments change the simulated board the backend
    // will use.
    auto &f = rig.ok->faults();
    f.ntDriverFirst = ntFirst;
    f.ntDriverSecond = ntSecond;
    f.boards = short(boards);
    f.staticVxd = staticVxd;
    f.availBuffer = quint32(availBuffer);
    f.openFails = openFails;
    f.lastError = lastError;
    QSignalSpy spy(rig.backend.get(), &CaptureBackend::userMessage);
    rig.backend->openDevice();
    QStringList shown;
    for (const QList<QVariant> &args : spy)
        shown.append(args.first().toString());
    QCOMPARE(shown, messages);
    auto *ok = static_cast<okseries::OkBackend *>(rig.backend.get());
    // A non-zero board() is the backend's sign of an open board.
    QCOMPARE(ok->board() != 0, boardOpen);
    // A failed opening leaves nothing to close and the grab finds no board.
    rig.log->clear();
    const Result<quint64> grabbed = rig.backend->grabStill(dir.filePath(QStringLiteral("temp.bmp")));
    // A grab only succeeds with an open board, and close only calls okCloseBoard then, so a failed
    // opening has nothing to release.
    QCOMPARE(grabbed.ok(), boardOpen);
    rig.backend->closeDevice();
    QCOMPARE(rig.log->ownThreadEntries().contains(QStringLiteral("okCloseBoard()")), boardOpen);
}

// Rows give the target bit depth and the header values expected in the display block: compression,
// colour masks and palette size.
void TestCaptureVendors::okSeriesDisplayFormats_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<quint32>("compression");
    QTest::addColumn<QList<quint32>>("masks");
    QTest::addColumn<int>("paletteEntries");
    // Compression 3 is the bitfields mode of the Windows bitmap header, which stores red, green
    // and blue masks straight after the 40-byte header.
    QTest::newRow("5-6-5") << 16 << 3u << QList<quint32>{0xF800, 0x07E0, 0x001F} << 0;
    QTest::newRow("5-5-5") << 15 << 3u << QList<quint32>{0x7C00, 0x03E0, 0x001F} << 0;
    QTest::newRow("32 bit") << 32 << 3u << QList<quint32>{0xFF0000, 0xFF00, 0xFF} << 0;
    QTest::newRow("24 bit") << 24 << 0u << QList<quint32>{} << 0;
    // 8-bit grey carries no masks but a 256-entry palette in the same place the masks would
    // occupy.
    QTest::newRow("8 bit grey") << 8 << 0u << QList<quint32>{} << 256;
}

// Checks the bitmap header the OK backend builds for the display block, then that live display and
// a display-block still work for that depth.
void TestCaptureVendors::okSeriesDisplayFormats()
{
    QFETCH(int, bits);
    QFETCH(quint32, compression);
    QFETCH(QList<quint32>, masks);
    QFETCH(int, paletteEntries);
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(CaptureKind::OkSeries, baseSettings(), dir.path());
    rig.ok->faults().targetBits = bits;
    // With a zero frame buffer size, a grab saves from the display block, which the log entry
    // below confirms with display instead of buffer.
    rig.ok->faults().frameBufferBytes = 0; // stills come from the display block
    rig.backend->openDevice();
    auto *ok = static_cast<okseries::OkBackend *>(rig.backend.get());
    const QByteArray header = ok->displayHeader();
    // Fields are read little-endian at header offsets: width at 4, height at 8, bit count at 14,
    // compression at 16, colours used at 32, masks or palette from 40.
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    QCOMPARE(int(qFromLittleEndian<quint32>(h + 4)), 768);
    QCOMPARE(int(qFromLittleEndian<quint32>(h + 8)), 576);
    // A 15-bit target is stored as 16 bits per pixel; the 5-5-5 masks then tell readers how to
    // split each pixel.
    QCOMPARE(int(qFromLittleEndian<quint16>(h + 14)), bits == 15 ? 16 : bits);
    QCOMPARE(qFromLittleEndian<quint32>(h + 16), compression);
    // For rows without masks the loop runs zero times.
    for (int i = 0; i < masks.size(); ++i)
        QCOMPARE(qFromLittleEndian<quint32>(h + 40 + 4 * i), masks.at(i));
    QCOMPARE(int(qFromLittleEndian<quint32>(h + 32)), paletteEntries);
    if (paletteEntries > 0) {
        QCOMPARE(qFromLittleEndian<quint32>(h + 40), 0u);
        // The palette runs from black in the first entry to white in the last, the grey ramp that
        // an 8-bit picture needs.
        QCOMPARE(qFromLittleEndian<quint32>(h + 40 + 4 * (paletteEntries - 1)), 0x00FFFFFFu);
    }

    // Live display: frames converted by the board thread reach the panel's store.
    rig.backend->hostWindowChanged();
    // Frames are converted on the board thread, so QTRY_VERIFY polls the store while processing
    // events until at least two frames arrive or its time limit runs out.
    QTRY_VERIFY(rig.backend->frameStore()->latestSequence() >= 2);
    QCOMPARE(rig.backend->frameStore()->latest().image.size(), QSize(768, 576));

    // A still from the display block is a bitmap file any reader accepts.
    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));
    const Result<quint64> grabbed = rig.backend->grabStill(bmp);
    QVERIFY2(grabbed.ok(), qPrintable(grabbed.error()));
    QVERIFY(rig.log->entries().contains(QStringLiteral("okSaveImageFile(%1,0,display,1)").arg(bmp)));
    const QImage still(bmp, "BMP");
    QCOMPARE(still.size(), QSize(768, 576));
    // Lower depths lose the mark's exact colour, so the mark check applies only from 24 bits up.
    QVERIFY(markPixels(still) > 0 || bits < 24); // the mark's exact colour survives only in true colour
    rig.backend->closeDevice();
    // Closing must release the display buffer allocated for live display.
    QVERIFY(!ok->hasDisplayBuffer());
}

// Confirms the OK callbacks run on the board thread: their calls appear in entries() with the
// thread mark, and freezing leaves no callbacks registered and no capture running.
void TestCaptureVendors::okSeriesCallbacksRunOnBoardThread()
{
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(CaptureKind::OkSeries, baseSettings(), dir.path());
    rig.backend->openDevice();
    rig.backend->hostWindowChanged();
    // At least one frame proves the callbacks ran before freeze is called.
    QTRY_VERIFY(rig.backend->frameStore()->latestSequence() >= 1);
    rig.backend->freeze();
    const QStringList all = rig.log->entries();
    // The begin callback asks for the target size on the board's thread; the
    // end callback unregisters the callbacks there.
    QVERIFY(all.contains(CallLog::threadMark() + QStringLiteral("okSetTargetRect(1,-1)")));
    QVERIFY(all.contains(CallLog::threadMark() + QStringLiteral("okSetSeqCallback(none)")));
    QVERIFY(!rig.ok->hasCallbacks());
    QVERIFY(!rig.ok->capturing());
}

// Rows set the mode the simulated SDK reports and the calls and full-screen state a single toggle
// must produce.
void TestCaptureVendors::sdk3000FullScreenModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("mode 0 turns on") << 0
                                     << QStringList{QStringLiteral("VCAIsFullSrcMode(0)"),
                                                    QStringLiteral("VCASetFullScreen(0,1)")}
                                     << true;
    QTest::newRow("mode 1 turns off") << 1
                                      << QStringList{QStringLiteral("VCAIsFullSrcMode(0)"),
                                                     QStringLiteral("VCASetFullScreen(0,0)")}
                                      << false;
    QTest::newRow("other mode does nothing") << 5 << QStringList{QStringLiteral("VCAIsFullSrcMode(0)")} << false;
}

// The override is set after opening so the opening sequence is not affected; only the toggle reads
// it.
void TestCaptureVendors::sdk3000FullScreenModes()
{
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    QFETCH(bool, fullScreen);
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(CaptureKind::Sdk3000, baseSettings(), dir.path());
    rig.backend->openDevice();
    rig.sdk->faults().fullScreenModeOverride = mode;
    rig.log->clear();
    rig.backend->toggleFullScreen();
    QCOMPARE(rig.log->ownThreadEntries(), expected);
    QCOMPARE(rig.backend->isFullScreen(), fullScreen);
}

// Each row makes one named HD RGB call return non-zero and lists exactly the calls made before the
// start sequence stops.
void TestCaptureVendors::hdRgbNonzeroStopsSequenceSilently_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("expected");
    // When RGBLoad fails, one input is still opened before the sequence ends; when RGBSetWindow
    // fails, the preview chain ends and the capture input is opened and its window set before
    // everything stops.
    QTest::newRow("load fails") << QStringLiteral("RGBLoad")
                                << QStringList{QStringLiteral("RGBLoad()"), QStringLiteral("RGBOpenInput(0)")};
    QTest::newRow("set window fails") << QStringLiteral("RGBSetWindow")
                                      << QStringList{QStringLiteral("RGBLoad()"), QStringLiteral("RGBOpenInput(0)"),
                                                     QStringLiteral("RGBSetWindow(preview,wnd)"),
                                                     QStringLiteral("RGBOpenInput(0)"),
                                                     QStringLiteral("RGBSetWindow(capture,wnd)")};
    QTest::newRow("frame dropping fails") << QStringLiteral("RGBSetFrameDropping")
                                          << QStringList{QStringLiteral("RGBLoad()"),
                                                         QStringLiteral("RGBOpenInput(0)"),
                                                         QStringLiteral("RGBSetWindow(preview,wnd)"),
                                                         QStringLiteral("RGBSetFrameDropping(preview,0)"),
                                                         QStringLiteral("RGBOpenInput(0)"),
                                                         QStringLiteral("RGBSetWindow(capture,wnd)"),
                                                         QStringLiteral("RGBSetFrameDropping(capture,0)")};
}

// Besides the shortened sequence, a failure must produce no userMessage at all.
void TestCaptureVendors::hdRgbNonzeroStopsSequenceSilently()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(CaptureKind::HdRgb, baseSettings(), dir.path());
    rig.rgb->faults().failingCalls.insert(failing);
    QSignalSpy messages(rig.backend.get(), &CaptureBackend::userMessage);
    rig.backend->openDevice();
    rig.backend->startPreview();
    QCOMPARE(rig.log->ownThreadEntries(), expected);
    QCOMPARE(messages.count(), 0);
}

// Checks the HD RGB grab both with a working frame callback and when the callback never comes,
// where the wait must end at the configured time-out.
void TestCaptureVendors::hdRgbGrabWaitIsBounded()
{
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(CaptureKind::HdRgb, baseSettings(), dir.path());
    auto *hd = static_cast<hdrgb::HdRgbBackend *>(rig.backend.get());
    // A long wait for the working grab keeps it from timing out on a slow machine; the failing
    // grab below uses 300 ms to keep the test short.
    hd->setFrameWaitMs(5000);
    rig.backend->openDevice();
    rig.backend->startPreview();

    // A working grab leaves the callback's file and the target.
    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));
    QVERIFY(rig.backend->grabStill(bmp).ok());
    QVERIFY(QFile::exists(bmp));
    QVERIFY(rig.rgb->callbackRuns() >= 1);
    // The callback saves to the backend's intermediate file from the board thread, which is why
    // the entry carries the thread mark.
    QVERIFY(rig.log->entries().contains(CallLog::threadMark() +
                                        QStringLiteral("RGBSaveBitmapA(capture,%1)").arg(hd->callbackFile())));

    // The callback never comes: the grab ends after its time-out and does not
    // hand on the previous grab's intermediate file.
    QVERIFY(QFile::exists(hd->callbackFile()));
    rig.rgb->faults().callbackNeverFires = true;
    hd->setFrameWaitMs(300);
    const Result<quint64> grabbed = rig.backend->grabStill(bmp);
    QVERIFY(!grabbed.ok());
    QVERIFY(!QFile::exists(bmp));
    QVERIFY(!QFile::exists(hd->callbackFile()));
    // Even after a time-out the last call on the test's thread unregisters the frame callback.
    QCOMPARE(rig.log->ownThreadEntries().last(), QStringLiteral("RGBSetFrameCapturedFn(capture,none,0)"));
}

// With dgcUseCallback off, the HD RGB backend grabs by running an external program and picking up
// the file it writes.
void TestCaptureVendors::hdRgbScriptGrab()
{
    QTemporaryDir dir;
    CaptureSettings s = baseSettings();
    s.dgcUseCallback = false;
    VendorRig rig = makeVendorRig(CaptureKind::HdRgb, s, dir.path());
    auto *hd = static_cast<hdrgb::HdRgbBackend *>(rig.backend.get());
    hd->setScriptTimeoutMs(3000);
    rig.backend->openDevice();
    rig.backend->startPreview();
    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));

    // No capture program: no picture, and a stale result file is not used.
    QImage stale(16, 16, QImage::Format_RGB32);
    stale.fill(Qt::blue);
    QVERIFY(stale.save(hd->scriptResultFile(), "BMP"));
    QVERIFY(!rig.backend->grabStill(bmp).ok());
    QVERIFY(!QFile::exists(bmp));
    QVERIFY(!QFile::exists(hd->scriptResultFile()));

    // The installation's program writes RGBCAPT0.BMP in the station directory.
    QImage source(32, 24, QImage::Format_RGB32);
    source.fill(QColor(10, 200, 30));
    QVERIFY(source.save(dir.filePath(QStringLiteral("source.bmp")), "BMP"));
    QFile script(hd->scriptFile());
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncp source.bmp RGBCAPT0.BMP\n");
    script.close();
    // The script needs the owner execute bit before the backend can run it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const Result<quint64> grabbed = rig.backend->grabStill(bmp);
    QVERIFY2(grabbed.ok(), qPrintable(grabbed.error()));
    // A pixel inside the 32x24 source picture must carry the source colour into the target,
    // proving the result file was copied over.
    QCOMPARE(QImage(bmp, "BMP").pixel(5, 5), QColor(10, 200, 30).rgb());

    // A program that hangs is stopped after the time-out.
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nsleep 30\n");
    script.close();
    hd->setScriptTimeoutMs(300);
    QVERIFY(!rig.backend->grabStill(bmp).ok());
}

// One row per capture kind; withoutSimulationNoPicture reuses these rows.
void TestCaptureVendors::simulatedFramesCarryMark_data()
{
    QTest::addColumn<CaptureKind>("kind");
    QTest::newRow("vt220") << CaptureKind::Vt220;
    QTest::newRow("ok series") << CaptureKind::OkSeries;
    QTest::newRow("sdk3000") << CaptureKind::Sdk3000;
    QTest::newRow("hd") << CaptureKind::HdRgb;
    QTest::newRow("vt133") << CaptureKind::Vt133;
}

// Every kind built by the rig is simulated, and both live frames and grabbed stills must show the
// red mark that markPixels counts.
void TestCaptureVendors::simulatedFramesCarryMark()
{
    QFETCH(CaptureKind, kind);
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(kind, baseSettings(), dir.path());
    QVERIFY(rig.backend->isSimulated());
    rig.backend->openDevice();
    rig.backend->startPreview();
    // Calling all three start steps covers every kind, since some backends begin frames on
    // startPreview and others only on hostWindowChanged.
    rig.backend->hostWindowChanged();
    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));
    QTRY_VERIFY(rig.backend->frameStore()->latestSequence() >= 1);
    QVERIFY(markPixels(rig.backend->frameStore()->latest().image) > 0);
    const Result<quint64> grabbed = rig.backend->grabStill(bmp);
    QVERIFY2(grabbed.ok(), qPrintable(grabbed.error()));
    // QTRY_VERIFY allows for backends whose board finishes the file after grabStill returns, as
    // vt220SlowBitmapWrite shows.
    QTRY_VERIFY(QFile::exists(bmp));
    QVERIFY(markPixels(QImage(bmp, "BMP")) > 0);
}

void TestCaptureVendors::withoutSimulationNoPicture_data()
{
    simulatedFramesCarryMark_data();
}

// Unsetting the simulation environment variable makes the factory build a real backend; with no
// hardware, every operation must quietly produce nothing.
void TestCaptureVendors::withoutSimulationNoPicture()
{
    QFETCH(CaptureKind, kind);
    QTemporaryDir dir;
    qunsetenv(CaptureKeys::SimulateEnvironment);
    CaptureSettings s = baseSettings();
    // kindValue is set to match the kind passed to createCaptureBackend so the settings describe
    // the same backend.
    s.kindValue = int(kind);
    std::unique_ptr<CaptureBackend> backend = createCaptureBackend(kind, s, dir.path());
    QVERIFY(!backend->isSimulated());
    QSignalSpy messages(backend.get(), &CaptureBackend::userMessage);
    backend->openDevice();
    backend->startPreview();
    backend->hostWindowChanged();
    backend->freeze();
    backend->unfreeze();
    backend->toggleFullScreen();
    backend->selectInput(1);
    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));
    QVERIFY(!backend->grabStill(bmp).ok());
    QVERIFY(!QFile::exists(bmp));
    // The short wait lets any stray frame arrive before the store is checked for sequence 0.
    QTest::qWait(100);
    QCOMPARE(backend->frameStore()->latestSequence(), quint64(0));
    // Only the OK series reports a missing board; every other kind fails silently.
    if (kind == CaptureKind::OkSeries) {
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Not found Ok series Image Board !"));
    } else {
        QCOMPARE(messages.count(), 0);
    }
    backend->closeDevice();
}

// Simulates a board that writes the bitmap 300 ms after the grab call, later than the grab
// returns.
void TestCaptureVendors::vt220SlowBitmapWrite()
{
    QTemporaryDir dir;
    VendorRig rig = makeVendorRig(CaptureKind::Vt220, baseSettings(), dir.path());
    rig.vt220->faults().bmpWriteLatencyMs = 300;
    rig.backend->openDevice();
    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));
    QVERIFY(rig.backend->grabStill(bmp).ok());
    // The board finishes the file later; the caller waits the settle delay for it.
    QVERIFY(!QFile::exists(bmp));
    QTRY_VERIFY(QFile::exists(bmp));
    QCOMPARE(rig.backend->settleDelayMs(), 800);
}

// Generates main() for the test object, and the moc include provides the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_MAIN(TestCaptureVendors)
#include "tst_capture_vendors.moc"
