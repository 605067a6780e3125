#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

class QRandomGenerator;

namespace usws {

class ConfigStore;

// The name part between "c" and ".jpg": the time as "hhmmss" (00-23 hours)
// and a number 0..9998 without leading zeros. The generator is never
// re-seeded, so two stills of one second draw independent numbers.
QString newImageName(const QTime &time, QRandomGenerator &generator);

// The capture rectangle as stored (left, top, width, height; defaults 0, 0,
// 768, 0).
QRect readCropRect(ConfigStore &params);

// The stored picture: the rectangle of the frame. An empty rectangle
// (the stored height is 0 until the capture-area dialog sets one) means the
// whole frame. Parts of the rectangle outside the frame stay black, so the
// still always has the size the user set.
QImage cropFrame(const QImage &frame, const QRect &rect);

// The strip's small picture of a still.
QImage thumbnailOf(const QImage &image, const QSize &size = QSize(120, 90));

// Baseline JPEG at quality 90, 24-bit colour.
Result<QByteArray> encodeJpeg(const QImage &image, int quality = 90);

// The step that gives the finished temporary file its final name, with the
// contract of link(2): 0, or -1 with errno set. Shares without hard links
// answer EPERM or EOPNOTSUPP; tests put in a step that does the same.
using LinkStep = int (*)(const char *from, const char *to);

// Writes `bytes` into `folder` under the first name `nameFor(attempt)` that
// does not exist yet. The content is written to a hidden temporary file first
// and then linked to the final name, so a reader never sees half a file and an
// existing still is never replaced. Where the folder's file system has no hard
// links, the final name is created exclusively and written instead. Returns
// the full path. `link` is link(2) unless given.
Result<QString> commitExclusive(const QByteArray &bytes, const QString &folder,
                                const std::function<QString(int attempt)> &nameFor, LinkStep link = nullptr);

// A captured still: "c" + newImageName + ".jpg" in the folder, drawn again on a clash.
Result<QString> storeStill(const QByteArray &jpeg, const QString &folder, const QTime &time,
                           QRandomGenerator &generator);

// A copy for the picture buffer: "c" + "yyyyMMddhhmmsszzz" + ".jpg" in
// `bufferFolder`, created when missing; on a clash the next millisecond is
// taken, so nothing in the buffer is overwritten.
Result<QString> copyToBuffer(const QString &sourcePath, const QString &bufferFolder, const QDateTime &now);

// The stills of a case folder ("c*.jpg", any letter case), sorted by name,
// which is capture order within a day.
QStringList stillsInFolder(const QString &folder);

} // namespace usws
