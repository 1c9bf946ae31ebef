// Deleting a system, taking in the group coordinators' updates and sending the pending ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "commands/context.h"

namespace nodelist {

// Sends a file of the network directory to every node, encrypted with the file-update method,
// reporting its own progress and failures; true only when the packet was appended to the spool.
using FileSender = std::function<bool(const std::string& name)>;

// The five-step spinner shown once per group line: "/", 196, "\", 179, "/", each followed by a
// backspace so they overwrite each other. Every run starts again at the first step.
class ActivityIndicator {
 public:
  std::string Next();

 private:
  int step_ = 0;
};

// Appends the node's deletion line to its group's pending update, after confirmation.
void DeleteSystem(const commands::Context& ports, std::uint16_t node);

// The widest question a Y/N box of the screen holds (the box adds a frame and a blank a side).
inline constexpr std::size_t kQuestionWidth = 76;

// "Delete '<name>' @<node>.<network> (Y/N)?", the name shortened with "..." so that the
// question fits the screen.
std::string DeletionQuestion(std::string_view name, std::uint16_t node,
                             std::string_view network_name);

// Offers each listed group's received update for checking in the editor and then in the intake
// report (BuildGcUpdateReport, through the context's report port), then accepts it (renamed over
// the pending update and the connect list, each kept in BACKUP\ first; a copy that cannot be
// made replaces nothing) or deletes it. True when, afterwards, some listed group still has an
// update waiting.
bool ValidateGcUpdates(const commands::Context& ports);

// Sends each listed group's pending update and its connect list to every node, asking per group
// when `ask` is set. A pending update is kept in BACKUP\ before it is sent and deleted only once
// it was sent; one that could not be kept or sent stays for a later run, and the coordinator is
// told.
void TransmitPendingUpdates(const commands::Context& ports, const FileSender& send_file, bool ask);
// The same through commands::SendFileToNet, the way the menu sends them.
void TransmitPendingUpdates(const commands::Context& ports, bool ask);

}  // namespace nodelist
