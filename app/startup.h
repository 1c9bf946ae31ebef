// The start and end of a korvex run.
#pragma once

#include <string>
#include <vector>

namespace app {

// Loads KORVEX.DAT and KORVEX.CFG from the current directory (running the setup dialogs
// when one is missing), runs the menu or the switches in `args`, removes the work files of
// the network directory and returns the exit status.
int RunKorvex(const std::vector<std::string>& args);

}  // namespace app
