// The settings window offscreen: every catalogue control stores its key with
// its exact value and text, the right check, and settings that apply at once
// reaching the main window and the hot keys.

#include "app/HotkeyModule.h"
#include "config/FunctionKeys.h"
#include "config/SecretStore.h"
#include "config/SettingsEditor.h"
#include "config/SettingsPages.h"
#include "config/ui/CataloguePage.h"
#include "config/ui/SettingsModule.h"
#include "config/ui/SettingsWindow.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/MainWindow.h"
#include "shell/hotkeys/GlobalHotkeys.h"
#include "shell/support/RecordingPrompt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace usws;
using testing::RecordingPrompt;

namespace {

// Returns an empty array when the file cannot be opened, so the "does not contain" checks also
// pass on a missing file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the readable part of a data row name, the section and the key joined by a blank.
QString refName(SettingRef key)
{
    return QString::fromUtf16(key.section) + u' ' + QString::fromUtf16(key.key);
}

} // namespace

class TstConfigWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void treeAndFirstPage();
    void everyControlStoresItsKey_data();
    void everyControlStoresItsKey();
    void messagesOfThePages_data();
    void messagesOfThePages();
    void hotKeyOutsideF1ToF12IsRefused_data();
    void hotKeyOutsideF1ToF12IsRefused();
    void doorScreenTextsJoinLinesWithCrLf();
    void passwordBoxNeverShowsThePassword();
    void commandNeedsTheRight();
    void changesReachTheRunningProgram();
    void screenshotsOfPages();

private:
    // Every file of a test lives in the temporary folder that init() makes afresh.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void writeConfig(const QByteArray &body);
    // The stored text of a key as config.xml on disk holds it.
    QString onDisk(SettingRef key);
    // Opens the window first and then selects the node, so the returned page is the one that node
    // shows.
    CataloguePage *openPage(const QString &node);
    template <typename T> T *editorOf(CataloguePage *page, SettingRef key)
    {
        return page->findChild<T *>(CataloguePage::editorName(key));
    }

    // Replaced in each init(), which drops the previous test's folder together with its config.xml
    // and secret file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ConfigStore> m_store;
    // The settings as the program would have read them at start. The editor is given them beside
    // the store.
    StartupSettings m_running;
    std::unique_ptr<SettingsEditor> m_editor;
    // Lives across all tests, so init() clears its log; each entry has the form "kind|text", as
    // the expected strings show.
    RecordingPrompt m_prompt{RecordingPrompt::TakeDefaults};
    std::unique_ptr<SettingsWindow> m_window;
};

// Writes a complete config.xml with the given body inside the config element; an empty body gives
// a file with no keys at all.
void TstConfigWindow::writeConfig(const QByteArray &body)
{
    QFile f(path(QStringLiteral("config.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>" + body + "</config>\n");
}

// Order matters: the log folder is set before anything can log, config.xml exists before the store
// loads it, and the editor is built from the store and running settings before the window that
// uses it.
void TstConfigWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppLog::instance().setFolder(path(QStringLiteral("cslog")));
    writeConfig({});
    m_store = std::make_unique<ConfigStore>();
    QVERIFY(m_store->loadFromFile(path(QStringLiteral("config.xml"))));
    m_running = StartupSettings();
    m_running.readAll(*m_store);
    m_editor = std::make_unique<SettingsEditor>(*m_store, m_running, path(SecretStore::fileName()));
    m_prompt.clear();
    m_window = std::make_unique<SettingsWindow>(*m_editor, m_prompt);
}

// The window is dropped before the editor it was built on; the store and folder stay until the
// next init() replaces them.
void TstConfigWindow::cleanup()
{
    m_window.reset();
    m_editor.reset();
}

QString TstConfigWindow::onDisk(SettingRef key)
{
    ConfigStore fresh;
    fresh.loadFromFile(path(QStringLiteral("config.xml")));
    return fresh.readString(QString::fromUtf16(key.section), QString::fromUtf16(key.key), QStringLiteral("<none>"));
}

CataloguePage *TstConfigWindow::openPage(const QString &node)
{
    m_window->open();
    m_window->selectPage(node);
    return m_window->currentPage();
}

// Checks the title, the number of tree nodes and the warning label. Then, after another page was
// shown, closing and reopening must land on the first page again.
void TstConfigWindow::treeAndFirstPage()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("系统设置"));
    QCOMPARE(m_window->navigation()->topLevelItemCount(), 13);
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("hint"))->text(),
             QStringLiteral("进入高入级系统设置,设置错误有可能导致软件不能正常工作请小心操作!"));
    m_window->open();
    m_window->selectPage(QStringLiteral("网络连接"));
    QCOMPARE(m_window->currentPage()->definition().caption, QStringLiteral("网络连接"));
    m_window->close();
    m_window->open();
    QCOMPARE(m_window->currentPage()->definition().caption, QStringLiteral("临床科室"));
    QVERIFY(m_window->isVisible());
}

// One data row for each control of each group of each page in the catalogue, named "node/section
// key" so a failure names the control.
void TstConfigWindow::everyControlStoresItsKey_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("control");
    for (const SettingsPageDef &p : settingsPages())
        for (int g = 0; g < p.groups.size(); ++g)
            for (int c = 0; c < p.groups[g].controls.size(); ++c) {
                const PageControl &pc = p.groups[g].controls[c];
                QTest::newRow(qPrintable(p.node + u'/' + refName(pc.key))) << p.node << g << c;
            }
}

// For each kind of control: check the shown default, change the value, save through the group
// button where one is needed, and compare config.xml with the expected text.
void TstConfigWindow::everyControlStoresItsKey()
{
    QFETCH(QString, node);
    QFETCH(int, group);
    QFETCH(int, control);
    CataloguePage *page = openPage(node);
    QVERIFY(page);
    const PageGroup &g = page->definition().groups.at(group);
    const PageControl &c = g.controls.at(control);
    const SettingDef *def = findSetting(c.key);
    QVERIFY(def);

    QString expected;
    switch (c.kind) {
    // Worked case: if the default parses as true, now is false, so the box starts ticked and the
    // test unticks it. The box must start in the default's state.
    case ControlKind::Check: {
        auto *box = editorOf<QCheckBox>(page, c.key);
        QVERIFY(box);
        QCOMPARE(box->text(), c.caption);
        const bool now = !ConfigStore::parseBool(def->defaultText, false);
        QCOMPARE(box->isChecked(), !now);
        // Boxes that store on change are clicked so their signal fires; the others are set quietly
        // and saved by the group button below.
        if (c.storesOnChange)
            box->click();
        else
            box->setChecked(now);
        expected = ConfigStore::boolText(now);
        break;
    }
    case ControlKind::Integer:
        // Integers are shown either in a spin box or in a line edit. Only the line edit is checked
        // against the default text.
        if (auto *spin = editorOf<QSpinBox>(page, c.key)) {
            spin->setValue(37);
        } else {
            auto *line = editorOf<QLineEdit>(page, c.key);
            QVERIFY(line);
            QCOMPARE(line->text(), def->defaultText);
            line->setText(QStringLiteral("37"));
        }
        expected = QStringLiteral("37");
        break;
    case ControlKind::Text:
    case ControlKind::File: {
        auto *line = editorOf<QLineEdit>(page, c.key);
        QVERIFY(line);
        QCOMPARE(line->text(), def->defaultText);
        // The quote and the backslash check that the text reaches config.xml unchanged.
        line->setText(QStringLiteral("值 '1\\x"));
        expected = QStringLiteral("值 '1\\x");
        break;
    }
    // No expected text is set: passwords are checked against the secret file further down, never
    // against config.xml.
    case ControlKind::Password:
        editorOf<QLineEdit>(page, c.key)->setText(QStringLiteral("pw-1"));
        break;
    case ControlKind::MultiLine:
        editorOf<QPlainTextEdit>(page, c.key)->setPlainText(QStringLiteral("第一行\n{name}"));
        // Line feeds typed in the box must be stored as CR LF.
        expected = QStringLiteral("第一行\r\n{name}");
        break;
    case ControlKind::ChoiceIndex:
    case ControlKind::ChoiceValue: {
        auto *combo = editorOf<QComboBox>(page, c.key);
        QVERIFY(combo);
        // For ChoiceIndex the default is an index into the choices, so a default of "1" shows the
        // second choice. For ChoiceValue the default is the shown text itself.
        QCOMPARE(combo->currentText(),
                 c.kind == ControlKind::ChoiceValue ? def->defaultText : c.choices.at(def->defaultText.toInt()));
        combo->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt only sends for user actions, so the
        // signal is raised here by hand.
        if (c.storesOnChange)
            Q_EMIT combo->activated(2);
        expected = c.kind == ControlKind::ChoiceIndex ? QStringLiteral("2") : c.choices.at(2);
        break;
    }
    case ControlKind::SerialPort: {
        auto *combo = editorOf<QComboBox>(page, c.key);
        QCOMPARE(combo->currentText(), def->defaultText);
        combo->setEditText(QStringLiteral("ttyUSB3"));
        // setEditText alone does not emit textActivated, which is what makes the page store the
        // port.
        Q_EMIT combo->textActivated(QStringLiteral("ttyUSB3"));
        expected = QStringLiteral("ttyUSB3");
        break;
    }
    case ControlKind::FunctionKey: {
        auto *keys = editorOf<QKeySequenceEdit>(page, c.key);
        QCOMPARE(keys->keySequence(), QKeySequence(*FunctionKeys::qtKeyFor(def->defaultText.toInt())));
        keys->setKeySequence(QKeySequence(Qt::Key_F5));
        // F5 must store 116. This matches the hot key rows below, where F1 stores 112 and F12
        // stores 123.
        expected = QStringLiteral("116");
        break;
    }
    }
    // The group button is clicked unless the control already stored on change. Integer and Text
    // controls need the button even when they store on change.
    if (!g.button.isEmpty() && !(c.storesOnChange && c.kind != ControlKind::Integer && c.kind != ControlKind::Text)) {
        // A group's button is named after the key of the group's first control, not after the
        // control under test.
        auto *button = page->findChild<QPushButton *>(CataloguePage::buttonName(g.controls.first().key));
        QVERIFY(button);
        QCOMPARE(button->text(), g.button);
        button->click();
    }
    if (c.kind == ControlKind::Password) {
        QVERIFY(!readAll(path(QStringLiteral("config.xml"))).contains("pw-1"));
        QCOMPARE(SecretStore(path(SecretStore::fileName())).value(c.key), QStringLiteral("pw-1"));
        return;
    }
    QCOMPARE(onDisk(c.key), expected);
    // Shown again after the page reloads.
    m_window->selectPage(settingsPages().first().node);
    m_window->selectPage(node);
    const QVariant back = m_editor->stored(c.key);
    // The value read back through the editor is compared in the same text form as on disk. A bool
    // is first turned into its stored text.
    QCOMPARE(back.typeId() == QMetaType::Bool ? ConfigStore::boolText(back.toBool()) : back.toString(), expected);
}

void TstConfigWindow::messagesOfThePages_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("strip capacity") << "图像采集设置"
                                    << "/config/Capture"
                                    << "capcont"
                                    << "25"
                                    << "inform|图片采集数量设置成功,程序重新登录后生效"
                                    << "25";
    // A value that is not a number is refused with a warning and leaves config.xml without the
    // key.
    QTest::newRow("strip capacity not a number") << "图像采集设置"
                                                 << "/config/Capture"
                                                 << "capcont"
                                                 << "2x"
                                                 << "warn|'2x' 不是有效的整数值"
                                                 << "<none>";
    QTest::newRow("forced resolution") << "主界面显示设置"
                                       << "/config/Display"
                                       << "screenSelfWidth"
                                       << "1280"
                                       << "inform|保存成功下次启动时生效!"
                                       << "1280";
    QTest::newRow("video window") << "主界面显示设置"
                                  << "/config/MainForm"
                                  << "VideoWindow_width"
                                  << "800"
                                  << "inform|保存视频窗宽度、高度成功，下次启动时生效!"
                                  << "800";
    QTest::newRow("edit time limit") << "其它设置"
                                     << "/config/Competence"
                                     << "I_FenZhong_ReportEditTimeLimt"
                                     << "60"
                                     << "inform|设置成功"
                                     << "60";
    QTest::newRow("extension field") << "扩展字段"
                                     << "/config/CustomUI"
                                     << "ExFieldBit0"
                                     << "加急"
                                     << "inform|完成!"
                                     << "加急";
    QTest::newRow("hospital name") << "医院信息"
                                   << "/config/医院"
                                   << "医院名称"
                                   << "第三人民医院"
                                   << "inform|医院名称设置成功，重新登录时生效!"
                                   << "第三人民医院";
    // An empty hospital name shows no message and writes nothing, while an empty AE title below is
    // stored as an empty string.
    QTest::newRow("hospital name empty") << "医院信息"
                                         << "/config/医院"
                                         << "医院名称"
                                         << ""
                                         << ""
                                         << "<none>";
    QTest::newRow("worklist AE empty") << "PACS"
                                       << "/config/pacs"
                                       << "Pacs_workListScu_AE"
                                       << ""
                                       << "inform|保存成功!"
                                       << "";
    QTest::newRow("request form") << "叫号/登记系统"
                                  << "/config/SQD"
                                  << "S_SQD_LocalFn"
                                  << "/tmp/sqd.jpg"
                                  << "inform|保存成功"
                                  << "/tmp/sqd.jpg";
    QTest::newRow("recording path") << "图像采集设置"
                                    << "/config/录像"
                                    << "OtherRecordPath"
                                    << "e:\\rec"
                                    << "inform|保存成功!"
                                    << "e:\\rec";
}

void TstConfigWindow::messagesOfThePages()
{
    QFETCH(QString, node);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    CataloguePage *page = openPage(node);
    // The line edit is looked up by the object name "section|key" built from the row.
    auto *line = page->findChild<QLineEdit *>(section + u'|' + key);
    QVERIFY(line);
    line->setText(typed);
    // The button of the line's group.
    QPushButton *button = nullptr;
    // Finds the group that holds the row's key; if more than one does, the last match's button is
    // used.
    for (const PageGroup &g : page->definition().groups)
        for (const PageControl &c : g.controls)
            if (QString::fromUtf16(c.key.section) == section && QString::fromUtf16(c.key.key) == key)
                button = page->findChild<QPushButton *>(CataloguePage::buttonName(g.controls.first().key));
    QVERIFY(button);
    button->click();
    // Exactly one prompt must be shown, or none when the row expects an empty text.
    QCOMPARE(m_prompt.log, shown.isEmpty() ? QStringList() : QStringList{shown});
    ConfigStore fresh;
    fresh.loadFromFile(path(QStringLiteral("config.xml")));
    QCOMPARE(fresh.readString(section, key, QStringLiteral("<none>")), stored);
}

// Only plain F1 to F12 are taken: a modifier, F13 or a letter must be refused with the same
// warning and leave the key unwritten.
void TstConfigWindow::hotKeyOutsideF1ToF12IsRefused_data()
{
    QTest::addColumn<QKeySequence>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("F1") << QKeySequence(Qt::Key_F1) << "inform|功能键设置成功!"
                        << "112";
    QTest::newRow("F12") << QKeySequence(Qt::Key_F12) << "inform|功能键设置成功!"
                         << "123";
    QTest::newRow("Ctrl+F7") << QKeySequence(Qt::CTRL | Qt::Key_F7) << "warn|功能键设置失败,请设置F1-F12之间的功能键!"
                             << "<none>";
    QTest::newRow("F13") << QKeySequence(Qt::Key_F13) << "warn|功能键设置失败,请设置F1-F12之间的功能键!"
                         << "<none>";
    QTest::newRow("letter") << QKeySequence(Qt::Key_A) << "warn|功能键设置失败,请设置F1-F12之间的功能键!"
                            << "<none>";
}

void TstConfigWindow::hotKeyOutsideF1ToF12IsRefused()
{
    QFETCH(QKeySequence, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    CataloguePage *page = openPage(QStringLiteral("图像采集设置"));
    auto *keys = editorOf<QKeySequenceEdit>(page, keys::ScanHotkey);
    // The tool tip text is checked as it stands, including its wording.
    QCOMPARE(keys->toolTip(), QStringLiteral("请设置F1-F12之间的功能键,因是系统z功能键,请不要设与windows相冲突的键"));
    keys->setKeySequence(typed);
    page->findChild<QPushButton *>(CataloguePage::buttonName(keys::ScanHotkey))->click();
    QCOMPARE(m_prompt.log, QStringList{shown});
    QCOMPARE(onDisk(keys::ScanHotkey), stored);
}

// The door screen hint is saved by the button of the group named after its first key. The test
// checks how line breaks pass between the box and config.xml.
void TstConfigWindow::doorScreenTextsJoinLinesWithCrLf()
{
    CataloguePage *page = openPage(QStringLiteral("叫号/登记系统"));
    const SettingRef hint{u"/config/RoomScreen", u"S_RoomScreenHint"};
    QCOMPARE(editorOf<QPlainTextEdit>(page, hint)->toPlainText(), QStringLiteral("祝您健康!"));
    auto *save = page->findChild<QPushButton *>(CataloguePage::buttonName({u"/config/RoomScreen", u"B_useRoomScreen"}));
    save->click();
    // An unchanged save stores the text as it was: no line break is added.
    QCOMPARE(onDisk(hint), QStringLiteral("祝您健康!"));
    save->click();
    QCOMPARE(onDisk(hint), QStringLiteral("祝您健康!"));
    // A value stored by an older version with a trailing CR LF shows without
    // an empty last line and is stored without it.
    QVERIFY(m_editor->store(hint, QStringLiteral("请稍候\r\n祝您健康!\r\n")));
    // Selecting the page again reloads its controls from the editor, so the value stored directly
    // just above is shown.
    m_window->selectPage(QStringLiteral("叫号/登记系统"));
    QCOMPARE(editorOf<QPlainTextEdit>(page, hint)->toPlainText(), QStringLiteral("请稍候\n祝您健康!"));
    save->click();
    QCOMPARE(onDisk(hint), QStringLiteral("请稍候\r\n祝您健康!"));
}

// A stored password never appears in the box or in config.xml. The box only says, through its
// placeholder, that a password is set.
void TstConfigWindow::passwordBoxNeverShowsThePassword()
{
    QVERIFY(m_editor->store(keys::ServerPwd, QStringLiteral("share-pw")));
    CataloguePage *page = openPage(QStringLiteral("系统"));
    auto *pw = editorOf<QLineEdit>(page, keys::ServerPwd);
    QCOMPARE(pw->text(), QString());
    QCOMPARE(pw->echoMode(), QLineEdit::Password);
    QCOMPARE(pw->placeholderText(), QStringLiteral("已设置 (留空则不变)"));
    // Saving the group with the box left empty keeps the password.
    editorOf<QLineEdit>(page, keys::ServerUser)->setText(QStringLiteral("dom\\user"));
    // The system group is saved by the button named after the share path key, the first key of
    // that group.
    page->findChild<QPushButton *>(CataloguePage::buttonName(keys::ServerSharePath))->click();
    QCOMPARE(m_prompt.log, QStringList{QStringLiteral("inform|保存成功!")});
    QCOMPARE(SecretStore(path(SecretStore::fileName())).value(keys::ServerPwd), QStringLiteral("share-pw"));
    QCOMPARE(onDisk(keys::ServerUser), QStringLiteral("dom\\user"));
    QVERIFY(!readAll(path(QStringLiteral("config.xml"))).contains("share-pw"));
}

namespace {

// The main window with the settings module, the hot keys and a user.
struct Station
{
    // Builds a running main window on the folder the test uses: it loads config.xml, reads the
    // station settings and the secret file, sets one user with or without the settings right, adds
    // the hot key module and the settings module, and creates the modules.
    explicit Station(const QString &dir, bool mayChangeSettings)
    {
        params.loadFromFile(dir + QStringLiteral("/config.xml"));
        context.station = StationPaths(dir);
        // context keeps the address of params, so a Station must stay where it was built and must
        // not be copied.
        context.params = &params;
        context.settings.readStation(params, context.station.file(SecretStore::fileName()));
        user.UserName = QStringLiteral("王管理");
        user.StaffNumber = QStringLiteral("9");
        user.set(Right::SysSetup, mayChangeSettings);
        window = std::make_unique<MainWindow>(context, prompt);
        // The module calls this each time it needs the user, so it sees changes made to user after
        // construction.
        auto m = std::make_unique<SettingsModule>([this] { return user; }, nullptr);
        // The raw pointer is kept before ownership moves to the main window, which then owns the
        // module.
        module = m.get();
        window->addModule(std::make_unique<HotkeyModule>(hotkeys, nullptr));
        window->addModule(std::move(m));
        window->createModules();
    }
    ConfigStore params;
    WorkstationContext context;
    RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
    LoggedInUser user;
    GlobalHotkeys hotkeys;
    // Declared after the members it is given, so the window is destroyed before context, prompt
    // and hotkeys.
    std::unique_ptr<MainWindow> window;
    SettingsModule *module = nullptr;
};

} // namespace

// The command stays enabled without the right. Triggering it must not open the window or show a
// prompt; instead it writes a refusal line to today's log in the folder set by init().
void TstConfigWindow::commandNeedsTheRight()
{
    Station refused(m_dir->path(), false);
    QAction *command = refused.window->command(QStringLiteral("系统设置"));
    QVERIFY(command && command->isEnabled());
    command->trigger();
    QVERIFY(!refused.module->window()->isVisible());
    QCOMPARE(refused.prompt.log, QStringList());
    const QByteArray log = readAll(AppLog::instance().filePathFor(QDate::currentDate()));
    QVERIFY(log.contains(QStringLiteral(">权限管理>B_SysSetup refused for 工号=9 (系统设置)").toUtf8()));

    // With the right the same command opens the window on the first page.
    Station allowed(m_dir->path(), true);
    allowed.window->command(QStringLiteral("系统设置"))->trigger();
    QVERIFY(allowed.module->window()->isVisible());
    QCOMPARE(allowed.module->window()->currentPage()->definition().caption, QStringLiteral("临床科室"));
}

// A saved hot key is rebound at once, the room label and the exit action follow their settings at
// once, and the strip capacity changes only on disk.
void TstConfigWindow::changesReachTheRunningProgram()
{
    Station st(m_dir->path(), true);
    // 118 is the key bound under identifier 0 after startup from an empty config.xml.
    QCOMPARE(st.hotkeys.keyOf(0), 118);
    st.window->command(QStringLiteral("系统设置"))->trigger();
    SettingsWindow *w = st.module->window();
    w->selectPage(QStringLiteral("图像采集设置"));
    CataloguePage *page = w->currentPage();
    editorOf<QKeySequenceEdit>(page, keys::CapHotkey)->setKeySequence(QKeySequence(Qt::Key_F8));
    page->findChild<QPushButton *>(CataloguePage::buttonName(keys::CapHotkey))->click();
    QCOMPARE(st.prompt.log, QStringList{QStringLiteral("inform|功能键设置成功!")});
    // Bound at once under identifier 0; F7 is released.
    QCOMPARE(st.hotkeys.keyOf(0), 119);
    // The running settings take the new value too, not only the hot key binding.
    QCOMPARE(st.context.settings.intValue(keys::CapHotkey), 119);

    // The room label follows the room name at once.
    QVERIFY(st.module->editor()->store(keys::WorkRoomName, QStringLiteral("超声五室")));
    QCOMPARE(st.window->workRoomPane()->text(), QStringLiteral("超声五室"));

    // The exit item of the tool bar follows its tick box.
    w->selectPage(QStringLiteral("主界面显示设置"));
    QVERIFY(!st.window->exitAction()->isVisible());
    editorOf<QCheckBox>(w->currentPage(), keys::ToolbarTuichu)->click();
    QVERIFY(st.window->exitAction()->isVisible());

    // The strip capacity waits for the next login.
    w->selectPage(QStringLiteral("图像采集设置"));
    editorOf<QLineEdit>(w->currentPage(), keys::CapCount)->setText(QStringLiteral("12"));
    w->currentPage()->findChild<QPushButton *>(CataloguePage::buttonName(keys::CapCount))->click();
    // The running settings keep the value read at start, 40 here, while config.xml already holds
    // 12.
    QCOMPARE(st.context.settings.intValue(keys::CapCount), 40);
    QCOMPARE(onDisk(keys::CapCount), QStringLiteral("12"));
}

// Pictures of the pages for a person to look at; only when asked for.
void TstConfigWindow::screenshotsOfPages()
{
    const QString folder = qEnvironmentVariable("USWS_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set USWS_SCREENSHOT_DIR to write pictures of the pages");
    QDir().mkpath(folder);
    Station st(m_dir->path(), true);
    st.window->command(QStringLiteral("系统设置"))->trigger();
    SettingsWindow *w = st.module->window();
    w->resize(1000, 720);
    for (const SettingsPageDef &p : settingsPages()) {
        w->selectPage(p.node);
        QVERIFY(w->grab().save(QDir(folder).filePath(p.objectName + QStringLiteral(".png"))));
    }
}

QTEST_MAIN(TstConfigWindow)
#include "tst_config_window.moc"
