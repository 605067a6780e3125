// The settings catalogue, the pages built from it, the editor that stores
// changes and the secrets file.

#include "config/SecretStore.h"
#include "config/SettingsCatalogue.h"
#include "config/SettingsEditor.h"
#include "config/SettingsPages.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using namespace Qt::StringLiterals;

namespace {

// Gives an empty QByteArray when the file cannot be opened, so later contains or compare checks
// fail instead of reading stale data.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate replaces the whole file. A failed open fails the test and returns from this helper
// only.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TstConfigSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void everyPageKeyIsCatalogued();
    void storedSettingReadsCatalogueDefault_data();
    void storedSettingReadsCatalogueDefault();
    void pagesInTreeOrder();
    void storeWritesTheFileAtOnce_data();
    void storeWritesTheFileAtOnce();
    void integerThatIsNotANumberStoresNothing();
    void runningValueFollowsTheKeysEffect_data();
    void runningValueFollowsTheKeysEffect();
    void passwordsGoToSecretsFile();
    void passwordsFoundInConfigMoveOnStart();
    void secretValuesSurviveAnyCharacter();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Held by pointer so that init can replace it with a fresh folder before each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    ConfigStore m_store;
    StartupSettings m_running;
};

// Runs before every test function: a new folder, the log moved there, a config holding only an
// empty root, and the store and running settings reset from it, so no test sees another's changes.
void TstConfigSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppLog::instance().setFolder(path(QStringLiteral("cslog")));
    writeFile(path(QStringLiteral("config.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config/>\n");
    m_store = ConfigStore();
    QVERIFY(m_store.loadFromFile(path(QStringLiteral("config.xml"))));
    m_running = StartupSettings();
    m_running.readAll(m_store);
}

void TstConfigSettings::everyPageKeyIsCatalogued()
{
    int controls = 0;
    // Each page control must name a catalogued key, and its kind must fit the key's type: a check
    // box needs Bool; integer, choice-index and function-key editors need Int; a choice value may
    // be anything but Bool; every other kind needs String.
    for (const PageControl &c : allPageControls()) {
        ++controls;
        const SettingDef *def = findSetting(c.key);
        QVERIFY2(def, qPrintable(QString::fromUtf16(c.key.section) + u' ' + QString::fromUtf16(c.key.key)));
        // An editor fits the type of its key.
        switch (c.kind) {
        case ControlKind::Check:
            QCOMPARE(def->type, SettingType::Bool);
            break;
        case ControlKind::Integer:
        case ControlKind::ChoiceIndex:
        case ControlKind::FunctionKey:
            QCOMPARE(def->type, SettingType::Int);
            break;
        case ControlKind::ChoiceValue:
            QVERIFY(def->type != SettingType::Bool);
            break;
        default:
            QCOMPARE(def->type, SettingType::String);
        }
    }
    // Requiring more than 100 controls stops an empty control list from passing the loop
    // unchecked.
    QVERIFY(controls > 100);
}

void TstConfigSettings::storedSettingReadsCatalogueDefault_data()
{
    // Code that reads the store where it uses a value gets the catalogue's
    // default for a missing key and the stored text otherwise.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored"); // attribute text, or null for none
    QTest::addColumn<QVariant>("expected");
    // A null stored value means the attribute is absent, so the catalogue default is expected, for
    // example 800 for ds_iCapDelay, while "250" reads back as 250.
    QTest::newRow("settle delay default") << u"/config/video"_s << u"ds_iCapDelay"_s << QByteArray() << QVariant(800);
    QTest::newRow("settle delay stored") << u"/config/video"_s << u"ds_iCapDelay"_s << QByteArray("250")
                                         << QVariant(250);
    // A stored integer that is not a number falls back to the default, 768 here.
    QTest::newRow("integer not a number") << u"/config/video"_s << u"ImageWidth"_s << QByteArray("7x") << QVariant(768);
    QTest::newRow("scale to screen default")
        << u"/config/video"_s << u"ScaleToScreen"_s << QByteArray() << QVariant(true);
    QTest::newRow("compressor default") << u"/config/sdk3000"_s << u"VideoCompress"_s << QByteArray()
                                        << QVariant(u"XviD MPEG-4 Codec"_s);
    QTest::newRow("overlay face default")
        << u"/config/sdk3000"_s << u"OsdD_FaceName"_s << QByteArray() << QVariant(u"宋体"_s);
    QTest::newRow("report title default")
        << u"/config/ReportTitle"_s << u"报告标题"_s << QByteArray() << QVariant(u"超声检查报告单"_s);
    // An empty attribute that is present reads as an empty string, not as the default.
    QTest::newRow("empty text is not the default")
        << u"/config/ReportTitle"_s << u"报告标题"_s << QByteArray("") << QVariant(QString());
    QTest::newRow("new case after print default")
        << u"/config/patient"_s << u"CreateNewPatientArterPrinted"_s << QByteArray() << QVariant(true);
    QTest::newRow("cut height default") << u"/config/ImageCut"_s << u"height"_s << QByteArray() << QVariant(0);
    QTest::newRow("queue window height default")
        << u"/config/QueueFrom"_s << u"height"_s << QByteArray() << QVariant(800);
    QTest::newRow("last queue default") << u"/config/QueueFrom"_s << u"tmpLastDuiLie"_s << QByteArray()
                                        << QVariant(u"不限"_s);
    QTest::newRow("font follows charset default")
        << u"/config/Print"_s << u"font_fontChange"_s << QByteArray() << QVariant(true);
    QTest::newRow("forced font used stored off")
        << u"/config/Print"_s << u"font_used"_s << QByteArray("false") << QVariant(false);
    QTest::newRow("exam route default") << u"/config/默认"_s << u"检查途径"_s << QByteArray() << QVariant(u"经体表"_s);
    QTest::newRow("send window on top default") << u"/config/modform"_s << u"ontop"_s << QByteArray() << QVariant(true);
}

void TstConfigSettings::storedSettingReadsCatalogueDefault()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, expected);
    // The element name is the section without its "/config/" prefix: "/config/video" and "250"
    // give <config><video ds_iCapDelay="250"/></config>.
    const QString node = section.mid(QStringLiteral("/config/").size());
    QByteArray xml = "<?xml version=\"1.0\"?><config><" + node.toUtf8();
    if (!stored.isNull())
        xml += " " + key.toUtf8() + "=\"" + stored + "\"";
    xml += "/></config>";
    writeFile(path(u"config.xml"_s), xml);
    ConfigStore store;
    QVERIFY(store.loadFromFile(path(u"config.xml"_s)));
    // SettingRef holds pointers into section and key, which stay alive until the end of this
    // function.
    const SettingRef ref{reinterpret_cast<const char16_t *>(section.utf16()),
                         reinterpret_cast<const char16_t *>(key.utf16())};
    QVERIFY2(findSetting(ref), qPrintable(key));
    QCOMPARE(readStoredSetting(store, ref), expected);
}

void TstConfigSettings::pagesInTreeOrder()
{
    QStringList nodes;
    for (const SettingsPageDef &p : settingsPages())
        nodes << p.node;
    // Pages come back in tree order; three of them have a caption that differs from their node
    // name, checked below.
    QCOMPARE(nodes, QStringList({QStringLiteral("申请科室"), QStringLiteral("临床信息"), QStringLiteral("图像采集设置"),
                                 QStringLiteral("站点管理"), QStringLiteral("主界面显示设置"),
                                 QStringLiteral("His接口"), QStringLiteral("其它设置"), QStringLiteral("PACS"),
                                 QStringLiteral("系统"), QStringLiteral("叫号/登记系统"), QStringLiteral("医院信息"),
                                 QStringLiteral("扩展字段"), QStringLiteral("网络连接")}));
    QCOMPARE(findSettingsPage(QStringLiteral("系统"))->caption, QStringLiteral("系统设置"));
    QCOMPARE(findSettingsPage(QStringLiteral("扩展字段"))->caption, QStringLiteral("备用扩展字段"));
    QCOMPARE(findSettingsPage(QStringLiteral("叫号/登记系统"))->caption, QStringLiteral("叫号系统"));
    QCOMPARE(settingsWindowHint(), QStringLiteral("进入高入级系统设置,设置错误有可能导致软件不能正常工作请小心操作!"));
}

// Keys of the rows below, by row.
const SettingRef kStoreRows[] = {{u"/config/patient", u"CreateNewPatientArterPrinted"},
                                 {u"/config/Capture", u"capcont"},
                                 {u"/config/医院", u"医院名称"},
                                 {u"/config/pacs", u"Pacs_workListScu_AE"},
                                 {u"config/FireTran", u"B_ClosrFireTran"},
                                 {u"/config/GaoPaiYi", u"Gpy_AppTitle"}};

void TstConfigSettings::storeWritesTheFileAtOnce_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("fileHolds");
    // Each row stores one value and names text the saved file must contain. false is written as
    // "False"; " 25 " is trimmed to 25; "config/FireTran" without a leading slash still lands in
    // FireTran; markup characters are escaped.
    QTest::newRow("tick box") << 0 << QVariant(false)
                              << QByteArray("<patient CreateNewPatientArterPrinted=\"False\"/>");
    QTest::newRow("integer from text") << 1 << QVariant(QStringLiteral(" 25 "))
                                       << QByteArray("<Capture capcont=\"25\"/>");
    QTest::newRow("chinese section and key")
        << 2 << QVariant(QStringLiteral("第一医院")) << QByteArray("<医院 医院名称=\"第一医院\"/>");
    QTest::newRow("empty text") << 3 << QVariant(QString()) << QByteArray("<pacs Pacs_workListScu_AE=\"\"/>");
    QTest::newRow("no leading slash") << 4 << QVariant(true) << QByteArray("<FireTran B_ClosrFireTran=\"True\"/>");
    QTest::newRow("markup in text") << 5 << QVariant(QStringLiteral("a\"<b>&"))
                                    << QByteArray("<GaoPaiYi Gpy_AppTitle=\"a&quot;&lt;b&gt;&amp;\"/>");
}

void TstConfigSettings::storeWritesTheFileAtOnce()
{
    QFETCH(int, row);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, fileHolds);
    SettingsEditor editor(m_store, m_running, path(SecretStore::fileName()));
    // The row number picks the key from kStoreRows.
    const Status st = editor.store(kStoreRows[row], value);
    QVERIFY2(st, qPrintable(st.error()));
    // Saved, not only changed in memory: the file on disk holds it.
    const QByteArray file = readAll(path(QStringLiteral("config.xml")));
    QVERIFY2(file.contains(fileHolds), file.constData());
}

void TstConfigSettings::integerThatIsNotANumberStoresNothing()
{
    SettingsEditor editor(m_store, m_running, path(SecretStore::fileName()));
    const QByteArray before = readAll(path(QStringLiteral("config.xml")));
    // Two keys are stored together, and the second, "6OO", is written with letters in place of
    // zeros.
    const Status st = editor.store({{keys::VideoWindowWidth, QVariant(QStringLiteral("800"))},
                                    {keys::VideoWindowHeight, QVariant(QStringLiteral("6OO"))}});
    QVERIFY(!st);
    // The error quotes the rejected text.
    QCOMPARE(st.error(), QStringLiteral("'6OO' 不是有效的整数值"));
    // The file is byte for byte unchanged: the valid width was not written either, so a batch is
    // stored whole or not at all.
    QCOMPARE(readAll(path(QStringLiteral("config.xml"))), before);
    // The width still reads 640, not the 800 that was offered.
    QCOMPARE(editor.stored(keys::VideoWindowWidth).toInt(), 640);
}

void TstConfigSettings::runningValueFollowsTheKeysEffect_data()
{
    // which indexes both refs and values in the test. Only room name and hot key reach the running
    // settings at once; the others are only stored for a later login or start.
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("runningChanges");
    QTest::newRow("room name: at once") << 0 << true;
    QTest::newRow("hot key: at once") << 1 << true;
    QTest::newRow("strip capacity: next login") << 2 << false;
    QTest::newRow("video window: next start") << 3 << false;
    QTest::newRow("hospital name: next login") << 4 << false;
}

void TstConfigSettings::runningValueFollowsTheKeysEffect()
{
    QFETCH(int, which);
    QFETCH(bool, runningChanges);
    const SettingRef refs[] = {keys::WorkRoomName, keys::CapHotkey, keys::CapCount, keys::VideoWindowWidth,
                               keys::HospitalName};
    const QVariant values[] = {QStringLiteral("超声三室"), 116, 12, 800, QStringLiteral("第二医院")};
    const SettingRef ref = refs[which];
    // The running value is read before the store, to prove later that it did not move.
    const QVariant before = m_running.stringValue(ref);
    SettingsEditor editor(m_store, m_running, path(SecretStore::fileName()));
    // The spy is attached before storing, so one emission carrying section and key can be counted.
    QSignalSpy changed(&m_running.notifier(), &SettingsNotifier::changed);
    QVERIFY(editor.store(ref, values[which]));
    QCOMPARE(editor.stored(ref).toString(), values[which].toString());
    if (runningChanges) {
        QCOMPARE(m_running.stringValue(ref), values[which].toString());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toString(), QString::fromUtf16(ref.section));
        QCOMPARE(changed.first().at(1).toString(), QString::fromUtf16(ref.key));
    } else {
        QCOMPARE(QVariant(m_running.stringValue(ref)), before);
        QCOMPARE(changed.size(), 0);
    }
}

void TstConfigSettings::passwordsGoToSecretsFile()
{
    SettingsEditor editor(m_store, m_running, path(SecretStore::fileName()));
    // The share path stays in config.xml; both passwords go to the secrets file, and the password
    // key is not written to config at all.
    QVERIFY(editor.store({{keys::ServerSharePath, QVariant(QStringLiteral("\\\\srv\\img"))},
                          {keys::ServerPwd, QVariant(QStringLiteral("s3cret-share"))},
                          {keys::FtpPwd, QVariant(QStringLiteral("s3cret-ftp"))}}));
    const QByteArray config = readAll(path(QStringLiteral("config.xml")));
    QVERIFY(config.contains("S_ServerSahrePath"));
    QVERIFY(!config.contains("s3cret"));
    QVERIFY(!config.contains("S_ServerPwd"));
    const QFileInfo secrets(path(QStringLiteral("secrets.ini")));
    // The secrets file must carry no group or other read or write permission.
    QCOMPARE(secrets.permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    // The editor and the running settings still return the password, which is read back from the
    // secrets file.
    QCOMPARE(editor.stored(keys::ServerPwd).toString(), QStringLiteral("s3cret-share"));
    QCOMPARE(m_running.stringValue(keys::ServerPwd), QStringLiteral("s3cret-share"));
    QCOMPARE(SecretStore(path(QStringLiteral("secrets.ini"))).value(keys::FtpPwd), QStringLiteral("s3cret-ftp"));
}

void TstConfigSettings::passwordsFoundInConfigMoveOnStart()
{
    // The config holds two passwords beside other attributes, as an older config might.
    writeFile(path(QStringLiteral("config.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><ServerStore S_ServerSahrePath=\"\\\\srv\\x\" "
              "S_serverUser=\"u\" S_ServerPwd=\"old-share-pw\"/><FileTrans RftpInfo_pwd=\"old-ftp-pw\" "
              "RftpInfo_port=\"2121\"/></config>\n");
    ConfigStore store;
    QVERIFY(store.loadFromFile(path(QStringLiteral("config.xml"))));
    StartupSettings running;
    // readStation moves the password attributes to the secrets file and rewrites config.xml
    // without them, keeping RftpInfo_port and the share user.
    running.readStation(store, path(SecretStore::fileName()));

    const QByteArray config = readAll(path(QStringLiteral("config.xml")));
    QVERIFY2(!config.contains("old-share-pw") && !config.contains("old-ftp-pw"), config.constData());
    QVERIFY(config.contains("RftpInfo_port=\"2121\""));
    // Masking out the owner and user bits must leave no permission at all.
    QCOMPARE(QFileInfo(path(QStringLiteral("secrets.ini"))).permissions() &
                 ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());
    QCOMPARE(running.stringValue(keys::ServerPwd), QStringLiteral("old-share-pw"));
    QCOMPARE(running.stringValue(keys::FtpPwd), QStringLiteral("old-ftp-pw"));
    QCOMPARE(running.stringValue(keys::ServerUser), QStringLiteral("u"));

    // The log names the keys that moved, never a value.
    const QByteArray log = readAll(AppLog::instance().filePathFor(QDate::currentDate()));
    QVERIFY(log.contains("S_ServerPwd"));
    QVERIFY(!log.contains("old-share-pw"));

    // The next start finds nothing to move and keeps the passwords.
    ConfigStore again;
    QVERIFY(again.loadFromFile(path(QStringLiteral("config.xml"))));
    StartupSettings next;
    next.readStation(again, path(SecretStore::fileName()));
    QCOMPARE(next.stringValue(keys::ServerPwd), QStringLiteral("old-share-pw"));
}

void TstConfigSettings::secretValuesSurviveAnyCharacter()
{
    // The value mixes '=', line breaks, brackets, ';', "%20", '#' and Chinese text, and must come
    // back unchanged.
    const QString odd = QStringLiteral("a=b\n[x]\r\n; %20 密码 #");
    SecretStore s(path(QStringLiteral("secrets.ini")));
    QVERIFY(s.setValue(QStringLiteral("/config/ServerStore"), QStringLiteral("S_ServerPwd"), odd));
    QVERIFY(s.setValue(QStringLiteral("/config/FileTrans"), QStringLiteral("RftpInfo_pwd"), QString()));
    const SecretStore back(path(QStringLiteral("secrets.ini")));
    QCOMPARE(back.value(keys::ServerPwd), odd);
    QCOMPARE(back.value(keys::FtpPwd), QString());
    // An empty password is still recorded as present, so a stored empty value can be told apart
    // from a missing one.
    QVERIFY(back.contains(QStringLiteral("/config/FileTrans"), QStringLiteral("RftpInfo_pwd")));
}

// No widgets are built here, so the test runs without a GUI application, unlike the panel tests.
QTEST_GUILESS_MAIN(TstConfigSettings)
#include "tst_config_settings.moc"
