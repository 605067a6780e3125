/*
 * Locates report template files in one folder by bare name and can restore the templates bundled
 * as Qt resources into that folder. Every lookup goes through isBareName, which refuses names with
 * path separators, colons or control characters. listedName maps an older name to a template of
 * the same base name, and resolve turns the result into a full path.
 */
#include "ReportFormatStore.h"

#include "core/AppLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

static void initShippedFormats()
{
    // Q_INIT_RESOURCE has to be called outside any namespace, which is why this helper sits at
    // file level.
    Q_INIT_RESOURCE(shipped_formats);
}

namespace usws {

namespace {

const QString ShippedPrefix = QStringLiteral(":/usws/reportformat/");

} // namespace

ReportFormatStore::ReportFormatStore(QString folder)
    : m_folder(std::move(folder))
{}

QString ReportFormatStore::missingText()
{
    return QStringLiteral("报告格式文件不存在,请确保报告格式正确!");
}

QStringList ReportFormatStore::formats() const
{
    QDir dir(m_folder);
    QStringList names = dir.entryList({QLatin1Char('*') + extension()}, QDir::Files, QDir::Name);
    return names;
}

bool ReportFormatStore::isBareName(const QString &name)
{
    // Blank names, "." and ".." are refused, as is any name with a slash, backslash, colon or
    // control character.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

Result<QString> ReportFormatStore::listedName(const QString &name) const
{
    if (!isBareName(name) || m_folder.isEmpty())
        return Result<QString>::failure(missingText());
    const QDir dir(m_folder);
    if (name.endsWith(extension(), Qt::CaseInsensitive) && QFileInfo(dir.filePath(name)).isFile())
        return name;
    // An older name finds the template of the same base name.
    const QString base = QFileInfo(name).completeBaseName();
    const QString modern = base + extension();
    if (!base.isEmpty() && QFileInfo(dir.filePath(modern)).isFile())
        return modern;
    return Result<QString>::failure(missingText());
}

Result<QString> ReportFormatStore::resolve(const QString &name) const
{
    const Result<QString> listed = listedName(name);
    if (!listed)
        return listed;
    return QDir(m_folder).filePath(listed.value());
}

QStringList ReportFormatStore::shippedFormats()
{
    initShippedFormats();
    return QDir(ShippedPrefix).entryList(QDir::Files, QDir::Name);
}

Result<QStringList> ReportFormatStore::restoreShipped() const
{
    // Existing files with the same names are overwritten. The first failure stops the loop and
    // leaves the earlier files written.
    if (!QDir().mkpath(m_folder))
        return Result<QStringList>::failure(QStringLiteral("无法创建报告格式目录: ") + m_folder);
    QStringList written;
    for (const QString &name : shippedFormats()) {
        QFile source(ShippedPrefix + name);
        if (!source.open(QIODevice::ReadOnly))
            return Result<QStringList>::failure(source.errorString());
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the old file in place.
        QSaveFile target(QDir(m_folder).filePath(name));
        if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 || !target.commit())
            return Result<QStringList>::failure(target.errorString());
        written << name;
    }
    appLog(QStringLiteral("恢复默认的报告格式"), written.join(QLatin1Char(',')));
    return written;
}

} // namespace usws
