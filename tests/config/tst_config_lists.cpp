// The database pages of the settings window ("临床科室", "临床信息",
// "站点管理") on SQLite and on PostgreSQL.

#include "cases/DbTestSupport.h"

#include "capture/triggers/ui/TriggersModule.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"
#include "config/SecretStore.h"
#include "config/SettingsEditor.h"
#include "config/data/SettingsLists.h"
#include "config/ui/CataloguePage.h"
#include "config/ui/DepartmentsPanel.h"
#include "config/ui/PickListsPanel.h"
#include "config/ui/SettingsModule.h"
#include "config/ui/SettingsWindow.h"
#include "config/ui/SitePanel.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/MainWindow.h"
#include "shell/support/RecordingPrompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using testing::RecordingPrompt;
using namespace usws::test;

namespace {

// Reads the text of every row in row order, so a whole list can be checked with one QCOMPARE; an
// empty widget gives an empty list.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Selects the first row whose text matches exactly, then emits itemClicked by hand, because
// setCurrentItem alone does not emit it and the panels react to the click. If no row matches,
// QVERIFY2 fails the test with the missing text as its message and returns from this helper before
// found.first() is reached.
void click(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
    Q_EMIT list->itemClicked(found.first());
}

// A station whose case database is a fresh one of the engine.
struct Station
{
    // Builds the station in a fixed order. The log goes into the temporary folder first. Then come
    // the link file, a config.xml that names it, the loaded ConfigStore and the running settings
    // read from it. After that come the StationDatabase built on those settings and the
    // SettingsEditor, which writes its secrets file into the same folder.
    explicit Station(Engine engine)
        : database(engine, dir.path())
    {
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        // Without a usable database the constructor stops here, leaving dm and editor null and
        // created false, so callers must check database and created before calling db().
        if (!database.ok())
            return;
        // The file name written here must match the MainDBLinkFile attribute in config.xml below,
        // which is how the loaded config finds this database.
        writeLinkFile(dir.filePath(QStringLiteral("main.udl")), database.link());
        QFile f(dir.filePath(QStringLiteral("config.xml")));
        f.open(QIODevice::WriteOnly);
        f.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><DataBase MainDBLinkFile=\"main.udl\"/></config>\n");
        f.close();
        // params must be loaded before running.readAll and before StationDatabase is built, since
        // both read from it.
        params.loadFromFile(dir.filePath(QStringLiteral("config.xml")));
        running.readAll(params);
        dm = std::make_unique<StationDatabase>(params, StationPaths(dir.path()));
        // created records only whether create(false) succeeded; OPEN_STATION checks it before any
        // test touches the tables.
        created = dm->create(false).ok();
        // The editor changes both params and running, and its secrets file stays inside dir, so
        // every test works in its own folder.
        editor = std::make_unique<SettingsEditor>(params, running, dir.filePath(SecretStore::fileName()));
    }
    // This needs the constructor to have passed the early return; otherwise dm is null.
    Database &db() { return *dm->mainconnect(); }
    // Runs a one-column query and returns its values as text. On failure the error message becomes
    // the single row, so a check such as QStringList{"0"} fails and shows the database's message
    // rather than an empty list.
    QStringList rows(const QString &sql)
    {
        const Result<QStringList> r = db().column(sql);
        return r ? r.value() : QStringList{r.error()};
    }

    // dir must be declared before database: members are built in declaration order, and the
    // initializer of database reads dir.path().
    QTemporaryDir dir;
    FreshDatabase database;
    ConfigStore params;
    StartupSettings running;
    std::unique_ptr<StationDatabase> dm;
    std::unique_ptr<SettingsEditor> editor;
    // The tests read its log, whose entries start with ask| or inform| followed by the text shown,
    // and set answer to choose the reply to the next questions.
    RecordingPrompt prompt;
    bool created = false;
};

} // namespace

// Every slot with a _data partner runs once per engine row from engines_data;
// footSwitchPortReopensAtOnce uses SQLite only, and roomFilterRefusesQuotes needs no database.
class TstConfigLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void engines_data();
    void departmentsAndDoctors_data() { engines_data(); }
    void departmentsAndDoctors();
    void emptyBoxesChangeNothing_data() { engines_data(); }
    void emptyBoxesChangeNothing();
    void pickLists_data() { engines_data(); }
    void pickLists();
    void patientSources_data() { engines_data(); }
    void patientSources();
    void roomsOfTheStation_data() { engines_data(); }
    void roomsOfTheStation();
    void footSwitchPortReopensAtOnce();
    void roomFilterRefusesQuotes_data();
    void roomFilterRefusesQuotes();
};

// Two rows, so each engine-dependent test runs once on SQLite and once on PostgreSQL.
void TstConfigLists::engines_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("PostgreSQL") << Engine::PostgreSQL;
}

// Because this is a macro, QFETCH, USWS_REQUIRE_DB and QVERIFY act in the calling test function
// itself, so a failed check ends that test. It also declares the Station under the given name.
#define OPEN_STATION(st)                                                                                               \
    QFETCH(Engine, engine);                                                                                            \
    Station st(engine);                                                                                                \
    USWS_REQUIRE_DB(st.database);                                                                                      \
    QVERIFY(st.created)

void TstConfigLists::departmentsAndDoctors()
{
    OPEN_STATION(st);
    // 张医生 works for two departments.
    for (const auto &[dept, doc] :
         {std::pair{"内科", "张医生"}, {"外科", "李医生"}, {"内科", "王医生"}, {"外科", "张医生"}})
        QVERIFY(RequestingDoctors(&st.db()).add(QString::fromUtf8(dept), QString::fromUtf8(doc)));
    // The panel is built after the four rows are inserted, so reload reads them.
    DepartmentsPanel panel(st.dm.get(), st.prompt);
    panel.reload();
    // Four rows give two departments, each listed once: the duplicates of 内科 and 外科 collapse.
    QCOMPARE(texts(panel.departments()), QStringList({QStringLiteral("内科"), QStringLiteral("外科")}));
    click(panel.departments(), QStringLiteral("内科"));
    // Clicking a department copies its name into the department box and fills the doctor list with
    // that department's two doctors.
    QCOMPARE(panel.departmentBox()->text(), QStringLiteral("内科"));
    QCOMPARE(texts(panel.doctors()), QStringList({QStringLiteral("张医生"), QStringLiteral("王医生")}));

    // Deleting a doctor asks, then removes the name in this department only.
    click(panel.doctors(), QStringLiteral("张医生"));
    panel.findChild<QPushButton *>(QStringLiteral("deleteDoctor"))->click();
    // Exactly one question is asked, with the doctor's name in brackets.
    QCOMPARE(st.prompt.log, QStringList{QStringLiteral("ask|确定要删除〖张医生〗吗?")});
    QCOMPARE(texts(panel.doctors()), QStringList{QStringLiteral("王医生")});
    // Only the 内科 row of 张医生 is gone; the 外科 row stays.
    QCOMPARE(st.rows(QStringLiteral("SELECT 科室名称 FROM shenqingdoc WHERE 姓名 = '张医生'")),
             QStringList{QStringLiteral("外科")});

    // A doctor added under the chosen department.
    panel.doctorBox()->setText(QStringLiteral("赵医生"));
    panel.findChild<QPushButton *>(QStringLiteral("addDoctor"))->click();
    QCOMPARE(texts(panel.doctors()), QStringList({QStringLiteral("王医生"), QStringLiteral("赵医生")}));
    // The doctor box is emptied after a successful add, ready for the next name.
    QCOMPARE(panel.doctorBox()->text(), QString());

    // A new department needs its first doctor.
    panel.departmentBox()->setText(QStringLiteral("儿科"));
    panel.doctorBox()->setText(QStringLiteral("钱医生"));
    // addDepartment takes both boxes: the new department is stored together with its first doctor,
    // and it appears last in the list.
    panel.findChild<QPushButton *>(QStringLiteral("addDepartment"))->click();
    QCOMPARE(texts(panel.departments()),
             QStringList({QStringLiteral("内科"), QStringLiteral("外科"), QStringLiteral("儿科")}));

    // Refusing the question deletes nothing; accepting deletes every doctor
    // of that department.
    st.prompt.clear();
    // With answer false, the recorded prompt refuses the next question.
    st.prompt.answer = false;
    click(panel.departments(), QStringLiteral("外科"));
    panel.findChild<QPushButton *>(QStringLiteral("deleteDepartment"))->click();
    // After the refusal all three departments remain; 外科 stays selected, so the second delete
    // needs no new click.
    QCOMPARE(texts(panel.departments()).size(), 3);
    st.prompt.answer = true;
    panel.findChild<QPushButton *>(QStringLiteral("deleteDepartment"))->click();
    // Both attempts asked the same question; only the second, accepted one deleted.
    QCOMPARE(st.prompt.log,
             QStringList({QStringLiteral("ask|确定要删除〖外科〗吗?"), QStringLiteral("ask|确定要删除〖外科〗吗?")}));
    QCOMPARE(texts(panel.departments()), QStringList({QStringLiteral("内科"), QStringLiteral("儿科")}));
    // The count comes back as text, so zero is the string "0".
    QCOMPARE(st.rows(QStringLiteral("SELECT COUNT(*) FROM shenqingdoc WHERE 科室名称 = '外科'")),
             QStringList{QStringLiteral("0")});
}

void TstConfigLists::emptyBoxesChangeNothing()
{
    OPEN_STATION(st);
    DepartmentsPanel panel(st.dm.get(), st.prompt);
    panel.reload();
    auto *addDept = panel.findChild<QPushButton *>(QStringLiteral("addDepartment"));
    auto *addDoc = panel.findChild<QPushButton *>(QStringLiteral("addDoctor"));
    // Four failed adds, each giving one inform: an empty department box; a department without a
    // doctor; an empty doctor box; and then a doctor with no department, because the department
    // box was cleared first.
    addDept->click();
    panel.departmentBox()->setText(QStringLiteral("内科"));
    addDept->click();
    panel.departmentBox()->clear();
    addDoc->click();
    panel.doctorBox()->setText(QStringLiteral("张医生"));
    addDoc->click();
    // Deleting with nothing clicked does nothing and asks nothing.
    panel.findChild<QPushButton *>(QStringLiteral("deleteDepartment"))->click();
    panel.findChild<QPushButton *>(QStringLiteral("deleteDoctor"))->click();
    QCOMPARE(st.prompt.log,
             QStringList({QStringLiteral("inform|科室名称为空,请输入科室名称"),
                          QStringLiteral("inform|申请医生姓名为空,新增加的科室名称至少要有一位申请请医生!"),
                          QStringLiteral("inform|请输入申请医生姓名"), QStringLiteral("inform|请选择所属科室!")}));
    // None of the attempts reached the table.
    QCOMPARE(st.rows(QStringLiteral("SELECT COUNT(*) FROM shenqingdoc")), QStringList{QStringLiteral("0")});
}

void TstConfigLists::pickLists()
{
    OPEN_STATION(st);
    PickListsPanel panel(st.dm.get(), *st.editor, st.prompt);
    panel.reload();
    using K = PickListTable::Kind;
    // Each button's objectName is the list's table name, a '|' and the caption, so one caption
    // such as 添加 exists once per list.
    const auto button = [&](K kind, const QString &caption) {
        return panel.findChild<QPushButton *>(PickListTable::tableName(kind) + u'|' + caption);
    };
    // "添加" stores the text of its own list's box.
    panel.box(K::AuxiliaryDiagnosis)->setText(QStringLiteral("胆囊炎"));
    panel.box(K::DeviceModel)->setText(QStringLiteral("型号甲"));
    // Only the auxiliary diagnosis box is stored, though the device model box also holds text.
    button(K::AuxiliaryDiagnosis, QStringLiteral("添加"))->click();
    QCOMPARE(texts(panel.list(K::AuxiliaryDiagnosis)), QStringList{QStringLiteral("胆囊炎")});
    QCOMPARE(panel.box(K::AuxiliaryDiagnosis)->text(), QString());
    QCOMPARE(st.rows(QStringLiteral("SELECT 辅助诊断 FROM 辅助诊断")), QStringList{QStringLiteral("胆囊炎")});
    // The device model table stays empty, which shows the other box was ignored.
    QCOMPARE(st.rows(QStringLiteral("SELECT COUNT(*) FROM 设备型号")), QStringList{QStringLiteral("0")});
    panel.box(K::AuxiliaryDiagnosis)->setText(QStringLiteral("脂肪肝"));
    button(K::AuxiliaryDiagnosis, QStringLiteral("添加"))->click();

    // "删除" and "修改" need a clicked row: the first row is not touched unseen.
    button(K::AuxiliaryDiagnosis, QStringLiteral("删除"))->click();
    QCOMPARE(texts(panel.list(K::AuxiliaryDiagnosis)).size(), 2);
    click(panel.list(K::AuxiliaryDiagnosis), QStringLiteral("脂肪肝"));
    // A click copies the row's text into the list's box, where it can be edited.
    QCOMPARE(panel.box(K::AuxiliaryDiagnosis)->text(), QStringLiteral("脂肪肝"));
    panel.box(K::AuxiliaryDiagnosis)->setText(QStringLiteral("轻度脂肪肝"));
    // 修改 replaces the clicked row in place, so 胆囊炎 keeps first place.
    button(K::AuxiliaryDiagnosis, QStringLiteral("修改"))->click();
    QCOMPARE(texts(panel.list(K::AuxiliaryDiagnosis)),
             QStringList({QStringLiteral("胆囊炎"), QStringLiteral("轻度脂肪肝")}));
    click(panel.list(K::AuxiliaryDiagnosis), QStringLiteral("胆囊炎"));
    // This delete asks first and then removes the clicked row.
    button(K::AuxiliaryDiagnosis, QStringLiteral("删除"))->click();
    QCOMPARE(texts(panel.list(K::AuxiliaryDiagnosis)), QStringList{QStringLiteral("轻度脂肪肝")});

    // Empty boxes.
    panel.box(K::ClinicalDiagnosis)->clear();
    button(K::ClinicalDiagnosis, QStringLiteral("添加"))->click();
    panel.box(K::DeviceModel)->clear();
    // 默认 with an empty box informs instead of storing.
    button(K::DeviceModel, QStringLiteral("默认"))->click();
    QCOMPARE(st.prompt.log,
             QStringList({QStringLiteral("ask|确定要删除〖胆囊炎〗吗?"), QStringLiteral("inform|内容为空,请重新输入"),
                          QStringLiteral("inform|未选择设备型号！")}));

    // "默认" stores the device model of the case form.
    panel.box(K::DeviceModel)->setText(QStringLiteral("型号乙"));
    button(K::DeviceModel, QStringLiteral("默认"))->click();
    // The device model goes into the settings file through the editor, not into a database table.
    QCOMPARE(st.editor->storedText(keys::DeviceModel), QStringLiteral("型号乙"));

    // Clinical diagnoses without a template database live in the case database.
    panel.box(K::ClinicalDiagnosis)->setText(QStringLiteral("肝大"));
    button(K::ClinicalDiagnosis, QStringLiteral("添加"))->click();
    // The row lands in the 临床诊断 table of the case database.
    QCOMPARE(st.rows(QStringLiteral("SELECT 临床诊断 FROM 临床诊断")), QStringList{QStringLiteral("肝大")});
}

void TstConfigLists::patientSources()
{
    OPEN_STATION(st);
    // Patient sources are kept as one setting whose items are joined by '|'.
    QVERIFY(st.dm->writeSetting(PatientSources::settingName(), QStringLiteral("门诊|住院")));
    PickListsPanel panel(st.dm.get(), *st.editor, st.prompt);
    panel.reload();
    // The setting "门诊|住院" splits into two rows, in stored order.
    QCOMPARE(texts(panel.sources()), QStringList({QStringLiteral("门诊"), QStringLiteral("住院")}));
    panel.sourceBox()->setText(QStringLiteral("体检"));
    panel.findChild<QPushButton *>(QStringLiteral("病人来源|添加"))->click();
    // Adding appends the new item at the end of the joined text.
    QCOMPARE(st.dm->readSetting(PatientSources::settingName()), QStringLiteral("门诊|住院|体检"));
    // "删除" with nothing selected changes nothing.
    panel.sources()->setCurrentItem(nullptr);
    panel.findChild<QPushButton *>(QStringLiteral("病人来源|删除"))->click();
    QCOMPARE(st.dm->readSetting(PatientSources::settingName()), QStringLiteral("门诊|住院|体检"));
    click(panel.sources(), QStringLiteral("门诊"));
    panel.findChild<QPushButton *>(QStringLiteral("病人来源|删除"))->click();
    // Deleting removes only the clicked item and keeps the order of the rest.
    QCOMPARE(st.dm->readSetting(PatientSources::settingName()), QStringLiteral("住院|体检"));
    QCOMPARE(texts(panel.sources()), QStringList({QStringLiteral("住院"), QStringLiteral("体检")}));
    // A count of 1 shows the setting is rewritten in its one row, not added again on each change.
    QCOMPARE(st.rows(QStringLiteral("SELECT COUNT(*) FROM ExFieldItemLst WHERE ExFieldName = '病人来源'")),
             QStringList{QStringLiteral("1")});
}

void TstConfigLists::roomsOfTheStation()
{
    OPEN_STATION(st);
    SitePanel panel(st.dm.get(), *st.editor, st.prompt);
    // Without a room table (or rooms) the lists are empty and the typed name is stored.
    panel.reload();
    QCOMPARE(panel.rooms()->count(), 0);
    // Adding with no room chosen leaves the allowed text unchanged and empty.
    panel.findChild<QPushButton *>(QStringLiteral("增加到允许"))->click();
    QCOMPARE(panel.allowedRooms()->text(), QString());
    panel.roomName()->setEditText(QStringLiteral("超声二室"));
    // 确定 stores the typed room name in the settings file and in the running settings at once.
    panel.findChild<QPushButton *>(QStringLiteral("确定"))->click();
    QCOMPARE(st.editor->storedText(keys::WorkRoomName), QStringLiteral("超声二室"));
    QCOMPARE(st.running.stringValue(keys::WorkRoomName), QStringLiteral("超声二室"));

    // The test creates the room table itself and adds two rooms.
    QVERIFY(
        st.db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS WorkRoom (WorkRoomName VARCHAR(50), roomid INTEGER)")));
    for (const char *room : {"超声一室", "超声三室"}) {
        const Result<QSqlQuery> added = st.db().exec(
            QStringLiteral("INSERT INTO WorkRoom (WorkRoomName, roomid) VALUES (?, 1)"), {QString::fromUtf8(room)});
        QVERIFY2(added, qPrintable(added.error()));
    }
    panel.reload();
    // Reload keeps the stored room name even though 超声二室 is not a row of the table.
    QCOMPARE(panel.roomName()->currentText(), QStringLiteral("超声二室"));
    QCOMPARE(panel.rooms()->count(), 2);
    panel.rooms()->setCurrentIndex(0);
    panel.findChild<QPushButton *>(QStringLiteral("增加到允许"))->click();
    panel.rooms()->setCurrentIndex(1);
    panel.findChild<QPushButton *>(QStringLiteral("增加到允许"))->click();
    // Rooms are joined by commas in the order they were added.
    QCOMPARE(panel.allowedRooms()->text(), QStringLiteral("超声一室,超声三室"));
    panel.findChild<QPushButton *>(QStringLiteral("保存"))->click();
    // Saving informs once and nothing else.
    QCOMPARE(st.prompt.log, QStringList{QStringLiteral("inform|保存成功!")});
    QCOMPARE(st.editor->storedText(keys::RoomFilter), QStringLiteral("超声一室,超声三室"));
    // 清空重新设置 empties the allowed text.
    panel.findChild<QPushButton *>(QStringLiteral("清空重新设置"))->click();
    QCOMPARE(panel.allowedRooms()->text(), QString());
}

namespace {

// Stands in for the port: each device passed to open is appended to a list the caller owns and
// must keep alive, the port then counts as open until close, and clearToSend always answers false.
struct RecordingLines final : ModemLines
{
    explicit RecordingLines(QStringList *opened)
        : opened(opened)
    {}
    QString open(const QString &device) override
    {
        *opened << device;
        isOpenNow = true;
        return {};
    }
    void close() override { isOpenNow = false; }
    bool isOpen() const override { return isOpenNow; }
    std::optional<bool> clearToSend() override { return false; }
    QStringList *opened;
    bool isOpenNow = false;
};

} // namespace

void TstConfigLists::footSwitchPortReopensAtOnce()
{
    Station st(Engine::SQLite);
    QVERIFY(st.created);
    // The flag is written and saved before the window is built, so the settings read below already
    // contain it.
    st.params.writeBool(QStringLiteral("/config/FootSwich"), QStringLiteral("footswitchoff"), true);
    QVERIFY(st.params.save());
    WorkstationContext context;
    context.station = StationPaths(st.dir.path());
    context.params = &st.params;
    context.settings.readAll(st.params);
    LoggedInUser user;
    user.UserName = QStringLiteral("管理员");
    user.StaffNumber = QStringLiteral("1");
    // The user gets every right.
    for (Right r : allRights())
        user.set(r, true);
    QStringList opened;
    MainWindow window(context, st.prompt);
    auto cases = std::make_unique<CasesModule>(*st.dm, user);
    // The raw pointer is kept before the module moves into the window, because TriggersModule
    // needs it after ownership has passed.
    CasesModule *casesModule = cases.get();
    window.addModule(std::move(cases));
    window.addModule(std::make_unique<TriggersModule>(*casesModule,
                                                      [&opened] { return std::make_unique<RecordingLines>(&opened); }));
    // The lambda holds its own copy of user, so it does not refer back to this local.
    auto settings = std::make_unique<SettingsModule>([user] { return user; }, st.dm.get());
    SettingsModule *settingsModule = settings.get();
    window.addModule(std::move(settings));
    // createModules runs only after all three modules are added.
    window.createModules();
    window.show();
    // QTRY_COMPARE lets the event loop run until the port has been opened once at start-up.
    QTRY_COMPARE(opened.size(), 1);

    window.command(QStringLiteral("系统设置"))->trigger();
    SettingsWindow *w = settingsModule->window();
    w->selectPage(QStringLiteral("图像采集设置"));
    auto *port = w->currentPage()->findChild<QComboBox *>(CataloguePage::editorName(keys::FootSwitchPort));
    QVERIFY(port);
    port->setEditText(QStringLiteral("ttyUSB0"));
    // setEditText alone does not emit textActivated, so the signal is emitted by hand, as a user's
    // choice would be.
    Q_EMIT port->textActivated(QStringLiteral("ttyUSB0"));
    // Closed and opened again under the new name, without a restart.
    QCOMPARE(opened.size(), 2);
    QVERIFY2(opened.last().contains(QStringLiteral("ttyUSB0")), qPrintable(opened.join(u',')));
}

void TstConfigLists::roomFilterRefusesQuotes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // Plain commas separate names. A quote, a double quote or a fullwidth comma is refused as a
    // character inside a name. Two commas in a row make an empty name, which is refused, while an
    // entirely empty input is accepted as it is.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("two rooms") << "超声一室,超声二室"
                               << "超声一室,超声二室";
    QTest::newRow("quote") << "超声一室,a'b"
                           << "!诊室名称〖a'b〗含有不允许的字符〖'〗";
    QTest::newRow("double quote") << "\"x\""
                                  << "!诊室名称〖\"x\"〗含有不允许的字符〖\"〗";
    QTest::newRow("chinese comma") << "超声一室，超声二室"
                                   << "!诊室名称〖超声一室，超声二室〗含有不允许的字符〖，〗";
    QTest::newRow("empty name") << "超声一室,,超声二室"
                                << "!诊室名称不能为空";
}

void TstConfigLists::roomFilterRefusesQuotes()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    const Result<QString> r = RoomFilter::checked(typed);
    // Errors are prefixed with '!', so success and failure are compared in one column; for example
    // "超声一室,a'b" yields "!诊室名称〖a'b〗…".
    QCOMPARE(r ? r.value() : u'!' + r.error(), result);
}

QTEST_MAIN(TstConfigLists)
#include "tst_config_lists.moc"
