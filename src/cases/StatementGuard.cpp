/*
 * A watchdog thread that ends database calls running past a deadline. arm puts the socket and
 * deadline in a free slot under the mutex and wakes the thread. run sleeps until the earliest
 * pending deadline and shuts each expired socket down. disarm frees the slot and tells whether it
 * fired.
 */
#include "StatementGuard.h"

#include <sys/socket.h>

namespace usws {

StatementGuard &StatementGuard::instance()
{
    static StatementGuard guard;
    return guard;
}

// m_thread is declared last, so it starts only after the mutex, slots and flags are constructed.
StatementGuard::StatementGuard()
    : m_thread([this] { run(); })
{}

StatementGuard::~StatementGuard()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::uint64_t StatementGuard::arm(int fd, std::chrono::milliseconds limit)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        for (Armed &a : m_armed) {
            if (a.ticket == 0) {
                // Tickets start at 1, leaving 0 for a call that found no free slot.
                ticket = m_next++;
                a = Armed{ticket, fd, std::chrono::steady_clock::now() + limit, false};
                break;
            }
        }
    }
    // Wakes run so that a deadline earlier than the one it sleeps toward takes effect.
    m_wake.notify_all();
    return ticket; // 0: every slot taken, the call runs unguarded
}

bool StatementGuard::disarm(std::uint64_t ticket)
{
    if (ticket == 0)
        return false;
    std::lock_guard lock(m_mutex);
    for (Armed &a : m_armed) {
        if (a.ticket == ticket) {
            const bool fired = a.fired;
            a = Armed{};
            return fired;
        }
    }
    return false;
}

void StatementGuard::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        auto next = std::chrono::steady_clock::time_point::max();
        const auto now = std::chrono::steady_clock::now();
        for (Armed &a : m_armed) {
            // Fired slots stay until disarmed but are skipped, so each socket is shut down only
            // once.
            if (a.ticket == 0 || a.fired)
                continue;
            if (a.deadline <= now) {
                a.fired = true;
                // The blocked call sees its connection end and returns.
                ::shutdown(a.fd, SHUT_RDWR);
            } else if (a.deadline < next) {
                next = a.deadline;
            }
        }
        if (next == std::chrono::steady_clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, next);
    }
}

} // namespace usws
