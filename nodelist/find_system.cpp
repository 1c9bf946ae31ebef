#include "nodelist/find_system.h"

#include <algorithm>
#include <unordered_map>

#include "nodelist/bbs_list.h"
#include "nodelist/list_line.h"
#include "packet/node_record.h"
#include "platform/cp437.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text_file.h"

namespace nodelist {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string DigitsOf(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (IsDigit(c)) digits += c;
  }
  return digits;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The query as it is compared, worked out once.
struct Query {
  bool node_only = false;  // "@<number>"
  int node = -1;           // the exact node number, or -1
  std::string name_part;   // upper case; empty for none
  std::string phone_part;  // in capitals, or only its digits when phone_digits
  bool phone_digits = false;
};

Query MakeQuery(std::string_view typed) {
  Query q;
  std::string_view text = Trimmed(typed);
  if (text.empty()) return q;
  std::string_view number = text;
  if (number.front() == '@') {
    number.remove_prefix(1);
    q.node_only = true;
  }
  const bool all_digits =
      !number.empty() && number.size() <= 5 &&
      std::all_of(number.begin(), number.end(), [](char c) { return IsDigit(c); });
  if (all_digits) {
    const int value = std::stoi(std::string(number));
    if (value >= 1 && value <= 65535) q.node = value;
  }
  if (q.node_only) return q;
  q.name_part = platform::Cp437UpperText(text);
  const bool digits_and_dashes =
      std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '-'; }) &&
      !DigitsOf(text).empty();
  q.phone_digits = digits_and_dashes;
  q.phone_part = digits_and_dashes ? DigitsOf(text) : q.name_part;
  return q;
}

// Whether `needle` (already in capitals) stands in `text`, letters compared as capitals.
// Byte by byte without copies: a search goes through every line of the network.
bool ContainsUpper(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < needle.size() && platform::Cp437Upper(static_cast<std::uint8_t>(text[at + i])) ==
                                    static_cast<std::uint8_t>(needle[i])) {
      ++i;
    }
    if (i == needle.size()) return true;
  }
  return false;
}

// Whether the digits of `phone`, dashes and all else left out, hold `digits`.
bool PhoneDigitsHold(std::string_view phone, std::string_view digits) {
  char buffer[64];
  std::size_t n = 0;
  for (char c : phone) {
    if (IsDigit(c) && n < sizeof buffer) buffer[n++] = c;
  }
  return std::string_view(buffer, n).find(digits) != std::string_view::npos;
}

bool MatchesText(const Query& q, std::string_view name, std::string_view phone) {
  if (!q.name_part.empty() && ContainsUpper(name, q.name_part)) return true;
  if (q.phone_part.empty()) return false;
  if (q.phone_digits) return PhoneDigitsHold(phone, q.phone_part);
  return ContainsUpper(phone, q.phone_part);
}

std::uint32_t KeyOf(int group, std::uint16_t node) {
  return (static_cast<std::uint32_t>(group) << 16) | node;
}

// Every system seen, one row per group and node, with whether any of its values matched.
class Rows {
 public:
  explicit Rows(const Query& q) : query_(q) {}

  FoundSystem& Row(int group, std::uint16_t node, bool& fresh) {
    auto [it, inserted] = index_.try_emplace(KeyOf(group, node), rows_.size());
    fresh = inserted;
    if (inserted) {
      rows_.push_back({});
      matched_.push_back(false);
      rows_.back().node = node;
      rows_.back().group = group;
    }
    return rows_[it->second];
  }

  void Note(int group, std::uint16_t node, std::string_view name, std::string_view phone) {
    bool matched = (query_.node == node) || (!query_.node_only && MatchesText(query_, name, phone));
    if (matched) matched_[index_.at(KeyOf(group, node))] = true;
  }

  std::vector<FoundSystem> Matches() && {
    std::vector<FoundSystem> out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (matched_[i]) out.push_back(std::move(rows_[i]));
    }
    const int exact = query_.node;
    std::sort(out.begin(), out.end(), [exact](const FoundSystem& a, const FoundSystem& b) {
      const bool a_exact = a.node == exact, b_exact = b.node == exact;
      if (a_exact != b_exact) return a_exact;
      if (a.node != b.node) return a.node < b.node;
      return a.group < b.group;
    });
    return out;
  }

 private:
  const Query& query_;
  std::unordered_map<std::uint32_t, std::size_t> index_;
  std::vector<FoundSystem> rows_;
  std::vector<bool> matched_;
};

std::string SpeedName(std::uint16_t value) {
  const int index = SpeedIndexForValue(value);
  if (index < 0) return std::to_string(value);
  return std::string(kSpeedTable[static_cast<std::size_t>(index)].name);
}

// Calls `take` with every whole line of a text file of the network directory that is there; one
// that is there but cannot be read is said in `note`, so a search never misses it unawares.
template <typename Take>
void ForEachLine(const std::string& path, std::string& note, Take take) {
  if (!platform::OrdinaryFileExists(path)) return;
  platform::TextReader reader;
  if (!reader.Open(path)) {
    platform::AddMessage(note, reader.error());
    return;
  }
  std::string line;
  // Whole lines: a search has no reason to cut them where the DOS reads did, and the rest of a
  // cut line would read as a line of its own.
  while (reader.ReadLine(line, platform::kWholeLine)) take(line);
}

}  // namespace

std::string_view FoundStatusText(FoundStatus status) {
  switch (status) {
    case FoundStatus::pending:
      return "pending";
    case FoundStatus::deleted:
      return "deleted";
    case FoundStatus::listed:
      break;
  }
  return {};
}

std::vector<FoundSystem> FindSystems(const std::string& network_dir, std::string_view query,
                                     std::string& note) {
  note.clear();
  const Query q = MakeQuery(query);
  if (q.node < 0 && q.name_part.empty()) return {};
  Rows rows(q);
  bool fresh = false;

  std::vector<packet::NodeRecord> nodes;
  if (!packet::ReadNodeDirectory(network_dir, nodes, note)) nodes.clear();
  for (const packet::NodeRecord& r : nodes) {
    FoundSystem& row = rows.Row(r.group, r.node_number, fresh);
    if (fresh) {  // the first record of a node is its record, as every lookup takes it
      row.phone = r.phone;
      row.speed = SpeedName(r.speed);
      row.name = r.name;
      row.in_directory = true;
    }
    rows.Note(r.group, r.node_number, r.name, r.phone);
  }

  std::vector<std::uint16_t> listed;
  if (!ReadGroupList(network_dir, listed)) {
    const std::string unreadable = GroupListReadError(network_dir);
    if (!unreadable.empty()) platform::AddMessage(note, unreadable);
  }
  for (std::uint16_t g : DistinctGroups(listed)) {
    const int group = g;
    // The group's list: its first line of a node is the node's line, as FindNodeLine has it.
    std::unordered_map<std::uint16_t, bool> seen;
    ForEachLine(network_dir + BbsListName(group), note, [&](const std::string& text) {
      const ListLine line = ParseListLine(text);
      if (line.kind != ListLineKind::node) return;
      FoundSystem& row = rows.Row(group, line.node, fresh);
      if (seen.try_emplace(line.node, true).second) {
        row.phone = line.phone;
        row.speed = line.speed_name;
        row.name = line.name;
      }
      rows.Note(group, line.node, line.name, line.phone);
    });
    const std::string shared = SharedPendingNote(listed, group);
    if (!shared.empty()) {
      if (platform::OrdinaryFileExists(network_dir + BbsListName(group + PendingUpdateOffset))) {
        platform::AddMessage(note, shared + ": not searched as group " + std::to_string(group) +
                                       "'s pending update");
      }
      continue;
    }
    // The pending update: each line is newer than everything before it.
    ForEachLine(network_dir + BbsListName(group + PendingUpdateOffset), note,
                [&](const std::string& text) {
                  const ListLine line = ParseListLine(text);
                  if (line.kind == ListLineKind::other) return;
                  FoundSystem& row = rows.Row(group, line.node, fresh);
                  if (line.kind == ListLineKind::deletion) {
                    row.status = FoundStatus::deleted;
                    rows.Note(group, line.node, row.name, row.phone);
                    return;
                  }
                  row.phone = line.phone;
                  row.speed = line.speed_name;
                  row.name = line.name;
                  row.status = FoundStatus::pending;
                  rows.Note(group, line.node, line.name, line.phone);
                });
  }
  return std::move(rows).Matches();
}

}  // namespace nodelist
