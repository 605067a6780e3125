// Ends badly on purpose, so that tst_crashlog can read what the crash
// handlers wrote: crash_helper <log folder> segv|overflow|throw
#include "app/CrashHandler.h"
#include "core/AppLog.h"

#include <csignal>
#include <cstring>
#include <stdexcept>

// Recurses until the stack is gone, as a deeply nested document once did.
int overflow(volatile int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    return overflow(depth + 1) + frame[0];
}

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    usws::AppLog::instance().setFolder(QString::fromLocal8Bit(argv[1]));
    usws::installCrashHandlers();
    if (std::strcmp(argv[2], "segv") == 0)
        std::raise(SIGSEGV);
    if (std::strcmp(argv[2], "overflow") == 0)
        return overflow(0);
    throw std::runtime_error("测试异常");
}
