#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace usws {

// Bounds how long one database call may hold its thread. A server that stops
// answering (a paused or hung process, a lost network path the kernel still
// acknowledges) would leave a blocking call waiting for ever, and with it the
// window. The guard's own thread watches the armed call; when its time is up
// it shuts the connection's socket down, the call returns with an error, and
// the connection is reopened before the next statement.
class StatementGuard
{
public:
    static StatementGuard &instance();

    // Arms the guard for the socket `fd` until `limit` from now; returns the
    // ticket to disarm with.
    std::uint64_t arm(int fd, std::chrono::milliseconds limit);
    // Disarms; true when the guard fired for this ticket.
    bool disarm(std::uint64_t ticket);

    ~StatementGuard();

private:
    StatementGuard();
    void run();

    struct Armed
    {
        std::uint64_t ticket = 0;
        int fd = -1;
        std::chrono::steady_clock::time_point deadline;
        bool fired = false;
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Calls of several threads may be armed at once.
    static constexpr int Slots = 16;
    Armed m_armed[Slots];
    std::uint64_t m_next = 1;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace usws
