#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QImage>

namespace usws {

// Writes `image` as a Windows bitmap file, atomically: a reader never sees a
// half-written file and a failed write leaves no file behind.
Status writeBitmapFile(const QImage &image, const QString &path);

// Reads a bitmap (or any picture Qt reads) and writes it again as a bitmap to
// `target`; used where a library leaves its frame in an intermediate file.
Status copyAsBitmap(const QString &source, const QString &target);

// A device-independent bitmap in memory: the header block (BITMAPINFOHEADER,
// then colour masks or palette) and bottom-up pixel rows padded to 4 bytes.
struct DibLayout
{
    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool rgb555 = false; // 16-bit only: 5-5-5 instead of 5-6-5
};

// Builds the header block for a layout; see okseries for where it is used.
QByteArray buildDibHeader(const DibLayout &layout);
int dibStride(int width, int bitCount);
// Reads back the layout from a header block; width 0 when it is not understood.
DibLayout parseDibHeader(const uchar *header);
// Pixels of a bottom-up DIB to a top-down QImage (copied).
QImage dibToImage(const DibLayout &layout, const uchar *pixels);
// A top-down image to the pixel rows of a DIB of the given layout.
void imageToDib(const QImage &image, const DibLayout &layout, uchar *pixels);
// A whole bitmap file from a header block and its pixels.
Status writeDibFile(const QString &path, const uchar *header, int headerBytes, const uchar *pixels, int pixelBytes);

} // namespace usws
