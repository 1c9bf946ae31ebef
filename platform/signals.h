// Termination signals (SIGHUP, SIGTERM, SIGINT, SIGQUIT) around writes that others depend on:
// held back while such a write is under way, and acted on once it is whole.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Holds the termination signals back for its lifetime and lets them through again when it goes
// (those that came meanwhile are delivered then). Nests; async-signal-safe; one thread.
//
//   {
//     platform::DeferTermination hold;
//     ... write the file and take a failed write back ...
//   }   // a Ctrl-C that came meanwhile acts here
class DeferTermination {
 public:
  DeferTermination();
  ~DeferTermination();
  DeferTermination(const DeferTermination&) = delete;
  DeferTermination& operator=(const DeferTermination&) = delete;

 private:
  bool blocked_ = false;
};

// A run that ends at its own item boundaries: the termination signals are only noted, and the
// run asks TerminationRequested() between items. Without SA_RESTART, so a console write that
// blocks (a stalled pipe) gives way. A signal the process was started with ignored (nohup)
// stays ignored.
void NoteTermination();
// Whoever puts other handlers for the termination signals in place says so, and the holds
// block the signals again. (While they are only noted, a hold has nothing to hold back.)
void TerminationHandlersReplaced();
// The termination signal noted since NoteTermination(), 0 when none came.
int TerminationRequested();
// The termination signal that has come, noted or held back by a hold (blocked, or noted for
// the hold's end); 0 when none came or none will act: one ignored, or blocked by the mask the
// run was started with. A wait that may last, with nothing written yet, ends at it even
// inside a hold.
int TerminationPending();
// Whether a hold is under way: a termination signal then interrupts no wait.
bool TerminationHeld();

// Batch mode's output may go to a pipe that is closed, and its files may meet a file-size
// limit: the writes fail (EPIPE, EFBIG) and are reported instead of ending the process.
void IgnoreBrokenOutputSignals();
// Only the file-size limit's SIGXFSZ: a closed pipe still ends the process, as a reader such as
// `head` expects.
void IgnoreFileSizeSignal();

// How a run ends when a termination signal comes while it cannot stop at an item boundary of
// its own (the menu waiting for a key): the listed files are removed, `console_text` is written
// to standard output and the process exits with `status`. Kept in fixed storage so that
// EndInterruptedNow() is async-signal-safe.
void SetInterruptedEnding(const std::vector<std::string>& files_to_remove,
                          const std::string& console_text, int status);
// The files of an ending set already, in place of its list (the run changed networks).
void SetInterruptedEndingFiles(const std::vector<std::string>& files_to_remove);
// Files the ending removes as well, for as long as the run holds what makes them its own alone
// (a lock other runs respect): set once it is held, cleared before it goes, so an ending never
// removes files another run is working in.
void SetInterruptedEndingHeldFiles(const std::vector<std::string>& files_to_remove);
void ClearInterruptedEndingHeldFiles();
bool InterruptedEndingSet();
// Removes the files, writes the text and exits; does nothing when no ending was set.
void EndInterruptedNow();

// The exit status of a run ended by a termination signal.
inline constexpr int kInterruptedExitStatus = 2;

}  // namespace platform
