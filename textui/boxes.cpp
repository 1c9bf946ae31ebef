#include "textui/boxes.h"

#include <algorithm>

namespace textui {

bool AskYesNo(Display& display, std::string_view question, int column, int row,
              std::uint8_t frame_attr, std::uint8_t text_attr) {
  const int width = static_cast<int>(question.size()) + 4, height = 3;
  if (!FitsScreen(column, row, width, height)) return false;
  Screen& screen = display.screen;
  const SavedArea beneath = screen.Save(column, row, width, height);
  DrawBox(screen, column, row, width, height, FrameStyle::double_line, frame_attr, text_attr);
  screen.PutText(column + 2, row + 1, question, text_attr);
  screen.SetCursor(column + width - 2, row + 1, true);
  bool yes = false;
  for (;;) {
    const Event e = display.Wait();
    if (e.kind == Event::Kind::end_of_input) break;
    if (e.kind == Event::Kind::mouse) {
      yes = e.button == MouseButton::left;
      break;
    }
    if (e.code == 'Y' || e.code == 'y') {
      yes = true;
      break;
    }
    if (e.code == 'N' || e.code == 'n') break;
  }
  screen.Restore(beneath);
  screen.SetCursor(screen.cursor_column(), screen.cursor_row(), false);
  return yes;
}

int InfoBoxWidth(std::string_view title, const std::vector<std::string>& lines) {
  std::size_t longest = title.size();
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  return static_cast<int>(longest) + 4;
}

bool InfoBox(Display& display, std::string_view title, const std::vector<std::string>& lines,
             int column, int row, FrameStyle style, std::uint8_t title_attr,
             std::uint8_t frame_attr, std::uint8_t text_attr) {
  const int width = InfoBoxWidth(title, lines), height = InfoBoxHeight(lines);
  if (!FitsScreen(column, row, width, height)) return false;
  Screen& screen = display.screen;
  const SavedArea beneath = screen.Save(column, row, width, height);
  DrawBox(screen, column, row, width, height, style, frame_attr, text_attr, title, title_attr);
  for (std::size_t i = 0; i < lines.size(); ++i)
    screen.PutText(column + 2, row + 1 + static_cast<int>(i), lines[i], text_attr);
  screen.SetCursor(screen.cursor_column(), screen.cursor_row(), false);
  for (;;) {
    const Event e = display.Wait();
    if (e.kind != Event::Kind::key || e.code == key::kEnter || e.code == key::kEscape) break;
  }
  screen.Restore(beneath);
  return true;
}

}  // namespace textui
