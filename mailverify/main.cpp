#include <string>
#include <vector>

#include "mailverify/run.h"
#include "platform/console.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() == 2 && args[1] == "--version") {
    platform::ConsoleWrite("mailverify " + std::string(platform::kVersionText) + "\n");
    return 0;
  }
  platform::ConsolePort console;
  const int status = mailverify::RunMailVerify(args, console);
  if (status == mailverify::kExitDone) platform::ConsoleClearToEndOfLine();
  return status;
}
