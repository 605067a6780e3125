// Ends badly on purpose, so that tst_crashlog can read what the crash
// handlers wrote: crash_helper <log folder> segv|throw
#include "app/CrashHandler.h"
#include "core/AppLog.h"

#include <csignal>
#include <cstring>
#include <stdexcept>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    usws::AppLog::instance().setFolder(QString::fromLocal8Bit(argv[1]));
    usws::installCrashHandlers();
    if (std::strcmp(argv[2], "segv") == 0)
        std::raise(SIGSEGV);
    throw std::runtime_error("测试异常");
}
