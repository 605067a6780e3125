#include "CaseImageTransfer.h"

#include "ImageServiceRequest.h"
#include "cases/CaseFolderPaths.h"
#include "core/PathMapper.h"

#include <QDir>
#include <QFileInfo>

namespace usws {

namespace {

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

Result<QString> CaseImageTransfer::subPath(const QString &imagepath) const
{
    QString rel = collapseBackslashes(imagepath.trimmed());
    const QString server = collapseBackslashes(m_roots.serverImageRoot.trimmed());
    if (!server.isEmpty() && rel.startsWith(server, Qt::CaseInsensitive))
        rel = rel.mid(server.size());
    if (rel.startsWith(QLatin1Char('\\')))
        rel = rel.mid(1);
    if (rel.isEmpty())
        return Result<QString>::failure(QStringLiteral("病例路径为空"));
    const Status st = PathMapper::checkStored(rel);
    if (!st)
        return Result<QString>::failure(st.error());
    return rel;
}

Result<QString> CaseImageTransfer::localFolder(const QString &imagepath) const
{
    const Result<QString> sub = subPath(imagepath);
    if (!sub)
        return sub;
    return resolveStoredPath(m_roots.localImageRoot, {}, sub.value());
}

Result<QString> CaseImageTransfer::serverFolder(const QString &imagepath) const
{
    if (m_roots.serverMount.trimmed().isEmpty())
        return Result<QString>::failure(missingMountText());
    const Result<QString> sub = subPath(imagepath);
    if (!sub)
        return sub;
    return resolveStoredPath(m_roots.serverMount, {}, sub.value());
}

Result<QString> CaseImageTransfer::serverText(const QString &imagepath) const
{
    QString root = m_roots.serverImageRoot.trimmed();
    if (root.isEmpty())
        return Result<QString>::failure(QStringLiteral("没有设置服务器图像路径"));
    const Result<QString> sub = subPath(imagepath);
    if (!sub)
        return sub;
    while (root.endsWith(QLatin1Char('\\')) || root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + QLatin1Char('\\') + sub.value();
}

Result<QString> CaseImageTransfer::uploadRequest(qint64 caseId, const QString &imagepath) const
{
    const Result<QString> local = localFolder(imagepath);
    if (!local)
        return local;
    const Result<QString> server = serverText(imagepath);
    if (!server)
        return server;
    return ImageServiceRequest::upload(caseId, local.value(), server.value());
}

Result<QString> CaseImageTransfer::downloadRequest(const QString &imagepath) const
{
    const Result<QString> local = localFolder(imagepath);
    if (!local)
        return local;
    const Result<QString> server = serverText(imagepath);
    if (!server)
        return server;
    return ImageServiceRequest::download(server.value(), local.value());
}

} // namespace usws
