/*
 * Sends the command line to a stand-alone option or the full run.
 */
#include <string>
#include <vector>

#include "app/long_options.h"
#include "app/startup.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  platform::HoldClosedStandardDescriptors();
  std::vector<std::string> args(argv + 1, argv + argc);
  // Tested first, so --help works even where KORVEX.DAT is missing.
  if (app::IsLongOption(args)) return app::RunLongOption(args);
  return app::RunKorvex(args);
}
