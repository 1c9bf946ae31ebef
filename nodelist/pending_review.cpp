#include "nodelist/pending_review.h"

#include <unordered_map>

#include "nodelist/bbs_list.h"
#include "nodelist/list_line.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text_file.h"

namespace nodelist {
namespace {

// The lines of a text file, without their line ends; whether the last one had one.
struct TextLines {
  std::vector<std::string> lines;
  bool last_ended = true;
};

TextLines LinesOf(platform::TextReader& reader) {
  TextLines out;
  std::string line;
  // However long a line is, it is one line: a rewrite must not split it in two.
  while (reader.ReadLine(line, platform::kWholeLine)) {
    out.last_ended = line.back() == '\n';
    if (out.last_ended) line.pop_back();
    out.lines.push_back(line);
  }
  return out;
}

// False with a message when the file is there but cannot be read. A missing file has no
// lines; `present` tells which.
bool ReadTextLines(const std::string& path, TextLines& out, bool& present, std::string& error) {
  out = {};
  present = platform::OrdinaryFileExists(path);
  if (!present) return true;
  platform::TextReader reader;
  if (!reader.Open(path)) {
    error = reader.error();
    return false;
  }
  out = LinesOf(reader);
  return true;
}

// The first line of every node of the group's list, as FindNodeLine takes it. False, with
// `error`, when the list is there but cannot be read: then nothing is known to be in it.
bool ListedLines(const std::string& network_dir, int group,
                 std::unordered_map<std::uint16_t, std::string>& lines, std::string& error) {
  lines.clear();
  TextLines list;
  bool present = false;
  if (!ReadTextLines(network_dir + BbsListName(group), list, present, error)) return false;
  for (std::string& text : list.lines) {
    const ListLine line = ParseListLine(text);
    if (line.kind == ListLineKind::node) lines.try_emplace(line.node, std::move(text));
  }
  return true;
}

}  // namespace

std::string_view PendingActionText(PendingAction action) {
  switch (action) {
    case PendingAction::add:
      return "add";
    case PendingAction::change:
      return "change";
    case PendingAction::remove:
      return "delete";
    case PendingAction::other:
      break;
  }
  return "other";
}

bool ReadPendingUpdates(const std::string& network_dir, std::vector<PendingGroup>& groups,
                        std::string& error) {
  groups.clear();
  error.clear();
  bool ok = true;
  std::vector<std::uint16_t> all_listed;
  if (!ReadGroupList(network_dir, all_listed)) {
    // No group is known, which is not the same as nothing pending.
    error = GroupListReadError(network_dir);
    if (!error.empty()) return false;
  }
  for (int g : DistinctGroups(all_listed)) {
    PendingGroup pending;
    pending.group = g;
    pending.file = BbsListName(g + PendingUpdateOffset);
    const std::string shared = SharedPendingNote(all_listed, g);
    if (!shared.empty()) {
      if (platform::OrdinaryFileExists(network_dir + pending.file)) {
        platform::AddMessage(
            error, shared + ": not shown as group " + std::to_string(g) + "'s pending update");
        ok = false;
      }
      continue;
    }
    TextLines file;
    bool present = false;
    std::string why;
    if (!ReadTextLines(network_dir + pending.file, file, present, why)) {
      platform::AddMessage(error, why);
      ok = false;
      continue;
    }
    if (!present) continue;
    // What the list holds for each node, as the lines before have left it.
    std::unordered_map<std::uint16_t, std::string> state;
    if (!ListedLines(network_dir, g, state, why)) {
      platform::AddMessage(error, why);
      ok = false;
    }
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
      PendingLine line;
      line.index = i;
      line.text = file.lines[i];
      const ListLine parsed = ParseListLine(line.text);
      line.node = parsed.node;
      if (parsed.kind == ListLineKind::other) {
        line.action = PendingAction::other;
      } else {
        auto it = state.find(parsed.node);
        if (it != state.end()) line.replaces = it->second;
        if (parsed.kind == ListLineKind::deletion) {
          line.action = PendingAction::remove;
          if (it != state.end()) state.erase(it);
        } else {
          line.action = it != state.end() ? PendingAction::change : PendingAction::add;
          state[parsed.node] = line.text;
        }
      }
      pending.lines.push_back(std::move(line));
    }
    groups.push_back(std::move(pending));
  }
  return ok;
}

bool RemovePendingLine(const std::string& network_dir, int group, std::size_t index,
                       std::string_view expected_text, std::string& error) {
  const std::string name = BbsListName(group + PendingUpdateOffset);
  const std::string path = network_dir + name;
  // Appends by other runs wait until the file is rewritten; they then go to the new file. A file
  // that cannot be locked (a link, one we may not write) takes no append either.
  platform::ExclusiveFileLock lock;
  std::string not_locked;
  lock.Acquire(path, not_locked);
  platform::Bytes bytes;
  if (lock.held()
          ? !lock.ReadAll(bytes, error)
          : !platform::OrdinaryFileExists(path) ||
                !platform::ReadWholeFileAtMost(path, platform::kTextFileLimit, bytes, error)) {
    if (error.empty()) error = name + " is not there (or is not an ordinary file)";
    return false;
  }
  if (platform::TextAfterEnd(bytes)) {
    error = name + " has text after its end-of-file mark (^Z); nothing was removed";
    return false;
  }
  platform::TextReader reader;
  reader.Open(bytes);
  TextLines file = LinesOf(reader);
  if (index >= file.lines.size() || file.lines[index] != expected_text) {
    error = name + " has changed since it was read; nothing was removed";
    return false;
  }
  const bool removing_last = index + 1 == file.lines.size();
  file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(index));
  if (file.lines.empty()) return platform::DeleteFile(path, error);
  std::string text;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    text += file.lines[i];
    // A last line that had no line end keeps having none.
    if (i + 1 < file.lines.size() || file.last_ended || removing_last) text += '\n';
  }
  const std::string dos = platform::ToDosText(text);
  return platform::ReplaceFile(
      path, std::span(reinterpret_cast<const std::uint8_t*>(dos.data()), dos.size()), error);
}

namespace {

// FindPendingLine once the file is known to be the group's own.
bool LastPendingLine(const std::string& network_dir, int group, std::uint16_t node,
                     std::string& line) {
  line.clear();
  TextLines file;
  bool present = false;
  std::string error;
  if (!ReadTextLines(network_dir + BbsListName(group + PendingUpdateOffset), file, present,
                     error)) {
    return false;
  }
  bool found = false;
  for (const std::string& text : file.lines) {
    const ListLine parsed = ParseListLine(text);
    if (parsed.kind != ListLineKind::other && parsed.node == node) {
      line = text;
      found = true;
    }
  }
  return found;
}

}  // namespace

bool FindPendingLine(const std::string& network_dir, int group, std::uint16_t node,
                     std::string& line) {
  line.clear();
  // Another group's file says nothing of this one's pending lines.
  std::vector<std::uint16_t> listed;
  ReadGroupList(network_dir, listed);
  return SharedPendingNote(listed, group).empty() &&
         LastPendingLine(network_dir, group, node, line);
}

bool FindPendingNode(const std::string& network_dir, std::uint16_t node, int& group,
                     std::string& line) {
  std::vector<std::uint16_t> listed;
  ReadGroupList(network_dir, listed);
  for (int g : DistinctGroups(listed)) {
    // Another group's file says nothing of this one's pending lines.
    if (SharedPendingNote(listed, g).empty() && LastPendingLine(network_dir, g, node, line)) {
      group = g;
      return true;
    }
  }
  return false;
}

std::string PendingUpdateWarning(std::uint16_t node, int group) {
  return platform::Format("@%u is already in the pending update for group %d", unsigned{node},
                          group);
}

}  // namespace nodelist
