/*
 * Owns the station's case and template database connections and the small queries the windows run
 * against them. create() opens the case database through the link file named in the configuration
 * and upgrades its schema. It then opens the optional template database, reads storage roots and
 * the settings table, and starts the watchdog; checkConnection() later probes the case database
 * and reopens both connections. A Database object that already exists is reopened in place rather
 * than replaced, so pointers handed out by mainconnect() and modconnect() stay valid across
 * reconnects. Query methods first check that the case connection exists, and otherwise fail with
 * connectFailedText() or return an empty value.
 */
#include "StationDatabase.h"

#include "config/SettingsCatalogue.h"

#include "LinkFile.h"
#include "Migrations.h"
#include "StoredProcedures.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace usws {

namespace {

// Shared counter that gives each newly opened connection a distinct name suffix.
// fetchAndAddRelaxed returns the old value, so the first open gets "#0" (e.g. "mainconnect#0") and
// the next gets "#1" (e.g. "modconnect#1").
QAtomicInt g_instance;

const QString kLogTitle = QStringLiteral("数据连接");

// Converts a setting's text to an int, ignoring surrounding spaces. For example, " 20 " gives 20,
// while "abc" or an empty string is logged under the setting's name and yields the fallback.
int parseWidth(const QString &name, const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        return v;
    appLog(QStringLiteral("数据库设置"),
           QStringLiteral("%1 is not an integer (\"%2\"), using %3").arg(name, text).arg(fallback));
    return fallback;
}

} // namespace

StationDatabase::StationDatabase(ConfigStore &params, const StationPaths &station, QObject *parent)
    : QObject(parent)
    , m_params(params)
    , m_station(station)
{}

StationDatabase::~StationDatabase() = default;

QString StationDatabase::templatePathText(const QString &path)
{
    return QStringLiteral("模板路径不正确!请检查") + path + QStringLiteral("是否存在!");
}

void StationDatabase::log(const QString &title, const QString &description)
{
    appLog(title, description);
}

QString StationDatabase::mainLinkFilePath() const
{
    return mainLinkFilePath(m_params, m_station);
}

QString StationDatabase::mainLinkFilePath(ConfigStore &params, const StationPaths &station)
{
    // A blank name means no case database link is configured; the empty path is returned, and
    // openMainForTool reports this with its own message.
    QString name = storedString(params, keys::MainDBLinkFile);
    if (name.trimmed().isEmpty())
        return {};
    // Backslashes become slashes first, so a Windows-style name such as "links\main.udl" is tested
    // for absoluteness and joined to the station directory in the same form as a slash-separated
    // one.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isAbsolute())
        return name;
    return station.file(name);
}

Result<std::unique_ptr<Database>> StationDatabase::openMainForTool(ConfigStore &params, const StationPaths &station,
                                                                   const QString &connectionName)
{
    // Unlike openMain, nothing is logged here, no permissions are adjusted, the SQLite file's
    // existence is not checked and no migration runs; the caller owns the connection exactly as
    // opened.
    const QString path = mainLinkFilePath(params, station);
    if (path.isEmpty())
        return Result<std::unique_ptr<Database>>::failure(QStringLiteral("config.xml names no MainDBLinkFile"));
    const Result<LinkFile> link = LinkFile::read(path);
    if (!link)
        return Result<std::unique_ptr<Database>>::failure(link.error());
    return Database::open(link.value(), station.root(), connectionName);
}

QString StationDatabase::templateLinkFilePath() const
{
    return m_station.file(QStringLiteral("model.udl"));
}

QString StationDatabase::missingDatabaseFileText(const QString &file)
{
    return connectFailedText() +
           QStringLiteral("\n数据库文件不存在：%1\n请检查连接文件所指的文件，或用 usws-dbtool init 创建数据库。")
               .arg(QDir::toNativeSeparators(file));
}

Status StationDatabase::requireExistingFile(const LinkFile &link) const
{
    // Only the database tool creates a database: a link that names a file
    // that is not there is a mistake, and an empty new database would only
    // refuse every login.
    if (link.provider() != LinkFile::Provider::SQLite)
        return {};
    // Only SQLite links name a local file; its name is resolved against the station root before
    // the existence test.
    const QString file = link.sqliteFile(m_station.root());
    if (QFileInfo::exists(file))
        return {};
    log(kLogTitle, QStringLiteral("database file %1 does not exist").arg(file));
    // The log records the raw path, while the returned text shows it with native separators and
    // tells the user to check the link file or create the database with the tool.
    return Status::failure(missingDatabaseFileText(file));
}

void StationDatabase::protectSecret(const QString &path, const LinkFile &link)
{
    // A link file that holds a password is a secret, readable by its owner only.
    if (link.password().isEmpty())
        return;
    // Any group or other read or write bit counts as exposure. Mode 0644 has ReadGroup and
    // ReadOther set, so it is rewritten to owner read/write, while 0600 returns early without
    // touching the file.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (!(QFile::permissions(path) & others))
        return;
    // setPermissions replaces the whole set, so any execute bits are dropped too; the log line is
    // written only when the change succeeded.
    if (QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        log(kLogTitle, QStringLiteral("%1 holds a password: made private to its owner").arg(path));
}

Status StationDatabase::openMain()
{
    const QString path = mainLinkFilePath();
    // The link file is reread on every call, so an edited link file takes effect at the next
    // reconnect.
    Result<LinkFile> link = LinkFile::read(path);
    if (!link) {
        log(kLogTitle, QStringLiteral("mainconnect: %1").arg(link.error()));
        // When the link file cannot be read, an existing connection is closed, which leaves it in
        // the state the reopen branch below can later restore.
        if (m_main)
            m_main->close();
        return Status::failure(connectFailedText());
    }
    // Permissions are tightened before anything else, even when the database file then turns out
    // to be missing.
    protectSecret(path, link.value());
    if (const Status present = requireExistingFile(link.value()); !present) {
        if (m_main)
            m_main->close();
        return present;
    }
    if (m_main) {
        // Reopened in place: windows keep their reference to the connection,
        // which fails its statements while closed instead of vanishing.
        const Status reopened = m_main->reopen();
        // A failed reopen closes the connection explicitly so every later statement on it fails;
        // the user sees only connectFailedText(), while the detail goes to the log.
        if (!reopened) {
            m_main->close();
            log(kLogTitle, QStringLiteral("mainconnect: %1").arg(reopened.error()));
            return Status::failure(connectFailedText());
        }
        // This branch does not run Migrations again; m_main is only ever set after a successful
        // migration below.
        log(kLogTitle, QStringLiteral("mainconnect reopened: %1").arg(link.value().describe()));
        return {};
    }
    // The counter is shared by every open in this file, so this name never repeats one handed out
    // earlier in the process.
    const int n = g_instance.fetchAndAddRelaxed(1);
    Result<std::unique_ptr<Database>> db =
        Database::open(link.value(), m_station.root(), QStringLiteral("mainconnect#%1").arg(n));
    if (!db) {
        log(kLogTitle, QStringLiteral("mainconnect: %1").arg(db.error()));
        return Status::failure(connectFailedText());
    }
    // Migration runs before the connection is stored. If it fails, the local unique_ptr destroys
    // the connection, m_main stays null and the query methods keep failing with
    // connectFailedText().
    const Status migrated = Migrations::migrate(*db.value());
    if (!migrated) {
        log(kLogTitle, QStringLiteral("mainconnect schema: %1").arg(migrated.error()));
        return Status::failure(connectFailedText());
    }
    m_main = std::move(db.value());
    log(kLogTitle, QStringLiteral("mainconnect open: %1").arg(link.value().describe()));
    return {};
}

void StationDatabase::openTemplates()
{
    const QString path = templateLinkFilePath();
    // Without "model.udl" nothing is opened and no warning is added; modconnect() stays null.
    if (!QFileInfo::exists(path))
        return;
    if (m_mod) {
        // In place, like the case connection: template windows hold it.
        const Status reopened = m_mod->reopen();
        // On failure only a start warning is added and the existing connection is kept as reopen()
        // left it; the link file is not reread in this branch.
        if (!reopened) {
            log(kLogTitle, QStringLiteral("modconnect: %1").arg(reopened.error()));
            m_startWarnings.append(templatePathText(QDir::toNativeSeparators(path)));
        }
        return;
    }
    Result<LinkFile> link = LinkFile::read(path);
    QString error;
    // requireExistingFile fails when a SQLite link names a missing file; it has already logged
    // that case, so only the warning is added here.
    if (link && !requireExistingFile(link.value())) {
        m_startWarnings.append(templatePathText(QDir::toNativeSeparators(path)));
        return;
    }
    // The nested branches collect the error text of whichever step failed (reading the link,
    // opening or migrating), so all three share the single log line and warning below.
    if (link) {
        const int n = g_instance.fetchAndAddRelaxed(1);
        Result<std::unique_ptr<Database>> db =
            Database::open(link.value(), m_station.root(), QStringLiteral("modconnect#%1").arg(n));
        if (db) {
            const Status migrated = Migrations::migrate(*db.value());
            if (migrated) {
                // The connection is kept only once migration succeeded; otherwise it is destroyed
                // when db goes out of scope.
                m_mod = std::move(db.value());
                return;
            }
            error = migrated.error();
        } else {
            error = db.error();
        }
    } else {
        error = link.error();
    }
    log(kLogTitle, QStringLiteral("modconnect: %1").arg(error));
    m_startWarnings.append(templatePathText(QDir::toNativeSeparators(path)));
}

Result<std::unique_ptr<Database>> StationDatabase::openTemplateConnection(const QString &purpose)
{
    // Each call opens a separate connection owned by the caller. Unlike openTemplates, no
    // migration runs and a missing SQLite file is not checked.
    const QString path = templateLinkFilePath();
    if (!QFileInfo::exists(path))
        return Result<std::unique_ptr<Database>>::failure(templatePathText(QDir::toNativeSeparators(path)));
    const Result<LinkFile> link = LinkFile::read(path);
    if (!link) {
        log(kLogTitle, QStringLiteral("%1: %2").arg(purpose, link.error()));
        return Result<std::unique_ptr<Database>>::failure(templatePathText(QDir::toNativeSeparators(path)));
    }
    const int n = g_instance.fetchAndAddRelaxed(1);
    Result<std::unique_ptr<Database>> db =
        Database::open(link.value(), m_station.root(), QStringLiteral("%1#%2").arg(purpose).arg(n));
    if (!db)
        log(kLogTitle, QStringLiteral("%1: %2").arg(purpose, db.error()));
    return db;
}

Status StationDatabase::create(bool startWatchdog)
{
    // Warnings are cleared first, so a repeated create() reports only the current attempt's
    // template problems.
    m_startWarnings.clear();
    // 1. The case database; without it the program cannot run.
    const Status main = openMain();
    if (!main) {
        // The flag makes checkConnection() skip its probe and go straight to reopening.
        m_disconnected = true;
        return main;
    }
    m_disconnected = false;
    // 2. The template database, when the station has one.
    openTemplates();
    // 3. Storage roots of the case folders and recordings.
    m_csServer = serverImageRoot(QStringLiteral("CSServer1"));
    m_recordServer = serverImageRoot(QStringLiteral("RecordServer1"));
    // 4. Database name and settings.
    m_databaseName = m_main->databaseName();
    // A settings failure is only logged; m_settings keeps its previous values, which on a first
    // run are the DbSettings defaults.
    const Status settings = reloadSettings();
    if (!settings)
        log(kLogTitle, settings.error());
    // 5. The watchdog.
    m_watchdog = std::make_unique<ConnectionWatchdog>(ConnectionWatchdog::configFrom(m_params));
    connect(m_watchdog.get(), &ConnectionWatchdog::roundSucceeded, this, [this]() { m_disconnected = false; });
    // With startWatchdog false, the watchdog exists but is idle until started through watchdog().
    if (startWatchdog)
        m_watchdog->start();
    return {};
}

Status StationDatabase::reloadSettings()
{
    if (!m_main)
        return Status::failure(connectFailedText());
    // The settings are built in a local and assigned at the end, so m_settings never mixes old and
    // new values.
    DbSettings s;
    s.departmentCode = readSetting(QStringLiteral("科室代码"));
    s.requestFormPath = readSetting(QStringLiteral("申请单路径"));
    const QString nameColumn = readSetting(QStringLiteral("当日列表姓名列所在序号"));
    // An empty column setting means 1 without a log line, whereas an empty width setting goes
    // through parseWidth, is logged and falls back to 15.
    s.todayListNameColumn =
        nameColumn.trimmed().isEmpty() ? 1 : parseWidth(QStringLiteral("当日列表姓名列所在序号"), nameColumn, 1);
    // Only an exact match with the fixed value enables the warning; any other text, including an
    // empty one, leaves it off.
    s.warnEmptyPartOnPrint = readSetting(QStringLiteral("打印时部位为空时警告提示")) == QStringLiteral("是");
    s.examPartWidth = parseWidth(QStringLiteral("检查部位宽度"), readSetting(QStringLiteral("检查部位宽度")), 15);
    s.workListExamPartWidth =
        parseWidth(QStringLiteral("工作列表检查部位宽度"), readSetting(QStringLiteral("工作列表检查部位宽度")), 15);
    // Each item pairs the row's ExFieldItemName as caption with its ExFieldItemValues as path,
    // read by two separate queries of the same row.
    s.externalProgram1 = {readSettingItemName(QStringLiteral("外部程序一")), readSetting(QStringLiteral("外部程序一"))};
    s.externalProgram2 = {readSettingItemName(QStringLiteral("外部程序二")), readSetting(QStringLiteral("外部程序二"))};
    m_settings = s;
    return {};
}

QString StationDatabase::readSetting(const QString &name)
{
    if (!m_main)
        return {};
    // A failed query is logged and reads as an empty string, the same as an unset setting, so
    // callers can tell them apart only through the log.
    const Result<QVariant> v =
        m_main->scalar(QStringLiteral("SELECT ExFieldItemValues FROM ExFieldItemLst WHERE ExFieldName = ?"), {name});
    if (!v) {
        log(kLogTitle, v.error());
        return {};
    }
    return v.value().toString();
}

QString StationDatabase::readSettingItemName(const QString &name)
{
    if (!m_main)
        return {};
    const Result<QVariant> v =
        m_main->scalar(QStringLiteral("SELECT ExFieldItemName FROM ExFieldItemLst WHERE ExFieldName = ?"), {name});
    if (!v) {
        log(kLogTitle, v.error());
        return {};
    }
    return v.value().toString();
}

Status StationDatabase::writeSetting(const QString &name, const QString &value)
{
    if (!m_main)
        return Status::failure(connectFailedText());
    // One statement, so that two stations writing at once leave one row.
    const Result<int> r = m_main->execAffected(
        QStringLiteral("INSERT INTO ExFieldItemLst (ExFieldName, ExFieldItemValues) VALUES (?, ?) "
                       "ON CONFLICT (ExFieldName) DO UPDATE SET ExFieldItemValues = excluded.ExFieldItemValues"),
        {name, value});
    if (!r) {
        log(kLogTitle, r.error());
        return Status::failure(r.error());
    }
    return {};
}

Status StationDatabase::writeSettingItem(const QString &name, const QString &value, const QString &itemName)
{
    if (!m_main)
        return Status::failure(connectFailedText());
    // Same upsert, but an existing row's caption is overwritten too, so an empty itemName clears
    // it.
    const Result<int> r = m_main->execAffected(
        QStringLiteral("INSERT INTO ExFieldItemLst (ExFieldName, ExFieldItemValues, ExFieldItemName) VALUES (?, ?, ?) "
                       "ON CONFLICT (ExFieldName) DO UPDATE SET ExFieldItemValues = excluded.ExFieldItemValues, "
                       "ExFieldItemName = excluded.ExFieldItemName"),
        {name, value, itemName});
    if (!r) {
        log(kLogTitle, r.error());
        return Status::failure(r.error());
    }
    return {};
}

Result<qint64> StationDatabase::insertNewCase(const NewCaseRow &row)
{
    if (!m_main)
        return Result<qint64>::failure(connectFailedText());
    // The transaction body fills id through the reference capture; id is read only after the
    // transaction reports success.
    qint64 id = 0;
    // The insert runs inside a transaction, so a failing statement leaves no partial row. money
    // and lock are fixed to 0 and false for every new case.
    const Status s = m_main->transaction([&]() -> Status {
        const Result<qint64> r = m_main->insertReturningIdNamed(
            QStringLiteral("INSERT INTO patient (csid, name, sex, age, ageunit, imagepath, WorkRoomName, baogaoriqi, "
                           "jianchadoc, baogaodoc, shebeixinghao, money, lock) VALUES (:csid, :name, :sex, :age, "
                           ":ageunit, :imagepath, :WorkRoomName, :baogaoriqi, :jianchadoc, :baogaodoc, "
                           ":shebeixinghao, :money, :lock) RETURNING id"),
            {{QStringLiteral("csid"), row.csid},
             {QStringLiteral("name"), row.name},
             {QStringLiteral("sex"), row.sex},
             {QStringLiteral("age"), row.age},
             {QStringLiteral("ageunit"), row.ageunit},
             {QStringLiteral("imagepath"), row.imagepath},
             {QStringLiteral("WorkRoomName"), row.workRoomName},
             {QStringLiteral("baogaoriqi"), row.baogaoriqi},
             {QStringLiteral("jianchadoc"), row.jianchadoc},
             {QStringLiteral("baogaodoc"), row.baogaodoc},
             {QStringLiteral("shebeixinghao"), row.shebeixinghao},
             {QStringLiteral("money"), 0},
             {QStringLiteral("lock"), false}});
        if (!r)
            return Status::failure(r.error());
        id = r.value();
        return {};
    });
    if (!s) {
        // The failure is logged with the case number before the error is passed on.
        log(QStringLiteral("新病例"), QStringLiteral("csid %1: %2").arg(row.csid, s.error()));
        return Result<qint64>::failure(s.error());
    }
    return id;
}

Result<CaseLockStatus> StationDatabase::lockStatus(const QString &csid)
{
    if (!m_main)
        return Result<CaseLockStatus>::failure(connectFailedText());
    Result<QSqlQuery> q = m_main->exec(
        QStringLiteral(
            "SELECT capReportstatus, WeriteReportStatus, LastEditRoom, LastEditDate FROM patient WHERE csid = ?"),
        {csid});
    if (!q)
        return Result<CaseLockStatus>::failure(q.error());
    CaseLockStatus status;
    // A case number with no row is reported as unlocked with empty text; only the first row is
    // read.
    if (q.value().next()) {
        const int cap = q.value().value(0).toInt();
        const int write = q.value().value(1).toInt();
        // Either flag set marks the case locked. For example, capture 0 and writing 1 sum to 1 and
        // give a lock whose text names LastEditRoom and LastEditDate; the date is omitted when it
        // cannot be converted.
        if (cap + write > 0) {
            status.locked = true;
            const QDateTime when = Database::toDateTime(q.value().value(3));
            status.text = QStringLiteral("要打开的病人被锁定，锁信信息-诊室：") + q.value().value(2).toString() +
                          QStringLiteral(" ,最后修改时间:") +
                          (when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
        }
    }
    // finish() releases the result set as soon as the values are read.
    q.value().finish();
    return status;
}

Status StationDatabase::checkConnection()
{
    // While the disconnected flag is set, the probe is skipped and a reopen is tried at once. A
    // successful probe returns without touching either connection.
    if (m_main && !m_disconnected) {
        const Result<QVariant> v = m_main->scalar(QStringLiteral("SELECT COUNT(id) AS ct FROM csdoctor"));
        if (v)
            return {};
        log(kLogTitle, QStringLiteral("probe failed: %1").arg(v.error()));
    }
    // Reaching here means the probe failed or the connection was already lost. openMain() reopens
    // m_main in place, or opens it if it never existed.
    const Status main = openMain();
    if (!main) {
        m_disconnected = true;
        // Only a connection that stays lost is the user's concern.
        Q_EMIT connectionLost();
        return main;
    }
    // Template warnings are reset before openTemplates(), which reopens m_mod in place; a template
    // failure there does not stop the reconnected signal.
    m_startWarnings.clear();
    openTemplates();
    m_disconnected = false;
    log(kLogTitle, QStringLiteral("reconnected"));
    Q_EMIT reconnected();
    return {};
}

ServerImageRoot StationDatabase::serverImageRoot(const QString &serverName)
{
    ServerImageRoot root;
    if (!m_main)
        return root;
    Result<QSqlQuery> q = m_main->exec(
        QStringLiteral("SELECT ImagePath, LocalImagePath FROM ServerImagePath WHERE ServerName = ?"), {serverName});
    if (!q) {
        log(kLogTitle, q.error());
        return root;
    }
    // Only the first matching row is used. Without one, found stays false and both paths stay
    // empty, as they also do when there is no case connection or the query fails.
    if (q.value().next()) {
        root.found = true;
        root.imagePath = q.value().value(0).toString();
        root.localImagePath = q.value().value(1).toString();
    }
    q.value().finish();
    return root;
}

Result<QStringList> StationDatabase::pickList(Database *db, const QString &table)
{
    if (!db)
        return Result<QStringList>::failure(connectFailedText());
    // `table` is one of the fixed names below, never outside input.
    const Result<QStringList> r = db->column(QStringLiteral("SELECT %1 FROM %1 ORDER BY id").arg(table));
    if (!r)
        log(kLogTitle, r.error());
    return r;
}

Result<QStringList> StationDatabase::doctorNames()
{
    if (!m_main)
        return Result<QStringList>::failure(connectFailedText());
    // Names only: the user table also holds password hashes.
    return m_main->column(QStringLiteral("SELECT 姓名 FROM csdoctor ORDER BY displayIndex, ID"));
}

Result<QStringList> StationDatabase::clinicalDiagnoses()
{
    // Clinical diagnoses belong to the template database; a station without
    // one keeps them in its case database.
    return pickList(m_mod ? m_mod.get() : m_main.get(), QStringLiteral("临床诊断"));
}

Result<QStringList> StationDatabase::auxiliaryDiagnoses()
{
    return pickList(m_main.get(), QStringLiteral("辅助诊断"));
}

Result<QStringList> StationDatabase::deviceModels()
{
    return pickList(m_main.get(), QStringLiteral("设备型号"));
}

QString StationDatabase::positiveNegativeDefault()
{
    const QString v = readSetting(QStringLiteral("阴阳性默认值"));
    // An empty value, whether unset or from a failed read, falls back to the fixed default.
    return v.isEmpty() ? QStringLiteral("阳性") : v;
}

Status StationDatabase::clearRoomStatus(const QString &roomName)
{
    if (!m_main)
        return Status::failure(connectFailedText());
    // The procedure runs in its own transaction; success is logged with the room name as well, so
    // each release can be traced.
    const Result<int> r = StoredProcedures::sp_cleareCapAndWriteStatus(*m_main, roomName);
    if (!r) {
        log(QStringLiteral("清除诊室工作状态"), r.error());
        return Status::failure(r.error());
    }
    log(QStringLiteral("清除诊室工作状态"), QStringLiteral("sp_cleareCapAndWriteStatus @RoomName=%1").arg(roomName));
    return {};
}

} // namespace usws
