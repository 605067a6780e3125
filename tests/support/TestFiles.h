#pragma once

// Folders, files and pictures that tests lay out and read back.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace usws::testing {

// Writes `bytes` to `path`, making its folder first.
inline void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// The file's bytes, or "missing" when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

// A small JPEG of one colour, making its folder first.
inline void writePicture(const QString &path, Qt::GlobalColor colour = Qt::darkGreen)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(colour);
    QVERIFY2(img.save(path, "JPG"), qPrintable(path));
}

// Every file below `dir`, hidden ones included, relative to it and sorted.
inline QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace usws::testing
