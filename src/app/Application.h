#pragma once

namespace usws {

// The whole process: start, message loop, orderly end. Returns the exit code.
int runWorkstation(int argc, char *argv[]);

} // namespace usws
