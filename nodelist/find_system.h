// Finding a system in the node directory, the groups' node lists and their pending updates by
// its node number, a part of its name or a part of its phone number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodelist {

enum class FoundStatus {
  listed,   // as the node directory or the group's list has it
  pending,  // the group's pending update holds a newer line for it
  deleted,  // the group's pending update deletes it
};

// "pending", "deleted", or empty for a listed system.
std::string_view FoundStatusText(FoundStatus status);

// One system of one group: where a node appears in several groups (a pending move), each
// group is its own match. The values are the newest the files hold: the last pending line,
// else the group's list, else the node directory; a deletion keeps the values it deletes.
struct FoundSystem {
  std::uint16_t node = 0;
  int group = 0;
  std::string phone;
  std::string speed;  // the speed name ("14400"); a directory speed not in the table in decimal
  std::string name;
  FoundStatus status = FoundStatus::listed;
  bool in_directory = false;  // BBSDATA.NET has a record of the node in this group
};

// How a query matches, blanks around it ignored:
// - "@<number>" matches that node number exactly and nothing else;
// - a query of digits alone also matches that node number exactly (never as a part of a
//   longer number: "12" does not find node 120), besides matching as a text part below;
// - every query matches as a part of the name, letters compared without regard to case
//   (code page 437 letters included);
// - a query of digits and dashes with at least one digit matches as a part of the phone
//   number with the dashes left out of both ("5551234" finds 555-123-4567), any other query as
//   a part of the phone number as written.
// A system matches when any of the values the files hold for it matches, so a renamed system is
// still found by its old name; it is shown with its newest values.
// The matches of the exact node number come first, then the others by node and group.
//
// Reads BBSDATA.NET, BBSLIST.0, and BBSLIST.<g> and BBSLIST.<g+512> of every group BBSLIST.0
// lists, each once. A file that is missing holds nothing; `note` says so for the node
// directory, which should always be there, and says each file that is there but cannot be read.
// An empty query matches nothing.
std::vector<FoundSystem> FindSystems(const std::string& network_dir, std::string_view query,
                                     std::string& note);

}  // namespace nodelist
