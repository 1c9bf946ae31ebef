/*
 * Writes and reads the lines of the numbered node-list files, and tells which listed group a file
 * number belongs to. The Shared...Note checks work on the group numbers ReadGroupList returns and
 * give a sentence on a clash or an empty string; AppendPendingUpdate runs one of them before it
 * writes. Both line lookups go through FindListedLine, and ReadNodeLineExtras takes such a line
 * apart by the layout BbsListEntry gives it. Nothing is remembered between calls: each lookup
 * opens and reads its file again.
 */
#include "nodelist/bbs_list.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "packet/group_list.h"
#include "packet/node_record.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text_file.h"

namespace nodelist {
namespace {

// Takes any char value, negative ones included, and does not depend on the locale, unlike
// std::isdigit.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// printf's "%-W.Ws": cut after `width` characters, padded with spaces to `width`.
std::string LeftInWidth(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// Strips the whole run of CR and LF at the end, so "\r\n" and "\n" leave the same text.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string_view Piece(std::string_view text, std::size_t from, std::size_t count) {
  // substr throws when it starts past the end; a short line gives an empty piece instead.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

}  // namespace

std::string BbsListName(int number) {
  return "BBSLIST." + std::to_string(number);
}

std::string ConnectName(int number) {
  return "CONNECT." + std::to_string(number);
}

std::string SharedFileNote(const std::vector<std::uint16_t>& listed, int group, ListFile file,
                           int number) {
  const bool list = file == ListFile::bbslist;
  const std::string name = list ? BbsListName(number) : ConnectName(number);
  // The first clash in list order is the one reported. For group 300's update file, number 556, a
  // listed group 44 gives "BBSLIST.556 is also the pending update of group 44", since 44 + 512 =
  // 556.
  for (std::uint16_t other : listed) {
    const int h = other;
    // Group 0's numbers are the network-wide files, no group's update.
    if (h == 0 || h == group) continue;
    if (h == number) {
      return platform::Format("%s is also the %s list of group %d", name.c_str(),
                              list ? "node" : "connect", h);
    }
    if (h + GcUpdateOffset == number) {
      return platform::Format("%s is also the %supdate from GC-%d", name.c_str(),
                              list ? "" : "connect ", h);
    }
    // Pending updates exist only as BBSLIST files, so a CONNECT number is not tested against them.
    if (list && h + PendingUpdateOffset == number) {
      return platform::Format("%s is also the pending update of group %d", name.c_str(), h);
    }
  }
  return {};
}

std::string SharedPendingNote(const std::vector<std::uint16_t>& listed, int group) {
  return SharedFileNote(listed, group, ListFile::bbslist, group + PendingUpdateOffset);
}

std::string SharedGcUpdateNote(const std::vector<std::uint16_t>& listed, int group) {
  // For group 1 these are BBSLIST.257, CONNECT.257, BBSLIST.513 and CONNECT.1. All four notes are
  // built before the loop starts; their order only decides which clash is named when there are
  // several.
  for (std::string note : {SharedFileNote(listed, group, ListFile::bbslist, group + GcUpdateOffset),
                           SharedFileNote(listed, group, ListFile::connect, group + GcUpdateOffset),
                           SharedPendingNote(listed, group),
                           SharedFileNote(listed, group, ListFile::connect, group)}) {
    if (!note.empty()) return note;
  }
  return {};
}

std::string_view PositionChoice(Position p) {
  switch (p) {
    case Position::area_coordinator:
      return "AC";
    case Position::group_coordinator:
      return "GC";
    case Position::net_coordinator:
      return "NC";
    case Position::normal:
      break;
  }
  // Two spaces, as wide as the other choices; PositionFromChoice turns them back into normal
  // because they match none of its texts.
  return "  ";
}

// Each marker is five characters wide, the blank one too, so the "*" that follows stays in column
// 11 whatever the position.
std::string_view PositionMarker(Position p) {
  switch (p) {
    case Position::area_coordinator:
      return "  ^  ";
    case Position::group_coordinator:
      return "  %  ";
    case Position::net_coordinator:
      return "  &  ";
    case Position::normal:
      break;
  }
  return "     ";
}

Position PositionFromChoice(std::string_view choice) {
  if (choice == "AC") return Position::area_coordinator;
  if (choice == "GC") return Position::group_coordinator;
  if (choice == "NC") return Position::net_coordinator;
  return Position::normal;
}

Position PositionFromFlags(std::uint16_t flags) {
  if (flags & packet::kFlagNetCoordinator) return Position::net_coordinator;
  if (flags & packet::kFlagGroupCoordinator) return Position::group_coordinator;
  if (flags & packet::kFlagAreaCoordinator) return Position::area_coordinator;
  return Position::normal;
}

// Compares the stored 16-bit value, not the name: 49664 gives index 11, the "115200" entry, as
// 115200 - 65536 = 49664. Check for -1 before using the result as an index.
int SpeedIndexForValue(std::uint16_t value) {
  for (std::size_t i = 0; i < kSpeedTable.size(); ++i) {
    if (kSpeedTable[i].value == value) return static_cast<int>(i);
  }
  return -1;
}

std::string TrimTrailingSpacesKeepFirst(std::string_view text) {
  // Stopping at one character keeps a blank field one space wide: "AB  " gives "AB", three spaces
  // give one, and an empty text stays empty.
  std::size_t n = text.size();
  while (n > 1 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string BbsListEntry(const NodeLineFields& f) {
  std::string line = "@";
  line += LeftInWidth(f.node_text, 5);
  line += PositionMarker(f.position);
  // Phone, speed and identifiers go in at their own length, so the later columns depend on them. A
  // phone of 12 characters and a speed of 5 put the identifiers at column 32 and the "[" at 45, if
  // there are twelve identifiers.
  line += "*" + f.phone + " #";
  line += f.speed_name;
  line += " " + f.modem + " ";
  // Seven characters fill the field exactly, as "[1234567]". An eighth pushes the "]" out and
  // leaves "[12345678", a form ReadNodeLineExtras accepts. An empty registration is written as
  // "[]" and seven spaces.
  line += LeftInWidth(
      std::string("[").append(TrimTrailingSpacesKeepFirst(f.registration)).append("]"), 9);
  line += '"';
  line += TrimTrailingSpacesKeepFirst(f.name);
  line += "\"\n";
  return line;
}

std::string DeletionLine(std::uint16_t node) {
  char buf[32];
  // A 16-bit number has at most five digits, so the line is always 11 characters with its "\n" and
  // fits the buffer. Node 12 gives "@12", six spaces and a dot.
  std::snprintf(buf, sizeof buf, "@%-5u   .\n", static_cast<unsigned>(node));
  return buf;
}

bool ReadGroupList(const std::string& network_dir, std::vector<std::uint16_t>& groups) {
  groups.clear();
  std::vector<std::string> lines;
  // The list was cleared first, so a failed read leaves it empty; GroupListReadError tells a
  // missing file from an unreadable one.
  if (!packet::ReadGroupLines(network_dir, lines)) return false;
  for (const std::string& line : lines) groups.push_back(LeadingInteger16(line));
  return true;
}

std::vector<std::uint16_t> DistinctGroups(const std::vector<std::uint16_t>& listed) {
  std::vector<std::uint16_t> groups;
  for (std::uint16_t g : listed) {
    // The first appearance fixes the place: 3, 0, 5, 3 gives 3, 5.
    if (g != 0 && std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
  }
  return groups;
}

bool IsGroupListed(const std::string& network_dir, std::uint16_t group) {
  std::vector<std::uint16_t> groups;
  if (!ReadGroupList(network_dir, groups)) return false;
  // Group 0 is not left out here as it is in DistinctGroups: a group line without a number reads
  // as 0 and matches it.
  for (std::uint16_t g : groups) {
    if (g == group) return true;
  }
  return false;
}

std::string GroupListReadError(const std::string& network_dir) {
  const std::string path = network_dir + "BBSLIST.0";
  if (!platform::NameIsTaken(path)) return {};
  platform::TextReader reader;
  // Opened only to learn the reason for a failure; nothing is read from it.
  return reader.Open(path) ? std::string() : reader.error();
}

bool IsNodeListed(const std::string& network_dir, std::uint16_t node) {
  std::vector<packet::NodeRecord> nodes;
  std::string error;
  // The error text is dropped, so a directory that cannot be read answers the same as one without
  // the node.
  if (!packet::ReadNodeDirectory(network_dir, nodes, error)) return false;
  for (const packet::NodeRecord& r : nodes) {
    if (r.node_number == node) return true;
  }
  return false;
}

namespace {

bool FindListedLine(const std::string& network_dir, int group, std::uint16_t node, bool whole,
                    std::string& line) {
  line.clear();
  platform::TextReader reader;
  if (!reader.Open(network_dir + BbsListName(group))) return false;
  const std::string search = std::string("@").append(std::to_string(node));
  std::string piece;
  bool at_line_start = true;
  while (reader.ReadLine(piece, kNodeListPiece)) {
    // The rest of an over-long line is not a line of its own.
    bool starts_line = at_line_start;
    // Updated before the tests below can skip the piece, so that it holds for skipped pieces too.
    // In a line longer than kNodeListPiece only the first piece can match, even if a later one
    // begins with "@12".
    at_line_start = piece.back() == '\n';
    if (!starts_line || piece.compare(0, search.size(), search) != 0) continue;
    // A digit right after the search text means a longer number (120 for 12).
    if (piece.size() > search.size() && IsDigit(piece[search.size()])) continue;
    // Without `whole` the result ends with this first piece. With it, pieces are joined up to the
    // "\n" or the end of the file, so a last line without one is still returned.
    line = piece;
    while (whole && line.back() != '\n' && reader.ReadLine(piece, kNodeListPiece)) line += piece;
    return true;
  }
  return false;
}

}  // namespace

bool FindNodeLine(const std::string& network_dir, int group, std::uint16_t node,
                  std::string& line) {
  return FindListedLine(network_dir, group, node, false, line);
}

bool FindWholeNodeLine(const std::string& network_dir, int group, std::uint16_t node,
                       std::string& line) {
  return FindListedLine(network_dir, group, node, true, line);
}

bool AppendPendingUpdate(const std::string& network_dir, int group, std::string_view line,
                         std::string& error) {
  error.clear();
  std::vector<std::uint16_t> listed;
  // Without the group list no one can say whose the file is; a missing list lists no group.
  if (!ReadGroupList(network_dir, listed)) error = GroupListReadError(network_dir);
  if (error.empty()) error = SharedPendingNote(listed, group);
  if (!error.empty()) {
    // Both refusals, an unreadable group list and a shared file, end the same way: "BBSLIST.513 is
    // also the update from GC-257: nothing was added to BBSLIST.513".
    error += ": nothing was added to " + BbsListName(group + PendingUpdateOffset);
    return false;
  }
  // Kept in a variable because the span passed below only points at its bytes.
  const std::string dos = platform::ToDosText(line);
  return platform::AppendTextLine(
      network_dir + BbsListName(group + PendingUpdateOffset),
      std::span(reinterpret_cast<const std::uint8_t*>(dos.data()), dos.size()), error);
}

NodeLineExtras ReadNodeLineExtras(std::string_view line) {
  line = WithoutLineEnd(line);
  std::size_t modem_at = 32;
  // The speed name follows the " #" after the phone; its length moves the later fields.
  std::size_t star = line.find('*');
  if (star != std::string_view::npos) {
    std::size_t hash = line.find(" #", star + 1);
    if (hash != std::string_view::npos) {
      std::size_t from = hash + 2, to = from;
      while (to < line.size() && IsDigit(line[to])) ++to;
      // Moves the start only when digits and then a space follow the " #"; otherwise column 32
      // stands. With a phone of 12 characters, "#9600 " has its digits at 26 to 29, so the
      // identifiers start at 31.
      if (to > from && to < line.size() && line[to] == ' ') modem_at = to + 1;
    }
  }
  NodeLineExtras extras;
  // No identifier is a quote or a bracket: a line without identifiers has its registration
  // field or its name there, which are not taken for identifiers.
  std::string_view modem = Piece(line, modem_at, 12);
  modem = modem.substr(0, modem.find_first_of("\"["));
  extras.modem = std::string(modem);
  // Blank identifiers count as present: twelve spaces are not an empty text.
  extras.has_modem = !modem.empty();
  // Twelve identifiers and one space, counted from their start even when the text above was cut
  // short.
  std::size_t field_at = modem_at + 13;
  if (field_at < line.size() && line[field_at] == '[') {
    std::string_view rest = Piece(line, field_at + 1, std::string_view::npos);
    // A number of eight digits fills the field, leaving no room for its "]": the name's quote
    // then ends it, so the name is never read into it.
    std::size_t close = rest.find_first_of("]\"");
    extras.registration = std::string(rest.substr(0, close));
    // Set for "[]" as well, so an empty registration with this true means that the field is there
    // but blank.
    extras.has_registration = true;
  }
  return extras;
}

}  // namespace nodelist
