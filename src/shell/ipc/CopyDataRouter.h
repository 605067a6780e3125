#pragma once

#include "IpcProtocol.h"

#include <QList>
#include <QString>

#include <functional>

namespace usws {

// Routes copied-data texts (message 74) to their actions. A text's first five
// characters select its route. A prefix route takes every text that starts
// with its key ("tietu…"); an exact route takes only its whole text
// ("YYZ#TRUE", not "YYZ#TRUE "). A text no route takes is answered "unknown".
class CopyDataRouter
{
public:
    using Action = std::function<IpcReply(const QString &text)>;

    // `key` must be five characters long.
    void addPrefix(const QString &key, Action action);
    void addExact(const QString &text, Action action);
    // Removes the route registered under `keyOrText`.
    void remove(const QString &keyOrText);
    bool hasRoute(const QString &keyOrText) const;

    IpcReply dispatch(const QString &text) const;

private:
    struct Route
    {
        QString match;
        bool exact = false;
        Action action;
    };
    QList<Route> m_routes;
};

} // namespace usws
