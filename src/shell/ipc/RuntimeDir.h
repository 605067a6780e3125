#pragma once

#include "core/Result.h"

#include <QString>

namespace usws {

// The per-user folder that holds the live endpoint of a running workstation:
// the hand-off file, the endpoint's socket, the instance lock and the peers'
// sockets. It is "$XDG_RUNTIME_DIR/usws" when the session provides a runtime
// directory, else "run" inside the station directory. Outside programs find
// the workstation through the hand-off file in this folder.
class RuntimeDir
{
public:
    RuntimeDir() = default;
    explicit RuntimeDir(const QString &path)
        : m_path(path)
    {}

    // Where the folder is for this session and station (nothing is created).
    static RuntimeDir locate(const QString &stationDir);

    // Creates the folder with mode 0700 when missing. An existing folder must
    // be a real directory owned by us; a wider mode is narrowed to 0700.
    static Result<RuntimeDir> prepare(const QString &stationDir);

    QString path() const { return m_path; }
    bool isValid() const { return !m_path.isEmpty(); }

    QString handoffFile() const;
    QString endpointSocket() const;
    QString lockFile() const;
    QString peersDir() const;
    // Socket of the peer window named `title`; "/" and NUL become "_".
    QString peerSocket(const QString &title) const;

    // Creates a private folder (0700) or checks an existing one.
    static Status ensurePrivateDir(const QString &path);

private:
    QString m_path;
};

} // namespace usws
