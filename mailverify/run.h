// One run of the mail verifier: the stamp from the argument file, the mail base, the notice and
// the network log.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/output_port.h"

namespace mailverify {

// Exit statuses.
inline constexpr int kExitDone = 0;          // finished: a mail verified, or none to verify
inline constexpr int kExitNoArgument = 1;    // started without the argument file
inline constexpr int kExitWriteFailed = 2;   // something could not be written; said on the console
inline constexpr int kExitCannotOpen = 255;  // argument file, config.dat or email.dat not opened

// `args` as main() has them: args[0] is the program, args[1] the argument file (a host path or
// a DOS path). Works in the current directory, the BBS's main directory. Texts go to `console`;
// a run that ends with kExitDone has just printed "Done\r", and the caller clears the rest of
// that line. Returns the exit status.
int RunMailVerify(std::span<const std::string> args, platform::OutputPort& console);

}  // namespace mailverify
