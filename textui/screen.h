// The 80x25 cell screen: the source of truth for everything drawn. Columns and rows count
// from 1 at the top left, as the program's layouts do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textui {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// What a cell is to the widget that drew it. Colour terminals show the attribute alone; a
// terminal without colour cannot keep two attributes apart by colour, so it shows the role
// (the highlight in reverse, hot keys underlined) and the highlight stays visible whatever the
// colours are.
enum class Emphasis : std::uint8_t {
  none,       // backdrop, windows, frames, texts
  item,       // a menu item or a bar title that can be chosen
  highlight,  // the highlighted item or title, the field the cursor is in
  hot_key,    // the hot-key letter of an item or title
  disabled,   // an item that cannot be chosen
  field,      // an input field that the cursor is not in
};

// One character cell: a code page 437 byte and a DOS attribute byte (IRGB foreground in the
// low nibble, RGB background in bits 4-6, blink in bit 7), and the cell's role.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  Emphasis emphasis = Emphasis::none;
  bool operator==(const Cell&) const = default;
};

// A colour pair as the attribute byte: (fg AND 0x8F) OR ((bg AND 7) << 4).
constexpr std::uint8_t MakeAttr(unsigned fg, unsigned bg) {
  return static_cast<std::uint8_t>((fg & 0x8Fu) | ((bg & 7u) << 4));
}

// A saved rectangle of cells, put back with Screen::Restore.
struct SavedArea {
  int column = 1, row = 1, width = 0, height = 0;
  std::vector<Cell> cells;
};

class Screen {
 public:
  Screen();

  // Out-of-screen places read as a blank and are ignored when written.
  Cell At(int column, int row) const;
  void Put(int column, int row, std::uint8_t ch, std::uint8_t attr,
           Emphasis emphasis = Emphasis::none);
  // Writes the bytes left to right from (column, row), clipped at the right edge.
  void PutText(int column, int row, std::string_view cp437_text, std::uint8_t attr,
               Emphasis emphasis = Emphasis::none);
  void Fill(int column, int row, int width, int height, std::uint8_t ch, std::uint8_t attr,
            Emphasis emphasis = Emphasis::none);
  void Clear(std::uint8_t attr = 0x07) { Fill(1, 1, kColumns, kRows, ' ', attr); }

  SavedArea Save(int column, int row, int width, int height) const;
  void Restore(const SavedArea& area);

  void SetCursor(int column, int row, bool visible = true);
  int cursor_column() const { return cursor_column_; }
  int cursor_row() const { return cursor_row_; }
  bool cursor_visible() const { return cursor_visible_; }

  // For tests and the backends: one row as code page 437 bytes, or its attributes.
  std::string RowText(int row) const;
  std::vector<std::uint8_t> RowAttrs(int row) const;

 private:
  std::vector<Cell> cells_;
  int cursor_column_ = 1, cursor_row_ = 1;
  bool cursor_visible_ = false;
};

}  // namespace textui
