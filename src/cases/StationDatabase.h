#pragma once

#include "ConnectionWatchdog.h"
#include "Database.h"
#include "core/Result.h"
#include "core/StationPaths.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace usws {

class ConfigStore;

// One of the two external-program items of the main window.
struct ExternalProgramItem
{
    QString caption; // ExFieldItemName
    QString path;    // ExFieldItemValues
};

// Settings kept in the database that are read when the data module starts.
struct DbSettings
{
    QString departmentCode;               // "科室代码"
    QString requestFormPath;              // "申请单路径"
    int todayListNameColumn = 1;          // "当日列表姓名列所在序号"
    bool warnEmptyPartOnPrint = false;    // "打印时部位为空时警告提示"
    int examPartWidth = 15;               // "检查部位宽度"
    int workListExamPartWidth = 15;       // "工作列表检查部位宽度"
    ExternalProgramItem externalProgram1; // "外部程序一"
    ExternalProgramItem externalProgram2; // "外部程序二"
};

// The values of the new-case insert.
struct NewCaseRow
{
    QString csid;
    QString name;
    QString sex;
    QString age;
    QString ageunit;
    QString imagepath;
    QString workRoomName;
    QDateTime baogaoriqi;
    QString jianchadoc;
    QString baogaodoc;
    QString shebeixinghao;
};

// Result of the lock-status query of a case number.
struct CaseLockStatus
{
    bool locked = false;
    QString text;
};

// A storage root row of ServerImagePath.
struct ServerImageRoot
{
    bool found = false;
    QString imagePath;
    QString localImagePath;
};

// The data module: owns the case database connection (`mainconnect`), the
// template connection (`modconnect`, from "model.udl" when present) and the
// connection watchdog, and offers the small database operations the windows
// use. Lives from start-up to the end of the program, on the UI thread.
class StationDatabase final : public QObject
{
    Q_OBJECT
public:
    StationDatabase(ConfigStore &params, const StationPaths &station, QObject *parent = nullptr);
    ~StationDatabase() override;

    // Texts the user sees.
    static QString connectFailedText() { return QStringLiteral("数据连接失败!"); }
    static QString connectionLostText() { return QStringLiteral("连接失败!"); }
    static QString templatePathText(const QString &path);
    static QString missingDatabaseFileText(const QString &file);

    // The creation steps, in order: open and upgrade the case database, open
    // the template database when "model.udl" exists, read the storage roots,
    // the database name and the database settings, start the watchdog.
    // A failure carries connectFailedText(): the caller shows it and ends the
    // program. Messages to show without ending are in startWarnings().
    Status create(bool startWatchdog = true);
    QStringList startWarnings() const { return m_startWarnings; }

    Database *mainconnect() const { return m_main.get(); }
    // The template database; null when "model.udl" is absent or failed.
    Database *modconnect() const { return m_mod.get(); }
    bool isDisconnected() const { return m_disconnected; }
    // A further connection to the template database ("model.udl"), opened
    // when a template tab is (re)loaded; fails when the station has none.
    Result<std::unique_ptr<Database>> openTemplateConnection(const QString &purpose);
    ConnectionWatchdog *watchdog() const { return m_watchdog.get(); }

    // The application log.
    static void log(const QString &title, const QString &description);

    // Database settings (ExFieldItemLst); a missing row reads as "".
    QString readSetting(const QString &name);
    QString readSettingItemName(const QString &name);
    Status writeSetting(const QString &name, const QString &value);
    Status writeSettingItem(const QString &name, const QString &value, const QString &itemName);
    const DbSettings &settings() const { return m_settings; }
    Status reloadSettings();

    // Inserts a new case row (money 0, not locked) and returns its id.
    Result<qint64> insertNewCase(const NewCaseRow &row);
    // Whether a case is being captured or written somewhere, with the text
    // shown to the user.
    Result<CaseLockStatus> lockStatus(const QString &csid);
    // Probes the case database and, when it fails, opens both connections
    // again. Fails with connectFailedText() when reopening fails.
    Status checkConnection();
    QString databaseName() const { return m_databaseName; }
    ServerImageRoot serverImageRoot(const QString &serverName);
    ServerImageRoot csServerRoot() const { return m_csServer; }
    ServerImageRoot recordServerRoot() const { return m_recordServer; }

    // Lists of the main window's first showing.
    Result<QStringList> doctorNames();
    Result<QStringList> clinicalDiagnoses();
    Result<QStringList> auxiliaryDiagnoses();
    Result<QStringList> deviceModels();
    // "阴阳性默认值", or "阳性" when it is empty.
    QString positiveNegativeDefault();

    // The exit command's release of this room's capture and writing cases.
    Status clearRoomStatus(const QString &roomName);

    QString mainLinkFilePath() const;
    QString templateLinkFilePath() const;

    // The link file "MainDBLinkFile" names; a relative name is inside the
    // station directory. Empty when none is named.
    static QString mainLinkFilePath(ConfigStore &params, const StationPaths &station);
    // The command-line tools' way in: the database the station's main link
    // file names, opened under `connectionName`.
    static Result<std::unique_ptr<Database>> openMainForTool(ConfigStore &params, const StationPaths &station,
                                                             const QString &connectionName);

Q_SIGNALS:
    // The case database stopped answering (connectionLostText()).
    void connectionLost();
    // Both connections were opened again: the template tree must be reloaded.
    void reconnected();

private:
    Status openMain();
    Status requireExistingFile(const LinkFile &link) const;
    static void protectSecret(const QString &path, const LinkFile &link);
    void openTemplates();
    Result<QStringList> pickList(Database *db, const QString &table);

    ConfigStore &m_params;
    StationPaths m_station;
    std::unique_ptr<Database> m_main;
    std::unique_ptr<Database> m_mod;
    std::unique_ptr<ConnectionWatchdog> m_watchdog;
    DbSettings m_settings;
    QStringList m_startWarnings;
    QString m_databaseName;
    ServerImageRoot m_csServer;
    ServerImageRoot m_recordServer;
    bool m_disconnected = false;
};

} // namespace usws
