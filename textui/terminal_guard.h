// Puts a terminal back the way it was found on every way out of the process: a normal end,
// exit() from a fatal error, SIGTERM, SIGHUP, SIGINT, SIGQUIT, abort and crashes. A user left
// with a raw, cursorless terminal over ssh has no easy way back.
#pragma once

#include <string_view>

namespace textui {

// Saves the modes of the terminal on fd and installs the handlers. `restore_text` (leave the
// alternate screen, show the cursor, mouse reports off, plain attributes) is written to fd when
// the terminal is put back; at most 255 bytes are kept. Returns false when fd is no terminal.
// After a termination signal the run ends the way platform::SetInterruptedEnding set, when it
// did; otherwise the process dies of the signal. Signals held back by platform::DeferTermination
// come once the write they waited for is whole.
bool ArmTerminalGuard(int fd, std::string_view restore_text);

// Replaces the restore text, keeping the saved modes (the text can be known only once the
// terminal's description has been read, after its modes began to change).
void SetTerminalGuardRestoreText(std::string_view restore_text);

// Writes the restore text and puts the saved modes back, once; later calls do nothing until
// the guard is armed again. Async-signal-safe.
void RestoreTerminalNow();

// Removes the handlers without touching the terminal, after an orderly end put it back.
void DisarmTerminalGuard();

bool TerminalGuardArmed();

}  // namespace textui
