// Stand-in for the interactive screens until they are built: a start that needs one says so
// plainly and ends; batch mode without a setup switch needs none.
#include <cstdlib>
#include <string>

#include "app/interactive.h"
#include "platform/console.h"

namespace app {
namespace {

constexpr int kNotBuiltStatus = 2;

[[noreturn]] void NotBuilt(const std::string& what) {
  platform::ConsoleWrite("Korvex: the " + what +
                         " is not built yet in this version; nothing was changed.\r\n");
  std::exit(kNotBuiltStatus);
}

}  // namespace

void RunNetworkSetup(settings::SettingsInForce&) {
  NotBuilt("network setup screen (needed when KORVEX.DAT is missing, and for /S)");
}

void RunPasswordSetup(settings::SettingsInForce&) {
  NotBuilt("password setup screen (needed when KORVEX.CFG is missing, and for /P)");
}

void RunMainMenu(settings::SettingsInForce&) {
  NotBuilt("main menu (started without arguments; try KORVEX /? for batch mode)");
}

int RestoreWholeScreen() {
  return 1;
}

}  // namespace app
