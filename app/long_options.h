// What runs on its own, before start-up reads or sets up anything: the help switch as the only
// argument, and the long options (every first argument that starts with "--", and --help or
// --version anywhere, which win over everything else on the line): `korvex --help`,
// `korvex --version`, `korvex --check-list FILE...` and `korvex --inspect [--verbose] [--json]
// [FILE]`.
#pragma once

#include <string>
#include <vector>

namespace app {

// Whether the arguments are one of them: the help switch alone (/? -? /h -h, either case), a
// first argument starting with "--", or --help or --version anywhere. Within a list of
// switches the help switch is a batch switch like the others.
bool IsLongOption(const std::vector<std::string>& args);

// Runs it and returns the exit status (0 fine, 1 problems found, 2 a file could not be read,
// the arguments are wrong or the output could not be written). An unknown long option is said
// with the list of valid ones.
int RunLongOption(const std::vector<std::string>& args);

// "--help, --version, --check-list, --inspect".
std::string ValidLongOptions();

}  // namespace app
