// What a terminal shows for a DOS attribute byte, for the colours and pairs it offers. Pure:
// the ncurses backend sets up its pairs and attributes from this table and nothing else.
#pragma once

#include <cstdint>

#include "textui/screen.h"

namespace textui {

// What the terminal reports it can do (its colour count and colour-pair count).
struct ColourCapability {
  int colours = 0;
  int pairs = 0;
};

enum class ColourMode {
  full,          // 16 foregrounds on 8 backgrounds, every combination its own pair
  eight_colour,  // 8 colours: the foreground's bright bit becomes bold, 64 pairs
  monochrome,    // no usable colour: bold, reverse and blink only
};

ColourMode ChooseColourMode(ColourCapability capability);

// Colour numbers in the terminal's order (bit 0 red, bit 1 green, bit 2 blue; 8-15 bright).
struct TerminalStyle {
  int pair = 0;  // 0 is the default pair, which the backend sets to light grey on black
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool operator==(const TerminalStyle&) const = default;
};

// DOS numbers colours IRGB, the terminal BGR: red and blue swap.
constexpr int DosToTerminalColour(unsigned dos_colour) {
  const unsigned c = dos_colour & 0x0Fu;
  return static_cast<int>((c & 0x0Au) | ((c & 1u) << 2) | ((c & 4u) >> 2));
}

// What the attribute alone gives.
TerminalStyle StyleForAttribute(std::uint8_t attr, ColourMode mode);

// What the terminal shows for a cell. With colour, its attribute. Without, its role: reverse
// for the highlight and nothing else, bold for items, underline for hot keys and fields, plain
// for disabled items; other cells are bold when their foreground is bright. So a highlight
// always differs from every cell beside it, whatever colours the user has chosen.
TerminalStyle StyleForCell(std::uint8_t attr, Emphasis emphasis, ColourMode mode);

// The number of pairs a mode uses, pair 0 included.
int PairsUsed(ColourMode mode);

}  // namespace textui
