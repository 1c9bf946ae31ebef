// The Y/N box and the information box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textui/frame.h"
#include "textui/terminal.h"

namespace textui {

// The question when it has at most `max_chars` characters; otherwise its start and its last
// word (the answer it asks for) with "..." where the cut was made, `max_chars` long.
std::string FitQuestion(std::string_view question, std::size_t max_chars);

// A box three rows high, double frame, the question with a blank either side (width =
// length + 4), top left at (column, row). Y, y or a left click on the box answer yes; N, n, a
// right click or the end of input no; other keys and left clicks beside the box are ignored.
// The screen beneath is put back.
// A question wider than the screen allows is cut to fit (FitQuestion) and a box that would run
// off the right edge is moved left; only a row off the screen is not drawn and answers no.
bool AskYesNo(Display& display, std::string_view question, int column, int row,
              std::uint8_t frame_attr, std::uint8_t text_attr);

// A framed box of lines, each with a blank either side: width = max(longest line, title)
// + 4, height = lines + 2, top left at (column, row), the title centred in the top border.
// Waits for Enter, Escape, a click or the end of input, then puts the screen back and returns
// true. Returns false without drawing or waiting when the box would not fit the screen.
bool InfoBox(Display& display, std::string_view title, const std::vector<std::string>& lines,
             int column, int row, FrameStyle style, std::uint8_t title_attr,
             std::uint8_t frame_attr, std::uint8_t text_attr);

// Width and height InfoBox uses for these lines and title.
int InfoBoxWidth(std::string_view title, const std::vector<std::string>& lines);
inline int InfoBoxHeight(const std::vector<std::string>& lines) {
  return static_cast<int>(lines.size()) + 2;
}

}  // namespace textui
