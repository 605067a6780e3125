/*
 * Tests how new ultrasound cases get their numbers, folders and database rows, first with pure
 * rule checks and then against real SQLite and PostgreSQL databases. The helpers in the anonymous
 * namespace build a throw-away station: a temporary directory, a config file, an image root and a
 * migrated database connection. `TstCaseRules` checks number formatting, rule validation, sub-path
 * layout and the mapping of stored paths to local folders without any database. `TstNewCase`
 * drives `NewCaseService`, `CaseDesignations` and the folder checks through a `Station`, usually
 * drawing a counter first and then passing it to `create`. `main` runs the rule suite once and the
 * database suite once per engine.
 */
#include "DbTestSupport.h"

#include "cases/CaseDesignations.h"
#include "cases/CaseFolderPaths.h"
#include "cases/CaseNumberRule.h"
#include "cases/Migrations.h"
#include "cases/NewCaseService.h"
#include "cases/StationDatabase.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace usws;
using namespace usws::test;

namespace {

// Writes `config.xml` in `dir` with `body` wrapped in the `<config>` root, truncating any earlier
// file, and returns its path. For example, passing `<LocalMount CSServer1="/mnt/img"/>` gives a
// config whose single child is that element.
QString writeConfig(const QString &dir, const QByteArray &body = {})
{
    const QString path = QDir(dir).filePath(QStringLiteral("config.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>" + body + "</config>\n");
    return path;
}

// Runs a single-value query and returns it as an int, or -1 if the query failed. A failure is
// therefore never mistaken for a count of 0.
int countRows(Database &db, const QString &sql, const QVariantList &values = {})
{
    const Result<QVariant> v = db.scalar(sql, values);
    return v ? v.value().toInt() : -1;
}

QVariant field(Database &db, qint64 id, const QString &column)
{
    // `column` is one of the fixed names of the test, never outside input.
    const Result<QVariant> v = db.scalar(QStringLiteral("SELECT %1 FROM patient WHERE id = ?").arg(column), {id});
    // Returns a null QVariant on failure, so a comparison against an expected value fails visibly
    // instead of reading stale data.
    return v ? v.value() : QVariant();
}

// Inserts a bare patient row with only number, name and report date set. The columns `imagepath`
// and the designation flags are left at their defaults, which the path tests rely on.
Status insertPlain(Database &db, const QString &csid)
{
    const Result<int> r =
        db.execAffected(QStringLiteral("INSERT INTO patient (csid, name, baogaoriqi) VALUES (?, ?, ?)"),
                        {csid, QStringLiteral("旧病例"), QDateTime::currentDateTime()});
    // Converts the `Result<int>` into a `Status`, keeping the database error text on failure.
    return r ? Status() : Status::failure(r.error());
}

// One isolated workstation: its own temporary folder, config, log folder, image root and database
// connection. Everything is torn down when the object goes out of scope.
struct Station
{
    // `database` is initialised from `dir.path()`. This works only because `dir` is declared
    // before `database`, and members are constructed in declaration order.
    explicit Station(Engine engine)
        : database(engine, dir.path())
    {
        // The log is a process-wide singleton, so each new Station redirects it into its own
        // temporary folder.
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        // Starts from an empty config, so the number rule and counter take their defaults; the
        // counter tests expect the first draw to be 1.
        params.loadFromFile(writeConfig(dir.path()));
        imageRoot = dir.filePath(QStringLiteral("images"));
        QDir().mkpath(imageRoot);
        roots.localImageRoot = imageRoot;
        // The share-style server root is the prefix that stored paths may begin with and that gets
        // stripped when they are resolved.
        roots.serverImageRoot = QStringLiteral("\\\\server\\images");
        // If the engine is unavailable, `db` stays null, and the tests check `database` before
        // they touch `db`.
        if (database.ok())
            db = openMigrated(database.link(), dir.path(), QStringLiteral("station-%1").arg(quintptr(this)));
    }

    // Declared first so it is constructed first and destroyed last, after the connection and
    // config that live inside it.
    QTemporaryDir dir;
    FreshDatabase database;
    ConfigStore params;
    QString imageRoot;
    StorageRoots roots;
    // Declared last, so the connection closes before the fresh database and the temporary folder
    // are destroyed.
    std::unique_ptr<Database> db;
};

// Builds a request with fixed user, reporting doctor and device. Only the kind and room vary;
// `now` is left at its default unless a test sets it.
NewCaseRequest request(NewCaseKind kind, const QString &room = QStringLiteral("一诊室"))
{
    NewCaseRequest r;
    r.kind = kind;
    r.roomName = room;
    r.userName = QStringLiteral("李医生");
    r.reportingDoctor = QStringLiteral("王医生");
    r.deviceModel = QStringLiteral("DEMO-1");
    return r;
}

} // namespace

// Rules that need no database.
class TstCaseRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives prefix, separator, date pattern, the last counter and a moment, plus the
    // expected number. The counter is first passed through `nextCounter`, so 4 becomes 5 in the
    // `defaults` row.
    void numberRule_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        // 15:30:12 lets the rows tell months, minutes and seconds apart in the output.
        const QDateTime dec12(QDate(2026, 12, 12), QTime(15, 30, 12));
        QTest::newRow("defaults") << "cs"
                                  << "-"
                                  << "yyyy-mm-dd" << 4 << dec12 << "cs-2026-12-12-5";
        // The pattern letters are case-insensitive: `YYYY-MM-DD` with counter 41 on 1 March 2027
        // yields `CS-2027-03-01-42`.
        QTest::newRow("upper-case pattern")
            << "CS"
            << "-"
            << "YYYY-MM-DD" << 41 << QDateTime(QDate(2027, 3, 1), QTime(8, 0)) << "CS-2027-03-01-42";
        QTest::newRow("empty separator runs together") << "cs"
                                                       << ""
                                                       << "yyyymmdd" << 9 << dec12 << "cs2026121210";
        QTest::newRow("underscore separator") << "US_A"
                                              << "_"
                                              << "yymmdd" << 0 << dec12 << "US_A_261212_1";
        // Within a pattern, `mm` right after `hh` is read as minutes: 2026-12-12 15:30 gives
        // `202612121530`.
        QTest::newRow("mm after hour is minutes") << "cs"
                                                  << "-"
                                                  << "yyyymmddhhmm" << 1 << dec12 << "cs-202612121530-2";
        QTest::newRow("nn is minutes") << "cs"
                                       << "-"
                                       << "hhnnss" << 1 << dec12 << "cs-153012-2";
        // The separator is still written on both sides of the empty date, which gives the doubled
        // dash in `cs--7`.
        QTest::newRow("empty date pattern") << "cs"
                                            << "-"
                                            << "" << 6 << dec12 << "cs--7";
        // `nextCounter` of the largest int gives 1 rather than overflowing into a negative number.
        QTest::newRow("counter wraps past 32 bits")
            << "cs"
            << "-"
            << "yyyy" << std::numeric_limits<int>::max() << dec12 << "cs-2026-1";
    }

    // The rule must pass `validate()` before its output is compared, so each accepted pattern is
    // also a valid one.
    void numberRule()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, separator);
        QFETCH(QString, format);
        QFETCH(int, counter);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        CaseNumberRule rule;
        rule.Prefix = prefix;
        rule.Separator = separator;
        rule.DateFormat = format;
        QVERIFY(rule.validate());
        QCOMPARE(rule.numberFor(when, CaseNumberRule::nextCounter(counter)), expected);
    }

    // The suffix is `_` followed by the time as zero-padded `hhmmss`; 09:05:07 becomes `_090507`.
    void timeSuffix()
    {
        const QDateTime when(QDate(2026, 12, 12), QTime(9, 5, 7));
        QCOMPARE(CaseNumberRule::withTimeSuffix(QStringLiteral("cs-2026-12-12-5"), when),
                 QStringLiteral("cs-2026-12-12-5_090507"));
    }

    // The prefix must be non-empty and free of path separators and `..`. The separator may be
    // empty but not blank, a colon or several characters long. The date pattern must not hold path
    // or wildcard characters, `..`, or control characters, even inside quotes.
    void ruleFieldsAreChecked_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("defaults") << "cs"
                                  << "-"
                                  << "yyyy-mm-dd" << true;
        QTest::newRow("chinese letters") << "超声"
                                         << "_"
                                         << "yyyymmdd" << true;
        QTest::newRow("empty separator") << "CS"
                                         << ""
                                         << "yyyymmdd" << true;
        QTest::newRow("empty prefix") << ""
                                      << "-"
                                      << "yyyymmdd" << false;
        QTest::newRow("dot-dot prefix") << ".."
                                        << "-"
                                        << "yyyymmdd" << false;
        QTest::newRow("slash in prefix") << "a/b"
                                         << "-"
                                         << "yyyymmdd" << false;
        QTest::newRow("backslash in prefix") << "a\\b"
                                             << "-"
                                             << "yyyymmdd" << false;
        QTest::newRow("blank in separator") << "cs"
                                            << " "
                                            << "yyyymmdd" << false;
        QTest::newRow("colon separator") << "cs"
                                         << ":"
                                         << "yyyymmdd" << false;
        QTest::newRow("slash in date") << "cs"
                                       << "-"
                                       << "yyyy/mm/dd" << false;
        QTest::newRow("backslash in date") << "cs"
                                           << "-"
                                           << "yyyy\\mm" << false;
        // A blank and a colon are accepted inside the date pattern, while the same characters are
        // refused as a separator.
        QTest::newRow("date and time as in cs-2026-12-12 15:30-5") << "cs"
                                                                   << "-"
                                                                   << "yyyy-mm-dd hh:nn" << true;
        // One row per character for `*`, `?`, `<`, `>`, `|` and `"`, each placed between `yyyy`
        // and `mm`.
        for (const char *bad : {"*", "?", "<", ">", "|", "\""})
            QTest::addRow("%s in date", bad) << "cs"
                                             << "-" << QStringLiteral("yyyy%1mm").arg(QLatin1String(bad)) << false;
        QTest::newRow("parent step in date") << "cs"
                                             << "-"
                                             << "yyyy..mm" << false;
        // A 32-letter prefix passes and a 300-letter one fails.
        QTest::newRow("300-letter prefix") << QString(300, QLatin1Char('c')) << "-"
                                           << "yyyymmdd" << false;
        QTest::newRow("32-letter prefix") << QString(32, QLatin1Char('c')) << "-"
                                          << "yyyymmdd" << true;
        QTest::newRow("long separator") << "cs"
                                        << "-----"
                                        << "yyyymmdd" << false;
        // A 33-letter date pattern is refused.
        QTest::newRow("long date pattern") << "cs"
                                           << "-" << QString(33, QLatin1Char('y')) << false;
        QTest::newRow("quoted slash in date") << "cs"
                                              << "-"
                                              << "yyyy'/'mm" << false;
        QTest::newRow("control character in date") << "cs"
                                                   << "-" << QStringLiteral("yyyy\tmm") << false;
    }

    // Only the validation result is compared here; no number is formatted.
    void ruleFieldsAreChecked()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, separator);
        QFETCH(QString, format);
        QFETCH(bool, accepted);
        CaseNumberRule rule;
        rule.Prefix = prefix;
        rule.Separator = separator;
        rule.DateFormat = format;
        QCOMPARE(bool(rule.validate()), accepted);
    }

    // The sub-path is a backslash-led chain of prefix, year, month and day, then `hhmmss` with the
    // drawn number appended unpadded. For example, 03:04:05 with number 0 gives `0304050`.
    void caseSubPath()
    {
        const QDateTime when(QDate(2026, 12, 12), QTime(15, 30, 12));
        QCOMPARE(MakeCaseSubPath(QStringLiteral("cs"), when, 407), QStringLiteral("\\cs\\2026\\12\\12\\153012407"));
        QCOMPARE(MakeCaseSubPath(QStringLiteral("cs"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), 0),
                 QStringLiteral("\\cs\\2026\\01\\02\\0304050"));
    }

    // Only a stored path starting with `/` is usable as a local directory, with its trailing slash
    // removed. A mount override replaces any stored value. Drive, share, relative and empty paths
    // without an override give an empty string.
    void localRoots_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("linux path") << "/srv/us-images/"
                                    << ""
                                    << "/srv/us-images";
        QTest::newRow("override wins") << "D:\\images"
                                       << "/mnt/csserver1"
                                       << "/mnt/csserver1";
        QTest::newRow("drive path without override") << "D:\\images"
                                                     << ""
                                                     << "";
        QTest::newRow("share path without override") << "\\\\server\\images"
                                                     << ""
                                                     << "";
        QTest::newRow("relative path") << "images"
                                       << ""
                                       << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void localRoots()
    {
        QFETCH(QString, stored);
        QFETCH(QString, mount);
        QFETCH(QString, expected);
        QCOMPARE(StorageRoots::localDirectory(stored, mount), expected);
    }

    // The `LocalMount` attributes are looked up by server name, so the image and record roots each
    // take their own override. The server-side image root keeps its stored share path.
    void mountOverrideIsReadPerEntry()
    {
        QTemporaryDir dir;
        ConfigStore params;
        params.loadFromFile(writeConfig(dir.path(), "<LocalMount CSServer1=\"/mnt/img\" RecordServer1=\"/mnt/rec\"/>"));
        ServerImageRoot image{true, QStringLiteral("\\\\srv\\img"), QStringLiteral("D:\\img")};
        ServerImageRoot record{true, QStringLiteral("\\\\srv\\rec"), QStringLiteral("E:\\rec")};
        const StorageRoots r = StorageRoots::from(image, record, params);
        QCOMPARE(r.localImageRoot, QStringLiteral("/mnt/img"));
        QCOMPARE(r.localRecordRoot, QStringLiteral("/mnt/rec"));
        QCOMPARE(r.serverImageRoot, QStringLiteral("\\\\srv\\img"));
    }

    // A stored path becomes a slash path relative to the local root. A leading server root is
    // stripped without regard to case, but only at the front. Doubled backslashes further in
    // collapse into single separators.
    void storedPaths_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("relative"); // "" when refused
        QTest::newRow("sub-path") << "\\cs\\2026\\12\\12\\153012407"
                                  << "cs/2026/12/12/153012407";
        QTest::newRow("without leading backslash") << "cs\\2026\\1"
                                                   << "cs/2026/1";
        QTest::newRow("server root in front") << "\\\\SERVER\\Images\\cs\\1"
                                              << "cs/1";
        QTest::newRow("server root text inside is kept") << "\\cs\\x\\\\server\\images"
                                                         << "cs/x/server/images";
        // Parent steps, absolute paths, drive paths, other shares and the empty string are all
        // refused.
        QTest::newRow("dot-dot") << "\\cs\\..\\..\\etc"
                                 << "";
        QTest::newRow("absolute linux") << "/etc/passwd"
                                        << "";
        QTest::newRow("drive path") << "C:\\Windows"
                                    << "";
        QTest::newRow("other share") << "\\\\other\\share\\x"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void storedPaths()
    {
        QFETCH(QString, stored);
        QFETCH(QString, relative);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("images"));
        QDir().mkpath(root);
        // A root written with a trailing separator joins the same way.
        const Result<QString> local =
            resolveStoredPath(root + QLatin1Char('/'), QStringLiteral("\\\\server\\images"), stored);
        if (relative.isEmpty()) {
            // If a refused path is accepted after all, the resolved value is printed in the
            // failure message.
            QVERIFY2(!local, qPrintable(local ? local.value() : QString()));
        } else {
            QVERIFY2(local, qPrintable(local.error()));
            QCOMPARE(local.value(), root + QLatin1Char('/') + relative);
        }
    }

    // The path is textually inside the root, but `cs/2026` is a link to a folder outside it.
    // Resolution must follow the link and refuse the result.
    void storedPathThroughLinkOutsideRootIsRefused()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("images"));
        QDir().mkpath(root + QStringLiteral("/cs"));
        QDir().mkpath(dir.filePath(QStringLiteral("secret")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret")), root + QStringLiteral("/cs/2026")));
        QVERIFY(!resolveStoredPath(root, {}, QStringLiteral("\\cs\\2026\\x")));
    }

    // The folder creator draws a fresh number each time the target folder already exists. With
    // draws 407, 407 and 55, it skips the taken `153012407` twice and settles on `15301255`.
    void folderIsNeverShared()
    {
        QTemporaryDir dir;
        StorageRoots roots;
        roots.localImageRoot = dir.filePath(QStringLiteral("images"));
        roots.localRecordRoot = dir.filePath(QStringLiteral("records"));
        const QDateTime when(QDate(2026, 12, 12), QTime(15, 30, 12));
        // Another case of the same second already owns "…153012407".
        QVERIFY(QDir().mkpath(roots.localImageRoot + QStringLiteral("/cs/2026/12/12/153012407")));
        QList<int> draws{407, 407, 55};
        const NewCaseFolders f =
            createNewCaseFolders(roots, QStringLiteral("cs"), when, true, [&draws] { return draws.takeFirst(); });
        QVERIFY2(f.created, qPrintable(f.error));
        QCOMPARE(f.path.ImageSubPath, QStringLiteral("\\cs\\2026\\12\\12\\15301255"));
        // Image and record folders share one sub-path under their separate roots.
        QCOMPARE(f.path.RecordSubPath, f.path.ImageSubPath);
        QCOMPARE(f.path.ImageFolder, roots.localImageRoot + QStringLiteral("/cs/2026/12/12/15301255"));
        // An `out` subfolder is created inside the image folder.
        QVERIFY(QFileInfo(f.path.ImageFolder + QStringLiteral("/out")).isDir());
        QCOMPARE(f.path.RecordFolder, roots.localRecordRoot + QStringLiteral("/cs/2026/12/12/15301255"));
        QVERIFY(QFileInfo(f.path.RecordFolder).isDir());
    }

    // A plain file placed where the image root should be makes every `mkpath` below it fail.
    void folderFailureIsReported()
    {
        QTemporaryDir dir;
        StorageRoots roots;
        // The root is a file: nothing can be created below it.
        roots.localImageRoot = dir.filePath(QStringLiteral("images"));
        QFile f(roots.localImageRoot);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const NewCaseFolders made =
            createNewCaseFolders(roots, QStringLiteral("cs"), QDateTime::currentDateTime(), false);
        QVERIFY(!made.created);
        QVERIFY(!made.error.isEmpty());
        // The sub-path is still computed and returned when creation fails. The record folder stays
        // empty.
        QVERIFY(!made.path.ImageSubPath.isEmpty());
        QVERIFY(made.path.RecordFolder.isEmpty());
    }
};

// Case creation on a real database.
class TstNewCase : public QObject
{
    Q_OBJECT
public:
    // The same tests run once per database engine; `main` constructs one instance for each.
    explicit TstNewCase(Engine engine)
        : m_engine(engine)
    {}

private:
    Engine m_engine;

private Q_SLOTS:
    void initTestCase() { qInfo() << "engine:" << engineName(m_engine); }

    // A fresh config gives 1 and then 2. Each draw is written to the config file at once, as the
    // re-read from a second `ConfigStore` shows.
    void counterIsSavedWhenDrawn()
    {
        Station st(m_engine);
        USWS_REQUIRE_DB(st.database);
        CaseNumberRule rule = CaseNumberRule::load(st.params);
        NewCaseService service(*st.db, st.params, rule);
        QCOMPARE(service.drawCounter(), 1);
        QCOMPARE(service.drawCounter(), 2);
        // The file on disk already holds it: a crash now cannot hand out 1 or 2 again.
        ConfigStore reread;
        QVERIFY(reread.loadFromFile(st.params.fileName()));
        QCOMPARE(CaseNumberRule::load(reread).Counter, 2);
    }

    // With a fresh station the counter is 1, so the rows expect `cs-<today>-1`, then
    // `cs-<today>-1_101112`, then `cs-<today>-2`.
    void takenNumbers_data()
    {
        QTest::addColumn<bool>("plainTaken");
        QTest::addColumn<bool>("suffixTaken");
        QTest::addColumn<QString>("expected"); // {n} counter, {n+1} next counter, {d} date, {t} time
        QTest::newRow("free number") << false << false << "cs-{d}-{n}";
        QTest::newRow("existing number gets the time suffix") << true << false << "cs-{d}-{n}_{t}";
        QTest::newRow("suffix taken too draws the next counter") << true << true << "cs-{d}-{n+1}";
    }

    void takenNumbers()
    {
        QFETCH(bool, plainTaken);
        QFETCH(bool, suffixTaken);
        QFETCH(QString, expected);
        Station st(m_engine);
        USWS_REQUIRE_DB(st.database);
        CaseNumberRule rule = CaseNumberRule::load(st.params);
        NewCaseService service(*st.db, st.params, rule);
        const int counter = service.drawCounter();
        NewCaseRequest req = request(NewCaseKind::Full);
        // A fixed time of day makes the time suffix predictable as `101112`.
        req.now = QDateTime(QDate::currentDate(), QTime(10, 11, 12));
        // The default rule's pattern yields the same text as Qt's `yyyy-MM-dd`.
        const QString date = req.now.toString(QStringLiteral("yyyy-MM-dd"));
        const QString plain = rule.numberFor(req.now, counter);
        if (plainTaken)
            QVERIFY(insertPlain(*st.db, plain));
        if (suffixTaken)
            QVERIFY(insertPlain(*st.db, CaseNumberRule::withTimeSuffix(plain, req.now)));
        // `create` takes the counter drawn above. When both the plain number and its suffixed form
        // exist, it draws the next counter itself.
        const Result<NewCaseOutcome> made = service.create(req, counter, st.roots);
        QVERIFY2(made, qPrintable(made.error()));
        expected.replace(QStringLiteral("{n+1}"), QString::number(counter + 1))
            .replace(QStringLiteral("{n}"), QString::number(counter))
            .replace(QStringLiteral("{d}"), date)
            .replace(QStringLiteral("{t}"), QStringLiteral("101112"));
        QCOMPARE(made.value().csid, expected);
        QCOMPARE(countRows(*st.db, QStringLiteral("SELECT COUNT(*) FROM patient WHERE csid = ?"), {made.value().csid}),
                 1);
        // The counter that was used is on disk.
        ConfigStore reread;
        QVERIFY(reread.loadFromFile(st.params.fileName()));
        // The saved counter advances only when `create` had to draw again.
        QCOMPARE(CaseNumberRule::load(reread).Counter, suffixTaken ? counter + 1 : counter);
    }

    // Each kind decides the placeholder name, whether the case opens for the user (`lock`,
    // `DoubleCheck`, `DOCuser`), and its capture and write flags.
    void newCaseRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("write");
        QTest::newRow("full") << int(NewCaseKind::Full) << "未命名" << true << 1 << 1;
        QTest::newRow("write only") << int(NewCaseKind::WriteOnly) << "写" << true << 0 << 1;
        QTest::newRow("capture only") << int(NewCaseKind::CaptureOnly) << "采" << false << 1 << 0;
        QTest::newRow("keep status") << int(NewCaseKind::KeepStatus) << "不改变采写状态" << false << 0 << 0;
    }

    void newCaseRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(bool, opened);
        QFETCH(int, cap);
        QFETCH(int, write);
        Station st(m_engine);
        USWS_REQUIRE_DB(st.database);
        CaseNumberRule rule = CaseNumberRule::load(st.params);
        NewCaseService service(*st.db, st.params, rule);
        // One second of slack below the creation moment for the stored exam time.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const Result<NewCaseOutcome> made = service.create(request(NewCaseKind(kind)), service.drawCounter(), st.roots);
        QVERIFY2(made, qPrintable(made.error()));
        const qint64 id = made.value().id;
        QCOMPARE(field(*st.db, id, QStringLiteral("name")).toString(), name);
        QCOMPARE(field(*st.db, id, QStringLiteral("lock")).toInt(), opened ? 1 : 0);
        QCOMPARE(field(*st.db, id, QStringLiteral("DoubleCheck")).toInt(), opened ? 1 : 0);
        // A case that is not opened stores a single blank as its user.
        QCOMPARE(field(*st.db, id, QStringLiteral("DOCuser")).toString(),
                 opened ? QStringLiteral("李医生") : QStringLiteral(" "));
        QCOMPARE(field(*st.db, id, QStringLiteral("LastEditRoom")).toString(), QStringLiteral("一诊室"));
        QCOMPARE(field(*st.db, id, QStringLiteral("WorkRoomName")).toString(), QStringLiteral("一诊室"));
        QCOMPARE(field(*st.db, id, QStringLiteral("jianchadoc")).toString(), QStringLiteral("李医生"));
        QCOMPARE(field(*st.db, id, QStringLiteral("capReportstatus")).toInt(), cap);
        QCOMPARE(field(*st.db, id, QStringLiteral("WeriteReportStatus")).toInt(), write);
        // The exam date is the moment of creation, not an older form date.
        const QDateTime exam = Database::toDateTime(field(*st.db, id, QStringLiteral("baogaoriqi")));
        QVERIFY2(exam >= before && exam <= QDateTime::currentDateTime(), qPrintable(exam.toString()));
        QCOMPARE(Database::toDateTime(field(*st.db, id, QStringLiteral("LastEditDate"))), exam);
        QCOMPARE(field(*st.db, id, QStringLiteral("imagepath")).toString(), made.value().paths.ImageSubPath);
        QVERIFY(QFileInfo(made.value().paths.ImageFolder).isDir());
        // The folder lies under this station's local image root, joined with a slash.
        QVERIFY(made.value().paths.ImageFolder.startsWith(st.imageRoot + QLatin1Char('/')));
    }

    void emptyRootRefusesTheCase()
    {
        Station st(m_engine);
        USWS_REQUIRE_DB(st.database);
        CaseNumberRule rule = CaseNumberRule::load(st.params);
        NewCaseService service(*st.db, st.params, rule);
        // Both local and server roots are empty.
        StorageRoots none;
        const Result<NewCaseOutcome> made = service.create(request(NewCaseKind::Full), service.drawCounter(), none);
        QVERIFY(!made);
        // Creation is refused with this exact message, and no row is written.
        QCOMPARE(made.error(), QStringLiteral("存储路径设置为空，请重新设置\r新病例没有创建！"));
        QCOMPARE(countRows(*st.db, QStringLiteral("SELECT COUNT(*) FROM patient")), 0);
        // The drawn value is kept and not advanced by the refused creation.
        QCOMPARE(rule.Counter, 1);
    }

    void failureLeavesNeitherRowNorFolder()
    {
        Station st(m_engine);
        USWS_REQUIRE_DB(st.database);
        // The designation step fails after the row was inserted.
        QVERIFY(st.db->exec(QStringLiteral("DROP TABLE room_designation")));
        CaseNumberRule rule = CaseNumberRule::load(st.params);
        NewCaseService service(*st.db, st.params, rule);
        const Result<NewCaseOutcome> made = service.create(request(NewCaseKind::Full), service.drawCounter(), st.roots);
        QVERIFY(!made);
        QCOMPARE(countRows(*st.db, QStringLiteral("SELECT COUNT(*) FROM patient")), 0);
        // Only today's folder under the default `cs` prefix is inspected. A folder that was never
        // created also leaves it empty.
        QDir day(st.imageRoot + QStringLiteral("/cs/") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        QVERIFY(day.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void designationsMoveByCaseId()
    {
        Station st(m_engine);
        USWS_REQUIRE_DB(st.database);
        CaseNumberRule rule = CaseNumberRule::load(st.params);
        NewCaseService service(*st.db, st.params, rule);
        // Returns the new case id, or 0 if creation failed, so one check below covers all three
        // cases.
        auto make = [&](NewCaseKind kind, const QString &room) {
            const Result<NewCaseOutcome> m = service.create(request(kind, room), service.drawCounter(), st.roots);
            return m ? m.value().id : qint64(0);
        };
        const qint64 a = make(NewCaseKind::Full, QStringLiteral("一诊室"));
        // A capture-only case in the same room takes over the capture designation and leaves the
        // writing one alone.
        const qint64 b = make(NewCaseKind::CaptureOnly, QStringLiteral("一诊室"));
        const qint64 other = make(NewCaseKind::Full, QStringLiteral("二诊室"));
        QVERIFY(a && b && other);
        // b took the capture designation from a; a stays the writing case.
        QCOMPARE(field(*st.db, a, QStringLiteral("capReportstatus")).toInt(), 0);
        QCOMPARE(field(*st.db, a, QStringLiteral("WeriteReportStatus")).toInt(), 1);
        QCOMPARE(field(*st.db, b, QStringLiteral("capReportstatus")).toInt(), 1);
        // The room's designations are read back by case id.
        Result<RoomCases> room1 = CaseDesignations::read(*st.db, QStringLiteral("一诊室"));
        QVERIFY(room1);
        QCOMPARE(room1.value().capture.id, b);
        QCOMPARE(room1.value().writing.id, a);
        // Another room opening a's row (its last editing room changes) does
        // not take a's designation away from room 1.
        QVERIFY(st.db->execAffected(QStringLiteral("UPDATE patient SET LastEditRoom = ? WHERE id = ?"),
                                    {QStringLiteral("二诊室"), a}));
        // Clearing room 2 removes `other`'s capture flag. `a`'s writing flag stays because
        // designations are tied to the room that holds them, not to the row's last editing room.
        QVERIFY(CaseDesignations::clearRoom(*st.db, QStringLiteral("二诊室")));
        QCOMPARE(field(*st.db, a, QStringLiteral("WeriteReportStatus")).toInt(), 1);
        QCOMPARE(field(*st.db, other, QStringLiteral("capReportstatus")).toInt(), 0);
        // Two rooms holding one case: the flag stays while either holds it.
        QVERIFY(CaseDesignations::designate(*st.db, QStringLiteral("二诊室"), b, true, false));
        // `b` keeps its capture flag because room 2 still holds it. `a` loses writing because only
        // room 1 held it.
        QVERIFY(CaseDesignations::clearRoom(*st.db, QStringLiteral("一诊室")));
        QCOMPARE(field(*st.db, b, QStringLiteral("capReportstatus")).toInt(), 1);
        QCOMPARE(field(*st.db, a, QStringLiteral("WeriteReportStatus")).toInt(), 0);
        room1 = CaseDesignations::read(*st.db, QStringLiteral("一诊室"));
        QCOMPARE(room1.value().capture.id, qint64(0));
        // An emptied designation reads back as id 0 with an empty case number.
        QVERIFY(room1.value().capture.csid.isEmpty());
        // "不采不写" takes the case out of every room; other cases keep theirs.
        QVERIFY(CaseDesignations::designate(*st.db, QStringLiteral("一诊室"), b, false, true));
        QVERIFY(CaseDesignations::designate(*st.db, QStringLiteral("一诊室"), other, true, false));
        // Removes `b` from both rooms and clears both of its flags. `other`'s capture in room 1 is
        // untouched.
        QVERIFY(CaseDesignations::undesignate(*st.db, b));
        QCOMPARE(field(*st.db, b, QStringLiteral("capReportstatus")).toInt(), 0);
        QCOMPARE(field(*st.db, b, QStringLiteral("WeriteReportStatus")).toInt(), 0);
        QCOMPARE(field(*st.db, other, QStringLiteral("capReportstatus")).toInt(), 1);
        QCOMPARE(CaseDesignations::read(*st.db, QStringLiteral("二诊室")).value().capture.id, qint64(0));
        room1 = CaseDesignations::read(*st.db, QStringLiteral("一诊室"));
        QCOMPARE(room1.value().writing.id, qint64(0));
        QCOMPARE(room1.value().capture.id, other);
    }

    void pathCheckRebuildsTheOpenCaseById()
    {
        Station st(m_engine);
        USWS_REQUIRE_DB(st.database);
        // Registers the server image root with the station's local folder, so the folder check can
        // map it locally.
        QVERIFY(
            st.db->execAffected(QStringLiteral("INSERT INTO ServerImagePath (ServerName, ImagePath, LocalImagePath) "
                                               "VALUES (?, ?, ?)"),
                                {QStringLiteral("CSServer1"), QStringLiteral("\\\\srv\\img"), st.imageRoot}));
        // Two older rows without `imagepath`; only the second is checked by id.
        QVERIFY(insertPlain(*st.db, QStringLiteral("cs-old-1")));
        QVERIFY(insertPlain(*st.db, QStringLiteral("cs-old-2")));
        const qint64 id =
            st.db->scalar(QStringLiteral("SELECT id FROM patient WHERE csid = ?"), {QStringLiteral("cs-old-2")})
                .value()
                .toLongLong();
        CaseFolderPaths path;
        // Builds the folder for the case with this id, creates it and writes its sub-path back to
        // the row. An empty warning means success.
        const CaseFolderCheck check = CheckCaseFolders(path, *st.db, st.params, id, QStringLiteral("cs"), false);
        QVERIFY2(check.warning.isEmpty(), qPrintable(check.warning));
        QVERIFY(path.ImageSubPath.startsWith(QStringLiteral("\\cs\\")));
        QVERIFY(QFileInfo(path.ImageFolder).isDir());
        QCOMPARE(field(*st.db, id, QStringLiteral("imagepath")).toString(), path.ImageSubPath);
        // The other old row still has no path, so the check touched only the given id.
        QCOMPARE(countRows(*st.db, QStringLiteral("SELECT COUNT(*) FROM patient WHERE imagepath IS NULL")), 1);

        // The today's-list capture asks by number and fills a missing path once.
        const Result<QString> sub = CaseImageSubPath(*st.db, QStringLiteral("cs-old-1"), QStringLiteral("cs"));
        QVERIFY(sub && sub.value().startsWith(QStringLiteral("\\cs\\")));
        // A second lookup returns the stored path instead of building a new one.
        QCOMPARE(CaseImageSubPath(*st.db, QStringLiteral("cs-old-1"), QStringLiteral("cs")).value(), sub.value());
        // An unknown number succeeds with an empty path rather than an error.
        QCOMPARE(CaseImageSubPath(*st.db, QStringLiteral("nope"), QStringLiteral("cs")).value(), QString());
    }

    // Two stations with the same rule and the same counter create cases at
    // the same moment: numbers and folders must never be shared.
    void concurrentStationsNeverShareNumbersOrFolders()
    {
        Station st(m_engine);
        USWS_REQUIRE_DB(st.database);
        // 40 cases per station; half are `Full` and half are `KeepStatus`.
        constexpr int kCases = 40;
        // A spin barrier: each thread counts itself in and waits until both are ready, so their
        // `create` calls overlap.
        std::atomic<int> ready{0};
        // Each thread writes only to its own slot, so no lock is needed. The slots are read only
        // after both threads have been joined.
        QStringList errors[2];
        QList<qint64> ids[2];
        auto station = [&](int n) {
            QTemporaryDir own;
            ConfigStore params;
            // Both stations start from counter 100, so they draw the same numbers. Uniqueness must
            // come from `create` in the shared database.
            params.loadFromFile(writeConfig(own.path(), "<超声号 NO=\"100\"/>"));
            // Each thread opens its own connection to the shared database under its own name.
            std::unique_ptr<Database> db =
                openMigrated(st.database.link(), own.path(), QStringLiteral("concurrent-%1").arg(n));
            if (!db) {
                errors[n] << QStringLiteral("no connection");
                return;
            }
            CaseNumberRule rule = CaseNumberRule::load(params);
            NewCaseService service(*db, params, rule);
            ++ready;
            while (ready.load() < 2)
                QThread::yieldCurrentThread();
            for (int i = 0; i < kCases; ++i) {
                NewCaseRequest req =
                    request(i % 2 ? NewCaseKind::Full : NewCaseKind::KeepStatus, QStringLiteral("诊室%1").arg(n));
                // Both stations use the main station's roots, so they compete for the same image
                // folders.
                const Result<NewCaseOutcome> made = service.create(req, service.drawCounter(), st.roots);
                if (!made)
                    errors[n] << made.error();
                else if (!made.value().folderCreated)
                    errors[n] << made.value().folderError;
                else
                    ids[n] << made.value().id;
            }
        };
        // `QThread::create` runs the lambda with the given station index on a new thread.
        QThread *a = QThread::create(station, 0);
        QThread *b = QThread::create(station, 1);
        a->start();
        b->start();
        // Waits up to four minutes per thread before the test fails.
        QVERIFY(a->wait(240000));
        QVERIFY(b->wait(240000));
        delete a;
        delete b;
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0].join(QLatin1Char('\n'))));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1].join(QLatin1Char('\n'))));
        QCOMPARE(ids[0].size() + ids[1].size(), 2 * kCases);
        // 80 distinct numbers and 80 distinct paths over the whole table mean that no two cases
        // share either.
        QCOMPARE(countRows(*st.db, QStringLiteral("SELECT COUNT(DISTINCT csid) FROM patient")), 2 * kCases);
        QCOMPARE(countRows(*st.db, QStringLiteral("SELECT COUNT(DISTINCT imagepath) FROM patient")), 2 * kCases);
        const Result<QStringList> paths = st.db->column(QStringLiteral("SELECT imagepath FROM patient"));
        QVERIFY(paths);
        for (const QString &p : paths.value()) {
            // Every stored path must resolve under the shared root to a folder that exists.
            const Result<QString> local = resolveStoredPath(st.imageRoot, {}, p);
            QVERIFY(local && QFileInfo(local.value()).isDir());
        }
    }
};

int main(int argc, char *argv[])
{
    // One application object for all suites; each `qExec` reuses it.
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TstCaseRules rules;
        // Results are ORed, so any failing suite makes the exit status non-zero.
        status |= QTest::qExec(&rules, argc, argv);
    }
    // The database suite runs on SQLite and then PostgreSQL. An engine that cannot be reached has
    // no database, and its tests check for that before going on.
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        TstNewCase test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_cases_newcase.moc"
