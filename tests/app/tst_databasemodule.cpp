// The main window with a real data module on SQLite: the exit command clears
// this room's capture and writing designations only after "是".
#include "app/DatabaseModule.h"
#include "cases/StationDatabase.h"
#include "core/AppLog.h"
#include "shell/MainWindow.h"
#include "shell/support/RecordingPrompt.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using testing::RecordingPrompt;

namespace {

// Replaces any existing content at path. An empty array leaves an empty file, which SQLite opens
// as a database with no tables before create() fills it.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}
} // namespace

class TstDatabaseModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exitClearsRoomOnlyAfterYes();
    void externalProgramItemsFromDatabaseSettings();

private:
    // Counts every patient row with either designation flag set, whatever its room. This is how
    // the test sees what the exit command released.
    int designatedRows(StationDatabase &dm)
    {
        return dm.mainconnect()
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM patient WHERE capReportstatus = 1 OR WeriteReportStatus = 1"))
            .value()
            .toInt();
    }
};

void TstDatabaseModule::exitClearsRoomOnlyAfterYes()
{
    QTemporaryDir dir;
    AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
    // The link file names the SQLite provider and cases.db, the empty file written next to it in
    // the temporary station folder.
    write(dir.filePath(QStringLiteral("main.udl")), "Provider=SQLite;Data Source=cases.db;");
    write(dir.filePath(QStringLiteral("cases.db")), QByteArray());
    // Points the database at main.udl, sets this station's work room to 二室 and sets the toolbar's
    // tuichu flag to True.
    write(dir.filePath(QStringLiteral("config.xml")),
          "<config><DataBase MainDBLinkFile=\"main.udl\"/><WorkRoom WorkRoomName=\"二室\"/>"
          "<MainForm><toolbar tuichu=\"True\"/></MainForm></config>");
    ConfigStore params(dir.filePath(QStringLiteral("config.xml")));
    WorkstationContext context;
    context.station = StationPaths(dir.path());
    context.params = &params;
    context.settings.readAll(params);
    StationDatabase dm(params, context.station);
    QVERIFY(dm.create(false).ok());
    // Two cases go to 二室 and one to 三室. Each gets a random csid so the inserts never share one.
    // Both flags are set and LastEditRoom matches the case's room, which gives 3 designated rows.
    for (const char *room : {"二室", "二室", "三室"}) {
        NewCaseRow row;
        row.csid = QStringLiteral("cs-%1").arg(QRandomGenerator::global()->generate());
        row.workRoomName = QString::fromUtf8(room);
        row.baogaoriqi = QDateTime::currentDateTime();
        const qint64 id = dm.insertNewCase(row).value();
        QVERIFY(dm.mainconnect()
                    ->execAffected(QStringLiteral("UPDATE patient SET capReportstatus = 1, WeriteReportStatus = 1, "
                                                  "LastEditRoom = ? WHERE id = ?"),
                                   {QString::fromUtf8(room), id})
                    .ok());
    }
    QCOMPARE(designatedRows(dm), 3);

    RecordingPrompt prompt;
    // Set before the window is built, so any question asked while the modules are created gets 否.
    prompt.answer = false;
    MainWindow form(context, prompt);
    form.addModule(std::make_unique<DatabaseModule>(dm));
    form.createModules();
    form.show();

    prompt.answer = false;
    form.exitAction()->trigger();
    QCOMPARE(designatedRows(dm), 3); // "否": nothing released, the program goes on
    QVERIFY(form.isVisible());

    // With 是 the exit goes ahead and releases both 二室 rows, leaving 3 − 2 = 1. The 三室 row keeps
    // its flags because its LastEditRoom is another room.
    prompt.answer = true;
    form.exitAction()->trigger();
    QCOMPARE(designatedRows(dm), 1); // only the other room's case keeps its designation
}

void TstDatabaseModule::externalProgramItemsFromDatabaseSettings()
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("main.udl")), "Provider=SQLite;Data Source=cases.db;");
    write(dir.filePath(QStringLiteral("cases.db")), QByteArray());
    write(dir.filePath(QStringLiteral("config.xml")), "<config><DataBase MainDBLinkFile=\"main.udl\"/></config>");
    const QString program = dir.filePath(QStringLiteral("viewer.sh"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // The script echoes its first argument plus a newline into out.txt, so the file records
    // exactly what the window passed to the program.
    write(program, QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(out).toUtf8());
    // The owner execute bit is needed so the path can be started directly as a program.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ConfigStore params(dir.filePath(QStringLiteral("config.xml")));
    WorkstationContext context;
    context.station = StationPaths(dir.path());
    context.params = &params;
    context.settings.readAll(params);
    {
        // This block writes both settings through its own StationDatabase, which is destroyed
        // before the module's database is created. The items are therefore already stored when the
        // module reads them.
        StationDatabase setup(params, context.station);
        QVERIFY(setup.create(false).ok());
        QVERIFY(setup.writeSettingItem(QStringLiteral("外部程序一"), program, QStringLiteral("影像浏览")).ok());
        // The second item has an empty path, so its command must show the caption but stay
        // disabled.
        QVERIFY(setup.writeSettingItem(QStringLiteral("外部程序二"), QString(), QStringLiteral("未配置")).ok());
    }
    StationDatabase dm(params, context.station);
    QVERIFY(dm.create(false).ok());
    RecordingPrompt prompt;
    prompt.answer = false;
    MainWindow form(context, prompt);
    // The second constructor argument supplies the case id. Triggering item one passes its result,
    // cs-2026-1, to the script as the first argument.
    form.addModule(std::make_unique<DatabaseModule>(dm, [] { return QStringLiteral("cs-2026-1"); }));
    form.createModules();
    form.show();
    QAction *one = form.command(QStringLiteral("外部程序一"));
    QAction *two = form.command(QStringLiteral("外部程序二"));
    QCOMPARE(one->text(), QStringLiteral("影像浏览"));
    QVERIFY(one->isEnabled());
    QCOMPARE(two->text(), QStringLiteral("未配置"));
    QVERIFY(!two->isEnabled()); // an empty path does nothing
    one->trigger();
    auto written = [&] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // QTRY_COMPARE polls because the script runs as a separate process. Until out.txt exists,
    // written() returns an empty array.
    QTRY_COMPARE(written(), QByteArray("cs-2026-1\n"));
}

QTEST_MAIN(TstDatabaseModule)
#include "tst_databasemodule.moc"
