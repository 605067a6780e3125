#include "capture/still/CaptureBeep.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

class TestStillBeep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void soundReachesTheSink_data();
    void soundReachesTheSink();
    void silentWhenOffOrWithoutSoundFile();
};

void TestStillBeep::soundReachesTheSink_data()
{
    QTest::addColumn<bool>("useSoundFile");
    QTest::newRow("2080 Hz tone") << false;
    QTest::newRow("beep.wav") << true;
}

void TestStillBeep::soundReachesTheSink()
{
    QFETCH(bool, useSoundFile);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    qputenv("USW_AUDIO_SINK", QStringLiteral("wavenc ! filesink location=\"%1\"").arg(out).toUtf8());
    if (useSoundFile) {
        // One second of silence written by GStreamer itself.
        const QString wav = dir.filePath(QStringLiteral("beep.wav"));
        const QString make = QStringLiteral("gst-launch-1.0 -q audiotestsrc num-buffers=20 wave=silence ! wavenc ! "
                                            "filesink location=\"%1\"")
                                 .arg(wav);
        QCOMPARE(system(make.toLocal8Bit().constData()), 0);
        QVERIFY(QFile::exists(wav));
    }
    CaptureBeep beep(dir.path());
    beep.setEnabled(true);
    beep.setUseSoundFile(useSoundFile);
    beep.play();
    QVERIFY(beep.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!beep.isPlaying(), 3000);
    QVERIFY(QFileInfo(out).size() > 44);
    qunsetenv("USW_AUDIO_SINK");
}

void TestStillBeep::silentWhenOffOrWithoutSoundFile()
{
    QTemporaryDir dir;
    CaptureBeep beep(dir.path());
    beep.play();
    QVERIFY(!beep.isPlaying());
    beep.setEnabled(true);
    beep.setUseSoundFile(true);
    QVERIFY(beep.pipelineDescription().isEmpty());
    beep.play();
    QVERIFY(!beep.isPlaying());
}

QTEST_GUILESS_MAIN(TestStillBeep)
#include "tst_still_beep.moc"
