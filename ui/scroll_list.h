// A framed list of lines taller than its window: a highlight bar moved with Up/Down, PgUp/PgDn,
// Home/End, long lines pushed sideways with Left/Right. Rows that are not selectable (headings,
// notes under a line) are passed over by the bar. The screens that list systems and pending
// lines are built on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textui/frame.h"
#include "textui/terminal.h"
#include "textui/window.h"

namespace ui {

struct ListRow {
  std::string fixed;  // the row's left part, which stays when the list is pushed sideways
  std::string text;   // the rest
  bool selectable = true;
  std::uint8_t attr = 0;  // 0: the list's text colour
};

struct ScrollListLook {
  std::string title;
  std::string header;      // column heads on the first line, which never scrolls; empty: none
  std::string empty_text;  // shown when there are no rows
  int column = 1, row = 1, width = 80, height = 25;
  textui::FrameStyle frame = textui::FrameStyle::double_line;
  std::uint8_t frame_attr = 0x13, title_attr = 0x70, text_attr = 0x1F, highlight_attr = 0x5B,
               header_attr = 0x1E;
};

class ScrollList {
 public:
  // Saves the screen beneath and draws the frame; false when it does not fit the screen.
  bool Open(textui::Screen& screen, const ScrollListLook& look);
  // New rows; the bar stays on the row of the same number, or the nearest selectable one.
  void SetRows(std::vector<ListRow> rows);
  // Waits for Enter, Escape or one of `keys` and returns that key's code (Escape also for a
  // right click and the end of input). A left click on a selectable row moves the bar there.
  int Run(textui::Display& display, const std::vector<int>& keys = {});
  // Puts back the screen beneath.
  void Close();

  // The highlighted row, -1 when no row is selectable.
  int highlighted() const { return highlighted_; }
  int top() const { return top_; }
  int shift() const { return shift_; }
  int visible_rows() const;

 private:
  void Draw();
  void MoveTo(int row, int direction);
  void Reveal();
  void RevealBelowLast();
  int Selectable(int from, int direction) const;
  int SelectableCount(int* position) const;

  ScrollListLook look_;
  textui::Screen* screen_ = nullptr;
  textui::Window window_;
  std::vector<ListRow> rows_;
  int highlighted_ = -1, top_ = 0, shift_ = 0;
};

}  // namespace ui
