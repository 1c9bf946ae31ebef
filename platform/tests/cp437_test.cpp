/*
 * Checks the code page 437 tables in both directions, the conversion of whole texts to UTF-8, and
 * capitals. A single code is looked up as the glyph a screen shows, control codes included, while
 * text conversion leaves control codes alone so that line ends survive.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437, EveryCodeRoundTripsThroughItsGlyph) {
  // The loop starts at 1 because NUL and the blank share the glyph U+0020, which maps back to 0x20
  // alone. The counter is wider than a byte so that it can reach 256 and stop.
  for (unsigned code = 1; code < 256; ++code) {
    auto back = Cp437FromUnicode(Cp437Glyph(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code) << "code " << code;
  }
  // NUL shows as a blank; a typed blank is 0x20.
  EXPECT_EQ(Cp437Glyph(0), U' ');
  EXPECT_EQ(Cp437FromUnicode(U' '), 0x20);
}

TEST(Cp437, GlyphsTheProgramDrawsWith) {
  struct Row {
    std::uint8_t code;
    char32_t glyph;
    const char* why;
  } rows[] = {
      {205, 0x2550, "double horizontal line of the help text"},
      {178, 0x2593, "backdrop shade"},
      {179, 0x2502, "product line separator"},
      {196, 0x2500, "single line, spinner"},
      {220, 0x2584, "lower half block of form shadows"},
      {223, 0x2580, "upper half block of form shadows"},
      {251, 0x221A, "check mark of the callout form"},
      {16, 0x25BA, "submenu triangle"},
      {1, 0x263A, "control codes have screen glyphs"},
      {0x7F, 0x2302, "house"},
      {0x81, 0x00FC, "u umlaut"},
  };
  for (const auto& r : rows) EXPECT_EQ(Cp437Glyph(r.code), r.glyph) << r.why;
}

TEST(Cp437, Utf8KeepsControlCodesAndConvertsHighBytes) {
  // The literal is split because a hex escape takes in every hex digit after it: "\x031" would be
  // one escape, not 0x03 and the digit 1.
  std::string in =
      "A\r\n\x03"
      "1\xCD\xB3";
  EXPECT_EQ(Cp437ToUtf8(in),
            "A\r\n\x03"
            "1\u2550\u2502");
  // A character outside the code page gives no value, not a substitute.
  EXPECT_FALSE(Cp437FromUnicode(U'\u4E00').has_value());
}

TEST(Cp437, CapitalsOfEveryLetterThatHasOneAndNothingElse) {
  // The pairs, from the code page's chart; every other code keeps its value.
  struct Pair {
    std::uint8_t small, capital;
    const char* why;
  } pairs[] = {
      {0x87, 0x80, "c cedilla"}, {0x81, 0x9A, "u umlaut"}, {0x82, 0x90, "e acute"},
      {0x84, 0x8E, "a umlaut"},  {0x86, 0x8F, "a ring"},   {0x91, 0x92, "ae"},
      {0x94, 0x99, "o umlaut"},  {0xA4, 0xA5, "n tilde"},  {0xE5, 0xE4, "sigma"},
      {0xED, 0xE8, "phi"},
  };
  // The table starts with each code as its own capital; a-z then move down by 32 ('a' 97 to 'A'
  // 65) and the accented pairs are laid over that. Comparing all 256 codes also catches one that
  // changes but shouldn't.
  std::uint8_t expected[256];
  for (unsigned code = 0; code < 256; ++code) expected[code] = static_cast<std::uint8_t>(code);
  for (unsigned code = 'a'; code <= 'z'; ++code)
    expected[code] = static_cast<std::uint8_t>(code - 32);
  for (const Pair& p : pairs) expected[p.small] = p.capital;
  for (unsigned code = 0; code < 256; ++code) {
    EXPECT_EQ(Cp437Upper(static_cast<std::uint8_t>(code)), expected[code]) << "code " << code;
  }
  EXPECT_EQ(Cp437UpperText("caf\x82 M\x81ller \x85 1-2"), "CAF\x90 M\x9ALLER \x85 1-2")
      << "a grave has no capital in the code page and stays";
}

}  // namespace
}  // namespace platform
