/*
 * Checks how capture settings are read from and written to the XML configuration. Each test writes
 * a small config.xml into a temporary directory, loads it into a ConfigStore and passes that to
 * readCaptureSettings, then compares fields. The cases are defaults from an empty document, stored
 * values from several sections, and the two SDK3000 overlays, whose keys use different prefixes.
 * Table tests cover the helpers that size the video area, parse the SDK3000 video size text and
 * map standard names to codes. The last two tests check that a chosen kind survives a reload, and
 * that an environment variable switches simulation on and off.
 */
#include "capture/CaptureSettings.h"
#include "core/ConfigStore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

class TestCaptureSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsDefaultsFromEmptyStore();
    void readsStoredValues();
    void sdkOverlaysKeepTheirOwnKeySpellings();
    void videoAreaSize_data();
    void videoAreaSize();
    void sdkVideoSize_data();
    void sdkVideoSize();
    void sdkStandardCode_data();
    void sdkStandardCode();
    void chosenKindIsSavedForNextStart();
    void simulationByEnvironment();
};

namespace {

// Writes the given XML as config.xml under dir and returns a store loaded from it, so each test
// reads its own file.
ConfigStore storeWith(const QString &dir, const QString &xml)
{
    const QString path = dir + QStringLiteral("/config.xml");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(xml.toUtf8());
    file.close();
    ConfigStore params;
    params.loadFromFile(path);
    return params;
}

} // namespace

void TestCaptureSettings::readsDefaultsFromEmptyStore()
{
    QTemporaryDir dir;
    // An empty config element means every field read below takes its default.
    ConfigStore params = storeWith(dir.path(), QStringLiteral("<?xml version=\"1.0\"?><config/>"));
    const CaptureSettings s = readCaptureSettings(params);
    QCOMPARE(s.kind(), CaptureKind::Vt220);
    QCOMPARE(s.imageWidth, 768);
    QCOMPARE(s.videoStandard, 4);
    QCOMPARE(s.capDelayMs, 800);
    QCOMPARE(s.sdkVideoSize, QSize(720, 576));
    QCOMPARE(s.sdkCompressor, QStringLiteral("XviD MPEG-4 Codec"));
    QVERIFY(s.dgcUseCallback);
    QVERIFY(s.scaleToScreen);
    QVERIFY(!s.demo);
    QVERIFY(s.gstSource.isEmpty());
}

void TestCaptureSettings::readsStoredValues()
{
    QTemporaryDir dir;
    // Values come from five sections (VideoCard, Application, video, sdk3000 and dgc133), with
    // True and False text read as booleans.
    ConfigStore params =
        storeWith(dir.path(),
                  QStringLiteral("<?xml version=\"1.0\"?><config>"
                                 "<VideoCard type=\"3\" simulate=\"True\"/>"
                                 "<Application Demo=\"True\"/>"
                                 "<video gst_source=\" videotestsrc is-live=true pattern=ball \" ds_iCapDelay=\"250\" "
                                 "ImageWidth=\"720\" B_vt_videoGeHang=\"True\" dvsg_video_deinterlacing=\"3\"/>"
                                 "<sdk3000 VideoSize=\"768 * 576\" CapDelay=\"120\" VideoStandard=\"PAL_I \" "
                                 "OsdT_show=\"True\" Osd_str=\"超声科\"/>"
                                 "<dgc133 dgc133cap_useNeiFunc=\"False\" dgc133inputNumber=\"1\"/>"
                                 "</config>"));
    const CaptureSettings s = readCaptureSettings(params);
    // VideoCard type 3 reads as DirectShowGrabber.
    QCOMPARE(s.kind(), CaptureKind::DirectShowGrabber);
    QVERIFY(s.simulationEnabled());
    QVERIFY(s.demo);
    // The blanks around the gst_source value are trimmed.
    QCOMPARE(s.gstSource, QStringLiteral("videotestsrc is-live=true pattern=ball"));
    QCOMPARE(s.capDelayMs, 250);
    QCOMPARE(s.imageWidth, 720);
    QVERIFY(s.interlacedDisplay);
    QCOMPARE(s.deinterlacing, 3);
    // The dialog form with spaces around the star parses to 768x576.
    QCOMPARE(s.sdkVideoSize, QSize(768, 576));
    QCOMPARE(s.sdkCapDelayMs, 120);
    // The standard name keeps its trailing blank, the same form sdk3000StandardCode accepts for
    // PAL_I.
    QCOMPARE(s.sdkStandardName, QStringLiteral("PAL_I "));
    QVERIFY(s.sdkTextOverlay.show);
    QCOMPARE(s.sdkTextOverlay.text, QStringLiteral("超声科"));
    // A dgc133cap_useNeiFunc of False turns dgcUseCallback off, although it defaults to on.
    QVERIFY(!s.dgcUseCallback);
    QCOMPARE(s.dgcInput, 1);
}

void TestCaptureSettings::sdkOverlaysKeepTheirOwnKeySpellings()
{
    // The text overlay's font keys start "OsdText_", its switches "OsdT_" and
    // "OsDT_"; the date overlay's all start "OsdD_" / "OsDD_". A key read
    // under the other overlay's spelling would silently take its default.
    QTemporaryDir dir;
    ConfigStore params = storeWith(
        dir.path(),
        QStringLiteral("<?xml version=\"1.0\"?><config><sdk3000 "
                       "OsdT_point_x=\"11\" OsdT_point_y=\"12\" OsDT_Transparent=\"True\" OsdText_height=\"20\" "
                       "OsdText_weight=\"700\" OsdText_BkColor=\"clRed\" OsdText_TextColor=\"clBlue\" "
                       "OsdText_FaceName=\"黑体\" OsdText_Italic=\"1\" "
                       "OsdD_show=\"True\" OsdD_point_x=\"21\" OsdD_point_y=\"22\" OsDD_Transparent=\"True\" "
                       "OsdD_width=\"8\" OsdD_Spacing=\"2\" OsdD_StrikeOut=\"True\" OsdD_BkColor=\"clGreen\"/>"
                       "</config>"));
    const CaptureSettings s = readCaptureSettings(params);
    const Sdk3000Overlay &t = s.sdkTextOverlay;
    // The document has no OsdT_show key, so the text overlay stays hidden.
    QVERIFY(!t.show);
    QCOMPARE(QPoint(t.x, t.y), QPoint(11, 12));
    QVERIFY(t.transparent);
    QCOMPARE(t.charHeight, 20);
    QCOMPARE(t.charWidth, 10);
    QCOMPARE(t.weight, 700);
    // OsdText_Italic given as 1 must read as true.
    QVERIFY(t.italic);
    QCOMPARE(t.backgroundColor, QStringLiteral("clRed"));
    QCOMPARE(t.textColor, QStringLiteral("clBlue"));
    QCOMPARE(t.faceName, QStringLiteral("黑体"));
    const Sdk3000Overlay &d = s.sdkDateOverlay;
    QVERIFY(d.show);
    QCOMPARE(QPoint(d.x, d.y), QPoint(21, 22));
    QVERIFY(d.transparent);
    // The document has no date-overlay height, weight, italic or face key, so those fields come
    // out as 12, 400, false and the default face.
    QCOMPARE(d.charHeight, 12);
    QCOMPARE(d.charWidth, 8);
    QCOMPARE(d.weight, 400);
    QCOMPARE(d.spacing, 2);
    QVERIFY(d.strikeOut);
    QVERIFY(!d.italic);
    QCOMPARE(d.backgroundColor, QStringLiteral("clGreen"));
    QCOMPARE(d.faceName, QStringLiteral("宋体"));
}

void TestCaptureSettings::videoAreaSize_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("aspect");
    QTest::addColumn<QSize>("expected");
    // Kind 0 adds one pixel to each side of the default image size, giving 769x577. Kinds 1 and 2
    // give 640x480 whatever the aspect. Kinds 3 to 5 take width 640 with a height from the aspect
    // index: 0 gives 480, 1 gives 360, 2 gives 400, and an unknown index such as 7 falls back to
    // 480.
    QTest::newRow("vt220 image plus one") << 0 << 0 << QSize(769, 577);
    QTest::newRow("ok series window size") << 1 << 1 << QSize(640, 480);
    QTest::newRow("sdk3000 window size") << 2 << 0 << QSize(640, 480);
    QTest::newRow("gstreamer 4:3") << 3 << 0 << QSize(640, 480);
    QTest::newRow("hd 16:9") << 4 << 1 << QSize(640, 360);
    QTest::newRow("vt133 16:10") << 5 << 2 << QSize(640, 400);
    QTest::newRow("aspect out of range is 4:3") << 3 << 7 << QSize(640, 480);
}

void TestCaptureSettings::videoAreaSize()
{
    QFETCH(int, kind);
    QFETCH(int, aspect);
    QFETCH(QSize, expected);
    CaptureSettings s;
    s.kindValue = kind;
    s.panelAspect = aspect;
    QCOMPARE(usws::videoAreaSize(s), expected);
}

void TestCaptureSettings::sdkVideoSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("expected");
    // Both the x form and the spaced star form parse; empty or non-numeric text fails, which the
    // row marks with an invalid QSize.
    QTest::newRow("x form") << QStringLiteral("720x576") << QSize(720, 576);
    QTest::newRow("dialog form") << QStringLiteral("768 * 576") << QSize(768, 576);
    QTest::newRow("empty") << QString() << QSize();
    QTest::newRow("not numbers") << QStringLiteral("abc*def") << QSize();
}

void TestCaptureSettings::sdkVideoSize()
{
    QFETCH(QString, text);
    QFETCH(QSize, expected);
    const Result<QSize> size = parseSdk3000VideoSize(text);
    // ok() must match whether the expected size is valid, and the value is compared only when
    // parsing succeeded.
    QCOMPARE(size.ok(), expected.isValid());
    if (size.ok())
        QCOMPARE(size.value(), expected);
}

void TestCaptureSettings::sdkStandardCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    // Names may carry a trailing blank; a name without a code, such as PAL_D, returns no value,
    // which value_or turns into -1 here.
    QTest::newRow("None with list blank") << QStringLiteral("None ") << 0;
    QTest::newRow("PAL_B") << QStringLiteral("PAL_B") << 16;
    QTest::newRow("PAL_I with list blank") << QStringLiteral("PAL_I ") << 256;
    QTest::newRow("SECAM_L1") << QStringLiteral("SECAM_L1") << 524288;
    QTest::newRow("PAL_D has no code") << QStringLiteral("PAL_D") << -1;
}

void TestCaptureSettings::sdkStandardCode()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QCOMPARE(sdk3000StandardCode(name).value_or(-1), code);
}

void TestCaptureSettings::chosenKindIsSavedForNextStart()
{
    QTemporaryDir dir;
    ConfigStore params = storeWith(dir.path(), QStringLiteral("<?xml version=\"1.0\"?><config/>"));
    // The kind must reach the file itself, because a fresh store loaded from the same path reads
    // it back.
    QVERIFY(writeCaptureKindForNextStart(params, CaptureKind::HdRgb).ok());
    ConfigStore reread;
    QVERIFY(reread.loadFromFile(dir.path() + QStringLiteral("/config.xml")).ok());
    QCOMPARE(readCaptureSettings(reread).kind(), CaptureKind::HdRgb);
}

void TestCaptureSettings::simulationByEnvironment()
{
    CaptureSettings s;
    // The variable is cleared first and again at the end, so neither the outside environment nor
    // this test affects the others.
    qunsetenv(CaptureKeys::SimulateEnvironment);
    QVERIFY(!s.simulationEnabled());
    qputenv(CaptureKeys::SimulateEnvironment, "1");
    QVERIFY(s.simulationEnabled());
    // A value of 0 counts as off, so the value of the variable, not just its presence, decides.
    qputenv(CaptureKeys::SimulateEnvironment, "0");
    QVERIFY(!s.simulationEnabled());
    qunsetenv(CaptureKeys::SimulateEnvironment);
}

QTEST_GUILESS_MAIN(TestCaptureSettings)
#include "tst_capture_settings.moc"
