/*
 * Works out a case's folder from its stored imagepath against three roots and builds image-service
 * requests from that folder. Every folder goes through resolve, which trims and collapses the
 * stored text and hands it to resolveStoredPath with the chosen root and the server's stored root
 * form. subPath maps the local folder back to a relative form through PathMapper, and serverText
 * puts the server root in front of it. requestFolders pairs the local and server forms for the
 * upload and download requests.
 */
#include "CaseImageTransfer.h"

#include "ImageServiceRequest.h"
#include "cases/CaseFolderPaths.h"
#include "core/PathMapper.h"

#include <QDir>
#include <QFileInfo>

namespace usws {

namespace {

// Loops until no doubled pair is left, so four backslashes become two on the first pass and one on
// the second.
QString collapseBackslashes(QString text)
{
    while (text.contains(QStringLiteral("\\\\")))
        text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

} // namespace

CaseImageTransfer::CaseImageTransfer(Roots roots)
    : m_roots(std::move(roots))
{}

Result<QString> CaseImageTransfer::resolve(const QString &root, const QString &imagepath) const
{
    // Old rows hold doubled backslashes, in the root they start with too.
    return resolveStoredPath(root, collapseBackslashes(m_roots.serverImageRoot.trimmed()),
                             collapseBackslashes(imagepath.trimmed()));
}

Result<QString> CaseImageTransfer::localFolder(const QString &imagepath) const
{
    return resolve(m_roots.localImageRoot, imagepath);
}

Result<QString> CaseImageTransfer::subPath(const QString &imagepath) const
{
    const Result<QString> local = localFolder(imagepath);
    if (!local)
        return local;
    return PathMapper(m_roots.localImageRoot).toStored(local.value());
}

Result<QString> CaseImageTransfer::serverFolder(const QString &imagepath) const
{
    // A blank mount is refused before resolving, so nothing is ever resolved against an empty
    // root.
    if (m_roots.serverMount.trimmed().isEmpty())
        return Result<QString>::failure(missingMountText());
    return resolve(m_roots.serverMount, imagepath);
}

Result<QString> CaseImageTransfer::serverText(const QString &imagepath) const
{
    QString root = m_roots.serverImageRoot.trimmed();
    if (root.isEmpty())
        return Result<QString>::failure(QStringLiteral("没有设置服务器图像路径"));
    const Result<QString> sub = subPath(imagepath);
    if (!sub)
        return sub;
    // Trailing separators are cut so that exactly one backslash joins root and sub-path, e.g. root
    // "\\srv\images\" and sub "cs\x\1" give "\\srv\images\cs\x\1".
    while (root.endsWith(QLatin1Char('\\')) || root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + QLatin1Char('\\') + sub.value();
}

Result<std::pair<QString, QString>> CaseImageTransfer::requestFolders(const QString &imagepath) const
{
    // The local folder is checked first, so its error is the one reported when both fail.
    const Result<QString> local = localFolder(imagepath);
    if (!local)
        return Result<std::pair<QString, QString>>::failure(local.error());
    const Result<QString> server = serverText(imagepath);
    if (!server)
        return Result<std::pair<QString, QString>>::failure(server.error());
    return std::make_pair(local.value(), server.value());
}

Result<QString> CaseImageTransfer::uploadRequest(qint64 caseId, const QString &imagepath) const
{
    const auto folders = requestFolders(imagepath);
    if (!folders)
        return Result<QString>::failure(folders.error());
    // Upload gets the local folder first and the server form second.
    return ImageServiceRequest::upload(caseId, folders.value().first, folders.value().second);
}

Result<QString> CaseImageTransfer::downloadRequest(const QString &imagepath) const
{
    const auto folders = requestFolders(imagepath);
    if (!folders)
        return Result<QString>::failure(folders.error());
    // Download gets the two folders in the opposite order: server form first, local folder second.
    return ImageServiceRequest::download(folders.value().second, folders.value().first);
}

} // namespace usws
