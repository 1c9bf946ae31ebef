/*
 * Builds the menus as plain data for the menu kit, with nothing drawn or run here. A stored item
 * is its hot key followed by its label, so "UComplete Net Update" is U and "Complete Net Update".
 * An item's place in its list, counted from 1, is its number in the header's enums, so list and
 * enum must change together.
 */
#include "ui/main_menu_defs.h"

#include "textui/screen.h"
#include "ui/fixed_colours.h"

namespace ui {
namespace {

// Items that lead to a further menu end in a right-pointing triangle, lined up by blanks.
std::string Submenu(const char* stored, int blanks) {
  // In the Entire Net list "Edit Options" is 12 characters plus 9 blanks and "More Update Options"
  // 19 plus 2, so both triangles land in column 22. A changed label needs its count changed too.
  // The count must not be negative, as it is cast to an unsigned size.
  return std::string(stored) + std::string(static_cast<std::size_t>(blanks), ' ') + '\x10';
}

// Twelve keys in all: Esc, PgUp, F2 to F10 and Ctrl-C. F1 is left out.
std::vector<int> SecondLevelClosingKeys() {
  std::vector<int> keys = {textui::key::kEscape, textui::key::kPgUp};
  for (int n = 2; n <= 10; ++n) keys.push_back(textui::key::F(n));
  keys.push_back(textui::key::kCtrlC);
  return keys;
}

}  // namespace

std::vector<std::string> PullDownItems(int title) {
  switch (title) {
    case kEntireNet:
      return {"BBBSLIST.* Update",    "CCONNECT.* Update",
              "UComplete Net Update", Submenu("EEdit Options", 9),
              "MMail To All SysOps",  "DDE File Update",
              "NNetwork SSM",         "SSpecific BBSLIST",
              "pSpecific CONNECT",    Submenu("OMore Update Options", 2)};
    case kGroupSpecific:
      return {"BSend Group BBSLIST",        "CSend Group CONNECT",       "GComplete Group Update",
              Submenu("EEdit Options", 11), "MMail To All Group SysOps", "DSend Group DE Files",
              "SSend A Group SSM"};
    case kMiscellaneous:
      return {Submenu("SSub List Options", 2),
              "WWWIVNEWS.NET Update",
              "NNETWORKS.LST Update",
              "BFBACKHDR.NET Update",
              "FSend Misc. File",
              "1Send File to 1 Node",
              "ME-Mail Someone",
              "PPost a Message",
              Submenu("EEdit Options", 6)};
    case kSetup:
      return {"CChange Setup", "VView Setup", "SSetup Passwords", "PView Passwords"};
    // Quit has no pull-down, so it and any number outside 1-4 give an empty list.
    default:
      return {};
  }
}

textui::MenuBarDef MainBarDef(const BarColourValues& v) {
  textui::MenuBarDef def;
  def.titles = {{"EEntire Net", 7},
                {"GGroup Specific", 21},
                {"MMiscellaneous/Other", 39},
                {"SSetup", 62},
                {"QQuit", 71}};
  // MakeAttr takes the foreground first, while BarColourValues lists each background first. The
  // names differ as well: line colours the empty bar, down the titles and text the highlight.
  def.colours.empty = textui::MakeAttr(v.line_fg, v.line_bg);
  def.colours.title = textui::MakeAttr(v.down_fg, v.down_bg);
  def.colours.highlight = textui::MakeAttr(v.text_fg, v.text_bg);
  def.colours.hot_key = textui::MakeAttr(v.key_fg, v.key_bg);
  return def;
}

textui::MenuDef PullDownDef(int title) {
  textui::MenuDef def;
  def.items = PullDownItems(title);
  def.hot_keys = true;
  def.frame = textui::FrameStyle::double_line;
  def.colours = fixed::kPullDownMenu;
  def.closing_keys = {textui::key::kEscape};
  return def;
}

textui::MenuDef UpdateOptionsDef() {
  textui::MenuDef def;
  def.title = "Update Options";
  def.items = {"AAdd System(s)",    "DDelete System(s)",       "SEdit System(s)",
               "CEdit CALLOUT.NET", "VValidate GC Updates",    "TTransmit GC Updates",
               "FFind a System",    "RReview Pending Updates", Submenu("EEdit Options", 9)};
  def.colours = fixed::kPullDownMenu;
  def.frame = textui::FrameStyle::double_line;
  def.closing_keys = SecondLevelClosingKeys();
  // Disabled items go by number, not by index from zero: kEditCallout is 4, the fourth string
  // above. An item inserted before it must also go into the enum, or another item is disabled.
  def.disabled = {update_options::kEditCallout};
  return def;
}

textui::MenuDef OptionsDef() {
  textui::MenuDef def;
  def.title = "Options";
  def.items = {"PPing Entire Net", "1Ping 1 Node", "SSUBS.LST Update", "CSend CATEG.NET",
               Submenu("EEdit Options", 2)};
  def.colours = fixed::kOptionsMenu;
  def.frame = textui::FrameStyle::single_line;
  def.closing_keys = {textui::key::kEscape};
  return def;
}

}  // namespace ui
