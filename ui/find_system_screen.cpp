/*
 * Searches the node directory for a text and lets the user pick one match from a scrolling list.
 * RunFindSystem reports problems and an empty result to the status port, turns each match into a
 * row with FoundSystemRow, and maps the highlighted row back to its match. The header, the row
 * format and the split column must agree.
 */
#include "ui/find_system_screen.h"

#include <cstdio>

#include "platform/send_log.h"
#include "textui/keys.h"

namespace ui {
namespace {

// The widths in FoundSystemRow with a blank after each: 7 + 6 + 13 + 7 + 8 = 41, where "Name"
// starts in the header.
constexpr std::size_t kFoundNameColumn = 41;

}  // namespace

ScrollListLook FindSystemLook(std::string_view query) {
  ScrollListLook look;
  look.title = " Find a System: " + std::string(query.substr(0, 40)) + " ";
  look.header = std::string(FoundSystemHeader());
  look.column = 2;
  look.row = 2;
  look.width = 78;
  look.height = 17;
  return look;
}

std::string_view FoundSystemHeader() {
  return "Node   Grp   Phone        Speed  Status  Name";
}

std::string FoundSystemRow(const nodelist::FoundSystem& found) {
  char start[64];
  char node[8];
  std::snprintf(node, sizeof node, "@%u", unsigned{found.node});
  // Phone and speed are cut as well as padded, so a long one cannot push the name out of its
  // column.
  std::snprintf(start, sizeof start, "%-6s %-5d %-12.12s %-6.6s %-7s ", node, found.group,
                found.phone.c_str(), found.speed.c_str(),
                std::string(nodelist::FoundStatusText(found.status)).c_str());
  return std::string(start).append(found.name);
}

bool RunFindSystem(textui::Display& display, platform::OutputPort& status,
                   const std::string& network_dir, std::string_view query,
                   nodelist::FoundSystem& chosen) {
  std::string note;
  std::vector<nodelist::FoundSystem> found = nodelist::FindSystems(network_dir, query, note);
  // A file that could not be read: the search may have missed what it holds.
  if (!note.empty()) {
    // A note does not end the search: whatever was found is still listed.
    status.Printf("\r\n  %s\r\n", note.c_str());
    platform::NoteFailure(status, note);
  }
  if (found.empty()) {
    status.Printf("\r\n  No system matches '%s'\r\n", std::string(query).c_str());
    return false;
  }
  ScrollList list;
  if (!list.Open(display.screen, FindSystemLook(query))) return false;
  std::vector<ListRow> rows;
  rows.reserve(found.size());
  for (const nodelist::FoundSystem& f : found) {
    // Left and Right move the name alone: a long one is read to its end beside its number.
    std::string row = FoundSystemRow(f);
    rows.push_back({row.substr(0, kFoundNameColumn), row.substr(kFoundNameColumn), true, 0});
  }
  list.SetRows(std::move(rows));
  const int key = list.Run(display);
  list.Close();
  // A negative index means no row is highlighted and must not reach the lookup below, which relies
  // on rows and matches sharing one order.
  if (key != textui::key::kEnter || list.highlighted() < 0) return false;
  chosen = found[static_cast<std::size_t>(list.highlighted())];
  return true;
}

}  // namespace ui
