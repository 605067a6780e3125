// Reading database link files: encodings, the pairs, providers and what may
// reach the log.

#include "cases/LinkFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace usws;

// Checks how LinkFile reads and parses link files: the byte encodings it accepts, how key=value
// pairs and quoting are handled, which links it refuses, where an SQLite file is placed, and that
// the password stays out of error texts and descriptions.
class TstCasesLinkFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row holds the same link text as different bytes, so readsEncodings must get the same
    // fields whether the file is UTF-16LE or UTF-8 and whether or not a byte order mark is
    // present.
    void readsEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The text starts with a section line and a ';' comment line before the pairs, and its
        // catalog holds non-ASCII characters, so a wrong decoding shows up in the catalog
        // comparison. The password is unquoted, so its value stops at the first ';'. The leftover
        // w"d has no '=', and the test expects read to succeed anyway.
        const QString udl = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                           "Provider=PostgreSQL;Data Source=db.local;Port=5433;Initial Catalog=超声;"
                                           "User ID=ws;Password=p;w\"d\r\n");
        // An encoder built with default flags writes no byte order mark, so the rows that need one
        // prepend it themselves.
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        const QByteArray utf16Bytes = utf16(udl);
        QTest::newRow("utf16le with bom") << (QByteArray("\xFF\xFE") + utf16Bytes);
        QTest::newRow("utf16le without bom") << utf16Bytes;
        // EF BB BF is the UTF-8 byte order mark, prepended to the UTF-8 bytes.
        QTest::newRow("utf8 with bom") << (QByteArray("\xEF\xBB\xBF") + udl.toUtf8());
        QTest::newRow("utf8") << udl.toUtf8();
    }

    void readsEncodings()
    {
        QFETCH(QByteArray, bytes);
        // The temporary folder and the file written into it are removed when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("main.udl"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // read is given only a path and must detect the encoding from the bytes on disk.
        const Result<LinkFile> link = LinkFile::read(path);
        QVERIFY2(link, qPrintable(link.error()));
        QCOMPARE(link.value().provider(), LinkFile::Provider::PostgreSQL);
        QCOMPARE(link.value().dataSource(), QStringLiteral("db.local"));
        QCOMPARE(link.value().port(), 5433);
        QCOMPARE(link.value().catalog(), QStringLiteral("超声"));
        QCOMPARE(link.value().user(), QStringLiteral("ws"));
        // An unquoted value ends at the first ';'.
        QCOMPARE(link.value().password(), QStringLiteral("p"));
    }

    // Each row gives link text and the data source and password that parse must produce. An empty
    // expected password means the text sets none.
    void parsesPairs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("password");
        QTest::newRow("sqlite") << "Provider=SQLite;Data Source=cases.db"
                                << "cases.db"
                                << "";
        // Keys match whatever their letter case, and spaces around keys and values are trimmed,
        // while the inner space of "a b.db" is kept. A trailing ';' is accepted.
        QTest::newRow("keys in any case and spaces") << " provider = sqlite ; DATA SOURCE = a b.db ;"
                                                     << "a b.db"
                                                     << "";
        // Inside double quotes, ';' does not end the value and a doubled quote gives one quote, so
        // "a;b""c" yields a;b"c.
        QTest::newRow("double-quoted password")
            << "Provider=PostgreSQL;Data Source=h;Initial Catalog=d;User ID=u;Password=\"a;b\"\"c\""
            << "h"
            << "a;b\"c";
        // Single quotes likewise protect '=' and ';', and the pair may come before Data Source.
        QTest::newRow("single-quoted password")
            << "Provider=PostgreSQL;Password='x=y;z';Data Source=h;Initial Catalog=d"
            << "h"
            << "x=y;z";
    }

    void parsesPairs()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(QString, password);
        const Result<LinkFile> link = LinkFile::parse(text);
        QVERIFY2(link, qPrintable(link.error()));
        QCOMPARE(link.value().dataSource(), source);
        QCOMPARE(link.value().password(), password);
        // What a link file holds survives writing and reading back.
        const Result<LinkFile> again = LinkFile::parse(link.value().toInitString());
        QVERIFY(again);
        QCOMPARE(again.value().password(), password);
        QCOMPARE(again.value().dataSource(), source);
    }

    void refusesBadLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // The error must quote the refused provider name. With no provider at all, the quoted name
        // is empty.
        QTest::newRow("sql server provider") << "Provider=SQLOLEDB.1;Password=Hidden77;User ID=sa;Data Source=."
                                             << "\"SQLOLEDB.1\"";
        QTest::newRow("no provider") << "Data Source=x.db"
                                     << "provider \"\"";
        QTest::newRow("no data source") << "Provider=SQLite"
                                        << "Data Source";
        // 99999 is above 65535, so it cannot be a valid port.
        QTest::newRow("bad port") << "Provider=PostgreSQL;Data Source=h;Port=99999;Initial Catalog=d"
                                  << "port";
        QTest::newRow("no catalog") << "Provider=PostgreSQL;Data Source=h;Password=Hidden77"
                                    << "Initial Catalog";
    }

    void refusesBadLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const Result<LinkFile> link = LinkFile::parse(text);
        QVERIFY(!link);
        QVERIFY2(link.error().contains(error), qPrintable(link.error()));
        // Two rows carry the password Hidden77, and a refusal must not echo it.
        QVERIFY(!link.error().contains(QStringLiteral("Hidden77")));
    }

    // Each row gives a Data Source value and the file path it must resolve to under the station
    // folder /st.
    void sqliteFileLiesInStation_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << "cases.db"
                                  << "/st/cases.db";
        // Backslashes are turned into '/' before the relative path is joined to the station
        // folder.
        QTest::newRow("windows relative") << "data\\cases.db"
                                          << "/st/data/cases.db";
        QTest::newRow("absolute") << "/var/lib/ws/cases.db"
                                  << "/var/lib/ws/cases.db";
    }

    void sqliteFileLiesInStation()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(LinkFile::sqlite(source).sqliteFile(QStringLiteral("/st")), expected);
    }

    // describe must show host:port/catalog but never the password.
    void describeNeverShowsPassword()
    {
        const LinkFile link = LinkFile::postgres(QStringLiteral("h"), 5432, QStringLiteral("d"), QStringLiteral("u"),
                                                 QStringLiteral("S3cr3t"));
        QVERIFY(!link.describe().contains(QStringLiteral("S3cr3t")));
        QVERIFY(link.describe().contains(QStringLiteral("h:5432/d")));
    }

    // An empty path, a missing file, and a file holding only the section line and a comment must
    // all fail. The last case must say that no initialisation string was found.
    void emptyOrMissingFile()
    {
        QTemporaryDir dir;
        QVERIFY(!LinkFile::read(QString()));
        QVERIFY(!LinkFile::read(dir.filePath(QStringLiteral("none.udl"))));
        QFile f(dir.filePath(QStringLiteral("blank.udl")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[oledb]\r\n; comment only\r\n");
        f.close();
        const Result<LinkFile> link = LinkFile::read(f.fileName());
        QVERIFY(!link);
        QVERIFY(link.error().contains(QStringLiteral("no initialisation string")));
    }
};

QTEST_GUILESS_MAIN(TstCasesLinkFile)
#include "tst_cases_linkfile.moc"
