/*
 * Keeps a mutex-guarded list of call texts. add() prefixes the thread mark to calls from any
 * thread other than the constructing one, and the readers work on a copy taken under the lock.
 */
#include "CallLog.h"

namespace usws {

CallLog::CallLog()
    : m_owner(std::this_thread::get_id())
{}

void CallLog::add(const QString &call)
{
    const bool foreign = std::this_thread::get_id() != m_owner;
    QMutexLocker lock(&m_mutex);
    m_entries.append(foreign ? threadMark() + call : call);
}

QStringList CallLog::ownThreadEntries() const
{
    QStringList out;
    for (const QString &entry : entries()) {
        if (!entry.startsWith(threadMark()))
            out.append(entry);
    }
    return out;
}

QStringList CallLog::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

QStringList CallLog::filtered(const QStringList &names) const
{
    QStringList out;
    for (const QString &entry : entries()) {
        // Marked entries keep the mark in their name, so "[thread] X(...)" does not match "X"; an
        // entry without '(' is compared whole.
        if (names.contains(entry.section(QLatin1Char('('), 0, 0)))
            out.append(entry);
    }
    return out;
}

void CallLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

} // namespace usws
