// Find a System: the systems matching a text, in a list to pick one from.
#pragma once

#include <string>
#include <string_view>

#include "nodelist/find_system.h"
#include "platform/output_port.h"
#include "textui/terminal.h"
#include "ui/scroll_list.h"

namespace ui {

inline constexpr std::string_view kFindSystemPrompt =
    "Please Enter A Node Number, Or Part Of A Name Or Phone Number\n:  ";
inline constexpr int kFindSystemEntryLength = 40;

// The list: rows 2-18, above the status window, so messages stay in sight.
ScrollListLook FindSystemLook(std::string_view query);
// "Node   Grp  Phone        Speed  Status  Name"
std::string_view FoundSystemHeader();
// One match as a row: "@<node>", group, phone, speed, status, name, in the header's columns.
std::string FoundSystemRow(const nodelist::FoundSystem& found);

// Searches the network directory for the text and shows the matches. Enter gives the
// highlighted match in `chosen` and true; Escape false. Without a match the list is not shown:
// "\r\n  No system matches '%s'\r\n" goes to `status`, as does a note about a node directory
// that could not be read.
bool RunFindSystem(textui::Display& display, platform::OutputPort& status,
                   const std::string& network_dir, std::string_view query,
                   nodelist::FoundSystem& chosen);

}  // namespace ui
