// Checking node-list and connect-list files line by line, and what a group coordinator's update
// would change. Pure functions over the files' bytes; ReadListFile is the one that touches disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "nodelist/bbs_list.h"
#include "packet/node_record.h"
#include "platform/output_port.h"

namespace nodelist {

// The longest node line there can be: a six-character speed and a 40-character name.
inline constexpr std::size_t kMaxNodeLineLength = 97;
inline constexpr std::size_t kMaxSystemNameLength = 40;
// Nothing we check is larger; a bigger file is refused unread.
inline constexpr std::size_t kMaxListFileSize = 16u << 20;
// A GC's update of more lines than a list of every node, each deleted and added again, is not
// checked line by line in the report: a report of each of them would take gigabytes.
inline constexpr std::size_t kMostCheckedLines = 2 * 65536;

enum class ListKind { node_list, connect_list };
// BBSLIST.* or CONNECT.* by the name's last component, in any letter case.
std::optional<ListKind> ListKindFromName(std::string_view path);

enum class Severity { error, warning };
struct LineProblem {
  int line = 0;  // from 1; 0 for the file as a whole
  Severity severity = Severity::error;
  std::string message;
  int count = 1;  // more than 1: problems of the line not listed one by one
};
// A connect line may hold a million links, each wrong: past this many problems of one line the
// rest are counted, in one problem of each severity.
inline constexpr int kMostListedLineProblems = 100;
// And a file of a million wrong lines: past a few problems for each line of the longest list
// there can be, the same for the file (line 0).
inline constexpr std::size_t kMostListedProblems = 4 * kMostCheckedLines;

// One node line or deletion line, as read.
struct NodeListLine {
  int line = 0;
  bool deletion = false;
  std::uint16_t node = 0;
  // Node lines only:
  Position position = Position::normal;
  std::string phone;
  std::string speed;
  std::string modem;  // the twelve identifier positions
  std::string registration;
  std::string name;
};

// Splits text into lines at LF, a CR before it belonging to the line end; a ^Z ends the text.
struct TextLine {
  int number = 0;
  std::string_view text;  // without the line end
  bool crlf = false;      // ended with CR LF (a last line may have no end at all)
  bool ended = false;     // had a line end
};
std::vector<TextLine> SplitLines(std::string_view bytes, bool* text_after_eof = nullptr);

// The phone of a node line: ten digits as ddd-ddd-dddd.
bool IsNodeLinePhone(std::string_view phone);

// Reads one line against the node-line and deletion-line formats. False when the line has an
// error; every error found goes to `problems` (with the line's number). `out` holds what could
// be read even then (node 0 when the node itself could not be read).
bool ParseNodeListLine(const TextLine& line, NodeListLine& out, std::vector<LineProblem>& problems);

// Every line of a node-list file: the errors, and a warning for a node on more than one line.
// `lines` receives the lines that parsed.
std::vector<LineProblem> CheckNodeList(std::string_view bytes,
                                       std::vector<NodeListLine>* lines = nullptr);

// One connect line: "@<node>" then blank-separated "<node>=<cost>" pairs.
struct ConnectLink {
  std::uint16_t to = 0;
  std::string cost;  // as written, a decimal
};
struct ConnectLine {
  int line = 0;
  std::uint16_t node = 0;
  std::vector<ConnectLink> links;
};
std::vector<LineProblem> CheckConnectList(std::string_view bytes,
                                          std::vector<ConnectLine>* lines = nullptr);

// The check of a file's bytes by its kind.
std::vector<LineProblem> CheckListBytes(ListKind kind, std::string_view bytes);

// What a node-list update does against the group's list.
enum class ChangeKind { added, changed, deleted };
struct NodeListChange {
  ChangeKind kind = ChangeKind::added;
  int line = 0;
  std::uint16_t node = 0;
  std::string name;                 // the new name, or for a deletion the old one
  std::vector<std::string> fields;  // changed: "phone 555-123-4567 -> 555-765-4321", ...
};
struct NodeListDiff {
  std::vector<NodeListChange> changes;
  std::vector<LineProblem> warnings;  // deletions of nodes the list does not have
  int unchanged = 0;                  // node lines the list already has as they stand
};
// Lines of `current` that are not node lines are passed over; its first line of a node counts.
// Each update line is taken against the list as the lines before it have left it, the order in
// which the nodes apply them: a node deleted and listed again is deleted, then added.
NodeListDiff DiffNodeList(std::string_view current, const std::vector<NodeListLine>& update,
                          std::string_view current_name);

enum class LinkChangeKind { added, dropped, repriced };
struct LinkChange {
  LinkChangeKind kind = LinkChangeKind::added;
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  std::string old_cost;
  std::string new_cost;
};
// An accepted connect update replaces the list whole, so links are compared as sets.
std::vector<LinkChange> DiffConnectList(std::string_view current, std::string_view update);

// Everything the intake report of one group is made from; an absent file is nullopt.
struct GcUpdateFiles {
  int group = 0;
  std::optional<std::string> update_list;      // BBSLIST.<g+256>
  std::optional<std::string> current_list;     // BBSLIST.<g>
  std::optional<std::string> pending_list;     // BBSLIST.<g+512>
  std::optional<std::string> update_connect;   // CONNECT.<g+256>
  std::optional<std::string> current_connect;  // CONNECT.<g>
  std::vector<packet::NodeRecord> nodes;       // BBSDATA.NET
};

// The report's lines are the commands' kind, so the menu can show them in its box.
using commands::ReportLine;
using commands::ReportRole;
std::vector<ReportLine> BuildGcUpdateReport(const GcUpdateFiles& files);

// "Accepting replaces your N pending lines for group g".
std::string PendingLinesWarning(int lines, int group);

// A list file of the network directory or any path: only an ordinary file, at most
// kMaxListFileSize bytes. `missing` is set (and false returned) when there is no such file.
bool ReadListFile(std::string_view dos_path, std::string& out, bool& missing, std::string& error);

// The files of group g's update from "<network_dir>" (BBSDATA.NET missing counts as empty).
bool ReadGcUpdateFiles(const std::string& network_dir, int group, GcUpdateFiles& out,
                       std::string& error);

// `korvex --check-list FILE...`: "FILE:LINE: message" per problem on `out` (FILE through
// WriteAscii, unconverted: it is the command line's text), failures to read on `errors`. 0 no
// problems, 1 problems, 2 a file could not be read (or a name of no known kind).
int RunCheckList(const std::vector<std::string>& files, platform::OutputPort& out,
                 platform::OutputPort& errors);

}  // namespace nodelist
