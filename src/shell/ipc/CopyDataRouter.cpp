/*
 * Keeps an ordered list of routes, each a match string, an exact flag and an action. Adding under
 * a match string already present replaces the old route, and dispatch runs the first route in list
 * order that takes the text.
 */
#include "CopyDataRouter.h"

namespace usws {

void CopyDataRouter::addPrefix(const QString &key, Action action)
{
    Q_ASSERT(key.size() == ipc::CopyDataKeyLength);
    remove(key);
    m_routes.append({key, false, std::move(action)});
}

void CopyDataRouter::addExact(const QString &text, Action action)
{
    remove(text);
    m_routes.append({text, true, std::move(action)});
}

void CopyDataRouter::remove(const QString &keyOrText)
{
    m_routes.removeIf([&](const Route &r) { return r.match == keyOrText; });
}

bool CopyDataRouter::hasRoute(const QString &keyOrText) const
{
    for (const Route &r : m_routes)
        if (r.match == keyOrText)
            return true;
    return false;
}

IpcReply CopyDataRouter::dispatch(const QString &text) const
{
    // A text under five characters is answered unknown even when an exact route would match it
    // whole.
    if (text.size() < ipc::CopyDataKeyLength)
        return IpcReply::Unknown;
    const QStringView key = QStringView(text).left(ipc::CopyDataKeyLength);
    for (const Route &r : m_routes) {
        const bool taken = r.exact ? text == r.match : key == r.match;
        if (taken) {
            // Copied before the call, so an action that removes or replaces its own route does not
            // destroy the function it is running.
            const Action action = r.action;
            return action(text);
        }
    }
    return IpcReply::Unknown;
}

} // namespace usws
