// The long options that run on their own, before start-up reads or sets up anything:
// `korvex --check-list FILE...` and `korvex --inspect [--verbose] [--json] [FILE]`.
#pragma once

#include <string>
#include <vector>

namespace app {

// Whether the first argument is one of them.
bool IsLongOption(const std::vector<std::string>& args);

// Runs it and returns the exit status (0 fine, 1 problems found, 2 a file could not be read or
// the arguments are wrong).
int RunLongOption(const std::vector<std::string>& args);

}  // namespace app
