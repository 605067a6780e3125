#pragma once

namespace usws {

// Writes the reason and a backtrace of an unhandled exception or a fatal
// signal to the day's log before the process ends.
void installCrashHandlers();

} // namespace usws
