#include "ui/status_port.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace ui {
namespace {

bool IsWordByte(char c) {
  return c != ' ' && c != '\n' && c != '\r' && c != '\b';
}

// The writing column after `glyphs` glyphs from `column`, the window wrapping before a glyph
// that would stand past `width`.
int ColumnAfter(int column, int glyphs, int width) {
  if (width < 1) return column + glyphs;
  const int to_edge = column > width ? 0 : width + 1 - column;
  if (glyphs <= to_edge) return column + glyphs;
  return 2 + (glyphs - to_edge - 1) % width;
}

// `text` with a line break before each word that would be split at the right edge of a
// writing area `width` wide, the writing position being `column` (1-based) at its start.
std::string BreakAtWords(std::string_view text, int column, int width) {
  // Progress lists are hundreds of kilobytes: the breaks are found first, then the text is
  // copied between them in whole pieces.
  std::vector<std::size_t> breaks;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      column = 1;
    } else if (c == '\b') {
      if (column > 1) --column;
    } else if (c == ' ') {
      column = ColumnAfter(column, 1, width);
    } else {
      std::size_t end = i + 1;
      while (end < n && IsWordByte(text[end])) ++end;
      const int length = static_cast<int>(end - i);
      if (column > 1 && column <= width && column - 1 + length > width && length <= width) {
        breaks.push_back(i);
        column = 1;
      }
      column = ColumnAfter(column, length, width);
      i = end;
      continue;
    }
    ++i;
  }
  std::string out;
  out.reserve(n + breaks.size());
  std::size_t from = 0;
  for (std::size_t at : breaks) {
    out.append(text.substr(from, at - from));
    out += '\n';
    from = at;
  }
  out.append(text.substr(from));
  return out;
}

// Long texts as broken lately, with where they began: the menu's network-wide items print the
// same progress list for hundreds of files, from a handful of columns. Comparing the text is a
// small part of breaking it again.
const std::string& KeptBreak(std::string_view text, int column, int width) {
  struct Kept {
    std::string text;
    int column = 0, width = 0;
    std::string broken;
  };
  static std::array<Kept, 4> kept;
  static std::size_t next = 0;
  for (const Kept& k : kept) {
    if (k.column == column && k.width == width && k.text == text) return k.broken;
  }
  Kept& k = kept[next];
  next = (next + 1) % kept.size();
  k.text.assign(text);
  k.column = column;
  k.width = width;
  k.broken = BreakAtWords(text, column, width);
  return k.broken;
}

// Shorter texts are broken each time.
constexpr std::size_t kKeptFrom = 16384;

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
  const int column = window_.text_column();
  const int width = window_.text_width();
  if (cp437_text.size() >= kKeptFrom) {
    Print(KeptBreak(cp437_text, column, width));
  } else {
    Print(BreakAtWords(cp437_text, column, width));
  }
}

}  // namespace ui
