/*
 * Writes a byte buffer to a file through QSaveFile in 64 KiB chunks and compares each chunk's
 * written count with its size. It then flushes and commits, and any shortfall cancels the save. A
 * process-wide fault switch, read on every chunk, lets tests force outright or one-byte-short
 * writes. Every failure text passes through diskErrorText, which swaps the reason for a full-disk
 * message when the volume has fewer free bytes than the buffer.
 */
#include "AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <atomic>

namespace usws {

namespace {

// Shared by every write in the process; being atomic, it can be set and read from different
// threads without a data race.
std::atomic<AtomicWriteFault> g_fault{AtomicWriteFault::None};

constexpr qint64 ChunkBytes = 64 * 1024;

// Short writes size - 1 bytes, so a 65536-byte chunk reports 65535 and the caller sees a count
// mismatch with no error string set.
qint64 writeChunk(QSaveFile &file, const char *data, qint64 size)
{
    switch (g_fault.load()) {
    case AtomicWriteFault::Fail:
        return -1;
    case AtomicWriteFault::Short:
        return size > 0 ? file.write(data, size - 1) : 0;
    case AtomicWriteFault::None:
        break;
    }
    return file.write(data, size);
}

} // namespace

void setAtomicWriteFaultForTest(AtomicWriteFault fault)
{
    g_fault.store(fault);
}

QString diskErrorText(const QString &folder, qint64 bytesNeeded, const QString &fallback)
{
    QStorageInfo storage(folder);
    storage.refresh();
    // A negative bytesAvailable means unknown and keeps the fallback; qMax makes an empty write
    // still report a full disk when not one byte is free.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < qMax<qint64>(bytesNeeded, 1))
        return QStringLiteral("磁盘空间已满");
    return fallback;
}

Status writeFileAtomically(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    const QString folder = QFileInfo(path).absolutePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(diskErrorText(folder, bytes.size(), file.errorString()));
    if (permissions != QFileDevice::Permissions() && !file.setPermissions(permissions)) {
        file.cancelWriting();
        return Status::failure(file.errorString());
    }
    // For 150000 bytes the loop writes 65536, 65536 and 18928; an empty buffer skips the loop and
    // commits an empty file.
    for (qint64 at = 0; at < bytes.size(); at += ChunkBytes) {
        const qint64 size = qMin(ChunkBytes, bytes.size() - at);
        const qint64 written = writeChunk(file, bytes.constData() + at, size);
        if (written != size) {
            const QString why =
                written < 0
                    ? file.errorString()
                    : QStringLiteral("只写入了 %1 / %2 字节").arg(at + qMax<qint64>(written, 0)).arg(bytes.size());
            file.cancelWriting();
            return Status::failure(diskErrorText(folder, bytes.size(), why));
        }
    }
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Status::failure(diskErrorText(folder, bytes.size(), why));
    }
    // commit() syncs the temporary file before it takes the target's name.
    if (!file.commit())
        return Status::failure(diskErrorText(folder, bytes.size(), file.errorString()));
    return {};
}

} // namespace usws
