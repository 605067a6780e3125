/*
 * Tests the legacy date-pattern formatter and PathMapper. PathMapper maps backslash-separated
 * stored paths to local paths under a root folder and back. The formatter is checked against one
 * fixed moment whose millisecond part is 12. PathMapper is checked on a real temporary tree with
 * symbolic links, so it must resolve links before deciding whether a path stays inside the root.
 */
#include "core/LegacyDateFormat.h"
#include "core/PathMapper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

class TstPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void legacyFormat_data();
    void legacyFormat();
    void storedPaths_data();
    void storedPaths();
    void symlinkOutOfRootIsRefused();
    void toStored();
};

// mm means minutes when it follows hh, directly or across a colon, and month otherwise; n is
// minutes and zzz milliseconds. Single letters drop the zero padding, and yy gives a two-digit
// year. Letters match in either case, and quoted text and backslashes are copied as they are.
void TstPaths::legacyFormat_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date with dashes") << "yyyy-mm-dd"
                                      << "2026-03-07";
    QTest::newRow("folder pattern") << "yyyy\\mm\\dd\\hhnnss"
                                    << "2026\\03\\07\\090504";
    QTest::newRow("mm after hh is minutes") << "hhmmss"
                                            << "090504";
    QTest::newRow("mm after hh with colon") << "hh:mm:ss"
                                            << "09:05:04";
    QTest::newRow("mm after dd is month") << "ddmm"
                                          << "0703";
    QTest::newRow("still name") << "yyyymmddhhmmsszzz"
                                << "20260307090504012";
    QTest::newRow("two-digit year") << "yymmdd"
                                    << "260307";
    QTest::newRow("single letters") << "yyyy-m-d h:n:s"
                                    << "2026-3-7 9:5:4";
    QTest::newRow("quoted text kept") << "yyyy'年'mm'月'"
                                      << "2026年03月";
    QTest::newRow("upper case letters") << "YYYY-MM-DD"
                                        << "2026-03-07";
}

void TstPaths::legacyFormat()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 4, 12));
    QCOMPARE(formatLegacyDateTime(when, pattern), expected);
}

// Stored paths must be relative. A leading backslash, a UNC prefix, a drive letter, a POSIX
// absolute path or a .. step is refused, while dots inside a name are fine. Accepted paths come
// back with forward slashes, joined to the root.
void TstPaths::storedPaths_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("relative");
    QTest::newRow("case folder") << "2026\\12\\14\\cs-2026-12-14-1" << true << "2026/12/14/cs-2026-12-14-1";
    QTest::newRow("forward slashes") << "a/b" << true << "a/b";
    QTest::newRow("leading backslash") << "\\etc\\passwd" << false << "";
    QTest::newRow("unc") << "\\\\server\\share" << false << "";
    QTest::newRow("drive letter") << "D:\\images" << false << "";
    QTest::newRow("parent step") << "2026\\..\\..\\etc" << false << "";
    QTest::newRow("posix absolute") << "/etc/passwd" << false << "";
    QTest::newRow("dots inside a name are fine") << "a..b\\c" << true << "a..b/c";
    // The root is "images"; "sibling" inside it links to "images-evil" beside it,
    // whose path starts with the root's own.
    QTest::newRow("link into a sibling named like the root") << "sibling\\x.jpg" << false << "";
    QTest::newRow("link to a sibling named like the root") << "sibling" << false << "";
    QTest::newRow("link to a folder inside the root") << "inner\\x.jpg" << true << "inner/x.jpg";
}

void TstPaths::storedPaths()
{
    QFETCH(QString, stored);
    QFETCH(bool, accepted);
    QFETCH(QString, relative);
    QTemporaryDir base;
    const QDir dir(base.path());
    QVERIFY(dir.mkpath(QStringLiteral("images/2026")));
    QVERIFY(dir.mkpath(QStringLiteral("images-evil")));
    // images/sibling points at images-evil, whose path starts with the root's path, and
    // images/inner points back into images/2026. Only the second may be accepted, so comparing
    // resolved path text by prefix alone would pass the first wrongly.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("images-evil")), dir.filePath(QStringLiteral("images/sibling"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("images/2026")), dir.filePath(QStringLiteral("images/inner"))));
    const QString root = dir.filePath(QStringLiteral("images"));
    PathMapper mapper(root);
    const Result<QString> local = mapper.toLocal(stored);
    QCOMPARE(local.ok(), accepted);
    if (accepted)
        QCOMPARE(local.value(), QDir(root).filePath(relative));
}

// A link inside the root that leads to an unrelated folder is refused, both as the target itself
// and as the parent of a file. A path that does not exist yet, inside\x, is still accepted.
void TstPaths::symlinkOutOfRootIsRefused()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), QDir(root.path()).filePath(QStringLiteral("escape"))));
    PathMapper mapper(root.path());
    QVERIFY(!mapper.toLocal(QStringLiteral("escape\\x")).ok());
    QVERIFY(mapper.toLocal(QStringLiteral("inside\\x")).ok());
    QVERIFY(!mapper.toLocal(QStringLiteral("escape")).ok());
}

// toStored turns a local path under the root into relative backslash-separated text. It refuses
// /tmp and a sibling folder whose name merely begins with the root's name.
void TstPaths::toStored()
{
    QTemporaryDir root;
    PathMapper mapper(root.path());
    QCOMPARE(mapper.toStored(root.path() + QStringLiteral("/2026/12/cs-1")).value(), QStringLiteral("2026\\12\\cs-1"));
    QVERIFY(!mapper.toStored(QStringLiteral("/tmp")).ok());
    // A sibling whose name starts with the root's is outside it.
    QVERIFY(!mapper.toStored(root.path() + QStringLiteral("-evil/x.jpg")).ok());
}

QTEST_GUILESS_MAIN(TstPaths)
#include "tst_paths.moc"
