// A line of a node list or of a pending update, taken apart: a node line, a deletion line or
// anything else (a comment, a heading, a line of another form).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nodelist/bbs_list.h"

namespace nodelist {

enum class ListLineKind { node, deletion, other };

struct ListLine {
  ListLineKind kind = ListLineKind::other;
  std::uint16_t node = 0;  // for node and deletion lines
  // The fields of a node line; what the line does not hold stays empty (normal position).
  Position position = Position::normal;
  std::string phone;
  std::string speed_name;
  std::string modem;
  std::string registration;
  bool has_registration = false;  // the line has a registration field, even an empty one
  std::string name;
};

// A node or deletion line begins with "@" and the node number (1-65535), nothing between. A
// deletion line has only blanks and one dot after the number ("@42      ." and hand-made
// "@42 ." alike). The name is what stands between the first and the last double quote after
// the speed, to the line's end when the closing quote is missing. The line end may be there
// or not.
ListLine ParseListLine(std::string_view line);

// A node line's values as the system form holds them (the node number in decimal), so Edit
// System can start from a pending line: BbsListEntry gives the same line back.
NodeLineFields ToNodeLineFields(const ListLine& line);

// The line without its "\n" (and a CR before it).
std::string_view WithoutLineEnd(std::string_view line);

}  // namespace nodelist
