/*
 * Runs every capture back-end kind compiled into the program through one shared script of calls
 * and checks that each one behaves alike. Each must open, show the live-video state and fill its
 * frame store, then get through input, freeze and full-screen toggles and write a BMP on grab that
 * decodes. It must also refuse an empty grab path and close twice without raising any error. A
 * second data-driven run repeats the same kinds in demo mode, where opening must not really open
 * the device. Two further tests tie the registry to the build: the registered count must equal the
 * build-time count, and an empty registry must still hand out a back-end that reports why it has
 * no picture.
 */
#include "capture/CaptureBackendFactory.h"
#include "capture/CaptureBackendRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

// Lets CaptureKind be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(usws::CaptureKind)

namespace {

// Simulation is switched on and the source is a live GStreamer test pattern at 320x240 and 25
// frames per second, so back-ends that read gstSource get moving pictures without hardware; demo
// selects between the two contract runs.
CaptureSettings contractSettings(CaptureKind kind, bool demo)
{
    CaptureSettings s;
    s.kindValue = int(kind);
    s.simulateSetting = true;
    s.demo = demo;
    s.gstSource =
        QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=25/1");
    return s;
}

} // namespace

// Every back-end built into the program keeps the same promises.
class TestCaptureContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyBackend_data();
    void everyBackend();
    void demoModeSkipsOpening_data();
    void demoModeSkipsOpening();
    void everyBuiltKindIsRegistered();
    void kindLeftOutOfTheBuild();
};

void TestCaptureContract::everyBackend_data()
{
    QTest::addColumn<CaptureKind>("kind");
    // One row per built kind, named by captureKindName, so a failure names the back-end that broke
    // the contract.
    for (CaptureKind kind : builtCaptureKinds())
        QTest::newRow(qPrintable(captureKindName(kind))) << kind;
}

void TestCaptureContract::everyBackend()
{
    QFETCH(CaptureKind, kind);
    QTemporaryDir dir;
    std::unique_ptr<CaptureBackend> backend = createCaptureBackend(kind, contractSettings(kind, false), dir.path());
    QVERIFY(backend);
    QCOMPARE(backend->kind(), kind);
    // The spy is attached before the first call, so any error from opening through closing counts
    // against the final check that none occurred.
    QSignalSpy errors(backend.get(), &CaptureBackend::errorOccurred);

    backend->openDevice();
    QCOMPARE(backend->panelState(), VideoPanelState::LiveVideo);
    backend->startPreview();
    backend->rescale(QSize(640, 480));
    backend->hostWindowChanged();
    // A picture reaches the frame store the panel paints.
    QTRY_VERIFY_WITH_TIMEOUT(backend->frameStore()->latestSequence() >= 3, 10000);

    backend->selectInput(1);
    backend->selectInput(7); // out of range: ignored
    backend->freeze();
    backend->unfreeze();
    // Two toggles must bring full screen back to where it started, whatever that was.
    const bool fullBefore = backend->isFullScreen();
    backend->toggleFullScreen();
    backend->toggleFullScreen();
    QCOMPARE(backend->isFullScreen(), fullBefore);

    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));
    // The grab itself must succeed; QTRY then allows the file to appear, and to decode as a BMP,
    // after grabStill has returned.
    const Result<quint64> grabbed = backend->grabStill(bmp);
    QVERIFY2(grabbed.ok(), qPrintable(grabbed.error()));
    QTRY_VERIFY(QFile::exists(bmp));
    QTRY_VERIFY(!QImage(bmp, "BMP").isNull());
    // An empty target path must be reported as a failure.
    QVERIFY(!backend->grabStill(QString()).ok());
    QVERIFY(backend->settleDelayMs() >= 0);

    // A second close must be harmless, and closing must leave full screen.
    backend->closeDevice();
    backend->closeDevice();
    QVERIFY(!backend->isFullScreen());
    QCOMPARE(errors.count(), 0);
}

void TestCaptureContract::demoModeSkipsOpening_data()
{
    // Reuses the same rows, so demo mode is checked for exactly the kinds checked above.
    everyBackend_data();
}

void TestCaptureContract::demoModeSkipsOpening()
{
    QFETCH(CaptureKind, kind);
    QTemporaryDir dir;
    std::unique_ptr<CaptureBackend> backend = createCaptureBackend(kind, contractSettings(kind, true), dir.path());
    // In demo mode opening must not open the device and must produce no user message, yet the
    // panel still reports the live-video state.
    QSignalSpy messages(backend.get(), &CaptureBackend::userMessage);
    backend->openDevice();
    QVERIFY(!backend->isOpened());
    QCOMPARE(backend->panelState(), VideoPanelState::LiveVideo);
    backend->startPreview();
    backend->closeDevice();
    QCOMPARE(messages.count(), 0);
}

void TestCaptureContract::everyBuiltKindIsRegistered()
{
    // A kind whose library is built but whose registration went missing
    // would silently fall back to a back-end without picture.
    QCOMPARE(builtCaptureKinds().size(), USWS_BUILT_CAPTURE_KINDS);
}

void TestCaptureContract::kindLeftOutOfTheBuild()
{
    // The settings name a kind this program was built without: the program
    // runs on without picture, and a grab says why.
    QTemporaryDir dir;
    // An empty registry stands for a build without the Vt133 library; create must still return a
    // back-end of the requested kind.
    CaptureBackendRegistry none;
    std::unique_ptr<CaptureBackend> backend =
        none.create(CaptureKind::Vt133, contractSettings(CaptureKind::Vt133, false), dir.path());
    QVERIFY(backend);
    QCOMPARE(backend->kind(), CaptureKind::Vt133);
    QSignalSpy errors(backend.get(), &CaptureBackend::errorOccurred);
    backend->openDevice();
    backend->startPreview();
    // Opening and starting together raise exactly one error, and the grab below returns the same
    // text, so the reason reads the same either way.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Vt133 采集卡未编入本程序"));
    const QString bmp = dir.filePath(QStringLiteral("temp.bmp"));
    const Result<quint64> grabbed = backend->grabStill(bmp);
    QVERIFY(!grabbed.ok());
    QCOMPARE(grabbed.error(), QStringLiteral("Vt133 采集卡未编入本程序"));
    // A failed grab must leave no file behind.
    QVERIFY(!QFile::exists(bmp));
    backend->closeDevice();
}

QTEST_MAIN(TestCaptureContract)
#include "tst_capture_contract.moc"
