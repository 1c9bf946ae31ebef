// Everything written to the status window during a run, kept as lines for the message viewer
// (F3), so a message that scrolled out of the three-line window can still be read.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class MessageHistory {
 public:
  // The oldest lines go once there are more than this.
  static constexpr std::size_t kMaxLines = 10000;
  // A line keeps this many characters, then says how many more it had: a send to a whole
  // network prints its hundreds of kilobytes of node numbers as one line.
  static constexpr std::size_t kMaxLineChars = 2000;

  // Text as the status window takes it: "\n" ends a line, "\r" goes back to the line's start
  // (what follows writes over it), "\b" one column back; other bytes are glyphs.
  void Add(std::string_view cp437_text);
  // Ends the open line, if it has any text (the window was cleared: what follows is new).
  void EndLine();

  // The lines so far, the unfinished one last when it has any text.
  std::vector<std::string> Lines() const;
  std::size_t line_count() const { return lines_.size() + (current_.empty() ? 0 : 1); }

 private:
  std::deque<std::string> lines_;
  void EndCurrent();

  std::string current_;
  std::size_t column_ = 0;
  std::size_t dropped_ = 0;  // glyphs of the open line past kMaxLineChars
};

// A line cut into pieces of at most `width` characters, at blanks where a word fits.
std::vector<std::string> WrapAtWords(std::string_view line, std::size_t width);

}  // namespace ui
