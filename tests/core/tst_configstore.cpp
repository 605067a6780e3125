/*
 * Qt Test cases that pin down ConfigStore against a small sample XML file written into a temporary
 * directory. They cover attribute and node-text reads with their fallbacks, writes that create
 * missing sections, and saving with fixed formatting and owner-only permissions. They also cover
 * refusal to save after a damaged or oversized load. Most cases start from loadSample, which
 * rewrites config.xml in m_dir, so each case sees the sample bytes whatever an earlier case saved
 * there. Atomic-write faults are switched on only around one save and reset at once. The last
 * cases check the helpers CountFiles, SplitString, SplitFirst and NewGuidString.
 */
#include "core/AtomicFile.h"
#include "core/ConfigStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

namespace {

// Returns the path it was given so the call can be nested directly in a ConfigStore constructor or
// a comparison.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Gives an empty array when the file cannot be opened, so a comparison against a missing file
// fails as a mismatch.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The read tests depend on each value here. There is a present attribute, an empty one
// (Capture/B_useJH), a decimal and a non-numeric one (caphotkey, capcont), a section that later
// cases nest into (MainForm), and non-ASCII element and attribute names.
const QByteArray kSample = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<config>\n"
                           "  <Print DefaultRptFmt=\"a4.fr3\" WordPrint=\"True\"/>\n"
                           "  <Capture B_useJH=\"\" caphotkey=\"118\" capcont=\"abc\"/>\n"
                           "  <MainForm VideoWindow_width=\"640\"/>\n"
                           "  <医院 医院名称=\"示例医院\"/>\n"
                           "</config>\n";

} // namespace

class TstConfigStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readString_data();
    void readString();
    void readBool_data();
    void readBool();
    void readInteger_data();
    void readInteger();
    void readOfMissingSectionCreatesItInMemoryOnly();
    void writeCreatesNestedSectionAndKeepsOneAttribute();
    void rootMismatchIsRefused();
    void runtimeSectionNames_data();
    void runtimeSectionNames();
    void saveKeepsOrderDeclarationAndIsPrivate();
    void saveAfterCurrentDirectoryChangeWritesTheLoadedFile();
    void missingFileReportsPath();
    void damagedFileIsKeptAndNeverOverwritten();
    void hugeOrDeepFileIsDamaged_data();
    void hugeOrDeepFileIsDamaged();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void fullDiskKeepsTheOldFile();
    void leftoverSaveFilesAreRemovedAtLoad();
    void nodeText();
    void countFiles();
    void splitting_data();
    void splitting();
    void guid();

private:
    // Shared by every case in the class; cases that need a folder of their own make a separate
    // QTemporaryDir.
    QTemporaryDir m_dir;
    // Rewrites config.xml with kSample before loading, so a case never sees what an earlier case
    // saved to the same file.
    ConfigStore loadSample() { return ConfigStore(writeFile(m_dir.filePath(QStringLiteral("config.xml")), kSample)); }
};

// An attribute that is present but empty returns an empty string, not the fallback; only a missing
// key or section gives "DEF". Element names compare case-sensitively, and a section path without
// the leading slash still resolves.
void TstConfigStore::readString_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("present") << "/config/Print"
                             << "DefaultRptFmt"
                             << "a4.fr3";
    QTest::newRow("empty attribute is empty, not the default") << "/config/Capture"
                                                               << "B_useJH"
                                                               << "";
    QTest::newRow("absent key gives default") << "/config/Print"
                                              << "nothing"
                                              << "DEF";
    QTest::newRow("absent section gives default") << "/config/Nowhere"
                                                  << "x"
                                                  << "DEF";
    QTest::newRow("chinese names") << "/config/医院"
                                   << "医院名称"
                                   << "示例医院";
    QTest::newRow("names are case-sensitive") << "/config/print"
                                              << "DefaultRptFmt"
                                              << "DEF";
    QTest::newRow("path without leading slash") << "config/Print"
                                                << "DefaultRptFmt"
                                                << "a4.fr3";
}

void TstConfigStore::readString()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    ConfigStore p = loadSample();
    QCOMPARE(p.readString(section, key, QStringLiteral("DEF")), expected);
}

// According to these rows, readBool treats "true" in any case and any nonzero integer such as -7
// as true, and "0" and "false" as false. Anything else, including "yes" and empty text, gives the
// fallback, which is why both fallbacks are tried for "yes".
void TstConfigStore::readBool_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true lower") << "true" << false << true;
    QTest::newRow("TRUE upper") << "TRUE" << false << true;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("negative number") << "-7" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("false") << "false" << true << false;
    QTest::newRow("yes gives default true") << "yes" << true << true;
    QTest::newRow("yes gives default false") << "yes" << false << false;
    QTest::newRow("empty gives default") << "" << true << true;
}

void TstConfigStore::readBool()
{
    QFETCH(QString, stored);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    ConfigStore p = loadSample();
    // Going through writeString puts each row's text into a fresh /config/Flags section exactly as
    // given, including the empty string.
    QVERIFY(p.writeString(QStringLiteral("/config/Flags"), QStringLiteral("b"), stored));
    QCOMPARE(p.readBool(QStringLiteral("/config/Flags"), QStringLiteral("b"), fallback), expected);
}

// readInteger returns an error Result for empty or non-numeric text, while readIntegerOr returns
// the fallback 55 for both. An absent key is not an error and yields 55 from both.
void TstConfigStore::readInteger_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("startupValue");
    QTest::newRow("decimal") << "caphotkey" << true << 118 << 118;
    QTest::newRow("absent gives default") << "nothing" << true << 55 << 55;
    QTest::newRow("empty text is an error") << "B_useJH" << false << 0 << 55;
    QTest::newRow("letters are an error") << "capcont" << false << 0 << 55;
}

void TstConfigStore::readInteger()
{
    QFETCH(QString, key);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(int, startupValue);
    ConfigStore p = loadSample();
    const Result<int> r = p.readInteger(QStringLiteral("/config/Capture"), key, 55);
    QCOMPARE(r.ok(), ok);
    if (ok)
        QCOMPARE(r.value(), value);
    else
        QVERIFY(r.error().contains(QStringLiteral("不是有效的整数值")));
    QCOMPARE(p.readIntegerOr(QStringLiteral("/config/Capture"), key, 55), startupValue);
}

// Reading an absent section adds an empty element to the in-memory document, and the fallback 125
// comes back unchanged. The file stays byte-for-byte the same until an explicit save, which then
// writes the element as <Joy/>.
void TstConfigStore::readOfMissingSectionCreatesItInMemoryOnly()
{
    ConfigStore p = loadSample();
    const QByteArray before = readFile(p.fileName());
    QCOMPARE(p.readIntegerOr(QStringLiteral("/config/Joy"), QStringLiteral("I_JoyTimer"), 125), 125);
    QCOMPARE(readFile(p.fileName()), before); // reads never save
    XmlElement *joy = p.document().select(QStringLiteral("/config/Joy"));
    QVERIFY(joy);
    QVERIFY(joy->attributes().isEmpty());
    QVERIFY(p.save());
    QVERIFY(readFile(p.fileName()).contains("<Joy/>"));
}

// Writing the same key three times must update one attribute rather than append; the bool is
// stored as the text True, so the count stays at one.
void TstConfigStore::writeCreatesNestedSectionAndKeepsOneAttribute()
{
    ConfigStore p = loadSample();
    QVERIFY(p.writeBool(QStringLiteral("/config/MainForm/toolbar"), QStringLiteral("tuichu"), true));
    QVERIFY(p.writeBool(QStringLiteral("/config/MainForm/toolbar"), QStringLiteral("tuichu"), false));
    QVERIFY(p.writeBool(QStringLiteral("/config/MainForm/toolbar"), QStringLiteral("tuichu"), true));
    XmlElement *toolbar = p.document().select(QStringLiteral("/config/MainForm/toolbar"));
    QVERIFY(toolbar);
    QCOMPARE(toolbar->attributes().size(), 1);
    QCOMPARE(toolbar->attribute(QStringLiteral("tuichu")), QStringLiteral("True"));
    QVERIFY(p.save());
    // Reloading from disk checks that the nested toolbar element was added under the existing
    // MainForm, and that its original attribute survived.
    ConfigStore again(p.fileName());
    QCOMPARE(again.readBool(QStringLiteral("/config/MainForm/toolbar"), QStringLiteral("tuichu"), false), true);
    // The existing MainForm element got the child; no second MainForm appeared.
    QCOMPARE(again.readString(QStringLiteral("/config/MainForm"), QStringLiteral("VideoWindow_width"), {}),
             QStringLiteral("640"));
}

// When the document's root is not config, findOrCreateNode fails with an error naming both roots.
// writeString then fails, readString returns the fallback, and the root keeps its single original
// child.
void TstConfigStore::rootMismatchIsRefused()
{
    ConfigStore p(writeFile(m_dir.filePath(QStringLiteral("other.xml")), "<settings><a x=\"1\"/></settings>"));
    auto node = p.findOrCreateNode(QStringLiteral("/config/Print"));
    QVERIFY(!node.ok());
    QCOMPARE(node.error(), QStringLiteral("已经有一个根元素settings了，不能再加一个不同的根config"));
    QVERIFY(!p.writeString(QStringLiteral("/config/Print"), QStringLiteral("k"), QStringLiteral("v")));
    QCOMPARE(p.readString(QStringLiteral("/config/Print"), QStringLiteral("k"), QStringLiteral("D")),
             QStringLiteral("D"));
    QCOMPARE(p.document().root()->childElements().size(), 1);
}

// runtimeSection accepts one name step, including non-ASCII letters, and returns it prefixed with
// /config/. It rejects anything that could change the path or is not a plain name: a slash, a
// parent step, a predicate, a blank, an empty name or a leading digit.
void TstConfigStore::runtimeSectionNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("chinese table name") << "甲状腺测量" << true;
    QTest::newRow("ascii") << "Heart_1" << true;
    QTest::newRow("slash escapes the section") << "Print/x" << false;
    QTest::newRow("parent step") << ".." << false;
    QTest::newRow("predicate") << "a[1]" << false;
    QTest::newRow("blank") << "a b" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading digit") << "1abc" << false;
}

void TstConfigStore::runtimeSectionNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const Result<QString> r = ConfigStore::runtimeSection(name);
    QCOMPARE(r.ok(), accepted);
    if (accepted)
        QCOMPARE(r.value(), QStringLiteral("/config/") + name);
}

// Saving keeps the original declaration and the order of elements and attributes. It writes one
// element per line with two-space indentation and a trailing newline, and the output is stable, so
// a second save reproduces the same bytes.
void TstConfigStore::saveKeepsOrderDeclarationAndIsPrivate()
{
    ConfigStore p = loadSample();
    QVERIFY(p.writeString(QStringLiteral("/config/Print"), QStringLiteral("DefaultRptFmt"), QStringLiteral("b5.fr3")));
    QVERIFY(p.save());
    const QByteArray saved = readFile(p.fileName());
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(saved.contains("<Print DefaultRptFmt=\"b5.fr3\" WordPrint=\"True\"/>"));
    QVERIFY(saved.indexOf("<Print") < saved.indexOf("<Capture"));
    QVERIFY(saved.indexOf("<Capture") < saved.indexOf("<MainForm"));
    // Masking with the group and other read bits must give an empty set, so only the owner can
    // read the saved file.
    QCOMPARE(QFile::permissions(p.fileName()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // One element a line, indented; a second save changes nothing.
    QVERIFY(saved.contains("<config>\n  <Print DefaultRptFmt=\"b5.fr3\" WordPrint=\"True\"/>\n  <Capture "));
    QVERIFY(p.save());
    QCOMPARE(readFile(p.fileName()), saved);
    // A one-line file shows the formatter's rules: each child goes on its own line, indented two
    // spaces per level, empty elements are self-closed, and the file ends with a newline.
    ConfigStore one(
        writeFile(m_dir.filePath(QStringLiteral("oneline.xml")), "<config><a x=\"1\"><b/></a><c/></config>"));
    QVERIFY(one.save());
    QCOMPARE(readFile(one.fileName()), QByteArray("<config>\n  <a x=\"1\">\n    <b/>\n  </a>\n  <c/>\n</config>\n"));

    // A file without declaration gets none added.
    ConfigStore bare(writeFile(m_dir.filePath(QStringLiteral("bare.xml")), "<config><a/></config>"));
    QVERIFY(bare.save());
    QVERIFY(!readFile(bare.fileName()).contains("<?xml"));
}

// saveToFile with a bare relative name resolves against the loaded file's location, not the
// process's current directory. After switching directories, nothing appears in elsewhere and the
// original config.xml receives K="V".
void TstConfigStore::saveAfterCurrentDirectoryChangeWritesTheLoadedFile()
{
    QTemporaryDir elsewhere;
    ConfigStore p = loadSample();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    QVERIFY(p.writeString(QStringLiteral("/config/Print"), QStringLiteral("K"), QStringLiteral("V")));
    QVERIFY(p.saveToFile(QStringLiteral("config.xml")));
    QDir::setCurrent(previous);
    QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("config.xml"))));
    QVERIFY(readFile(p.fileName()).contains("K=\"V\""));
}

// The parent folder is missing as well. The error is the full path followed by fixed text, and the
// state becomes Missing rather than Damaged.
void TstConfigStore::missingFileReportsPath()
{
    const QString path = m_dir.filePath(QStringLiteral("absent/config.xml"));
    ConfigStore p;
    const Status st = p.loadFromFile(path);
    QVERIFY(!st.ok());
    QCOMPARE(st.error(), path + QStringLiteral(" 文件没有找到,加载xml失败"));
    QCOMPARE(p.loadState(), ConfigStore::LoadState::Missing);
}

// The Print element is never closed, so parsing fails. The store becomes Damaged and read-only,
// and copies the original bytes to damagedCopy. It answers reads with fallbacks and takes writes
// in memory, yet refuses both save and saveToFile, so the file keeps its damaged bytes.
void TstConfigStore::damagedFileIsKeptAndNeverOverwritten()
{
    const QByteArray damaged = "<?xml version=\"1.0\"?>\n<config><Print DefaultRptFmt=\"a4.fr3\"></config>";
    const QString path = writeFile(m_dir.filePath(QStringLiteral("damaged.xml")), damaged);
    ConfigStore p;
    const Status st = p.loadFromFile(path);
    QVERIFY(!st.ok());
    QVERIFY(st.error().startsWith(QStringLiteral("config.xml 解析失败: ")));
    QCOMPARE(p.loadState(), ConfigStore::LoadState::Damaged);
    QVERIFY(p.isReadOnly());
    QVERIFY(QFile::exists(p.damagedCopy()));
    QCOMPARE(readFile(p.damagedCopy()), damaged);
    // Reads give defaults; writes change memory; every save is refused.
    QCOMPARE(p.readString(QStringLiteral("/config/Print"), QStringLiteral("DefaultRptFmt"), QStringLiteral("d")),
             QStringLiteral("d"));
    QVERIFY(p.writeString(QStringLiteral("/config/Print"), QStringLiteral("x"), QStringLiteral("y")));
    QVERIFY(!p.save());
    QVERIFY(!p.saveToFile(QStringLiteral("damaged.xml")));
    QCOMPARE(readFile(path), damaged);
}

// Three ways a load ends Damaged: nesting deeper than 256 levels, a root other than config, and a
// file over 4194304 bytes. The oversized row repeats the 14-byte element <Print a="b"/>
// 5*1024*1024/14 = 374491 times, about 5242874 bytes before the root tags.
void TstConfigStore::hugeOrDeepFileIsDamaged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nested 200000 levels") << QByteArray("<config>") + QByteArray("<a>").repeated(200000) +
                                                 QByteArray("</a>").repeated(200000) + QByteArray("</config>")
                                          << QStringLiteral("元素嵌套超过 256 层");
    QTest::newRow("over the size limit") << QByteArray("<config>") +
                                                QByteArray("<Print a=\"b\"/>").repeated(5 * 1024 * 1024 / 14) +
                                                QByteArray("</config>")
                                         << QStringLiteral("超过上限 4194304 字节");
    QTest::newRow("root other than config")
        << QByteArray("<settings><DataBase MainDBLinkFile=\"main.udl\"/></settings>")
        << QStringLiteral("已经有一个根元素settings了，不能再加一个不同的根config");
}

// Each error must contain its reason and point to --init-station. A later write into a new section
// is still allowed in memory, the save fails, and the unchanged file size shows nothing was
// written.
void TstConfigStore::hugeOrDeepFileIsDamaged()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = writeFile(m_dir.filePath(QStringLiteral("odd.xml")), content);
    ConfigStore p;
    const Status st = p.loadFromFile(path);
    QVERIFY(!st.ok());
    QCOMPARE(p.loadState(), ConfigStore::LoadState::Damaged);
    QVERIFY2(st.error().contains(reason), qPrintable(st.error().left(200)));
    QVERIFY(st.error().contains(QStringLiteral("--init-station")));
    // The store works on defaults, and a counter save neither crashes nor writes.
    p.writeInteger(QStringLiteral("/config/超声号"), QStringLiteral("NO"), 5);
    QVERIFY(!p.save());
    QCOMPARE(QFileInfo(path).size(), qint64(content.size()));
}

// One fault makes the write report failure; the other writes fewer bytes than asked with no error
// signalled, which save must still detect.
void TstConfigStore::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("write fails") << int(AtomicWriteFault::Fail);
    QTest::newRow("write comes up short without an error") << int(AtomicWriteFault::Short);
}

// The fault is reset right after the save and before any assertion, so a failing check cannot
// leave it active for later cases. The reporter receives exactly the Status error text, and once
// the fault is gone the same store saves successfully.
void TstConfigStore::failedSaveKeepsTheOldFile()
{
    QFETCH(int, fault);
    ConfigStore p = loadSample();
    const QByteArray before = readFile(p.fileName());
    QString reported;
    p.setSaveFailureReporter([&](const QString &text) { reported = text; });
    QVERIFY(p.writeString(QStringLiteral("/config/Print"), QStringLiteral("DefaultRptFmt"), QStringLiteral("b5.fr3")));
    setAtomicWriteFaultForTest(AtomicWriteFault(fault));
    const Status st = p.save();
    setAtomicWriteFaultForTest(AtomicWriteFault::None);
    QVERIFY(!st.ok());
    QCOMPARE(readFile(p.fileName()), before);
    QVERIFY(reported.startsWith(QStringLiteral("配置文件 config.xml 保存失败（")));
    QCOMPARE(reported, st.error());
    // No temporary file is left beside the config.
    const QStringList beside =
        QDir(m_dir.path()).entryList({QStringLiteral("config.xml*")}, QDir::Files | QDir::Hidden);
    // The pattern also lists hidden files, so a leftover temporary copy beside config.xml would
    // show up as an extra entry.
    QCOMPARE(beside, QStringList{QStringLiteral("config.xml")});
    // Once the fault is gone the same store saves.
    QVERIFY(p.save());
    QVERIFY(readFile(p.fileName()).contains("DefaultRptFmt=\"b5.fr3\""));
}

// Needs the right to mount a 64 KiB tmpfs and is skipped otherwise. The filler grows in 4096-byte
// blocks until a write or flush falls short. The 8192-character attribute then makes the save need
// more space than remains, so it must fail with a full-disk message while the file keeps the
// sample bytes.
void TstConfigStore::fullDiskKeepsTheOldFile()
{
    // A real full disk: a small tmpfs (needs the right to mount; skipped otherwise).
    QTemporaryDir mountPoint;
    const int rc = QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint.path()});
    if (rc != 0)
        QSKIP("cannot mount a small tmpfs here");
    // The guard unmounts on every way out of the case, including a failed QVERIFY, so the tmpfs
    // does not outlive it.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint.path()}); });
    const QString path = writeFile(QDir(mountPoint.path()).filePath(QStringLiteral("config.xml")), kSample);
    ConfigStore p(path);
    QVERIFY(p.loadState() == ConfigStore::LoadState::Loaded);
    // Fill the disk.
    QFile filler(QDir(mountPoint.path()).filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    QVERIFY(p.writeString(QStringLiteral("/config/MainForm"), QStringLiteral("Big"), QString(8192, QLatin1Char('y'))));
    const Status st = p.save();
    QVERIFY(!st.ok());
    QVERIFY2(st.error().contains(QStringLiteral("磁盘空间已满")), qPrintable(st.error()));
    QCOMPARE(readFile(path), kSample);
}

// At load, a leftover config.xml.<suffix> last modified an hour ago is removed. One just written
// is kept, since a save may still be writing it, and a .damaged- copy of the same age is kept too.
void TstConfigStore::leftoverSaveFilesAreRemovedAtLoad()
{
    QTemporaryDir dir;
    const QString config = writeFile(QDir(dir.path()).filePath(QStringLiteral("config.xml")), kSample);
    const QString old = writeFile(config + QStringLiteral(".Ab12Cd"), "<con");
    const QString fresh = writeFile(config + QStringLiteral(".Zz99Yy"), "<config");
    const QString damaged = writeFile(config + QStringLiteral(".damaged-20261214-080000"), "<x");
    for (const QString &path : {old, damaged}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ConfigStore p(config);
    QVERIFY(!QFile::exists(old));
    QVERIFY(QFile::exists(fresh)); // may belong to a save in progress
    QVERIFY(QFile::exists(damaged));
}

// Unlike the attribute reads, readNodeText on a missing element returns the fallback without
// creating the element. Text containing < and & must come back unchanged from memory and after a
// save and reload.
void TstConfigStore::nodeText()
{
    ConfigStore p = loadSample();
    QCOMPARE(p.readNodeText(QStringLiteral("/config/Memo"), QStringLiteral("none")), QStringLiteral("none"));
    QVERIFY(!p.document().select(QStringLiteral("/config/Memo"))); // reads create nothing
    QVERIFY(p.writeNodeText(QStringLiteral("/config/Memo"), QStringLiteral("a < b & c")));
    QCOMPARE(p.readNodeText(QStringLiteral("/config/Memo"), {}), QStringLiteral("a < b & c"));
    QVERIFY(p.save());
    ConfigStore again(p.fileName());
    QCOMPARE(again.readNodeText(QStringLiteral("/config/Memo"), {}), QStringLiteral("a < b & c"));
}

void TstConfigStore::countFiles()
{
    QTemporaryDir d;
    for (const char *name : {"c1.jpg", "C2.JPG", "c3.jpeg", "x1.jpg", ".c4.jpg", "c5.jpg.bak"})
        writeFile(QDir(d.path()).filePath(QString::fromLatin1(name)), "x");
    QDir(d.path()).mkdir(QStringLiteral("c6.jpg"));
    QCOMPARE(CountFiles(d.path(), QStringLiteral("c"), QStringLiteral("jpg")), 3); // c1, C2, c6.jpg dir
    // A trailing slash on the folder is accepted, and a leading dot acts as an ordinary prefix
    // character, matching only .c4.jpg.
    QCOMPARE(CountFiles(d.path() + QLatin1Char('/'), QStringLiteral("."), QStringLiteral("jpg")), 1);
    // A folder that does not exist yields zero rather than an error.
    QCOMPARE(CountFiles(d.filePath(QStringLiteral("none")), QStringLiteral("c"), QStringLiteral("jpg")), 0);
}

// SplitString keeps every empty piece, as from leading, doubled and trailing separators. Empty
// input is the exception: it gives an empty list, not one empty string.
void TstConfigStore::splitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("path") << "/config/Print" << QStringList{"", "config", "Print"};
    QTest::newRow("no separator") << "abc" << QStringList{"abc"};
    QTest::newRow("trailing separator adds empty piece") << "a/b/" << QStringList{"a", "b", ""};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("doubled separator") << "a//b" << QStringList{"a", "", "b"};
}

// SplitFirst returns the text before the first separator and leaves the remainder in its argument.
// With no separator it returns the whole text and empties the argument.
void TstConfigStore::splitting()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitString(text, QLatin1Char('/')), pieces);
    QString rest = QStringLiteral("one^two^three");
    QCOMPARE(SplitFirst(rest, QLatin1Char('^')), QStringLiteral("one"));
    QCOMPARE(rest, QStringLiteral("two^three"));
    QString single = QStringLiteral("solo");
    QCOMPARE(SplitFirst(single, QLatin1Char('^')), QStringLiteral("solo"));
    QVERIFY(single.isEmpty());
}

// Expects an upper-case hex GUID in braces with 8-4-4-4-12 groups, and a different value on each
// call.
void TstConfigStore::guid()
{
    const QString a = NewGuidString();
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                .match(a)
                .hasMatch());
    QVERIFY(a != NewGuidString());
}

// Runs with a core application object only, since no case needs widgets.
QTEST_GUILESS_MAIN(TstConfigStore)
#include "tst_configstore.moc"
