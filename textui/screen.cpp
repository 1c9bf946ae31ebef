/*
 * Keeps the cells in one vector, row after row, and lets At and Put alone index it. Text, fills,
 * saves and restores go through those two, so their bounds check covers them and a rectangle may
 * hang over an edge.
 */
#include "textui/screen.h"

#include <algorithm>

namespace textui {
namespace {
bool OnScreen(int column, int row) {
  return column >= 1 && column <= kColumns && row >= 1 && row <= kRows;
}
// (1, 1) gives 0 and (80, 25) gives 24 * 80 + 79 = 1999, the last cell. Valid only after OnScreen
// has said yes.
std::size_t Index(int column, int row) {
  return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
}
}  // namespace

Screen::Screen() : cells_(static_cast<std::size_t>(kColumns * kRows)) {}

Cell Screen::At(int column, int row) const {
  return OnScreen(column, row) ? cells_[Index(column, row)] : Cell{};
}

void Screen::Put(int column, int row, std::uint8_t ch, std::uint8_t attr, Emphasis emphasis) {
  if (OnScreen(column, row)) cells_[Index(column, row)] = Cell{ch, attr, emphasis};
}

void Screen::PutText(int column, int row, std::string_view cp437_text, std::uint8_t attr,
                     Emphasis emphasis) {
  for (char c : cp437_text) {
    // Only the right edge ends the text early; bytes left of column 1 are dropped by Put while the
    // column still advances.
    if (column > kColumns) break;
    Put(column++, row, static_cast<std::uint8_t>(c), attr, emphasis);
  }
}

void Screen::Fill(int column, int row, int width, int height, std::uint8_t ch, std::uint8_t attr,
                  Emphasis emphasis) {
  for (int r = row; r < row + height; ++r) {
    for (int c = column; c < column + width; ++c) Put(c, r, ch, attr, emphasis);
  }
}

SavedArea Screen::Save(int column, int row, int width, int height) const {
  // A negative size becomes 0, so the product below cannot turn into a huge reserve.
  SavedArea area{column, row, std::max(width, 0), std::max(height, 0), {}};
  area.cells.reserve(static_cast<std::size_t>(area.width * area.height));
  for (int r = row; r < row + area.height; ++r) {
    // Places off the screen are stored as blanks, which keeps the count that Restore's running
    // index relies on.
    for (int c = column; c < column + area.width; ++c) area.cells.push_back(At(c, r));
  }
  return area;
}

void Screen::Restore(const SavedArea& area) {
  std::size_t i = 0;
  for (int r = area.row; r < area.row + area.height; ++r) {
    for (int c = area.column; c < area.column + area.width; ++c) {
      const Cell& cell = area.cells[i++];
      Put(c, r, cell.ch, cell.attr, cell.emphasis);
    }
  }
}

void Screen::SetCursor(int column, int row, bool visible) {
  cursor_column_ = column;
  cursor_row_ = row;
  cursor_visible_ = visible;
}

std::string Screen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= kColumns; ++c) s += static_cast<char>(At(c, row).ch);
  return s;
}

std::vector<std::uint8_t> Screen::RowAttrs(int row) const {
  std::vector<std::uint8_t> a;
  for (int c = 1; c <= kColumns; ++c) a.push_back(At(c, row).attr);
  return a;
}

}  // namespace textui
