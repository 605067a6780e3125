#pragma once

#include <QMutex>
#include <QStringList>

#include <thread>

namespace usws {

// The calls a simulated vendor library received, in order, one text per call
// ("VT_SetVideoRevolution(768,576)"). Written from any thread; calls made on
// another thread than the one that created the log (the library's own
// threads) are marked "[thread] ".
class CallLog
{
public:
    CallLog();

    void add(const QString &call);
    QStringList entries() const;
    // The entries whose call name (text before '(') is one of `names`.
    QStringList filtered(const QStringList &names) const;
    // Only the calls made on the creating thread, without the marked ones.
    QStringList ownThreadEntries() const;
    void clear();

    static QString threadMark() { return QStringLiteral("[thread] "); }

private:
    mutable QMutex m_mutex;
    QStringList m_entries;
    std::thread::id m_owner;
};

} // namespace usws
