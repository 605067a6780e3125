#pragma once

#include <QDateTime>

namespace usws {

// Slows down guessing at the login window: after five failed attempts in a
// row the next try must wait thirty seconds.
class LoginGuard
{
public:
    static constexpr int MaxFailures = 5;
    static constexpr int WaitSeconds = 30;

    bool mayTry(const QDateTime &now) const { return !m_blockedUntil.isValid() || now >= m_blockedUntil; }
    // Seconds left to wait, 0 when a try is allowed.
    int secondsToWait(const QDateTime &now) const { return mayTry(now) ? 0 : int(now.secsTo(m_blockedUntil)) + 1; }
    void recordFailure(const QDateTime &now)
    {
        if (++m_failures >= MaxFailures) {
            m_blockedUntil = now.addSecs(WaitSeconds);
            m_failures = 0;
        }
    }
    void recordSuccess()
    {
        m_failures = 0;
        m_blockedUntil = {};
    }
    int failures() const { return m_failures; }

private:
    int m_failures = 0;
    QDateTime m_blockedUntil;
};

} // namespace usws
