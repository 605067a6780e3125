/*
 * Keeps six picture boxes, each with an image, the path it came from and a changed flag, and moves
 * them between memory and the rptN.jpg files of a case folder. Every edit goes through setPicture,
 * which marks the box as changed and emits changed(box), so clear, move and load all notify
 * viewers. load() fills the boxes and then resets every flag. save() refuses while a gap exists
 * and otherwise rewrites the files.
 */
#include "PrintBoxSet.h"

#include "ReportContract.h"
#include "core/AppLog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

namespace usws {

PrintBoxSet::PrintBoxSet(QObject *parent)
    : QObject(parent)
{}

QImage PrintBoxSet::picture(int box) const
{
    // Box numbers are 1-based and map to index box - 1. A number out of range gives a null image.
    return valid(box) ? m_pictures[box - 1] : QImage();
}

bool PrintBoxSet::isEmpty(int box) const
{
    // A box number out of range counts as empty.
    return !valid(box) || m_pictures[box - 1].isNull();
}

int PrintBoxSet::filledCount() const
{
    int n = 0;
    for (const QImage &p : m_pictures)
        n += p.isNull() ? 0 : 1;
    return n;
}

QString PrintBoxSet::source(int box) const
{
    return valid(box) ? m_sources[box - 1] : QString();
}

void PrintBoxSet::setPicture(int box, const QImage &picture, const QString &source)
{
    if (!valid(box))
        return;
    m_pictures[box - 1] = picture;
    // Emptying a box also drops its source, so a caption never shows the path of a picture that is
    // gone.
    m_sources[box - 1] = picture.isNull() ? QString() : source;
    m_changed[box - 1] = true;
    Q_EMIT changed(box);
}

Status PrintBoxSet::loadFile(int box, const QString &path)
{
    if (!valid(box))
        return Status::failure(QStringLiteral("没有这个图片盒"));
    const QImage image = ReportContract::loadPicture(path);
    if (image.isNull())
        return Status::failure(QStringLiteral("无法读取图片: ") + path);
    setPicture(box, image, path);
    return {};
}

void PrintBoxSet::clear(int box)
{
    // Clearing is setPicture with a null image, so it also marks the box as changed and emits the
    // signal.
    setPicture(box, QImage());
}

void PrintBoxSet::clearAll()
{
    // Boxes that are already empty are skipped, so they emit nothing and keep their changed flag.
    for (int box = 1; box <= Count; ++box)
        if (!isEmpty(box))
            clear(box);
}

void PrintBoxSet::move(int from, int to)
{
    // Dropping an empty box, or dropping a box onto itself, does nothing. A filled target is
    // overwritten, not swapped.
    if (!valid(from) || !valid(to) || from == to || isEmpty(from))
        return;
    const QImage picture = m_pictures[from - 1];
    const QString source = m_sources[from - 1];
    setPicture(to, picture, source);
    clear(from);
}

QList<int> PrintBoxSet::gaps() const
{
    QList<int> empty;
    const int filled = filledCount();
    // Only boxes up to the filled count are checked. With boxes 1, 3 and 6 filled, the count is 3
    // and the result is [2]. Empty boxes above the count are not gaps.
    for (int box = 1; box <= filled; ++box)
        if (isEmpty(box))
            empty << box;
    return empty;
}

QString PrintBoxSet::gapText(int box)
{
    return QStringLiteral("报告图片[%1]为空,请重新选择要打印的图片,尽量不要为空!").arg(box);
}

QString PrintBoxSet::reportPictureList() const
{
    QStringList names;
    for (int box = 1; box <= Count; ++box)
        if (!isEmpty(box))
            names << fileName(box);
    return names.join(QLatin1Char(';'));
}

Status PrintBoxSet::save(const QString &dir, bool useOutDir) const
{
    const QList<int> missing = gaps();
    if (!missing.isEmpty())
        return Status::failure(gapText(missing.first()));
    QStringList folders{dir};
    if (useOutDir)
        folders << QDir(dir).filePath(QStringLiteral("out"));
    for (const QString &folder : folders) {
        if (!QDir().mkpath(folder))
            return Status::failure(QStringLiteral("无法创建目录: ") + folder);
        for (int box = 1; box <= Count; ++box) {
            const QString path = QDir(folder).filePath(fileName(box));
            if (isEmpty(box)) {
                // An empty box's old file is removed, so a later load() does not bring the picture
                // back.
                if (QFile::exists(path) && !QFile::remove(path))
                    return Status::failure(QStringLiteral("无法删除: ") + path);
                continue;
            }
            // QSaveFile replaces the target only on commit, so a failed write leaves that box's
            // previous file intact. Boxes and folders handled earlier stay written.
            QSaveFile file(path);
            QImageWriter writer(&file, "jpg");
            writer.setQuality(90);
            if (!file.open(QIODevice::WriteOnly) ||
                !writer.write(m_pictures[box - 1].convertToFormat(QImage::Format_RGB32)) || !file.commit())
                return Status::failure(QStringLiteral("无法保存: ") + path);
        }
    }
    return {};
}

void PrintBoxSet::load(const QString &dir)
{
    for (int box = 1; box <= Count; ++box) {
        const QString path = QDir(dir).filePath(fileName(box));
        const QImage image = QFile::exists(path) ? ReportContract::loadPicture(path) : QImage();
        // The box is set when the file gave a picture, or when it gave none but the box holds one,
        // which empties the box. An empty box with no usable file is left alone and emits nothing.
        if (image.isNull() != isEmpty(box) || !image.isNull())
            setPicture(box, image, image.isNull() ? QString() : path);
    }
    // The flags are reset after the setPicture calls, so loaded pictures count as unchanged.
    markSaved();
}

QByteArray PrintBoxSet::jpeg(int box) const
{
    if (isEmpty(box))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    // A failed encode is logged and returns empty bytes, the same result as an empty box.
    if (!writer.write(m_pictures[box - 1].convertToFormat(QImage::Format_RGB32))) {
        appLog(QStringLiteral("打印图片"), QStringLiteral("%1: %2").arg(fileName(box), writer.errorString()));
        return {};
    }
    return bytes;
}

} // namespace usws
