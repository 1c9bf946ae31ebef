#include "textui/boxes.h"

#include <algorithm>

namespace textui {

std::string FitQuestion(std::string_view question, std::size_t max_chars) {
  if (question.size() <= max_chars) return std::string(question);
  if (max_chars <= 3) return std::string(question.substr(0, max_chars));
  // The end says what answer is asked for; the cut is marked where it was made.
  const std::size_t blank = question.rfind(' ');
  std::size_t tail = blank == std::string_view::npos ? 0 : question.size() - blank;
  if (tail > (max_chars - 3) / 2) tail = 0;
  const std::size_t head = max_chars - 3 - tail;
  return std::string(question.substr(0, head)) + "..." +
         std::string(question.substr(question.size() - tail));
}

bool AskYesNo(Display& display, std::string_view asked, int column, int row,
              std::uint8_t frame_attr, std::uint8_t text_attr) {
  // A question too wide for the screen is cut to fit, and a box that would run off its right
  // edge moves left: it is always asked, never answered for the user.
  const std::string question = FitQuestion(asked, kColumns - 4);
  const int width = static_cast<int>(question.size()) + 4, height = 3;
  if (column < 1) column = 1;
  if (column + width - 1 > kColumns) column = kColumns - width + 1;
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
      // A stray left click beside the box is no answer: a yes can delete a system.
      const bool inside =
          e.column >= column && e.column < column + width && e.row >= row && e.row < row + height;
      if (e.button == MouseButton::left && !inside) continue;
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
