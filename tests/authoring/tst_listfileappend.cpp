/*
 * Checks appendLineToListFile, which adds one line to an existing word-list file and keeps the
 * file's encoding, byte order mark and CRLF line ends. Each append row writes its before bytes to
 * a file, appends text and compares the raw bytes afterwards. A separate case covers the results
 * that leave the file untouched.
 */
#include "authoring/ListFileAppend.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace usws;

class tst_ListFileAppend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void append_data();
    void append();
    void missingFileAndEmptyText();
};

// The same Chinese text gives different appended bytes in the GB18030 and UTF-8 rows, because the
// file's existing encoding is kept. A missing line end on the last line is added before the new
// line. A paragraph separator in the text, as a selection over two paragraphs gives, splits it
// into two CRLF lines.
void tst_ListFileAppend::append_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("after");

    QStringEncoder gbk("GB18030");
    const QByteArray gbkBefore = gbk.encode(QStringLiteral("肝脏\r\n"));
    QTest::newRow("GBK file stays GBK") << gbkBefore << QStringLiteral("胆囊")
                                        << QByteArray(gbkBefore + gbk.encode(QStringLiteral("胆囊\r\n")));
    QTest::newRow("UTF-8 file stays UTF-8")
        << QStringLiteral("肝脏\r\n").toUtf8() << QStringLiteral("胆囊") << QStringLiteral("肝脏\r\n胆囊\r\n").toUtf8();
    QTest::newRow("BOM kept") << QByteArray("\xEF\xBB\xBF") + "a\r\n"
                              << QStringLiteral("b") << QByteArray("\xEF\xBB\xBF") + "a\r\nb\r\n";
    QTest::newRow("last line without line end") << QByteArray("a") << QStringLiteral("b") << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("b") << QByteArray("b\r\n");
    QTest::newRow("selection over two paragraphs")
        << QByteArray("a\r\n") << QStringLiteral("b") + QChar(QChar::ParagraphSeparator) + QStringLiteral("c")
        << QByteArray("a\r\nb\r\nc\r\n");
}

void tst_ListFileAppend::append()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, text);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    // The file name mixes ASCII and Chinese, so the path handling is exercised with non-ASCII
    // names.
    const QString path = dir.filePath(QStringLiteral("Tellwyn超声词库.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();
    QCOMPARE(appendLineToListFile(path, text), ListAppendResult::Appended);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), after);
}

// A missing file gives FileMissing and is not created. Empty text on an existing file gives
// EmptyText and writes nothing, so the size stays zero.
void tst_ListFileAppend::missingFileAndEmptyText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("自定义符号.spd"));
    QCOMPARE(appendLineToListFile(path, QStringLiteral("m²")), ListAppendResult::FileMissing);
    QVERIFY(!QFile::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(appendLineToListFile(path, QString()), ListAppendResult::EmptyText);
    QCOMPARE(QFileInfo(path).size(), 0);
}

QTEST_MAIN(tst_ListFileAppend)
#include "tst_listfileappend.moc"
