// Frame drawing shared by windows, menus, boxes and forms.
#pragma once

#include <cstdint>
#include <string_view>

#include "textui/screen.h"

namespace textui {

enum class FrameStyle { double_line, single_line, blanks };

struct FrameChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

FrameChars FrameCharsOf(FrameStyle style);

// The characters that open and close a label written into a horizontal border:
// 181/198 for double, 180/195 for single, blanks for a frame of blanks.
struct LabelConnectors {
  std::uint8_t open, close;
};
LabelConnectors LabelConnectorsOf(FrameStyle style);

// Whether a rectangle lies wholly on the 80x25 screen (and is at least 1x1).
bool FitsScreen(int column, int row, int width, int height);

// The border of a width x height rectangle whose top left corner is (column, row).
void DrawFrame(Screen& screen, int column, int row, int width, int height, FrameStyle style,
               std::uint8_t frame_attr);

// The title centred in the top border: it starts at column + (width - n) / 2, where n is the
// title's length cut to width - 2 so the corners stay.
void DrawTitle(Screen& screen, int column, int row, int width, std::string_view title,
               std::uint8_t title_attr);

// Frame, title (if any) and the inside filled with blanks in fill_attr.
void DrawBox(Screen& screen, int column, int row, int width, int height, FrameStyle style,
             std::uint8_t frame_attr, std::uint8_t fill_attr, std::string_view title = {},
             std::uint8_t title_attr = 0);

}  // namespace textui
