/*
 * Builds the one-line file-transfer requests. Each folder goes through field first, which trims it
 * and refuses empty text or any delimiter, CR, LF or NUL, so every built line carries exactly the
 * fields its prefix names.
 */
#include "ImageServiceRequest.h"

namespace usws::ImageServiceRequest {

Result<QString> field(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return Result<QString>::failure(QStringLiteral("发送内容为空，抛弃！"));
    for (const QChar c : v) {
        // A NUL is named as "\0" in the message because the character itself would not print.
        if (delimiters().contains(c) || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return Result<QString>::failure(QStringLiteral("文件传输请求中不能含有字符 \"%1\": %2")
                                                .arg(c == QChar(0) ? QStringLiteral("\\0") : QString(c), v));
    }
    return v;
}

Result<QString> upload(qint64 caseId, const QString &localFolder, const QString &serverFolder)
{
    // Ids of zero or below are refused before either folder is looked at.
    if (caseId <= 0)
        return Result<QString>::failure(QStringLiteral("病例编号无效"));
    const Result<QString> local = field(localFolder);
    if (!local)
        return local;
    const Result<QString> server = field(serverFolder);
    if (!server)
        return server;
    // For case 42, local "D:\img\42" and server "srv\42" this gives "UP^<42>D:\img\42|srv\42".
    return QStringLiteral("UP^<") + QString::number(caseId) + QLatin1Char('>') + local.value() + QLatin1Char('|') +
           server.value();
}

Result<QString> download(const QString &serverFolder, const QString &localFolder)
{
    const Result<QString> server = field(serverFolder);
    if (!server)
        return server;
    const Result<QString> local = field(localFolder);
    if (!local)
        return local;
    return QStringLiteral("DW^") + server.value() + QLatin1Char('|') + local.value();
}

} // namespace usws::ImageServiceRequest
