/*
 * Pins down how DOS attribute bytes become terminal colours, pairs and flags in the full,
 * eight-colour and monochrome modes. The mode is chosen from the numbers of colours and pairs a
 * terminal offers. The two colour modes are then run through the 256 possible attributes, with a
 * map from pair to colours that catches two combinations sharing one pair.
 */
#include "textui/colour_map.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace textui {
namespace {

// The terminal's colour numbers, named as curses names them.
enum CursesColour {
  kBlack = 0,
  kRed = 1,
  kGreen = 2,
  kYellow = 3,
  kBlue = 4,
  kMagenta = 5,
  kCyan = 6,
  kWhite = 7
};

// Both numbers have to suffice. Sixteen foregrounds by eight backgrounds need 128 pairs besides
// pair 0, hence 129; eight by eight need 64 with pair 0 counted in, so 63 falls back to
// monochrome.
TEST(ColourMapTest, ChoosesModeFromCapability) {
  struct Row {
    int colours, pairs;
    ColourMode expected;
    const char* why;
  } rows[] = {
      {256, 65536, ColourMode::full, "tmux-256color"},
      {16, 129, ColourMode::full, "just enough: pair 0 is not usable"},
      {16, 128, ColourMode::eight_colour, "one pair short of 16x8"},
      {8, 64, ColourMode::eight_colour, "screen, linux"},
      {256, 64, ColourMode::eight_colour, "many colours, few pairs"},
      {8, 63, ColourMode::monochrome, "too few pairs for 8x8"},
      {0, 0, ColourMode::monochrome, "no colour at all"},
      {2, 2, ColourMode::monochrome, "two colours"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ChooseColourMode({r.colours, r.pairs}), r.expected)
        << r.colours << " colours, " << r.pairs << " pairs: " << r.why;
  }
}

// DOS has blue in bit 0 and red in bit 2, the terminal the other way round, and green stays in bit
// 1. DOS 6, red and green, is 110 and becomes 011, which is kYellow. The bright bit, 8, is kept.
TEST(ColourMapTest, SwapsRedAndBlue) {
  // DOS colour number -> the terminal's, by name.
  const std::pair<unsigned, int> rows[] = {
      {0, kBlack},     {1, kBlue},         {2, kGreen},       {3, kCyan},
      {4, kRed},       {5, kMagenta},      {6, kYellow},      {7, kWhite},
      {8, kBlack + 8}, {9, kBlue + 8},     {10, kGreen + 8},  {11, kCyan + 8},
      {12, kRed + 8},  {13, kMagenta + 8}, {14, kYellow + 8}, {15, kWhite + 8},
  };
  for (const auto& [dos, terminal] : rows) {
    EXPECT_EQ(DosToTerminalColour(dos), terminal) << "DOS colour " << dos;
  }
}

TEST(ColourMapTest, FullModeGivesEveryCombinationItsOwnPair) {
  std::map<int, std::pair<int, int>> colours_of_pair;
  for (unsigned a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    const TerminalStyle s = StyleForAttribute(attr, ColourMode::full);
    // The mask drops the blink bit from the background: 0x9C gives foreground 12 and background 1,
    // with blink set.
    const unsigned fg = a & 15u, bg = (a >> 4) & 7u;
    EXPECT_EQ(s.foreground, DosToTerminalColour(fg)) << "attr " << a;
    EXPECT_EQ(s.background, DosToTerminalColour(bg)) << "attr " << a;
    EXPECT_FALSE(s.bold) << "attr " << a << ": bright is a colour of its own here";
    EXPECT_EQ(s.blink, (a & 0x80u) != 0) << "attr " << a;
    EXPECT_FALSE(s.reverse) << "attr " << a;
    EXPECT_GE(s.pair, 1) << "attr " << a;
    EXPECT_LT(s.pair, PairsUsed(ColourMode::full)) << "attr " << a;
    // emplace leaves an entry already there unchanged, so a pair met again is compared with the
    // colours it was first given.
    auto [it, fresh] = colours_of_pair.emplace(s.pair, std::pair{s.foreground, s.background});
    EXPECT_EQ(it->second, std::pair(s.foreground, s.background))
        << "attr " << a << " shares pair " << s.pair << " with other colours";
  }
  // 128 and not 256, since attributes that differ only in blink, such as 0x07 and 0x87, use the
  // same pair.
  EXPECT_EQ(colours_of_pair.size(), 128u);
}

TEST(ColourMapTest, EightColourModeFoldsBrightIntoBoldWithin64Pairs) {
  std::map<int, std::pair<int, int>> colours_of_pair;
  for (unsigned a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    const TerminalStyle s = StyleForAttribute(attr, ColourMode::eight_colour);
    const unsigned fg = a & 15u, bg = (a >> 4) & 7u;
    // Foreground 12 is looked up as 4 and its bright bit goes into bold. Four attributes therefore
    // share a pair, differing in bold and blink, and 256 / 4 leaves the 64 counted at the end.
    EXPECT_EQ(s.foreground, DosToTerminalColour(fg & 7u)) << "attr " << a;
    EXPECT_EQ(s.background, DosToTerminalColour(bg)) << "attr " << a;
    EXPECT_EQ(s.bold, fg >= 8) << "attr " << a;
    EXPECT_EQ(s.blink, (a & 0x80u) != 0) << "attr " << a;
    EXPECT_GE(s.pair, 0) << "attr " << a;
    EXPECT_LT(s.pair, 64) << "attr " << a;
    auto [it, fresh] = colours_of_pair.emplace(s.pair, std::pair{s.foreground, s.background});
    EXPECT_EQ(it->second, std::pair(s.foreground, s.background))
        << "attr " << a << " shares pair " << s.pair << " with other colours";
  }
  EXPECT_EQ(colours_of_pair.size(), 64u);
  // Pair 0 is the backend's default pair, light grey on black.
  EXPECT_EQ(colours_of_pair.at(0), std::pair(static_cast<int>(kWhite), static_cast<int>(kBlack)));
}

TEST(ColourMapTest, MonochromeKeepsTextReadable) {
  struct Row {
    std::uint8_t attr;
    bool bold, reverse, blink;
    const char* why;
  } rows[] = {
      {0x07, false, false, false, "light grey on black is plain"},
      {0x0F, true, false, false, "white on black is bold"},
      {0x70, false, true, false, "black on light grey is reverse"},
      {0x1E, true, true, false, "yellow on blue: bright on a background"},
      {0x87, false, false, true, "blink survives"},
  };
  for (const Row& r : rows) {
    // The pair is 0 in these rows, so the flags carry what colour cannot. 0x1E has foreground 14,
    // so bold, and a background other than 0, so reverse; 0x87 is 0x07 with the blink bit.
    const TerminalStyle s = StyleForAttribute(r.attr, ColourMode::monochrome);
    EXPECT_EQ(s.pair, 0) << r.why;
    EXPECT_EQ(s.bold, r.bold) << r.why;
    EXPECT_EQ(s.reverse, r.reverse) << r.why;
    EXPECT_EQ(s.blink, r.blink) << r.why;
  }
}

}  // namespace
}  // namespace textui
