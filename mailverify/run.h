// One run of the mail verifier: the stamp from the argument file, the mail base, the notice and
// the network log.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace mailverify {

// Exit statuses.
inline constexpr int kExitDone = 0;          // finished: a mail verified, or none to verify
inline constexpr int kExitNoArgument = 1;    // started without the argument file
inline constexpr int kExitWriteFailed = 2;   // something could not be written; said on the console
inline constexpr int kExitCannotOpen = 255;  // argument file, config.dat or email.dat not opened

// Where the run's texts go: code page 437 text as it stands, and clearing the rest of the line.
struct Console {
  std::function<void(std::string_view)> write;
  std::function<void()> clear_to_end_of_line;
};

// `args` as main() has them: args[0] is the program, args[1] the argument file (a host path or
// a DOS path). Works in the current directory, the BBS's main directory. Returns the exit status.
int RunMailVerify(std::span<const std::string> args, const Console& console);

}  // namespace mailverify
