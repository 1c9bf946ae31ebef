#include <cstdio>
#include <cstring>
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
    // The version is all that was asked for: lost (a full disk), it is a failure.
    if (const int err = platform::ConsoleWriteError(); err != 0) {
      std::fprintf(stderr, "mailverify: the output could not be written: %s\n", std::strerror(err));
      return 2;
    }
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
