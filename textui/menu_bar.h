// The pull-down menu bar in row 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "textui/menu.h"
#include "textui/screen.h"
#include "textui/terminal.h"

namespace textui {

struct MenuBarColours {
  std::uint8_t empty = 0x07;      // parts of row 1 between titles
  std::uint8_t title = 0x70;      // titles
  std::uint8_t highlight = 0x1F;  // the highlighted title
  std::uint8_t hot_key = 0x74;    // hot-key letters of titles that are not highlighted
};

struct MenuBarTitle {
  std::string text;  // stored string: first character is the hot key, the rest is shown
  int column = 1;    // where the shown text starts; a blank either side is part of the title
};

struct MenuBarDef {
  std::vector<MenuBarTitle> titles;
  MenuBarColours colours;
  // Called on F1 on the bar with the highlighted title's number; without one F1 beeps.
  std::function<void(int title)> help;
  // Keys with a meaning of their own on the bar and in its pull-downs: `key_hook` is called
  // with the key, and the bar (or the open pull-down) goes on as it was.
  std::vector<int> hooked_keys;
  std::function<void(int code)> key_hook;
};

// Escape on the bar gives title 0. A title without a pull-down gives {title, 0}.
struct MenuBarChoice {
  int title = 0;
  int item = 0;
  bool operator==(const MenuBarChoice&) const = default;
};

class MenuBar {
 public:
  // Refused when a title (with its blanks) leaves row 1 or overlaps another.
  bool Define(MenuBarDef def);
  // The pull-down of a title (1-based), opening at the title's column in row 2. Refused
  // when it does not fit there. A title without one is chosen at once.
  bool SetPullDown(int title, MenuDef def);
  // The title's pull-down, for help hooks, disabling items and the like; null when none.
  Menu* pull_down(int title);

  // Draws row 1, saving it first.
  void Show(Screen& screen);
  // On the bar: Left/Right move (wrapping), Enter or Down opens the highlighted title, a
  // title's hot key or a click on it opens it at once, F1 calls the help hook, Escape (a
  // right click, the end of input) ends with title 0. In a pull-down: Up/Down move, Left/
  // Right open the neighbour, Enter or a hot key chooses, Escape closes it and the bar waits
  // with none open. A chosen item returns with its pull-down still drawn; the next Run goes
  // on in that pull-down. Shows the bar first if needed.
  MenuBarChoice Run(Display& display);
  // Hides the open pull-down, if any, and puts row 1 back.
  void Close();
  // Hides the open pull-down only; the bar waits with none open at the next Run.
  void ClosePullDown();

  bool is_shown() const { return shown_; }
  int highlighted() const { return highlighted_; }
  // The title whose pull-down is drawn, 0 for none.
  int open_title() const { return open_; }
  bool input_ended() const { return input_ended_; }
  int title_count() const { return static_cast<int>(def_.titles.size()); }

 private:
  void Draw();
  void OpenPullDown(int title);
  int TitleAt(int column, int row) const;
  int HotKeyTitle(int code) const;
  int Neighbour(int title, int step) const;
  // The hooked key a key code (or a pull-down's result) is, 0 for none.
  int HookedKey(int code_or_result, bool closed_menu) const;

  MenuBarDef def_;
  std::vector<std::unique_ptr<Menu>> pull_downs_;
  Screen* screen_ = nullptr;
  bool shown_ = false;
  bool input_ended_ = false;
  int highlighted_ = 1;
  int open_ = 0;
  // Moving with Left/Right from a pull-down over a title without one keeps pull-down mode.
  bool dropped_ = false;
  SavedArea row1_;
};

}  // namespace textui
