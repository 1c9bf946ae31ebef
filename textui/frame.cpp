/*
 * Draws a rectangle, given by its 1-based top left corner and its size, as layers on a Screen.
 * DrawBox sets the order: the border, the blank inside, then the title, which has to come last
 * because it overwrites part of the top edge. No state is kept, and the drawing functions do not
 * call FitsScreen, so placement is the caller's to check, as Menu::Define does.
 */
#include "textui/frame.h"

#include <algorithm>

namespace textui {

FrameChars FrameCharsOf(FrameStyle style) {
  switch (style) {
    case FrameStyle::double_line:
      return {201, 187, 200, 188, 205, 186};
    case FrameStyle::single_line:
      return {218, 191, 192, 217, 196, 179};
    case FrameStyle::blanks:
      break;
  }
  return {' ', ' ', ' ', ' ', ' ', ' '};
}

LabelConnectors LabelConnectorsOf(FrameStyle style) {
  switch (style) {
    case FrameStyle::double_line:
      return {181, 198};
    case FrameStyle::single_line:
      return {180, 195};
    case FrameStyle::blanks:
      break;
  }
  return {' ', ' '};
}

bool FitsScreen(int column, int row, int width, int height) {
  // The first cell counts, hence the - 1: column 71 with width 10 ends on 80 and fits, column 72
  // ends on 81 and does not.
  return width >= 1 && height >= 1 && column >= 1 && row >= 1 && column + width - 1 <= kColumns &&
         row + height - 1 <= kRows;
}

void DrawFrame(Screen& screen, int column, int row, int width, int height, FrameStyle style,
               std::uint8_t frame_attr) {
  if (width < 2 || height < 2) return;
  const FrameChars f = FrameCharsOf(style);
  const int right = column + width - 1, bottom = row + height - 1;
  screen.Fill(column + 1, row, width - 2, 1, f.horizontal, frame_attr);
  screen.Fill(column + 1, bottom, width - 2, 1, f.horizontal, frame_attr);
  screen.Fill(column, row + 1, 1, height - 2, f.vertical, frame_attr);
  screen.Fill(right, row + 1, 1, height - 2, f.vertical, frame_attr);
  screen.Put(column, row, f.top_left, frame_attr);
  screen.Put(right, row, f.top_right, frame_attr);
  screen.Put(column, bottom, f.bottom_left, frame_attr);
  screen.Put(right, bottom, f.bottom_right, frame_attr);
}

void DrawTitle(Screen& screen, int column, int row, int width, std::string_view title,
               std::uint8_t title_attr) {
  if (title.empty() || width < 3) return;
  const std::size_t room = static_cast<std::size_t>(width - 2);
  const std::string_view shown = title.substr(0, std::min(title.size(), room));
  const int n = static_cast<int>(shown.size());
  // An odd spare cell goes to the right: width 20 and 7 characters give (20 - 7) / 2 = 6 cells
  // before the title and 7 after it.
  screen.PutText(column + (width - n) / 2, row, shown, title_attr);
}

void DrawBox(Screen& screen, int column, int row, int width, int height, FrameStyle style,
             std::uint8_t frame_attr, std::uint8_t fill_attr, std::string_view title,
             std::uint8_t title_attr) {
  DrawFrame(screen, column, row, width, height, style, frame_attr);
  screen.Fill(column + 1, row + 1, width - 2, height - 2, ' ', fill_attr);
  DrawTitle(screen, column, row, width, title, title_attr);
}

}  // namespace textui
