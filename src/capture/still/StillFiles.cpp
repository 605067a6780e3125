#include "StillFiles.h"

#include "config/SettingsCatalogue.h"
#include "core/AtomicFile.h"
#include "core/ConfigStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace usws {

QString newImageName(const QTime &time, QRandomGenerator &generator)
{
    return time.toString(QStringLiteral("hhmmss")) + QString::number(generator.bounded(9999));
}

QRect readCropRect(ConfigStore &params)
{
    return QRect(storedInt(params, keys::ImageCutLeft), storedInt(params, keys::ImageCutTop),
                 storedInt(params, keys::ImageCutWidth), storedInt(params, keys::ImageCutHeight));
}

QImage cropFrame(const QImage &frame, const QRect &rect)
{
    if (frame.isNull())
        return {};
    // No format conversion: the JPEG encoder takes 32-bit frames directly and
    // writes 24-bit colour, and a conversion would cost as much as the encoding.
    if (rect.width() <= 0 || rect.height() <= 0)
        return frame;
    const QRect inside = rect.intersected(frame.rect());
    if (inside == rect)
        return frame.copy(rect);
    QImage out(rect.size(), frame.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    out.fill(Qt::black);
    if (!inside.isEmpty()) {
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(inside.topLeft() - rect.topLeft(), frame, inside);
    }
    return out;
}

QImage thumbnailOf(const QImage &image, const QSize &size)
{
    if (image.isNull())
        return {};
    // A cheap reduction to twice the size first: a smooth scale straight from
    // a full-HD frame costs tens of milliseconds.
    const QImage half = image.width() > 4 * size.width()
                            ? image.scaled(size * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            : image;
    return half.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Result<QByteArray> encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return Result<QByteArray>::failure(QStringLiteral("没有图像可保存"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image))
        return Result<QByteArray>::failure(writer.errorString());
    return bytes;
}

namespace {
// Makes a new name in `folder` durable.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
// A capture killed between writing and linking leaves its temporary file;
// one older than any capture in progress is ours to remove.
void removeStaleTemporaries(const QString &folder)
{
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-600);
    const QFileInfoList left =
        QDir(folder).entryInfoList({QStringLiteral(".still-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &f : left) {
        if (f.lastModified() < settled)
            QFile::remove(f.absoluteFilePath());
    }
}
} // namespace

Result<QString> commitExclusive(const QByteArray &bytes, const QString &folder,
                                const std::function<QString(int attempt)> &nameFor, LinkStep link)
{
    if (!link)
        link = &::link;
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return Result<QString>::failure(QStringLiteral("无法创建目录 %1").arg(folder));
    removeStaleTemporaries(folder);
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".still-XXXXXX")));
    if (!temp.open())
        return Result<QString>::failure(temp.errorString());
    // A still is read by the peers that share the storage root (image
    // service, other stations): it takes the process umask like the case
    // folder, not the private mode of a temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(temp.handle(), 0666 & ~mask);
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return Result<QString>::failure(diskErrorText(folder, bytes.size(), temp.errorString()));
    // The bytes reach the disk before the name does: after a power loss a
    // still's name never stands over an empty file.
    if (::fsync(temp.handle()) != 0)
        return Result<QString>::failure(
            diskErrorText(folder, bytes.size(), QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString target = QDir(folder).filePath(nameFor(attempt));
        if (link(tempName.constData(), QFile::encodeName(target).constData()) == 0) {
            syncFolder(folder);
            return target;
        }
        if (errno == EEXIST)
            continue;
        // File systems without hard links (some network shares): exclusive creation.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV || errno == EMLINK) {
            QFile out(target);
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (out.exists())
                    continue;
                return Result<QString>::failure(out.errorString());
            }
            if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0) {
                const QString error = diskErrorText(folder, bytes.size(), out.errorString());
                out.remove();
                return Result<QString>::failure(error);
            }
            out.close();
            syncFolder(folder);
            return target;
        }
        return Result<QString>::failure(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return Result<QString>::failure(QStringLiteral("找不到空闲的文件名"));
}

Result<QString> storeStill(const QByteArray &jpeg, const QString &folder, const QTime &time,
                           QRandomGenerator &generator)
{
    return commitExclusive(jpeg, folder, [&](int) {
        return QStringLiteral("c") + newImageName(time, generator) + QStringLiteral(".jpg");
    });
}

Result<QString> copyToBuffer(const QString &sourcePath, const QString &bufferFolder, const QDateTime &now)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return Result<QString>::failure(QStringLiteral("%1: %2").arg(sourcePath, source.errorString()));
    const QByteArray bytes = source.readAll();
    return commitExclusive(bytes, bufferFolder, [&](int attempt) {
        return QStringLiteral("c") + now.addMSecs(attempt).toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
               QStringLiteral(".jpg");
    });
}

QStringList stillsInFolder(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("c*.jpg")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    const QFileInfoList files = dir.entryInfoList();
    for (const QFileInfo &f : files)
        paths << f.absoluteFilePath();
    return paths;
}

} // namespace usws
