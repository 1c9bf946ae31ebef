// Pop-up menus: items with hot keys, disabled items, closing keys, an F1 help hook, mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "textui/frame.h"
#include "textui/keys.h"
#include "textui/screen.h"
#include "textui/terminal.h"

namespace textui {

struct MenuColours {
  std::uint8_t title = 0x1F, frame = 0x13, item = 0x1F, highlight = 0x5B, disabled = 0x13,
               hot_key = 0x1E;
};

struct MenuDef {
  std::string title;  // in the top border; empty for none
  // With hot_keys, each stored string's first character is its hot key and the rest is
  // shown; the first exact occurrence of the key in the shown text is drawn in the hot-key
  // colour, and the key is pressed without regard to case. Without, the whole string shows.
  std::vector<std::string> items;
  bool hot_keys = true;
  FrameStyle frame = FrameStyle::double_line;
  MenuColours colours;
  // Keys that end a run without a choice. Escape always does (and so do a right click and
  // the end of input), listed or not.
  std::vector<int> closing_keys = {key::kEscape};
  std::vector<int> disabled;  // item numbers, 1-based
  // Called on F1 with the highlighted item's number; without one F1 beeps.
  std::function<void(int item)> help;
};

// Result of Menu::Run: an item number 1..n, or the negative of the closing key's code.
inline constexpr int MenuClosedBy(int key_code) {
  return -key_code;
}
inline constexpr bool MenuChose(int result) {
  return result > 0;
}

class Menu {
 public:
  // Each item is shown with one blank either side inside the frame: width is the longest
  // shown text + 4 (widened to the title + 4 if that is longer), height is items + 2.
  // Refused (false, the menu keeps its old definition) when it has no items or does not fit
  // the screen with its top left corner at (column, row). A new definition starts on the
  // first enabled item. Defining a shown menu hides it first.
  bool Define(MenuDef def, int column, int row);
  // Moves the menu (hidden first if shown); refused when it would not fit there.
  bool Place(int column, int row);
  bool is_defined() const { return !def_.items.empty(); }

  // Draws the menu, saving what is under it; drawing a shown menu again only redraws it.
  // False when nothing is defined.
  bool Show(Screen& screen);
  // Waits for a choice (showing the menu first if it is hidden) and returns the item number,
  // or MenuClosedBy(key) for a closing key (Escape for a right click or the end of input).
  // Up/Down move (wrapping, skipping disabled items), Home/End go to the first/last enabled
  // item, Enter or a hot key chooses, a left click on an enabled item chooses it. The menu
  // stays drawn; the highlighted item is kept for the next run.
  int Run(Display& display);
  // Puts back what was under the menu.
  void Hide();
  bool is_shown() const { return shown_; }
  // True when the last Run ended because the input ended (it then reported Escape).
  bool input_ended() const { return input_ended_; }

  void SetEnabled(int item, bool enabled);
  bool is_enabled(int item) const;
  void set_help(std::function<void(int item)> help) { def_.help = std::move(help); }

  int highlighted() const { return highlighted_; }
  // Refused for a disabled or non-existent item.
  bool SetHighlighted(int item);

  int item_count() const { return static_cast<int>(def_.items.size()); }
  // The shown text of an item (the stored string without its hot key).
  std::string ShownText(int item) const;
  int column() const { return column_; }
  int row() const { return row_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Row on the screen of an item (1-based).
  int ItemRow(int item) const { return row_ + item; }

 private:
  friend class MenuBar;
  // One run step for the menu bar: extra keys end the run like closing keys, and a left
  // click outside the menu ends it with kClickedOutside, the event kept in *outside.
  static constexpr int kClickedOutside = -0x7FFF;
  int RunWith(Display& display, const std::vector<int>& extra_keys, Event* outside);
  void Draw();
  void DrawItem(int item);
  int NextEnabled(int from, int step) const;
  int HotKeyItem(int code) const;
  int Geometry(const MenuDef& def, int* width) const;

  MenuDef def_;
  std::vector<bool> enabled_;
  int column_ = 1, row_ = 1, width_ = 0, height_ = 0;
  int highlighted_ = 0;
  Screen* screen_ = nullptr;
  bool shown_ = false;
  bool input_ended_ = false;
  SavedArea beneath_;
};

}  // namespace textui
