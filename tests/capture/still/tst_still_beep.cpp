/*
 * Tests CaptureBeep by routing its audio through USW_AUDIO_SINK into a wavenc and filesink
 * pipeline, then measuring what lands in the file. The sound files it uses are made with
 * gst-launch-1.0 through system(), so that tool must be on the PATH. wavDurationMs walks the RIFF
 * chunks of a file and divides the data length by the byte rate. Each case sets the variable
 * before constructing the beep and unsets it afterwards.
 */
#include "capture/still/CaptureBeep.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace usws;

class TestStillBeep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void soundReachesTheSink_data();
    void soundReachesTheSink();
    void silentWhenOffOrWithoutSoundFile();
    void shortSoundFileIsLoopedFor1250ms_data();
    void shortSoundFileIsLoopedFor1250ms();
};

namespace {

// The duration of a PCM WAV file in milliseconds, from its fmt and data chunks.
double wavDurationMs(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.readAll();
    // Reads a little-endian 32-bit value at a byte offset into the file.
    auto u32 = [&b](qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    quint32 byteRate = 0;
    // Chunks start after the 12-byte RIFF header; each one is a 4-byte id, a 4-byte size and a
    // payload padded to an even length.
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const quint32 size = u32(at + 4);
        if (id == "fmt ")
            byteRate = u32(at + 8 + 8);
        if (id == "data" && byteRate > 0) {
            // Clamped to the bytes actually in the file. For 44.1 kHz mono S16 the byte rate is
            // 88200, so 8820 data bytes give 100 ms.
            const qsizetype bytes = qMin<qsizetype>(size, b.size() - at - 8);
            return double(bytes) * 1000.0 / byteRate;
        }
        // Skips the payload plus its pad byte when the size is odd.
        at += 8 + size + (size & 1);
    }
    return -1;
}

} // namespace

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
    // The sink has to be set before the beep is constructed so that its pipeline writes to out.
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
    // 44 bytes is a plain WAV header with no samples, so anything larger means audio reached the
    // sink.
    QVERIFY(QFileInfo(out).size() > 44);
    qunsetenv("USW_AUDIO_SINK");
}

void TestStillBeep::silentWhenOffOrWithoutSoundFile()
{
    QTemporaryDir dir;
    CaptureBeep beep(dir.path());
    // A new beep is off, so play starts nothing.
    beep.play();
    QVERIFY(!beep.isPlaying());
    beep.setEnabled(true);
    beep.setUseSoundFile(true);
    // The sound file is requested but dir holds no beep.wav, so there is no pipeline and play
    // stays silent.
    QVERIFY(beep.pipelineDescription().isEmpty());
    beep.play();
    QVERIFY(!beep.isPlaying());
}

void TestStillBeep::shortSoundFileIsLoopedFor1250ms_data()
{
    QTest::addColumn<int>("fileMs");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::newRow("0.1 s mono 44.1 kHz") << 100 << 44100 << 1;
    QTest::newRow("0.3 s stereo 22.05 kHz") << 300 << 22050 << 2;
    QTest::newRow("3 s, longer than the beep") << 3000 << 8000 << 1;
}

void TestStillBeep::shortSoundFileIsLoopedFor1250ms()
{
    QFETCH(int, fileMs);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("beep.wav"));
    // 100 ms at 44100 Hz gives 4410 samples in one buffer, and 300 ms at 22050 Hz gives 6615.
    const int samples = rate * fileMs / 1000;
    const QString make =
        QStringLiteral("gst-launch-1.0 -q audiotestsrc num-buffers=1 samplesperbuffer=%1 wave=sine ! "
                       "audio/x-raw,format=S16LE,rate=%2,channels=%3 ! wavenc ! filesink location=\"%4\"")
            .arg(samples)
            .arg(rate)
            .arg(channels)
            .arg(wav);
    QCOMPARE(system(make.toLocal8Bit().constData()), 0);
    // The input is checked to within 2 ms first, so a later mismatch lies in the beep and not in
    // the file.
    QVERIFY(qAbs(wavDurationMs(wav) - fileMs) < 2);

    const QString out = dir.filePath(QStringLiteral("out.wav"));
    qputenv("USW_AUDIO_SINK", QStringLiteral("wavenc ! filesink location=\"%1\"").arg(out).toUtf8());
    CaptureBeep beep(dir.path());
    beep.setEnabled(true);
    beep.setUseSoundFile(true);
    beep.play();
    QVERIFY(beep.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!beep.isPlaying(), 5000);
    qunsetenv("USW_AUDIO_SINK");
    const double played = wavDurationMs(out);
    // A 100 ms file must repeat 12.5 times to fill 1250 ms, while the 3 s file must be cut short;
    // 5 ms of slack is allowed either way.
    QVERIFY2(qAbs(played - 1250) <= 5, qPrintable(QString::number(played)));
}

QTEST_GUILESS_MAIN(TestStillBeep)
#include "tst_still_beep.moc"
