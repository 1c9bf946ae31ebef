#include "ui/status_port.h"

#include <algorithm>
#include <string>

namespace ui {
namespace {

bool IsWordByte(char c) {
  return c != ' ' && c != '\n' && c != '\r' && c != '\b';
}

// `text` with a line break before each word that would be split at the right edge of a
// writing area `width` wide, the writing position being `column` (1-based) at its start.
std::string BreakAtWords(std::string_view text, int column, int width) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      column = 1;
    } else if (c == '\b') {
      if (column > 1) --column;
    } else {
      if (IsWordByte(c) && (i == 0 || !IsWordByte(text[i - 1]))) {
        std::size_t end = i;
        while (end < text.size() && IsWordByte(text[end])) ++end;
        const int length = static_cast<int>(end - i);
        if (column > 1 && column <= width && column - 1 + length > width && length <= width) {
          out += '\n';
          column = 1;
        }
      }
      if (column > width) column = 1;  // the window wraps before this glyph
      ++column;
    }
    out += c;
  }
  return out;
}

}  // namespace

void WindowPort::Print(std::string_view text) {
  window_.PrintWhole(text);
}

void WindowPort::Write(std::string_view cp437_text) {
  if (!window_.is_open()) return;
  if (history_ == nullptr) {
    Print(cp437_text);
    return;
  }
  history_->Add(cp437_text);
  Print(BreakAtWords(cp437_text, window_.text_column(), window_.text_width()));
}

}  // namespace ui
