// The help viewer: numbered 112-byte records of KORVEX.HLP shown in a box on F1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textui/terminal.h"
#include "ui/help_record.h"

namespace ui {

inline constexpr std::string_view kHelpFile = "KORVEX.HLP";
// The closing line of every help box.
inline constexpr int kHelpClosingRecord = 109;
inline constexpr std::string_view kCorruptHelpLine = "Possibly corrupted help file!";
inline constexpr std::string_view kMissingHelpLine =
    "KORVEX.HLP not found, help is NOT available!  Press ENTER/ESC to continue...";
inline constexpr int kHelpBoxRow = 10;

// The menus that have help; the menu bar's items are its title numbers.
enum class HelpSection {
  entire_net,
  group_specific,
  miscellaneous,
  setup,
  menu_bar,
  update_options
};

std::string_view HelpSectionTitle(HelpSection section);
// The records of one item (items numbered from 1 as the menu numbers them); empty for an item
// the section does not have.
std::vector<int> HelpRecords(HelpSection section, int item);

// Record k's text; empty when the help file cannot be opened; kCorruptHelpLine when the record
// cannot be read whole or carries another number than k. Opens and closes the file each time.
std::string ReadHelpLine(int k);

// The help box of one item at column (79 - length of the first line) / 2 (at least 1), row 10:
// the item's records, an empty line and the closing record, lines over 76 characters left out;
// waits for Enter or Escape and puts the screen back. Without KORVEX.HLP: a beep and a one-line
// box. A box that would reach past the right edge (a later line longer than the first) is not
// shown.
void ShowHelp(textui::Display& display, HelpSection section, int item);

}  // namespace ui
