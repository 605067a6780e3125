#include "CrashHandler.h"

#include "core/AppLog.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace usws {

namespace {

// Prepared at install time: a signal handler may not allocate.
char g_logPath[4096] = {0};

void writeRaw(int fd, const char *text)
{
    if (fd >= 0 && text)
        (void)!::write(fd, text, std::strlen(text));
}

void fatalSignal(int sig)
{
    const int fd = g_logPath[0] ? ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT, 0600) : 2;
    writeRaw(fd, "[fatal]Information>crash>");
    writeRaw(fd, strsignal(sig));
    writeRaw(fd, "\r\n");
    void *frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);
    if (fd > 2)
        ::close(fd);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

QString backtraceText()
{
    void *frames[64];
    const int n = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, n);
    QString out;
    for (int i = 0; symbols && i < n; ++i)
        out += QString::fromLocal8Bit(symbols[i]) + QStringLiteral("\r\n");
    std::free(symbols);
    return out;
}

void onTerminate()
{
    QString reason = QStringLiteral("未处理的异常");
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &ex) {
            reason += QStringLiteral(": ") + QString::fromLocal8Bit(ex.what());
        } catch (...) {
        }
    }
    appLog(QStringLiteral("crash"), reason + QStringLiteral("\r\n") + backtraceText());
    std::abort();
}

} // namespace

void installCrashHandlers()
{
    // The path of today's file; a crash after midnight still lands in a log.
    const QByteArray path = QFile::encodeName(AppLog::instance().filePathFor(QDate::currentDate()));
    std::strncpy(g_logPath, path.constData(), sizeof(g_logPath) - 1);
    // Resolve backtrace's lazy loading now rather than inside a signal handler.
    void *warm[1];
    backtrace(warm, 1);
    std::set_terminate(onTerminate);
    // A stack overflow leaves no stack for the handler: it runs on its own.
    static char alternateStack[256 * 1024];
    stack_t ss{};
    ss.ss_sp = alternateStack;
    ss.ss_size = sizeof(alternateStack);
    ::sigaltstack(&ss, nullptr);
    struct sigaction action
    {};
    action.sa_handler = fatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        ::sigaction(sig, &action, nullptr);
}

} // namespace usws
