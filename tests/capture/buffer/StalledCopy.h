#pragma once

#include "capture/buffer/FolderCopy.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QString>

namespace usws::testing {

// A copy that stalls on one file, as a read from a hung share does, until
// the test lets it go on.
struct StalledCopy
{
    QString stallOn; // file name
    QSemaphore entered;
    QSemaphore released;

    FolderCopy::CopyFile copier()
    {
        return [this](const QString &from, const QString &to) {
            if (QFileInfo(from).fileName() == stallOn) {
                entered.release();
                released.acquire();
            }
            return FolderCopy::copyNewFile(from, to);
        };
    }
};

} // namespace usws::testing
