// The groups' pending updates (BBSLIST.<g+512>) line by line: what each line does to the
// group's list, removing one line, and the lookup that tells whether a node is pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodelist {

enum class PendingAction {
  add,     // a node line for a node the list does not hold
  change,  // a node line for a node the list holds: it takes that line's place
  remove,  // a deletion line
  other,   // a line of neither form (a comment or heading of an accepted GC update)
};

// "add", "change", "delete" or "other".
std::string_view PendingActionText(PendingAction action);

struct PendingLine {
  std::size_t index = 0;  // 0-based line number in the pending file
  std::string text;       // the line without its line end
  PendingAction action = PendingAction::other;
  std::uint16_t node = 0;  // for node and deletion lines
  // For change and delete, the line it takes the place of: the node's line in BBSLIST.<g>, or
  // an earlier pending line of the node, which the later one follows. Empty when there is
  // none (a deletion of a node the list does not hold).
  std::string replaces;
};

struct PendingGroup {
  int group = 0;
  std::string file;  // "BBSLIST.<g+512>"
  std::vector<PendingLine> lines;
};

// Every listed group's pending lines, in the order of BBSLIST.0 (each group once, group 0
// skipped, as the transmission goes through them); groups without a pending file are left out.
// Each file is read once. A pending file that is there but cannot be read is reported in
// `error` and its group left out; the others are still read. A group's list that cannot be
// read is reported too, its pending lines still given. True when nothing failed.
bool ReadPendingUpdates(const std::string& network_dir, std::vector<PendingGroup>& groups,
                        std::string& error);

// Removes line `index` of group g's pending update when it still reads `expected_text` (the
// file may have changed since it was shown). The file is written whole beside the old one and
// renamed over it, and deleted when no line is left. On failure the file is as it was and
// `error` says why.
bool RemovePendingLine(const std::string& network_dir, int group, std::size_t index,
                       std::string_view expected_text, std::string& error);

// The node's last line in group g's pending update (node or deletion line, without its line
// end); false when the group has no pending line for it or no pending update, or when its
// pending file is another listed group's too (SharedPendingNote).
bool FindPendingLine(const std::string& network_dir, int group, std::uint16_t node,
                     std::string& line);

// The same over every listed group, in the order of BBSLIST.0: the first group whose pending
// update has a line for the node, and that line.
bool FindPendingNode(const std::string& network_dir, std::uint16_t node, int& group,
                     std::string& line);

// "@1234 is already in the pending update for group 3"
std::string PendingUpdateWarning(std::uint16_t node, int group);

}  // namespace nodelist
