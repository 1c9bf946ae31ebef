// The send log, KORVEX.LOG in the main directory: one line for every packet appended to the
// spool and for every failure of a command, menu and batch alike, so a run can be checked
// after its screens are gone.
//
// Each line is written by one write() to a file opened for appending, so two runs at once never
// mix their lines. The file stays open for the run and its name is looked at again once
// kSendLogRecheckMs have passed, so a plain rotation (rename, then a new file) needs no signal:
// the lines go to the new file from then on. A line that cannot be written is lost, the work
// goes on, and the first such failure of the run is said once on the port at hand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/output_port.h"

namespace platform {

inline constexpr int kSendLogRecheckMs = 1000;

// Start-up puts the log in force for the run; until then (and after an empty path) nothing is
// logged, so tests and the stand-alone options leave no file behind. A relative path is taken
// from the current directory as it is now.
void SetSendLogPath(const std::string& path);
const std::string& SendLogPath();

// The one write of one line (the local date and time, a blank and `text`, then "\n"). False,
// with the reason in `error`, when the line could not be written whole. Nothing is done (and
// true given) while no log is in force.
bool WriteSendLogLine(std::string_view text, std::string& error);

// WriteSendLogLine; the run's first failure is said on `out`, later ones are not.
void LogLine(OutputPort& out, std::string_view text);

// A packet appended: "sent: <what>; destinations: <n>; bytes: <size>".
void LogSent(OutputPort& out, std::string_view what, std::size_t destinations, std::size_t bytes);

// A failure of a command: counted on `out` (the menu's closing line, batch mode's exit status)
// and logged as "FAILED: <what>", or "FAILED: <subject>: <what>" while a FailureSubject is in
// force and `what` does not begin with it.
void NoteFailure(OutputPort& out, std::string_view what);

// What the failures noted during its lifetime stop ("file BBSLIST.1 to the net"): the reason
// alone ("Couldn't write NET\NET.TMP: ...") would not say in the log which send it failed.
// Nests; the innermost is in force.
class FailureSubject {
 public:
  explicit FailureSubject(std::string subject);
  ~FailureSubject();
  FailureSubject(const FailureSubject&) = delete;
  FailureSubject& operator=(const FailureSubject&) = delete;

 private:
  std::string outer_;
};

}  // namespace platform
