/*
 * Converts pictures to and from Windows bitmaps, both as files and as in-memory device-independent
 * bitmaps made of a header block and padded bottom-up rows. Whole images are written through
 * QSaveFile, so the target only changes when the write commits. DibLayout is turned into a header
 * block and read back from one, and dibStride gives the row size both directions share. The pixel
 * functions flip rows between bottom-up DIB order and top-down QImage order.
 */
#include "BitmapFile.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace usws {

namespace {

constexpr int InfoHeaderBytes = 40;
constexpr quint32 BiRgb = 0;
constexpr quint32 BiBitfields = 3;

void put32(QByteArray &block, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, block.data() + offset);
}

void put16(QByteArray &block, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, block.data() + offset);
}

// Picks the QImage format whose bytes match a DIB row of that depth, so rows can be wrapped or
// copied as they are; Format_Invalid marks a depth this code cannot convert.
QImage::Format imageFormatFor(const DibLayout &layout)
{
    switch (layout.bitCount) {
    case 32:
        return QImage::Format_RGB32;
    case 24:
        return QImage::Format_BGR888;
    case 16:
        return layout.rgb555 ? QImage::Format_RGB555 : QImage::Format_RGB16;
    case 8:
        return QImage::Format_Grayscale8;
    default:
        return QImage::Format_Invalid;
    }
}

} // namespace

Status writeBitmapFile(const QImage &image, const QString &path)
{
    if (image.isNull())
        return Status::failure(QStringLiteral("没有图像可写入 %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("无法写入 %1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "BMP");
    if (!writer.write(image)) {
        // Discarding the temporary file leaves the target as it was before the call.
        file.cancelWriting();
        return Status::failure(QStringLiteral("无法写入 %1: %2").arg(path, writer.errorString()));
    }
    if (!file.commit())
        return Status::failure(QStringLiteral("无法写入 %1: %2").arg(path, file.errorString()));
    return {};
}

Status copyAsBitmap(const QString &source, const QString &target)
{
    QImageReader reader(source);
    const QImage image = reader.read();
    if (image.isNull())
        return Status::failure(QStringLiteral("无法读取 %1: %2").arg(source, reader.errorString()));
    return writeBitmapFile(image, target);
}

// Rows are padded to whole 32-bit words: width 5 at 24 bits is 120 bits, (120+31)/32 = 4 words, so
// 16 bytes for 15 bytes of pixels.
int dibStride(int width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

QByteArray buildDibHeader(const DibLayout &layout)
{
    // Depths up to 12 bits get a grey palette of 2^bitCount entries, 16 and 32 bits get three
    // bitfield masks, and 24 bits gets neither.
    int paletteEntries = 0;
    bool masks = false;
    if (layout.bitCount <= 12)
        paletteEntries = 1 << layout.bitCount;
    else if (layout.bitCount == 16 || layout.bitCount == 32)
        masks = true;

    QByteArray block(InfoHeaderBytes + (masks ? 12 : 0) + paletteEntries * 4, '\0');
    put32(block, 0, InfoHeaderBytes);
    put32(block, 4, quint32(layout.width));
    put32(block, 8, quint32(layout.height)); // positive: rows bottom-up
    put16(block, 12, 1);
    put16(block, 14, quint16(layout.bitCount));
    put32(block, 16, masks ? BiBitfields : BiRgb);
    put32(block, 20, quint32(dibStride(layout.width, layout.bitCount) * layout.height));
    put32(block, 32, quint32(paletteEntries));
    if (masks) {
        // The masks follow the 40-byte header at offset 40, where parseDibHeader reads the red
        // mask back to tell 5-5-5 from 5-6-5.
        if (layout.bitCount == 32) {
            put32(block, 40, 0xFF0000);
            put32(block, 44, 0xFF00);
            put32(block, 48, 0xFF);
        } else if (layout.rgb555) {
            put32(block, 40, 0x7C00);
            put32(block, 44, 0x03E0);
            put32(block, 48, 0x001F);
        } else {
            put32(block, 40, 0xF800);
            put32(block, 44, 0x07E0);
            put32(block, 48, 0x001F);
        }
    }
    for (int i = 0; i < paletteEntries; ++i) {
        // The palette is a grey ramp: with 256 entries, entry i is grey i; with 2 entries, they
        // are 0 and 255.
        const quint8 grey = paletteEntries > 1 ? quint8(i * 255 / (paletteEntries - 1)) : 0;
        const int at = InfoHeaderBytes + i * 4;
        block[at] = char(grey);
        block[at + 1] = char(grey);
        block[at + 2] = char(grey);
        block[at + 3] = 0;
    }
    return block;
}

DibLayout parseDibHeader(const uchar *header)
{
    DibLayout layout;
    if (qFromLittleEndian<quint32>(header) != InfoHeaderBytes)
        return layout;
    const int width = int(qFromLittleEndian<quint32>(header + 4));
    const int height = int(qFromLittleEndian<quint32>(header + 8));
    const int bits = qFromLittleEndian<quint16>(header + 14);
    const quint32 compression = qFromLittleEndian<quint32>(header + 16);
    // Height is read unsigned and then cast, so a top-down header with a negative height is
    // rejected here, just like a zero size.
    if (width <= 0 || height <= 0)
        return layout;
    layout.bitCount = bits;
    layout.height = height;
    if (bits == 16 && compression == BiBitfields)
        layout.rgb555 = qFromLittleEndian<quint32>(header + 40) == 0x7C00;
    // A depth with no matching format, such as 4 bits, also ends with width 0, which is the one
    // sign of an unusable header.
    layout.width = imageFormatFor(layout) == QImage::Format_Invalid ? 0 : width;
    return layout;
}

QImage dibToImage(const DibLayout &layout, const uchar *pixels)
{
    const QImage::Format format = imageFormatFor(layout);
    if (format == QImage::Format_Invalid || layout.width <= 0)
        return {};
    // The view wraps the caller's buffer without copying, so its first row is the DIB's bottom
    // row; mirrored() flips it into an image that owns its data, which stays valid after the
    // buffer is freed.
    const QImage view(pixels, layout.width, layout.height, dibStride(layout.width, layout.bitCount), format);
    return view.mirrored().convertToFormat(QImage::Format_RGB32);
}

void imageToDib(const QImage &image, const DibLayout &layout, uchar *pixels)
{
    const QImage::Format format = imageFormatFor(layout);
    if (format == QImage::Format_Invalid)
        return;
    QImage source = image;
    if (source.size() != QSize(layout.width, layout.height))
        source = source.scaled(layout.width, layout.height);
    source = source.convertToFormat(format);
    const int stride = dibStride(layout.width, layout.bitCount);
    const int rowBytes = (layout.width * layout.bitCount + 7) / 8;
    // Image row y goes to buffer row height-1-y; only the pixel bytes are copied, so row padding
    // keeps whatever the buffer held.
    for (int y = 0; y < layout.height; ++y)
        std::memcpy(pixels + qsizetype(layout.height - 1 - y) * stride, source.constScanLine(y), size_t(rowBytes));
}

Status writeDibFile(const QString &path, const uchar *header, int headerBytes, const uchar *pixels, int pixelBytes)
{
    QByteArray fileHeader(14, '\0');
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    put32(fileHeader, 2, quint32(14 + headerBytes + pixelBytes));
    put32(fileHeader, 10, quint32(14 + headerBytes));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("无法写入 %1: %2").arg(path, file.errorString()));
    // QSaveFile remembers a failed write, so commit() below reports it and leaves the target
    // untouched.
    file.write(fileHeader);
    file.write(reinterpret_cast<const char *>(header), headerBytes);
    file.write(reinterpret_cast<const char *>(pixels), pixelBytes);
    if (!file.commit())
        return Status::failure(QStringLiteral("无法写入 %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace usws
