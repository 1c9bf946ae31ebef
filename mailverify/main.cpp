#include <string>
#include <vector>

#include "mailverify/run.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  platform::ConsolePort console;
  const int status = mailverify::RunMailVerify(args, console);
  if (status == mailverify::kExitDone) platform::ConsoleClearToEndOfLine();
  return status;
}
