/*
 * Drives the still-capture module end to end through a StillStation fixture. Each test builds its
 * own station, optionally starts live video, waits for the first case, then triggers capture
 * through the shell command. It checks the results in several places: the captured strip, the JPEG
 * files in the case folder, the shell's count panes, the config store and the prompts the station
 * records. Stations are built with a strip capacity, an extra config fragment and a device flag. A
 * test's effect is read back only after the asynchronous capture finishes, through captureAndWait
 * or QTRY_*.
 */
#include "StillStation.h"

#include "capture/still/StillFiles.h"
#include "capture/still/ui/CapturedStrip.h"
#include "capture/still/ui/StillCaptureModule.h"
#include "capture/still/ui/StripThumbnail.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/Branding.h"
#include "shell/RightPanel.h"
#include "shell/UserPrompt.h"
#include "shell/support/FakeShell.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace usws;
using namespace usws::test;
using namespace usws::testing;

namespace {

constexpr int W = 160;
constexpr int H = 120;
using Station = StillStation;

} // namespace

// One station per test keeps strip contents, the case folder and the recorded prompts from leaking
// between cases.
class TestStillModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test; the backend must be initialised before any station starts
    // video, and the error text explains a failure.
    void initTestCase()
    {
        QString error;
        // On failure, the error filled in by ensureInitialised becomes the QVERIFY2 message.
        QVERIFY2(GstCaptureBackend::ensureInitialised(&error), qPrintable(error));
    }

    // Three captures in a row must each add one thumbnail and one file, update both count panes,
    // and flip the case to changed.
    void threeClicksGiveThreeThumbnailsAndFiles()
    {
        Station st;
        QVERIFY(st.startVideo());
        QVERIFY(st.captureCommand()->isEnabled());
        QVERIFY(st.showAndWaitForFirstCase());
        // Marking the case saved first lets the caseSaved check below prove that storing a still
        // marks the case as changed again.
        st.shell->setCaseSaved(true);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(st.captureAndWait(), qPrintable(st.prompt.texts(RecordingPrompt::Told).join(QLatin1Char('\n'))));
        QCOMPARE(st.strip()->count(), 3);
        const QStringList files = stillsInFolder(st.caseFolder());
        QCOMPARE(files.size(), 3);
        QCOMPARE(st.shell->imageCountPane()->text(), QStringLiteral("共 3幅"));
        QCOMPARE(st.shell->rightPanel()->imageCount()->text(), QStringLiteral("3"));
        QVERIFY(!st.context.caseSaved);
        QVERIFY(st.prompt.texts(RecordingPrompt::Told).isEmpty());
        // Cropped as configured.
        QCOMPARE(QImage(files.first(), "JPEG").size(), QSize(80, 60));
        // The strip sits on the tab "已采图像".
        QVERIFY(st.shell->rightPanel()->page(RightPanel::Page::CapturedImages)->isAncestorOf(st.strip()));
        // Thumbnail index 2 is the third still, so its tooltip counts from 1, and a fresh still
        // has not been printed.
        QCOMPARE(st.strip()->thumbnail(2)->toolTip(), QStringLiteral("第 3 幅,未打印"));
        // For a look at the window: USWS_SCREENSHOT_DIR=<folder>.
        const QString shots = qEnvironmentVariable("USWS_SCREENSHOT_DIR");
        // The screenshot is optional: it runs only when the environment variable names a folder.
        if (!shots.isEmpty()) {
            QWidget *page = st.shell->rightPanel()->page(RightPanel::Page::CapturedImages);
            st.shell->rightPanel()->pages()->setCurrentWidget(page);
            // The 200 ms wait lets the newly current tab lay out and paint before grab() copies
            // the window.
            QTest::qWait(200);
            st.shell->grab().save(QDir(shots).filePath(QStringLiteral("still_capture_three.png")));
        }
    }

    // Capturing without startVideo must still file a still, taken from the template's 768x576
    // demonstration bitmap.
    void withoutLiveVideoTheTemplatesDemonstrationFrameIsStored()
    {
        // A fresh station with no live video: the template's demonstration
        // frame is filed, cut to the capture rectangle.
        Station st;
        QVERIFY(st.showAndWaitForFirstCase());
        const QImage demo(st.dir.filePath(QStringLiteral("demptemp.bmp")), "BMP");
        QCOMPARE(demo.size(), QSize(768, 576));
        QVERIFY2(st.captureAndWait(), qPrintable(st.prompt.texts(RecordingPrompt::Told).join(QLatin1Char('\n'))));
        const QStringList files = stillsInFolder(st.caseFolder());
        QCOMPARE(files.size(), 1);
        const QImage still(files.first(), "JPEG");
        QCOMPARE(still.size(), QSize(80, 60));
        // The rectangle (40, 20, 80, 60) of the frame, JPEG aside.
        const QImage expected = demo.copy(40, 20, 80, 60).convertToFormat(QImage::Format_RGB32);
        // The three sample points lie inside the 80x60 crop; a grey difference under 24 allows for
        // JPEG loss while still telling different regions apart.
        for (const QPoint p : {QPoint(5, 5), QPoint(40, 30), QPoint(75, 55)})
            QVERIFY(qAbs(qGray(still.pixel(p)) - qGray(expected.pixel(p))) < 24);

        // Marked for deletion, the thumbnail shows the template's marker, not a plain tile.
        const QImage marker(st.dir.filePath(QStringLiteral("backimage/resyle.jpg")), "JPEG");
        QVERIFY(!marker.isNull());
        st.strip()->markDeleted(0);
        const QImage shown = st.strip()->thumbnail(0)->pixmap().toImage();
        // The marker is scaled to the shown pixmap's size and converted to its format, so the two
        // centre pixels can be compared directly.
        const QImage scaled = marker.scaled(shown.size()).convertToFormat(shown.format());
        const QPoint centre(shown.width() / 2, shown.height() / 2);
        QCOMPARE(shown.pixel(centre), scaled.pixel(centre));
        // A red channel more than twice the green one at the centre shows the marker image is on
        // screen, not a neutral tile.
        QVERIFY(qRed(shown.pixel(centre)) > 2 * qGreen(shown.pixel(centre)));
    }

    // Triggering the context-menu option must store the flag in the live store and in config.xml,
    // and later captures must raise the strip's tab.
    void optionBringsTheStripToTheFront()
    {
        Station st;
        QVERIFY(st.startVideo());
        QVERIFY(st.showAndWaitForFirstCase());
        QAction *option = st.strip()->contextMenu()->findChild<QAction *>(QStringLiteral("N_DisplayCapImg"));
        QVERIFY(option);
        QCOMPARE(option->text(), QStringLiteral("采集图像后自动显示图像"));
        option->trigger();
        QVERIFY(
            st.params.readBool(QStringLiteral("/config/MainForm"), QStringLiteral("B_AfterCap_ts_capSshow"), false));
        // Written to the file at once.
        ConfigStore reread(st.dir.filePath(QStringLiteral("config.xml")));
        QVERIFY(reread.readBool(QStringLiteral("/config/MainForm"), QStringLiteral("B_AfterCap_ts_capSshow"), false));

        QTabWidget *pages = st.shell->rightPanel()->pages();
        QWidget *stripPage = st.shell->rightPanel()->page(RightPanel::Page::CapturedImages);
        // Whichever index the strip page has, this picks the other one (0 becomes 1, anything else
        // becomes 0), so the capture must bring the strip back.
        pages->setCurrentIndex(pages->indexOf(stripPage) == 0 ? 1 : 0);
        QVERIFY(st.captureAndWait());
        QCOMPARE(pages->currentWidget(), stripPage);
    }

    // With the split flag in the report config, the capture-case command opens a separate case,
    // and stills go there while the open case stays as it was.
    void splitCaptureGoesToTheRoomsCaptureCase()
    {
        Station st(40, QStringLiteral("<WriteReport B_capRptStatusSplite=\"true\"/>"));
        QVERIFY(st.startVideo());
        QVERIFY(st.showAndWaitForFirstCase());
        // The open case's id is kept so the next checks can prove the capture case is a new one
        // and the current case did not change.
        const qint64 open = st.cases->session()->CurrentCaseId;
        st.shell->setCaseSaved(true);
        st.shell->command(QStringLiteral("新病例 采集图像"))->trigger();
        const PatientInfo cap = st.cases->session()->captureCase;
        QVERIFY(cap.CaseId > 0 && cap.CaseId != open);
        QCOMPARE(st.cases->session()->CurrentCaseId, open);

        st.captureCommand()->trigger();
        // The wait is needed because the capture finishes asynchronously; the file must land in
        // the capture case's own image folder.
        QTRY_COMPARE(stillsInFolder(cap.ImageFolder).size(), 1);
        QTRY_COMPARE(st.shell->rightPanel()->imageCount()->text(), QStringLiteral("1"));
        // The open case's strip and state are untouched.
        QCOMPARE(st.strip()->count(), 0);
        QVERIFY(stillsInFolder(st.caseFolder()).isEmpty());
        // The open case stays saved because nothing was stored into it.
        QVERIFY(st.context.caseSaved);
        QVERIFY(st.prompt.texts(RecordingPrompt::Told).isEmpty());
    }

    // With first-image-to-print-box on, only the first still of the case is sent, into box 1; the
    // second capture sends nothing.
    void firstStillGoesToPrintBoxOne()
    {
        Station st(40, QStringLiteral("<report B_useFirstImgToPrintBox=\"true\"/>"));
        QStringList boxes;
        // The sender records "box:filename" and returns true to report success, so the strip marks
        // the thumbnail as printed in box 1.
        st.strip()->setPrintBoxSender([&](int box, const QString &path) {
            boxes << QString::number(box) + QLatin1Char(':') + QFileInfo(path).fileName();
            return true;
        });
        QVERIFY(st.startVideo());
        QVERIFY(st.showAndWaitForFirstCase());
        QVERIFY(st.captureAndWait());
        QVERIFY(st.captureAndWait());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first(), QStringLiteral("1:") + QFileInfo(st.strip()->thumbnail(0)->Caption()).fileName());
        QCOMPARE(st.strip()->thumbnail(0)->PrintCaption(), QStringLiteral("打印[1]"));
    }

    // With a capacity of 1, the second capture must fail with the full-buffer message and leave
    // exactly one file.
    void fullStripRefusesWithMessage()
    {
        Station st(1);
        QVERIFY(st.startVideo());
        QVERIFY(st.showAndWaitForFirstCase());
        QVERIFY(st.captureAndWait());
        QVERIFY(!st.captureAndWait());
        QCOMPARE(st.prompt.texts(RecordingPrompt::Told), QStringList{QStringLiteral("采集缓冲区已满!")});
        QCOMPARE(stillsInFolder(st.caseFolder()).size(), 1);
    }

    // A case locked by another user must refuse the capture with the lock message and write
    // nothing.
    void caseHeldByAnotherUserIsRefused()
    {
        Station st;
        QVERIFY(st.startVideo());
        QVERIFY(st.showAndWaitForFirstCase());
        const qint64 id = st.cases->session()->CurrentCaseId;
        // The lock is written straight into the patient row, with another user in DOCuser, as if
        // another station held the case.
        QVERIFY(st.dm->mainconnect()
                    ->execAffected(QStringLiteral("UPDATE patient SET lock = 1, DOCuser = ? WHERE id = ?"),
                                   {QStringLiteral("王医生"), id})
                    .ok());
        st.shell->setCaseSaved(true);
        QVERIFY(!st.captureAndWait());
        QCOMPARE(st.prompt.texts(RecordingPrompt::Told),
                 QStringList{QStringLiteral("当前病人已被其它用户打开，当前编辑内容不允许被保存!")});
        QVERIFY(stillsInFolder(st.caseFolder()).isEmpty());
        // Nothing was stored, so the case is not marked as changed.
        QVERIFY(st.context.caseSaved);
    }

    // With the device flag false, the capture command starts disabled; a still added by hand must
    // still drive the count pane, and a new case must clear it.
    void withoutDeviceCommandIsOffAndStripFollowsCases()
    {
        Station st(40, {}, false);
        QVERIFY(!st.captureCommand()->isEnabled());
        QVERIFY(st.showAndWaitForFirstCase());
        QImage image(64, 48, QImage::Format_RGB888);
        image.fill(Qt::red);
        // A still is written by hand with a c-prefixed name, because with no device the strip can
        // only be filled through addStill.
        const QString path = QDir(st.caseFolder()).filePath(QStringLiteral("c1000001.jpg"));
        QVERIFY(image.save(path, "JPEG"));
        QVERIFY(st.strip()->addStill(path, image).ok());
        QCOMPARE(st.shell->imageCountPane()->text(), QStringLiteral("共 1幅"));
        // A new case empties the strip; the count pane follows.
        const qint64 id = st.cases->session()->CurrentCaseId;
        st.shell->setCaseSaved(true);
        st.shell->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
        // Creating a case is asynchronous, so the test waits for the session's current id to
        // change before checking the strip.
        QTRY_VERIFY(st.cases->session()->CurrentCaseId != id);
        QCOMPARE(st.strip()->count(), 0);
        QCOMPARE(st.shell->imageCountPane()->text(), QStringLiteral("共 0幅"));
    }

    // No case is waited for, so the trigger must produce the no-current-case message and add
    // nothing.
    void noCaseIsRefused()
    {
        Station st;
        QVERIFY(st.startVideo());
        st.captureCommand()->trigger();
        QCOMPARE(st.prompt.texts(RecordingPrompt::Told), QStringList{QStringLiteral("没有当前病例，不能采集图像!")});
        QCOMPARE(st.strip()->count(), 0);
    }

    // Triggers that arrive while a capture is still settling are dropped without a prompt and
    // without being queued.
    void triggerWhileBusyIsRefusedSilently()
    {
        Station st;
        QVERIFY(st.startVideo());
        QVERIFY(st.showAndWaitForFirstCase());
        // A 300 ms settle delay keeps the controller busy long enough for the next two triggers to
        // arrive during the first capture.
        st.still->controller()->setSettleDelayOverride(300);
        st.captureCommand()->trigger();
        st.captureCommand()->trigger();
        st.captureCommand()->trigger();
        QTRY_COMPARE(st.strip()->count(), 1);
        // Waiting 400 ms, past the 300 ms delay, shows that none of the dropped triggers fires
        // later.
        QTest::qWait(400);
        QCOMPARE(st.strip()->count(), 1);
        QCOMPARE(stillsInFolder(st.caseFolder()).size(), 1);
        QVERIFY(st.prompt.texts(RecordingPrompt::Told).isEmpty());
    }
};

// QTEST_MAIN builds a full application object, which the widgets and the shell in these tests
// need.
QTEST_MAIN(TestStillModule)
#include "tst_still_module.moc"
