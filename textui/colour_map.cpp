/*
 * Picks a colour mode from what the terminal reports and turns DOS attribute bytes into styles for
 * that mode. StyleForCell also takes a cell's role: it hands the colour modes to StyleForAttribute
 * and works from the role itself in monochrome. The pair formulas have to stay within the counts
 * PairsUsed gives.
 */
#include "textui/colour_map.h"

namespace textui {

ColourMode ChooseColourMode(ColourCapability capability) {
  // Pair 0 cannot be redefined, so 128 combinations need 129 pairs.
  if (capability.colours >= 16 && capability.pairs >= 129) return ColourMode::full;
  if (capability.colours >= 8 && capability.pairs >= 64) return ColourMode::eight_colour;
  return ColourMode::monochrome;
}

int PairsUsed(ColourMode mode) {
  switch (mode) {
    case ColourMode::full:
      return 129;
    case ColourMode::eight_colour:
      return 64;
    case ColourMode::monochrome:
      break;
  }
  return 1;
}

TerminalStyle StyleForAttribute(std::uint8_t attr, ColourMode mode) {
  const unsigned fg = attr & 0x0Fu;
  const unsigned bg = (attr >> 4) & 0x07u;
  TerminalStyle style;
  style.blink = (attr & 0x80u) != 0;
  switch (mode) {
    case ColourMode::full:
      style.foreground = DosToTerminalColour(fg);
      style.background = DosToTerminalColour(bg);
      // Pairs run from 1 to 128, so pair 0 is left alone. Attribute 0x1F has foreground 15 and DOS
      // background 1, which becomes 4: the pair is 1 + 64 + 15 = 80.
      style.pair = 1 + style.background * 16 + style.foreground;
      break;
    case ColourMode::eight_colour:
      // Without the bright bit the colour stays in 0-7, three bits as the pair number needs.
      style.foreground = DosToTerminalColour(fg & 7u);
      style.background = DosToTerminalColour(bg);
      style.bold = (fg & 8u) != 0;
      // 64 combinations in 64 pairs: light grey on black takes pair 0, the backend's default.
      style.pair = ((style.background << 3) | style.foreground) ^ 7;
      break;
    case ColourMode::monochrome:
      style.bold = (fg & 8u) != 0;
      style.reverse = bg != 0;
      break;
  }
  return style;
}

TerminalStyle StyleForCell(std::uint8_t attr, Emphasis emphasis, ColourMode mode) {
  if (mode != ColourMode::monochrome) return StyleForAttribute(attr, mode);
  TerminalStyle style;
  style.blink = (attr & 0x80u) != 0;
  const bool bright = (attr & 0x08u) != 0;
  switch (emphasis) {
    case Emphasis::none:
      // A background shows nothing here: reverse would make whole windows look highlighted.
      style.bold = bright;
      break;
    case Emphasis::item:
      style.bold = true;
      break;
    case Emphasis::highlight:
      style.reverse = true;
      style.bold = bright;
      break;
    case Emphasis::hot_key:
      style.bold = true;
      style.underline = true;
      break;
    // Only blink can be set here; a bright foreground does not make the item bold.
    case Emphasis::disabled:
      break;
    case Emphasis::field:
      style.underline = true;
      style.bold = bright;
      break;
  }
  return style;
}

}  // namespace textui
