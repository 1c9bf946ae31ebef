#include <string>
#include <vector>

#include "mailverify/run.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  platform::HoldClosedStandardDescriptors();
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() == 2 && args[1] == "--version") {
    platform::ConsoleWrite("mailverify " + std::string(platform::kVersionText) + "\n");
    return 0;
  }
  // A file-size limit or a closed output pipe fails a write, which is reported, instead of
  // ending the run between the mail record and the log.
  platform::IgnoreBrokenOutputSignals();
  platform::ConsolePort console;
  const int status = mailverify::RunMailVerify(args, console);
  if (status == mailverify::kExitDone) platform::ConsoleClearToEndOfLine();
  return status;
}
