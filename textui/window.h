// Framed windows with a writing area: print with wrapping and scrolling, single-line input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textui/frame.h"
#include "textui/screen.h"
#include "textui/terminal.h"

namespace textui {

// The longest text one print writes; the rest of a longer text is dropped.
inline constexpr std::size_t kMaxPrint = 131;
// What fills the room of a line entry that is not typed yet: a middle dot.
inline constexpr std::uint8_t kEntryRoomChar = 250;

class Window {
 public:
  Window() = default;
  explicit Window(Screen& screen) : screen_(&screen) {}
  void set_screen(Screen& screen) { screen_ = &screen; }

  // The frame's top left corner is (column, row); the writing area is the inside of the
  // frame. Saves what is under the frame, draws frame and title, clears the writing area.
  // Opening an open window first closes it, so the first saved screen is what Close puts
  // back. Refused (false, nothing drawn) without a screen or when the frame does not fit
  // the screen or has no inside (width or height under 3).
  bool Open(int column, int row, int width, int height, std::string_view title, FrameStyle style,
            std::uint8_t frame_attr, std::uint8_t text_attr, std::uint8_t title_attr);
  // Puts back what was under the window. Closing a closed window does nothing.
  void Close();
  bool is_open() const { return open_; }

  // Writing area in the text colour, writing position to its top left.
  void Clear();

  // Writes code page 437 text at the writing position in the text colour: "\n" is a new
  // line (carriage return and line feed), "\r" goes to the line's start, "\b" one column
  // back; every other byte is a glyph. Text wraps at the right edge of the writing area and
  // the area scrolls up one line when a line feed passes its last line. At most kMaxPrint
  // characters of one call are written. Does nothing when the window is closed.
  void Print(std::string_view text);
  // The same without the limit: as if the text were printed in pieces of kMaxPrint.
  void PrintWhole(std::string_view text);
  // printf formatting, then Print.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Single-line entry of at most max_len characters at the writing position (cut to what is
  // left of the line), starting empty. The entry's room is shown filled with kEntryRoomChar in
  // dark grey on the window's background while it runs, and blanked when it ends. Typed
  // characters 32-255 go in at the cursor (pushing the rest right; with Insert toggled off
  // they overwrite), a full entry beeps; Left, Right, Home and End move within the text,
  // Backspace deletes the character left of the cursor and Delete the one under it. Enter ends
  // and leaves the writing position after the text; Escape or the end of input ends with an
  // empty entry and the typed text erased. A closed window gives an empty entry at once.
  std::string ReadLine(Display& display, int max_len);

  // Takes effect for what is printed or cleared from now on.
  void set_text_attr(std::uint8_t attr) { text_attr_ = attr; }

  // Moves the writing position inside the writing area (1-based; clamped).
  void GoTo(int text_column, int text_row);

  int column() const { return column_; }
  int row() const { return row_; }
  int width() const { return width_; }
  int height() const { return height_; }
  FrameStyle frame_style() const { return style_; }
  std::uint8_t frame_attr() const { return frame_attr_; }
  std::uint8_t text_attr() const { return text_attr_; }
  std::uint8_t title_attr() const { return title_attr_; }
  const std::string& title() const { return title_; }
  // The writing area: its size and the writing position in it (1-based). A position one
  // past the last column means the next glyph starts a new line.
  int text_width() const { return width_ - 2; }
  int text_height() const { return height_ - 2; }
  int text_column() const { return text_column_; }
  int text_row() const { return text_row_; }

 private:
  void NewLine();
  void PutGlyph(std::uint8_t ch);
  void PutRun(std::string_view glyphs);

  Screen* screen_ = nullptr;
  bool open_ = false;
  int column_ = 1, row_ = 1, width_ = 0, height_ = 0;
  FrameStyle style_ = FrameStyle::double_line;
  std::uint8_t frame_attr_ = 0x07, text_attr_ = 0x07, title_attr_ = 0x07;
  std::string title_;
  int text_column_ = 1, text_row_ = 1;
  SavedArea beneath_;
};

}  // namespace textui
