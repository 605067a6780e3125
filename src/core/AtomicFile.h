#pragma once

#include "Result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace usws {

// Replaces a whole file at once: the bytes go to a temporary file beside the
// target, every write and the flush are checked against what was asked, and
// only a complete, synced file takes the target's name. Any failure leaves
// the old file exactly as it was. A Qt 6.4 save file can report a short write
// without an error and still commit, so counts are compared here.
//
// `permissions`, when given, are set on the temporary file before the first
// byte, so that a secret is never readable by others, not even briefly.
Status writeFileAtomically(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

// Why a write to `folder` failed, in words for the user: a full disk is named
// as such; otherwise `fallback`.
QString diskErrorText(const QString &folder, qint64 bytesNeeded, const QString &fallback);

// Test seam: makes the next writes of writeFileAtomically fail outright or
// come up one byte short, as a full disk does.
enum class AtomicWriteFault { None, Fail, Short };
void setAtomicWriteFaultForTest(AtomicWriteFault fault);

} // namespace usws
