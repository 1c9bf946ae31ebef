#include <string>
#include <vector>

#include "mailverify/run.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  mailverify::Console console{[](std::string_view text) { platform::ConsoleWrite(text); },
                              [] { platform::ConsoleClearToEndOfLine(); }};
  return mailverify::RunMailVerify(args, console);
}
