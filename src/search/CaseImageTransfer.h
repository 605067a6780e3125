#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace usws {

// Where the image commands of the case search find a case's folder, on this
// station and on the server share, and the requests they send to the image
// service.
class CaseImageTransfer
{
public:
    struct Roots
    {
        QString localImageRoot;  // this station's image root
        QString serverImageRoot; // the server's own form of its root, as stored ("\\\\srv\\images")
        QString serverMount;     // where this station reaches the server's root ("" when not mounted)
    };

    explicit CaseImageTransfer(Roots roots);

    // The case's sub-path below the root ("cs\2026\1") of a stored
    // imagepath, which may start with the server root and, in old rows, hold
    // doubled backslashes. Refused when it is empty, absolute or steps out.
    Result<QString> subPath(const QString &imagepath) const;
    // The case folder on this station, inside the local root.
    Result<QString> localFolder(const QString &imagepath) const;
    // The case folder on the mounted server share; refused unless it lies
    // inside the mount (no "..", no link out of it).
    Result<QString> serverFolder(const QString &imagepath) const;
    // The server folder in the server's own form, for the image service.
    Result<QString> serverText(const QString &imagepath) const;

    Result<QString> uploadRequest(qint64 caseId, const QString &imagepath) const;
    Result<QString> downloadRequest(const QString &imagepath) const;

    static QString missingMountText()
    {
        return QStringLiteral("没有设置服务器图像目录在本机的挂载位置，无法从共享目录下载图像!");
    }

private:
    Result<QString> resolve(const QString &root, const QString &imagepath) const;
    // The local folder and the server's form of a case folder.
    Result<std::pair<QString, QString>> requestFolders(const QString &imagepath) const;

    Roots m_roots;
};

} // namespace usws
