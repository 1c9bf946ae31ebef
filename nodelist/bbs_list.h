// The node-list files of the network directory: the node line and the deletion line, the
// group list BBSLIST.0, and the lookups the node-list commands share. No screen code here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/leading_number.h"

namespace nodelist {

// BBSLIST.<g + GcUpdateOffset> and CONNECT.<g + GcUpdateOffset> arrive from the coordinator of
// group g; BBSLIST.<g + PendingUpdateOffset> waits to be sent to the network.
inline constexpr int GcUpdateOffset = 256;
inline constexpr int PendingUpdateOffset = 512;

// "BBSLIST.<number>" and "CONNECT.<number>", the number in decimal.
std::string BbsListName(int number);
std::string ConnectName(int number);

// From group 256 on, the numbers overlap: BBSLIST.<g + 256> of group g is also the node list of
// group g + 256 and the pending update of group g - 256. A file that another listed group also
// owns is neither's to take in, add to or send: its bytes could be either.
enum class ListFile { bbslist, connect };
// "<name> is also <what another listed group than `group` keeps there>" ("BBSLIST.513 is also
// the update from GC-257"); empty when no other listed group has the file.
std::string SharedFileNote(const std::vector<std::uint16_t>& listed, int group, ListFile file,
                           int number);
// The same for group g's pending update, BBSLIST.<g + PendingUpdateOffset>.
std::string SharedPendingNote(const std::vector<std::uint16_t>& listed, int group);
// The first of the files taking in group g's update touches (the two received files, the
// pending update and the connect list) that another listed group has; empty when none.
std::string SharedGcUpdateNote(const std::vector<std::uint16_t>& listed, int group);

// A system's role in the hierarchy of coordinators.
enum class Position { normal, area_coordinator, group_coordinator, net_coordinator };

// The form's choice text ("  ", "AC", "GC", "NC") and the line's marker (columns 6-10).
std::string_view PositionChoice(Position p);
std::string_view PositionMarker(Position p);
// Unknown choice texts count as a normal system.
Position PositionFromChoice(std::string_view choice);
// NC wins over GC, GC over AC.
Position PositionFromFlags(std::uint16_t flags);

struct SpeedEntry {
  std::string_view name;
  std::uint16_t value;  // the NodeRecord's speed field; 115200 keeps only its low 16 bits
};
inline constexpr std::array<SpeedEntry, 12> kSpeedTable{{{"300", 300},
                                                         {"1200", 1200},
                                                         {"2400", 2400},
                                                         {"4800", 4800},
                                                         {"9600", 9600},
                                                         {"12000", 12000},
                                                         {"14400", 14400},
                                                         {"19200", 19200},
                                                         {"28800", 28800},
                                                         {"38400", 38400},
                                                         {"57600", 57600},
                                                         {"115200", 49664}}};
// Index into kSpeedTable of the speed value, or -1 when the table has none.
int SpeedIndexForValue(std::uint16_t value);

// The twelve modem identifiers, all present, in their fixed order.
inline constexpr std::string_view kAllModemIdentifiers = "<|>!$/?+=\\_~";

// Trailing spaces removed, but the first character always stays (" " stays " ").
std::string TrimTrailingSpacesKeepFirst(std::string_view text);

// What one node line is built from, as the form holds it.
struct NodeLineFields {
  std::string node_text;  // the node number as typed
  Position position = Position::normal;
  std::string phone;
  std::string speed_name;
  std::string modem;  // the twelve identifier positions
  std::string registration;
  std::string name;
};

// The node line, ending with "\n" (CR LF once written in text mode).
std::string BbsListEntry(const NodeLineFields& f);
// "@<node, left in 5 columns>   .\n": removes the node from the network.
std::string DeletionLine(std::uint16_t node);

// Group numbers and typed node numbers are read as 16-bit leading integers.
using platform::LeadingInteger16;

// Lines of a node list are read in pieces of at most this many characters.
inline constexpr std::size_t kNodeListPiece = 89;

// The group number of every group line of "<network_dir>BBSLIST.0" (packet::ReadGroupLines),
// in file order, a line without a number giving 0.
bool ReadGroupList(const std::string& network_dir, std::vector<std::uint16_t>& groups);

// Each group of `listed` once, in file order, without group 0 (whose BBSLIST file is the group
// list itself).
std::vector<std::uint16_t> DistinctGroups(const std::vector<std::uint16_t>& listed);

// Whether a group line of BBSLIST.0 carries this number. A missing file lists nothing.
bool IsGroupListed(const std::string& network_dir, std::uint16_t group);
// Why a BBSLIST.0 that is there cannot be read (a directory, no permission); empty when it can
// be, or is missing.
std::string GroupListReadError(const std::string& network_dir);

// Whether BBSDATA.NET holds a record of the node. A missing directory holds nothing.
bool IsNodeListed(const std::string& network_dir, std::uint16_t node);

// The first line of BBSLIST.<group> that is the node's: it begins with "@<node>" and the
// number ends there (so node 12 never takes the line of 120). The line keeps its "\n" when
// it had one. False when there is none or the list cannot be read.
bool FindNodeLine(const std::string& network_dir, int group, std::uint16_t node, std::string& line);
// The same line whole, however far it runs past a piece: its name may end beyond it.
bool FindWholeNodeLine(const std::string& network_dir, int group, std::uint16_t node,
                       std::string& line);

// Adds the whole line, in text mode, to BBSLIST.<group + PendingUpdateOffset> as a line of its
// own before any ^Z (platform::AppendTextLine), creating the file when missing. On failure the
// file is as it was and `error` says why.
bool AppendPendingUpdate(const std::string& network_dir, int group, std::string_view line,
                         std::string& error);

// The extra information a node line holds beyond the node directory.
struct NodeLineExtras {
  std::string modem;         // up to twelve identifier positions
  std::string registration;  // empty when the line has no registration field
  // Whether the line has them at all: a short line may end, or go on with its name, where the
  // identifiers would be.
  bool has_modem = false;
  bool has_registration = false;
};
// Found after the speed name, whatever its length; lines that do not have the layout of a
// node line are read at the columns of a five-character speed name (modem 32-43, field 45).
// The identifiers end at a quote or a bracket, which belong to the later fields; the
// registration number at its "]" or at the quote that opens the name.
NodeLineExtras ReadNodeLineExtras(std::string_view line);

}  // namespace nodelist
