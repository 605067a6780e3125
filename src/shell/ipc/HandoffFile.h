#pragma once

#include "core/Result.h"

#include <QString>

namespace usws {

// The file through which outside programs (the calling program, the HIS
// component) find the running workstation and leave it values, in place of
// the per-user registry key "VuzorUrezAzu":
//
//   [VuzorUrezAzu]
//   RevFromHandle=<absolute path of the endpoint socket>
//   RevHisPortMsg=1125
//   RevJiaoHaoMsg=1126
//   jhid=<registration id, written by the calling program>
//
// The file is private to the user (0600) and replaced atomically, so a reader
// never sees half a file.
class HandoffFile
{
public:
    explicit HandoffFile(const QString &path)
        : m_path(path)
    {}

    QString path() const { return m_path; }

    // Publishes the endpoint. A "jhid" already in the file is kept: the
    // calling program may have written it before we rewrite the file.
    Status publish(const QString &endpointSocket);
    // Sets "jhid", as the outside calling program does before it sends 1126.
    Status writeJhid(const QString &jhid);
    Status remove();

    bool exists() const;
    QString endpointSocket() const;
    QString jhid() const;
    quint32 hisMessage() const;
    quint32 callingMessage() const;

    static constexpr char16_t Section[] = u"VuzorUrezAzu";

private:
    Status writeValues(const QString &endpointSocket, const QString &jhid, bool hasJhid);

    QString m_path;
};

} // namespace usws
