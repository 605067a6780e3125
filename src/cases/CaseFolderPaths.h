#pragma once

#include "config/SettingsCatalogue.h"
#include "core/Result.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace usws {

class Database;
class ConfigStore;
struct ServerImageRoot;

// The storage paths of the case open in the form. The roots come from the
// storage entries "CSServer1" (images) and "RecordServer1" (recordings); the
// sub-paths are what the case row stores (Windows form relative to the root,
// such as "\\cs\\2026\\12\\14\\153012407"); the folders are the local
// directories of this station.
struct CaseFolderPaths
{
    QString LocalImageRoot;   // local directory of the image root ("" when unusable)
    QString ServerImageRoot;  // server-side form, kept as text for the image service
    QString LocalRecordRoot;  // local directory of the recording root ("" when unusable)
    QString ServerRecordRoot; // server-side form of the recording root
    QString RecordSubPath;    // patient.RecordPath
    QString ImageSubPath;     // patient.imagepath
    QString ImageFolder;      // local image folder of the case
    QString RecordFolder;     // local recording folder of the case ("" without a recording root)

    // The eight fields as "LocalPath:" lines in the order the path check logs them.
    QString describe() const;
};

// Where this station reaches the storage roots. A root's LocalImagePath in
// the shared table may be a drive or share path of Windows stations, which
// means nothing here; each station can name its own mount point of a root in
// "/config/LocalMount" (key = the storage entry's name), and that wins.
struct StorageRoots
{
    QString localImageRoot;
    QString serverImageRoot;
    QString localRecordRoot;
    QString serverRecordRoot;

    // The names of the two rows of ServerImagePath.
    static QString imageEntry() { return QStringLiteral("CSServer1"); }
    static QString recordEntry() { return QStringLiteral("RecordServer1"); }
    // Where this station mounts a root whose stored path belongs to another
    // system (a Windows drive or share), under the row's name; and where it
    // mounts the server's image root that the case search downloads from.
    static constexpr SettingRef ImageMount{u"/config/LocalMount", u"CSServer1"};
    static constexpr SettingRef RecordMount{u"/config/LocalMount", u"RecordServer1"};
    static constexpr SettingRef ServerImageMount{u"/config/LocalMount", u"ServerImageRoot"};

    // The local directory for a root row and the station's override. Empty
    // when neither names a directory of this system (a Windows drive or share
    // path without an override).
    static QString localDirectory(const QString &storedLocalPath, const QString &mountOverride);
    static StorageRoots from(const ServerImageRoot &image, const ServerImageRoot &record, ConfigStore &params);
    // Reads both rows of ServerImagePath afresh and logs them ("获取图像路径").
    static StorageRoots read(Database &db, ConfigStore &params);

    void fill(CaseFolderPaths &path) const;
};

// Sub-path of a new case: "\\" + prefix + "\\" + the time as
// "yyyy\\mm\\dd\\hhnnss" + the random number in decimal.
QString MakeCaseSubPath(const QString &prefix, const QDateTime &when, int random);

// The local folder of a stored sub-path below `localRoot`. A leading server
// root (rows written with it in front) is cut off, then one leading
// backslash; what remains must be a relative path that stays inside the root.
Result<QString> resolveStoredPath(const QString &localRoot, const QString &serverRoot, const QString &stored);

// Folders of a new case.
struct NewCaseFolders
{
    CaseFolderPaths path;
    bool created = false; // false: the row still gets the sub-path, the user is told
    QString error;
};

// Makes the sub-path and creates the case folders. The last folder level is
// created exclusively: when it exists already (another case of the same
// second drew the same number) a new random part is drawn, so two cases
// never share a folder. The image root must be set (checked by the caller).
NewCaseFolders createNewCaseFolders(const StorageRoots &roots, const QString &prefix, const QDateTime &when,
                                    bool useOutDir, const std::function<int()> &random = {});

// Creates the folders of an existing case's paths where they are missing
// (the image folder, its "out" folder when asked, the recording folder).
Status ensureCaseFolders(const CaseFolderPaths &path, bool useOutDir);

// A random number from 0 to 9998.
int caseFolderRandom();

} // namespace usws

namespace usws {

// The path check run when a case is saved or opened. When the case has no
// image sub-path the roots are read afresh, a new sub-path and folders are
// made and the row of `caseId` (the case open in the form, by id: its number
// may be edited or shared) gets the new sub-path. Then the missing folders
// are created. Messages for the user are returned in `warning`.
struct CaseFolderCheck
{
    QString warning; // "创建新的图像路径失败!" when a rebuild failed
};
CaseFolderCheck CheckCaseFolders(CaseFolderPaths &path, Database &db, ConfigStore &params, qint64 caseId,
                                 const QString &prefix, bool useOutDir);

// The image sub-path of the case with number `csid`; a case without one gets
// a new sub-path stored at once. Empty when no case has that number.
Result<QString> CaseImageSubPath(Database &db, const QString &csid, const QString &prefix);

} // namespace usws
