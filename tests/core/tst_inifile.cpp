/*
 * Tests IniFile parsing from raw bytes. The same text must decode to the same value whether it
 * comes as UTF-8, UTF-8 with a byte-order mark, or GB18030.
 */
#include "core/IniFile.h"

#include <QStringEncoder>
#include <QtTest>

using namespace usws;

class TstIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodings_data();
    void encodings();
    void lookups();
};

void TstIniFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("[config]\r\nAppName=超声工作站\r\n");
    QTest::newRow("utf-8") << text.toUtf8();
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QStringEncoder gb("GB18030");
    QTest::newRow("gb18030 from an old station") << QByteArray(gb.encode(text));
}

void TstIniFile::encodings()
{
    QFETCH(QByteArray, bytes);
    const IniFile ini = IniFile::fromBytes(bytes);
    QCOMPARE(ini.value(QStringLiteral("config"), QStringLiteral("AppName")), QStringLiteral("超声工作站"));
}

// Section and key names match without case, and the first of two same-named sections wins. A value
// is trimmed and split only at the first '=', so "A = B" stays whole. Any nonzero integer reads as
// true and "False" as false, and missing keys return the fallback.
void TstIniFile::lookups()
{
    const IniFile ini = IniFile::fromBytes("; comment\n[Config]\nappname = A = B \nFlag=0\nNum=5\n"
                                           "[VideoCard]\nB_ShowOK=False\n[config]\nAppName=second\n");
    QCOMPARE(ini.value(QStringLiteral("CONFIG"), QStringLiteral("AppName")), QStringLiteral("A = B"));
    QCOMPARE(ini.value(QStringLiteral("config"), QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(ini.boolValue(QStringLiteral("config"), QStringLiteral("Flag"), true), false);
    QCOMPARE(ini.boolValue(QStringLiteral("config"), QStringLiteral("Num"), false), true);
    QCOMPARE(ini.boolValue(QStringLiteral("VideoCard"), QStringLiteral("B_ShowOK"), true), false);
    QCOMPARE(ini.boolValue(QStringLiteral("VideoCard"), QStringLiteral("B_ShowVt220"), true), true);
    QVERIFY(!IniFile::load(QStringLiteral("/nonexistent/boad.gif")).exists());
}

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
