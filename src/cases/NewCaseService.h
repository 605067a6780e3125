#pragma once

#include "CaseFolderPaths.h"
#include "CaseNumberRule.h"
#include "Database.h"
#include "core/Result.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace usws {

class ConfigStore;

// The new-case commands differ in the row's name, whether the case is opened
// (locked for the user) and which designations it takes.
enum class NewCaseKind {
    Full,        // "新病例(采集+写报告)": opened, capture and writing case
    WriteOnly,   // "新病例 写报告": opened, writing case only
    CaptureOnly, // "新病例 采集图像": not opened, capture case only
    KeepStatus,  // "新病例（不改变采集+写报告状态）": not opened, no designation
};

struct NewCaseRequest
{
    NewCaseKind kind = NewCaseKind::Full;
    QString roomName;
    QString userName;        // holds the lock of an opened case; the examining doctor
    QString reportingDoctor; // the one last chosen in the form
    QString deviceModel;     // the default device model
    bool useOutDir = false;  // "/config/pacs" B_UseOutImgDir
    QDateTime now;           // exam date and the date of the number; current time when invalid
};

struct NewCaseOutcome
{
    qint64 id = 0;
    QString csid;
    QString name;
    QDateTime examDate;
    CaseFolderPaths paths;
    bool folderCreated = false;
    QString folderError;
};

// Creates cases: draws the number, makes the folders and inserts the row.
//
// The counter is written to config.xml the moment it is drawn, so a crash
// never hands out a number twice. The row is inserted, locked and designated
// in one transaction. The unique index on csid decides clashes with other
// stations: a number that exists already takes the "_hhmmss" suffix, and if
// that exists too, the next counter value is drawn, all inside the insert
// transaction.
class NewCaseService
{
public:
    NewCaseService(Database &db, ConfigStore &params, CaseNumberRule &rule);

    static QString rowName(NewCaseKind kind);
    static bool opensCase(NewCaseKind kind) { return kind == NewCaseKind::Full || kind == NewCaseKind::WriteOnly; }

    // Step one of every new-case command: the counter moves on (and is saved)
    // even when the command is then refused or cancelled. Returns the value.
    int drawCounter();

    // Creates the case for a counter value drawn before. Fails (nothing
    // inserted) when the image root is not set or the database refuses; a
    // folder that cannot be made is reported in the outcome and the row is
    // inserted all the same.
    Result<NewCaseOutcome> create(const NewCaseRequest &request, int counter, const StorageRoots &roots);

    // "存储路径设置为空，请重新设置\r新病例没有创建！"
    static QString emptyRootText();
    // "创建病人文件夹失败，请检查存储路径设置，后重新建新病例!"
    static QString folderFailedText();

private:
    // Inserts the row for `csid`; 0 when the number is taken.
    Result<qint64> insertRow(const NewCaseRequest &request, const QString &csid, const QString &name,
                             const QDateTime &now, const CaseFolderPaths &paths);

    Database &m_db;
    ConfigStore &m_params;
    CaseNumberRule &m_rule;
};

} // namespace usws
