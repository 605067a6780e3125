// The parts of the settings pages beyond config.xml: the HIS link file and
// its test, the DICOM modules' files, the logo, the server-share test and
// the demonstration picture.

#include "cases/DbTestSupport.h"

#include "config/IniUpdate.h"
#include "config/SecretStore.h"
#include "config/SettingsEditor.h"
#include "config/ui/CataloguePage.h"
#include "config/ui/PageExtras.h"
#include "config/ui/SettingsWindow.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "core/IniFile.h"
#include "shell/support/RecordingPrompt.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using testing::RecordingPrompt;
using namespace usws::test;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to "".
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates any earlier content, so the file holds exactly the given bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TstConfigExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void iniUpdateKeepsOtherLines();
    void hisLinkFileIsStoredInBothPlaces();
    void hisTestTriesTheConnection_data();
    void hisTestTriesTheConnection();
    void dicomModulesFiles();
    void logoOfTheReport();
    void shareTestMountsWithTypedValues();
    void demoCopiesThePicture();

private:
    // m_dir is replaced in each init, so every test function resolves names into its own fresh
    // folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Opens the settings window, selects a catalogue node by its title and returns the page that
    // is then shown.
    CataloguePage *open(const QString &node)
    {
        m_window->open();
        m_window->selectPage(node);
        return m_window->currentPage();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ConfigStore> m_store;
    // The settings the running program started with, read once in init; tests compare them with
    // the editor's stored values to tell the running state from the saved one.
    StartupSettings m_running;
    std::unique_ptr<SettingsEditor> m_editor;
    // Records each prompt in log as kind|text, for example "inform|保存成功!", which the tests
    // compare.
    RecordingPrompt m_prompt{RecordingPrompt::TakeDefaults};
    std::unique_ptr<SettingsWindow> m_window;
    // Parented to the window, so it is deleted together with the window in cleanup.
    PageExtras *m_extras = nullptr;
    // One "path|user|password" entry per call of the mount function.
    QStringList m_mounts;
};

// Order matters: the store is loaded before StartupSettings reads it, the editor needs both, the
// window needs the editor and prompt, and PageExtras needs the window.
void TstConfigExtras::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppLog::instance().setFolder(path(QStringLiteral("cslog")));
    // An empty <config/> root, so every setting starts at its default.
    writeFile(path(QStringLiteral("config.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config/>\n");
    m_store = std::make_unique<ConfigStore>();
    QVERIFY(m_store->loadFromFile(path(QStringLiteral("config.xml"))));
    m_running = StartupSettings();
    m_running.readAll(*m_store);
    m_editor = std::make_unique<SettingsEditor>(*m_store, m_running, path(SecretStore::fileName()));
    m_prompt.clear();
    m_window = std::make_unique<SettingsWindow>(*m_editor, m_prompt);
    m_extras = new PageExtras(*m_window, *m_editor, m_prompt, nullptr, StationPaths(m_dir->path()), m_window.get());
    m_mounts.clear();
    // Stands in for the real mount: an empty string means success, which happens only for the
    // password "good"; any other password yields "mount refused", which the page shows as a
    // warning.
    m_extras->setMount([this](const QString &p, const QString &u, const QString &pw) {
        m_mounts << p + u'|' + u + u'|' + pw;
        return pw == QLatin1String("good") ? QString() : QStringLiteral("mount refused");
    });
}

void TstConfigExtras::cleanup()
{
    // The window holds references to the editor and the prompt; destroying it here means init
    // never replaces m_editor while an old window still refers to it.
    m_window.reset();
}

void TstConfigExtras::iniUpdateKeepsOtherLines()
{
    // The file has a comment line, CRLF endings, an upper-case [HIS] section and a blank line
    // before [x].
    writeFile(path(QStringLiteral("a.ini")), "; note\r\n[HIS]\r\nhisdblink=old\r\nOther=1\r\n\r\n[x]\r\ny=2\r\n");
    // The expected result shows that sections and keys match without regard to case, that a key is
    // rewritten in place with the new spelling, that a new key goes to the end of its section,
    // that a new section is appended at the end of the file, and that CRLF is kept.
    QVERIFY(IniUpdate::write(path(QStringLiteral("a.ini")),
                             {{QStringLiteral("his"), QStringLiteral("HisDBLink"), QStringLiteral("/new.udl")},
                              {QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v")},
                              {QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("3")}}));
    QCOMPARE(
        readAll(path(QStringLiteral("a.ini"))),
        QByteArray("; note\r\n[HIS]\r\nHisDBLink=/new.udl\r\nOther=1\r\n\r\n[x]\r\ny=2\r\nz=3\r\n[new]\r\nk=v\r\n"));
    // A value containing a line break cannot be written and makes write return false.
    QVERIFY(!IniUpdate::write(path(QStringLiteral("a.ini")),
                              {{QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("two\nlines")}}));
}

void TstConfigExtras::hisLinkFileIsStoredInBothPlaces()
{
    // A key already in [his] must survive the save.
    writeFile(path(QStringLiteral("config.ini")), "[his]\r\nOther=keep\r\n");
    const QByteArray configBefore = readAll(path(QStringLiteral("config.xml")));
    CataloguePage *page = open(QStringLiteral("His接口"));
    page->findChild<QLineEdit *>(QStringLiteral("His数据库连接文件"))->setText(QStringLiteral("/srv/his.udl"));
    page->findChild<QPushButton *>(QStringLiteral("His数据库连接文件|保存"))->click();
    // Saving writes the link path to config.ini under [his] HisDBLink and to config.xml under
    // /config/HIS, without any prompt.
    QCOMPARE(
        IniFile::load(path(QStringLiteral("config.ini"))).value(QStringLiteral("his"), QStringLiteral("HisDBLink")),
        QStringLiteral("/srv/his.udl"));
    QCOMPARE(IniFile::load(path(QStringLiteral("config.ini"))).value(QStringLiteral("his"), QStringLiteral("Other")),
             QStringLiteral("keep"));
    ConfigStore fresh;
    fresh.loadFromFile(path(QStringLiteral("config.xml")));
    QCOMPARE(fresh.readString(QStringLiteral("/config/HIS"), QStringLiteral("HisDBlink"), {}),
             QStringLiteral("/srv/his.udl"));
    QVERIFY(readAll(path(QStringLiteral("config.xml"))) != configBefore);
    QCOMPARE(m_prompt.log, QStringList());
}

void TstConfigExtras::hisTestTriesTheConnection_data()
{
    // which 0 writes a valid SQLite link, 1 writes no file, 2 writes a file that is not a link
    // file, 3 writes a PostgreSQL link; shownStart is the expected start of the single prompt.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("shownStart");
    QTest::newRow("SQLite link") << 0 << "inform|数据库连接成功!";
    QTest::newRow("missing file") << 1 << "warn|数据库连接失败: ";
    QTest::newRow("not a link file") << 2 << "warn|数据库连接失败: ";
    QTest::newRow("server that does not answer") << 3 << "warn|数据库连接失败: ";
}

void TstConfigExtras::hisTestTriesTheConnection()
{
    QFETCH(int, which);
    QFETCH(QString, shownStart);
    const QString link = path(QStringLiteral("his.udl"));
    if (which == 0)
        writeLinkFile(link, LinkFile::sqlite(path(QStringLiteral("his.db"))));
    else if (which == 2)
        writeFile(link, "#!/bin/sh\necho not a link\n");
    else if (which == 3)
        writeLinkFile(link, LinkFile::postgres(QStringLiteral("127.0.0.1"), 1, QStringLiteral("his"),
                                               QStringLiteral("u"), QStringLiteral("p")));
    CataloguePage *page = open(QStringLiteral("His接口"));
    page->findChild<QLineEdit *>(QStringLiteral("His数据库连接文件"))->setText(link);
    // The spy is created before the click because the result arrives later through testFinished;
    // wait runs the event loop until then.
    QSignalSpy done(m_extras, &PageExtras::testFinished);
    page->findChild<QPushButton *>(QStringLiteral("His数据库连接文件|测试"))->click();
    // The window keeps working while the test runs.
    QVERIFY(done.wait(15000));
    QCOMPARE(m_prompt.log.size(), 1);
    QVERIFY2(m_prompt.log.first().startsWith(shownStart), qPrintable(m_prompt.log.first()));
}

void TstConfigExtras::dicomModulesFiles()
{
    // The stored work room name is what ImageReceiver.ini receives as LocalName.
    m_editor->store(keys::WorkRoomName, QStringLiteral("超声二室"));
    CataloguePage *page = open(QStringLiteral("PACS"));
    // Defaults of the companion modules.
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("AE"))->text(), QStringLiteral("WQ"));
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("PORT"))->text(), QStringLiteral("15000"));
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("本机AE(WorkList SCP AE)"))->text(), QStringLiteral("AE"));
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("本机PORT(WorkList SCP PORT)"))->text(),
             QStringLiteral("1000"));
    // The worklist connection defaults to DcmTool/Connect_Local.udl under the station folder.
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("Worklist|数据连接"))->text(),
             path(QStringLiteral("DcmTool/Connect_Local.udl")));

    page->findChild<QLineEdit *>(QStringLiteral("AE"))->setText(QStringLiteral("STORE1"));
    // Saving writes the AE title, the work room name and the port to ImageReceiver.ini, each in
    // its own section under the key Value.
    page->findChild<QPushButton *>(QStringLiteral("ImageReceiver|保存"))->click();
    const IniFile receiver = IniFile::load(path(QStringLiteral("DcmTool/ImageReceiver.ini")));
    QCOMPARE(receiver.value(QStringLiteral("AETitle"), QStringLiteral("Value")), QStringLiteral("STORE1"));
    QCOMPARE(receiver.value(QStringLiteral("LocalName"), QStringLiteral("Value")), QStringLiteral("超声二室"));
    QCOMPARE(receiver.value(QStringLiteral("Localport"), QStringLiteral("Value")), QStringLiteral("15000"));

    page->findChild<QLineEdit *>(QStringLiteral("本机AE(WorkList SCP AE)"))->setText(QStringLiteral("WLSCP"));
    page->findChild<QLineEdit *>(CataloguePage::editorName(keys::WorkListScuAE))->setText(QStringLiteral("US1"));
    // Storing the worklist SCU AE also writes the local SCP AE and port from the page into
    // Quorvel.ini.
    page->findChild<QPushButton *>(CataloguePage::buttonName(keys::WorkListScuAE))->click();
    const IniFile worklist = IniFile::load(path(QStringLiteral("DcmTool/Quorvel.ini")));
    QCOMPARE(worklist.value(QStringLiteral("Quorvel"), QStringLiteral("LocalAE")), QStringLiteral("WLSCP"));
    QCOMPARE(worklist.value(QStringLiteral("Quorvel"), QStringLiteral("Port")), QStringLiteral("1000"));
    QCOMPARE(m_editor->storedText(keys::WorkListScuAE), QStringLiteral("US1"));
    // One success prompt for each of the two saves.
    QCOMPARE(m_prompt.log, QStringList({QStringLiteral("inform|保存成功!"), QStringLiteral("inform|保存成功!")}));

    // A worklist file that cannot be written stops the store.
    QFile::remove(path(QStringLiteral("DcmTool/Quorvel.ini")));
    // A folder in place of the ini file makes writing it fail.
    QVERIFY(QDir().mkpath(path(QStringLiteral("DcmTool/Quorvel.ini"))));
    m_prompt.clear();
    page->findChild<QLineEdit *>(CataloguePage::editorName(keys::WorkListScuAE))->setText(QStringLiteral("US2"));
    page->findChild<QPushButton *>(CataloguePage::buttonName(keys::WorkListScuAE))->click();
    QCOMPARE(m_prompt.log.size(), 1);
    QVERIFY(m_prompt.log.first().startsWith(QStringLiteral("warn|")));
    // The old value remains, so the failed file write also prevented the store.
    QCOMPARE(m_editor->storedText(keys::WorkListScuAE), QStringLiteral("US1"));
}

void TstConfigExtras::logoOfTheReport()
{
    open(QStringLiteral("医院信息"));
    // With no logo set, opening the page shows an information prompt.
    QCOMPARE(m_prompt.log, QStringList{QStringLiteral("inform|医院标志LoGo图像不存在,请重新设置!")});
    const QString logo = path(QStringLiteral("logo.bmp"));
    // A real 40x20 BMP, so the page can load it as a pixmap.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(logo, "BMP"));
    // Replaces the file chooser with a lambda that returns the picture's path, so no dialog opens.
    m_extras->setLogoChooser([logo] { return logo; });
    m_window->currentPage()->findChild<QPushButton *>(QStringLiteral("报告单Logo图像|保存"))->click();
    QCOMPARE(m_editor->storedText(keys::HospitalLogo), logo);
    QVERIFY(!m_window->currentPage()->findChild<QLabel *>(QStringLiteral("报告单Logo图像"))->pixmap().isNull());
    m_prompt.clear();
    // Leaving the page and returning shows no prompt now that the logo file exists.
    m_window->selectPage(QStringLiteral("扩展字段"));
    m_window->selectPage(QStringLiteral("医院信息"));
    QCOMPARE(m_prompt.log, QStringList());
}

void TstConfigExtras::shareTestMountsWithTypedValues()
{
    // The password is stored beforehand and its box on the page stays empty.
    QVERIFY(m_editor->store(keys::ServerPwd, QStringLiteral("good")));
    CataloguePage *page = open(QStringLiteral("系统"));
    // The escaped literal holds the share path \\srv\img.
    page->findChild<QLineEdit *>(CataloguePage::editorName(keys::ServerSharePath))
        ->setText(QStringLiteral("\\\\srv\\img"));
    page->findChild<QLineEdit *>(CataloguePage::editorName(keys::ServerUser))->setText(QStringLiteral("dom\\u"));
    QSignalSpy done(m_extras, &PageExtras::testFinished);
    page->findChild<QPushButton *>(QStringLiteral("服务器共享路径自动登录|测试"))->click();
    QVERIFY(done.wait(5000));
    // The stored password is used when the box is left empty.
    QCOMPARE(m_mounts, QStringList{QStringLiteral("\\\\srv\\img|dom\\u|good")});
    QCOMPARE(m_prompt.log, QStringList{QStringLiteral("inform|共享路径连接成功!")});
    // The test also puts the typed share path into the running settings.
    QCOMPARE(m_running.stringValue(keys::ServerSharePath), QStringLiteral("\\\\srv\\img"));

    // The typed password overrides the stored one, so the mount function refuses and its text
    // becomes the warning.
    page->findChild<QLineEdit *>(CataloguePage::editorName(keys::ServerPwd))->setText(QStringLiteral("bad"));
    page->findChild<QPushButton *>(QStringLiteral("服务器共享路径自动登录|测试"))->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(m_prompt.log.last(), QStringLiteral("warn|mount refused"));
}

void TstConfigExtras::demoCopiesThePicture()
{
    writeFile(path(QStringLiteral("demptemp.bmp")), "demo picture");
    writeFile(path(QStringLiteral("temp.bmp")), "last grab");
    CataloguePage *page = open(QStringLiteral("系统"));
    // Ticking Demo copies demptemp.bmp over temp.bmp and stores Demo as true.
    page->findChild<QCheckBox *>(CataloguePage::editorName(keys::Demo))->click();
    QCOMPARE(readAll(path(QStringLiteral("temp.bmp"))), QByteArray("demo picture"));
    QCOMPARE(m_editor->stored(keys::Demo).toBool(), true);
    // The running program keeps its mode until the next start.
    QCOMPARE(m_running.boolValue(keys::Demo), false);
}

QTEST_MAIN(TstConfigExtras)
#include "tst_config_extras.moc"
