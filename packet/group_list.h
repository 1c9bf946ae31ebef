// BBSLIST.0, the group list of the network directory: a line of free text, the area marker
// line (":A" or ":a"), then one line per group that begins with the group's number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace packet {

// A group line of BBSLIST.0 is kept to at most this many characters, its line end counted.
inline constexpr std::size_t kGroupListPiece = 78;

// Every group line of "<network_dir>BBSLIST.0", in file order, each a whole line of the file
// cut to kGroupListPiece (callers take the number with the reading they need). False (no lines)
// when the file cannot be read or its second line does not begin with the area marker.
bool ReadGroupLines(const std::string& network_dir, std::vector<std::string>& lines);

// Whether a group line names a group: its leading integer (blanks and a sign allowed) is not
// 0. A blank line, one of other text, or group 0 (the group list itself) names none.
bool NamesAGroup(std::string_view line);

}  // namespace packet
