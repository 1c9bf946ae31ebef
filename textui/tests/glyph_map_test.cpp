/*
 * Checks which charset is picked from a variable and the locale, and what GlyphFor turns a code
 * page 437 byte into under each one. A sweep over 256 codes holds the general rules, such as no
 * control code reaching the output, and a table then pins single ASCII substitutes. The last test
 * feeds the characters that frames and labels are built from through the same mapping, so a change
 * to either side shows up here.
 */
#include "textui/glyph_map.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "textui/frame.h"

namespace textui {
namespace {

using Kind = Glyph::Kind;

// Space counts as printable; DEL, 0x7F, does not.
bool PrintableAscii(char32_t c) {
  return c >= 0x20 && c < 0x7F;
}

TEST(GlyphMap, ChoosesTheCharsetFromTheVariableOrTheLocale) {
  struct Row {
    const char* variable;
    // Decides only when the variable names no known charset: "cp437" wins over true here, while
    // "latin1" with true gives utf8.
    bool utf8_locale;
    Charset expected;
    const char* why;
  } rows[] = {
      {nullptr, true, Charset::utf8, "UTF-8 locale, no variable"},
      {nullptr, false, Charset::ascii, "other locale, no variable"},
      {"utf8", false, Charset::utf8, "asked for UTF-8 under the C locale"},
      {"UTF-8", false, Charset::utf8, "spelled with a dash, upper case"},
      {"cp437", true, Charset::cp437, "a code page 437 terminal behind a UTF-8 locale"},
      {"CP437", false, Charset::cp437, "letter case does not matter"},
      {"ascii", true, Charset::ascii, "ASCII asked for"},
      {"latin1", true, Charset::utf8, "unknown value: the locale decides"},
      {"", false, Charset::ascii, "empty value: the locale decides"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ChooseCharset(r.variable, r.utf8_locale), r.expected) << r.why;
  }
}

TEST(GlyphMap, EveryCodeInEveryCharset) {
  // The counter is wider than a byte because a std::uint8_t would wrap from 255 to 0 and the loop
  // would never end.
  for (unsigned code = 0; code < 256; ++code) {
    const auto b = static_cast<std::uint8_t>(code);
    // UTF-8: the PC glyph of every code.
    EXPECT_EQ(GlyphFor(b, Charset::utf8), (Glyph{Kind::unicode, platform::Cp437Glyph(b)})) << code;

    // Code page 437: the byte itself, but never a control code.
    const Glyph raw = GlyphFor(b, Charset::cp437);
    if (code >= 0x20 && code != 0x7F) {
      EXPECT_EQ(raw, (Glyph{Kind::byte, code})) << code;
    } else {
      EXPECT_EQ(raw.kind, Kind::unicode) << code;
      EXPECT_TRUE(PrintableAscii(raw.value)) << code;
    }

    // ASCII: printable ASCII or a line-drawing letter, and only frames draw lines.
    const Glyph ascii = GlyphFor(b, Charset::ascii);
    if (ascii.kind == Kind::line_drawing) {
      EXPECT_TRUE(code >= 0xB3 && code <= 0xDA) << code;
      // These are the VT100 line-drawing letters: j to m for corners, n for the crossing, q and x
      // for lines, t to w for tees.
      EXPECT_NE(std::u32string(U"jklmnqtuvwx").find(ascii.value), std::u32string::npos) << code;
    } else {
      EXPECT_EQ(ascii.kind, Kind::unicode) << code;
      EXPECT_TRUE(PrintableAscii(ascii.value)) << code;
      // With the range check in the other branch this makes the split exact: 0xB3 to 0xDA must be
      // line drawing, and no other code may be.
      EXPECT_TRUE(code < 0xB3 || code > 0xDA) << code << " is a frame piece";
    }
    // The letter q, 0x71, must come back as a plain q. The branch above has already required kind
    // unicode for it, so it cannot turn into a horizontal line.
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(ascii.value, code) << "ASCII stays itself";
    }
  }
}

TEST(GlyphMap, AsciiNearestForBlocksArrowsAndLetters) {
  struct Row {
    std::uint8_t code;
    char32_t expected;
    const char* why;
  } rows[] = {
      {0x10, U'>', "the submenu triangle"},
      {0x11, U'<', "left triangle"},
      {0x18, U'^', "up arrow"},
      {0x19, U'v', "down arrow"},
      {0x1A, U'>', "right arrow"},
      {0x1B, U'<', "left arrow"},
      {0x1E, U'^', "up triangle"},
      {0x1F, U'v', "down triangle"},
      {0xB0, U'.', "light shade"},
      {0xB1, U':', "medium shade"},
      {0xB2, U'#', "dark shade"},
      {0xDB, U'#', "full block"},
      {0xDC, U'_', "lower half block"},
      {0xFE, U'#', "small square"},
      {0x82, U'e', "e acute"},
      {0x80, U'C', "C cedilla"},
      {0xE1, U'B', "sharp s"},
      {0x00, U' ', "nothing"},
  };
  for (const Row& r : rows) {
    // Comparing whole glyphs also checks the kind, so 0xDB must be an ordinary '#'.
    EXPECT_EQ(GlyphFor(r.code, Charset::ascii), (Glyph{Kind::unicode, r.expected})) << r.why;
  }
}

TEST(GlyphMap, AsciiFramesUseTheLineDrawingSet) {
  // Both styles expect the same letters, because the line-drawing set has no double lines.
  for (FrameStyle style : {FrameStyle::double_line, FrameStyle::single_line}) {
    const FrameChars f = FrameCharsOf(style);
    const LabelConnectors l = LabelConnectorsOf(style);
    const std::pair<std::uint8_t, char32_t> rows[] = {
        {f.top_left, U'l'},   {f.top_right, U'k'}, {f.bottom_left, U'm'}, {f.bottom_right, U'j'},
        {f.horizontal, U'q'}, {f.vertical, U'x'},  {l.open, U'u'},        {l.close, U't'},
    };
    for (const auto& [code, letter] : rows) {
      EXPECT_EQ(GlyphFor(code, Charset::ascii), (Glyph{Kind::line_drawing, letter}))
          << "code " << int{code};
    }
  }
  // Crossings are not among the eight characters of the loop, so they are checked by code.
  EXPECT_EQ(GlyphFor(0xC5, Charset::ascii), (Glyph{Kind::line_drawing, U'n'})) << "cross";
  EXPECT_EQ(GlyphFor(0xCE, Charset::ascii), (Glyph{Kind::line_drawing, U'n'})) << "double cross";
}

}  // namespace
}  // namespace textui
