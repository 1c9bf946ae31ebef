// Running a command line through the command processor.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Runs the command line through /bin/sh -c and waits for it. Returns the exit status, or -1
// when it could not be started.
int RunCommandLine(const std::string& command_line);

// The argument quoted for /bin/sh so that it stays one word whatever it holds.
std::string ShellQuote(std::string_view argument);

}  // namespace platform
