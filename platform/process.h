// Running a command line through the command processor.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Runs the command line through /bin/sh -c and waits for it. Meanwhile Ctrl-C and Ctrl-\ are
// the child's alone, and a SIGTERM or SIGHUP is passed on to the child and acts here only once
// it has ended. Returns the exit status, or -1 when it could not be started.
int RunCommandLine(const std::string& command_line);

// Whether RunCommandLine's status says the program never ran: not started, or the shell could
// not execute it (126) or find it (127).
constexpr bool NeverRan(int status) {
  return status < 0 || status == 126 || status == 127;
}

// The argument quoted for /bin/sh so that it stays one word whatever it holds.
std::string ShellQuote(std::string_view argument);

}  // namespace platform
