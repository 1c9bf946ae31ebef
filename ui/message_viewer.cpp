/*
 * Shows the message history in a full-screen window, scrolled by keys until Esc, a right click or
 * the end of input. The lines are wrapped into rows once on entry; the loop then draws the rows
 * from top, waits for an event and moves top. The cursor's place and visibility are saved before
 * the window opens and put back after it closes.
 */
#include "ui/message_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "textui/keys.h"
#include "textui/window.h"

namespace ui {
namespace {

constexpr std::string_view kKeysLabel = " Up/Down PgUp/PgDn Home/End scroll, Esc closes ";
constexpr std::string_view kNoMessages = "No messages yet.";

}  // namespace

void ShowMessageHistory(Screens& screens) {
  textui::Screen& screen = screens.screen();
  const textui::Window& status = screens.status_window();
  const int cursor_column = screen.cursor_column(), cursor_row = screen.cursor_row();
  const bool cursor_visible = screen.cursor_visible();

  textui::Window window(screen);
  if (!window.Open(1, 1, textui::kColumns, textui::kRows, kMessagesTitle, status.frame_style(),
                   status.frame_attr(), status.text_attr(), status.title_attr())) {
    return;
  }
  const int width = window.text_width(), height = window.text_height();
  std::vector<std::string> rows;
  for (const std::string& line : screens.messages().Lines()) {
    for (std::string& piece : WrapAtWords(line, static_cast<std::size_t>(width))) {
      rows.push_back(std::move(piece));
    }
  }
  if (rows.empty()) rows.emplace_back(kNoMessages);
  // The highest first row that still fills the window: 100 rows at a height of 20 give 80, and
  // fewer rows than the height give 0. The view starts there, at the newest messages.
  const int last_top = std::max(0, static_cast<int>(rows.size()) - height);
  int top = last_top;
  // Written after the window is open, as it goes over the bottom row of the frame.
  screen.PutText(3, textui::kRows, kKeysLabel, status.title_attr());
  screen.SetCursor(1, 1, false);

  textui::Display& display = screens.display();
  for (;;) {
    for (int r = 0; r < height; ++r) {
      const int i = top + r;
      // Blanking the row first removes the tail of a longer row drawn there before, and clears
      // rows past the end of the list.
      screen.Fill(2, 2 + r, width, 1, ' ', status.text_attr());
      if (i < static_cast<int>(rows.size())) {
        screen.PutText(2, 2 + r, rows[static_cast<std::size_t>(i)], status.text_attr());
      }
    }
    const textui::Event e = display.Wait();
    // No further key could arrive to close the window, so the loop must end here.
    if (e.kind == textui::Event::Kind::end_of_input) break;
    if (e.kind == textui::Event::Kind::mouse) {
      if (e.button == textui::MouseButton::right) break;
      continue;
    }
    if (e.code == textui::key::kEscape) break;
    switch (e.code) {
      case textui::key::kUp:
        --top;
        break;
      case textui::key::kDown:
        ++top;
        break;
      case textui::key::kPgUp:
        top -= height;
        break;
      case textui::key::kPgDn:
        top += height;
        break;
      case textui::key::kHome:
        top = 0;
        break;
      case textui::key::kEnd:
        top = last_top;
        break;
      default:
        break;
    }
    // The keys move top without checking bounds; this one step brings it back. PgUp from 5 at a
    // height of 20 gives -15, which becomes 0.
    top = std::clamp(top, 0, last_top);
  }
  window.Close();
  screen.SetCursor(cursor_column, cursor_row, cursor_visible);
}

}  // namespace ui
