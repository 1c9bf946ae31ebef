/*
 * Checks Window through the cells it leaves on an in-memory Screen: opening and closing, framing,
 * printing with wrapping and scrolling, and line entry. Open saves what it covers and Close puts
 * it back, and in between Print, Clear and ReadLine work inside the frame from one shared
 * position. ReadLine also needs a Display, whose HeadlessTerminal supplies scripted keys and
 * counts beeps. Screen cells count from 1, and the text area starts one cell inside the window's
 * corner.
 */
#include "textui/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/screens.h"

namespace textui {
namespace {

using fixtures::PatternScreen;
using fixtures::SameScreen;

// Cuts width characters out of a screen row. The column counts from 1 and the string offset from
// 0, hence the subtraction.
std::string Area(const Screen& s, int column, int row, int width) {
  return s.RowText(row).substr(static_cast<std::size_t>(column - 1),
                               static_cast<std::size_t>(width));
}

// Three different values, so a cell's attribute shows whether it was drawn as text, frame or
// title.
constexpr std::uint8_t kText = 0x1F, kFrame = 0x13, kTitle = 0x1E;

TEST(Window, OpenDrawsFrameTitleAndClearedArea) {
  Screen screen = PatternScreen();
  Window w(screen);
  ASSERT_TRUE(w.Open(3, 15, 76, 4, "Input Window", FrameStyle::double_line, kFrame, kText, kTitle));
  const std::string top = Area(screen, 3, 15, 76);
  EXPECT_EQ(static_cast<unsigned char>(top.front()), 201);
  EXPECT_EQ(static_cast<unsigned char>(top.back()), 187);
  const std::size_t at = top.find("Input Window");
  ASSERT_NE(at, std::string::npos);
  // Centred: as many border cells left of the title as right of it, give or take one.
  const std::size_t right = top.size() - at - 12;
  // Both sides are unsigned, so a title right of centre wraps to a huge number and fails. With
  // 76-12 = 64 border cells the difference is even, which leaves 32 on each side as the one result
  // that passes.
  EXPECT_LE(right - at, 1u) << top;
  EXPECT_EQ(screen.At(3 + static_cast<int>(at), 15).attr, kTitle);
  EXPECT_EQ(screen.At(3, 16).ch, 186);
  EXPECT_EQ(screen.At(3, 16).attr, kFrame);
  EXPECT_EQ(Area(screen, 4, 16, 74), std::string(74, ' '));
  EXPECT_EQ(screen.At(40, 17).attr, kText);
  EXPECT_EQ(w.text_width(), 74);
  EXPECT_EQ(w.text_height(), 2);
  // The window starts at column 3; the cell to its left is compared with a fresh copy of the
  // pattern.
  EXPECT_EQ(screen.At(2, 16).ch, PatternScreen().At(2, 16).ch) << "outside the frame";
}

TEST(Window, FrameStyles) {
  struct Case {
    FrameStyle style;
    // Code page 437 glyphs. The side is checked at the left edge and at the right one, column
    // 10+8-1 = 17.
    int corner, side;
  } cases[] = {{FrameStyle::double_line, 201, 186},
               {FrameStyle::single_line, 218, 179},
               {FrameStyle::blanks, ' ', ' '}};
  for (const Case& c : cases) {
    Screen screen = PatternScreen();
    Window w(screen);
    ASSERT_TRUE(w.Open(10, 5, 8, 4, "", c.style, kFrame, kText, kTitle));
    EXPECT_EQ(screen.At(10, 5).ch, c.corner);
    EXPECT_EQ(screen.At(10, 6).ch, c.side);
    EXPECT_EQ(screen.At(17, 7).ch, c.side);
  }
}

// A 5x2 writing area at columns 2-6, rows 2-3.
TEST(Window, PrintWrapsScrollsAndHandlesControls) {
  // After a full line the wrap waits for the next printable character. That is why "abcde\nxy" has
  // no empty line between, and why a backspace then lands on the "e". In "abcdefghijklm" the "k"
  // needs a third row, so "abcde" scrolls off and "fghij" moves up.
  struct Case {
    const char* note;
    std::vector<std::string> prints;
    std::string line1, line2;
  } cases[] = {
      {"wraps at the right edge", {"abcdefg"}, "abcde", "fg   "},
      {"a full line then a line feed leaves no empty line", {"abcde\nxy"}, "abcde", "xy   "},
      {"line feed is carriage return plus line feed", {"abc\nd"}, "abc  ", "d    "},
      {"scrolls up past the last line", {"a\nb\nc"}, "b    ", "c    "},
      {"scrolls when wrapping passes the last line", {"abcdefghijklm"}, "fghij", "klm  "},
      {"carriage return goes to the line start", {"abc\rX"}, "Xbc  ", "     "},
      {"backspace moves one column back", {"abc\bX"}, "abX  ", "     "},
      {"backspace stops at the first column", {"\b\bX"}, "X    ", "     "},
      {"backspace after a full line goes back onto its last glyph", {"abcde\bX"}, "abcdX", "     "},
      {"backspace after a full last line stays on it", {"\nabcde\bX"}, "     ", "abcdX"},
      {"the position is kept between prints", {"ab", "cd", "\n", "e"}, "abcd ", "e    "},
  };
  for (const Case& c : cases) {
    Screen screen;
    Window w(screen);
    ASSERT_TRUE(w.Open(1, 1, 7, 4, "", FrameStyle::single_line, kFrame, kText, kTitle));
    for (const std::string& p : c.prints) w.Print(p);
    EXPECT_EQ(Area(screen, 2, 2, 5), c.line1) << c.note;
    EXPECT_EQ(Area(screen, 2, 3, 5), c.line2) << c.note;
    EXPECT_EQ(screen.At(1, 2).ch, 179) << c.note << ": the frame stays";
    EXPECT_EQ(screen.At(7, 3).ch, 179) << c.note << ": the frame stays";
    EXPECT_EQ(screen.At(2, 4).ch, 196) << c.note << ": the frame stays";
    // The second row is also the one that scrolling brings in empty, so its blanks must have the
    // window's text colour too.
    for (int col = 2; col <= 6; ++col) EXPECT_EQ(screen.At(col, 3).attr, kText) << c.note;
  }
}

// A long text is laid out without drawing what scrolls away; the cells and the cursor are those
// of printing it a character at a time, whatever the window held and wherever it stood.
TEST(Window, PrintWholeDrawsWhatPrintingPieceByPieceDraws) {
  // A fixed seed with wrapping 32-bit arithmetic: a failing round comes back with the same texts
  // on the next run, and its number is enough to find it.
  std::uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const char pieces[] = {'a', 'b', ' ', '\n', '\n', '\r', '\b', 'x'};
  for (int round = 0; round < 200; ++round) {
    std::string before, text;
    for (std::uint32_t n = next() % 40; n > 0; --n) before += pieces[next() % 8];
    if (round % 2 == 0) {
      for (std::uint32_t n = 20 + next() % 300; n > 0; --n) {
        // The text area is 7 by 3, 21 cells, so a run of up to 29 characters can wrap past the
        // whole window by itself.
        if (next() % 9 == 0) {
          text += std::string(next() % 30, 'w');
        } else {
          text += pieces[next() % 8];
        }
      }
    } else {
      // Few lines, some long: the cut falls near the start, so what stood before still shows
      // unless the end really scrolls it away.
      for (std::uint32_t n = 1 + next() % 10; n > 0; --n) {
        // Up to 19 characters take at most three rows of seven. The letter varies, so rows put in
        // the wrong place show up.
        text += std::string(next() % 20, static_cast<char>('c' + next() % 3));
        text += '\n';
      }
      text += std::string(next() % 4, 'e');
    }
    Screen whole = PatternScreen(), single = PatternScreen();
    Window a(whole), b(single);
    ASSERT_TRUE(a.Open(2, 2, 9, 5, "", FrameStyle::single_line, kFrame, kText, kTitle));
    ASSERT_TRUE(b.Open(2, 2, 9, 5, "", FrameStyle::single_line, kFrame, kText, kTitle));
    // Both windows get the same earlier content by the same call, so any difference afterwards
    // comes from how text is printed. It also leaves the position anywhere, not just at the top
    // left.
    a.PrintWhole(before);
    b.PrintWhole(before);
    a.PrintWhole(text);
    // One character per call, so the limit on a single Print never applies here.
    for (char c : text) b.Print(std::string_view(&c, 1));
    ASSERT_TRUE(SameScreen(whole, single)) << "round " << round;
    EXPECT_EQ(whole.cursor_column(), single.cursor_column()) << "round " << round;
    EXPECT_EQ(whole.cursor_row(), single.cursor_row()) << "round " << round;
  }
}

TEST(Window, OnePrintWritesAtMost131Characters) {
  const std::string long_text(200, 'x');
  // Counting the whole screen works because nothing else on it is an "x" and nothing scrolls away:
  // the text area is 78 wide, so 131 characters take 78 and 53 cells on two rows.
  const auto count_x = [](const Screen& s) {
    int n = 0;
    for (int r = 1; r <= kRows; ++r) {
      for (char ch : s.RowText(r)) n += ch == 'x';
    }
    return n;
  };
  // Once through Print and once through Printf, because the limit has to hold for formatted text
  // as well.
  for (int use_printf = 0; use_printf < 2; ++use_printf) {
    Screen screen;
    Window w(screen);
    ASSERT_TRUE(w.Open(1, 1, 80, 25, "", FrameStyle::blanks, 0, 0x07, 0));
    if (use_printf) {
      w.Printf("%s", long_text.c_str());
    } else {
      w.Print(long_text);
    }
    EXPECT_EQ(count_x(screen), static_cast<int>(kMaxPrint)) << "printf " << use_printf;
  }
}

TEST(Window, PrintfFormats) {
  Screen screen;
  Window w(screen);
  ASSERT_TRUE(w.Open(1, 1, 40, 5, "", FrameStyle::double_line, kFrame, kText, kTitle));
  w.Printf("  Sent '%s' to %u Systems", "BBSLIST.1", 12u);
  // The formatted text has 32 characters and fits the 38 columns inside the frame; the first 28
  // are compared.
  EXPECT_EQ(Area(screen, 2, 2, 28), "  Sent 'BBSLIST.1' to 12 Sys");
}

TEST(Window, ClosedWindowIgnoresPrintClearAndInput) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  Window w(screen);
  w.Print("hello");
  w.Printf("%d", 42);
  w.Clear();
  HeadlessTerminal term;
  term.Type("abc");
  term.PushKeys({key::kEnter});
  Display display{screen, term};
  EXPECT_EQ(w.ReadLine(display, 10), "");
  // Three typed letters and the Enter are all still queued, so ReadLine returned without waiting
  // for input.
  EXPECT_EQ(term.pending(), 4u) << "a closed window takes no keys";
  EXPECT_TRUE(SameScreen(screen, before));

  ASSERT_TRUE(w.Open(5, 5, 20, 5, "T", FrameStyle::double_line, kFrame, kText, kTitle));
  w.Close();
  EXPECT_FALSE(w.is_open());
  // A closed window must behave like one that was never opened; otherwise this would write over
  // the restored screen.
  w.Print("after close");
  EXPECT_TRUE(SameScreen(screen, before));
}

TEST(Window, CloseRestoresEvenAfterReopeningOverItself) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  Window w(screen);
  ASSERT_TRUE(
      w.Open(3, 20, 76, 5, "Status Window", FrameStyle::double_line, kFrame, kText, kTitle));
  w.Print("old text");
  // Opened again without a Close. If this saved the screen as it stands, the first frame and "old
  // text" would become the background, and the single Close below would bring them back.
  ASSERT_TRUE(
      w.Open(3, 20, 76, 5, "Status Window", FrameStyle::double_line, kFrame, kText, kTitle));
  EXPECT_EQ(Area(screen, 4, 21, 8), "        ") << "reopening clears the writing area";
  w.Close();
  EXPECT_TRUE(SameScreen(screen, before));
}

TEST(Window, RefusesWhatDoesNotFit) {
  Screen screen;
  Window w(screen);
  // The right edge would be 70+12-1 = 81. The next one would end on row 24+3-1 = 26, and the third
  // is two columns wide, all frame with no room for text.
  EXPECT_FALSE(w.Open(70, 1, 12, 3, "", FrameStyle::double_line, kFrame, kText, kTitle));
  EXPECT_FALSE(w.Open(1, 24, 10, 3, "", FrameStyle::double_line, kFrame, kText, kTitle));
  EXPECT_FALSE(w.Open(1, 1, 2, 5, "", FrameStyle::double_line, kFrame, kText, kTitle));
  EXPECT_FALSE(w.is_open());
  // Default-built, so it has no screen to draw on; Open must report that by returning false.
  Window no_screen;
  EXPECT_FALSE(no_screen.Open(1, 1, 10, 3, "", FrameStyle::double_line, kFrame, kText, kTitle));
}

TEST(Window, ClearAndTextColourChange) {
  Screen screen;
  Window w(screen);
  ASSERT_TRUE(w.Open(1, 1, 10, 4, "", FrameStyle::double_line, kFrame, kText, kTitle));
  w.Print("abc\ndef");
  w.set_text_attr(0x5F);
  w.Clear();
  EXPECT_EQ(Area(screen, 2, 2, 8), std::string(8, ' '));
  // A blank cell that "def" had not reached: Clear fills with the new colour, not just where text
  // stood.
  EXPECT_EQ(screen.At(5, 3).attr, 0x5F);
  w.Print("x");
  EXPECT_EQ(screen.At(2, 2).ch, 'x') << "clear puts the position at the top left";
  EXPECT_EQ(screen.At(2, 2).attr, 0x5F);
  EXPECT_EQ(screen.At(1, 1).attr, kFrame) << "the frame keeps its colour";
}

TEST(Window, ReadLine) {
  struct Case {
    const char* note;
    std::vector<Event> keys;
    int max_len;
    std::string result;
    // One beep for each character refused because the entry is full. Keys that merely have nothing
    // to do, such as Delete at the end, give none.
    int beeps;
  } cases[] = {
      {"typed text", {Event::Key('a'), Event::Key('b'), Event::Key(key::kEnter)}, 10, "ab", 0},
      {"backspace edits",
       {Event::Key('a'), Event::Key('b'), Event::Key(key::kBackspace), Event::Key('c'),
        Event::Key(key::kEnter)},
       10,
       "ac",
       0},
      {"backspace on an empty entry",
       {Event::Key(key::kBackspace), Event::Key(key::kEnter)},
       5,
       "",
       0},
      {"escape gives an empty entry",
       {Event::Key('a'), Event::Key('b'), Event::Key(key::kEscape)},
       10,
       "",
       0},
      {"end of input counts as escape", {Event::Key('a')}, 10, "", 0},
      {"at most max_len characters",
       {Event::Key('1'), Event::Key('2'), Event::Key('3'), Event::Key('4'),
        Event::Key(key::kEnter)},
       3,
       "123",
       1},
      {"named keys are not typed",
       {Event::Key(key::F(5)), Event::Key('x'), Event::Key(key::kUp), Event::Key(key::kEnter)},
       5,
       "x",
       0},
      {"code page 437 characters above 127",
       {Event::Key(0x81), Event::Key(key::kEnter)},
       5,
       "\x81",
       0},
      {"left, then typing goes in before the last character",
       {Event::Key('a'), Event::Key('c'), Event::Key(key::kLeft), Event::Key('b'),
        Event::Key(key::kEnter)},
       10,
       "abc",
       0},
      {"home, then delete removes the first",
       {Event::Key('x'), Event::Key('a'), Event::Key(key::kHome), Event::Key(key::kDelete),
        Event::Key(key::kEnter)},
       10,
       "a",
       0},
      {"backspace in the middle, then end and typing",
       {Event::Key('a'), Event::Key('x'), Event::Key('b'), Event::Key(key::kLeft),
        Event::Key(key::kBackspace), Event::Key(key::kEnd), Event::Key('c'),
        Event::Key(key::kEnter)},
       10,
       "abc",
       0},
      {"right stops at the end, delete there does nothing",
       {Event::Key('a'), Event::Key(key::kHome), Event::Key(key::kRight), Event::Key(key::kRight),
        Event::Key(key::kDelete), Event::Key('b'), Event::Key(key::kEnter)},
       10,
       "ab",
       0},
      {"inserting into a full entry beeps",
       {Event::Key('1'), Event::Key('2'), Event::Key(key::kHome), Event::Key('0'),
        Event::Key(key::kEnter)},
       2,
       "12",
       1},
      {"insert toggled off overwrites, also in a full entry",
       {Event::Key('1'), Event::Key('2'), Event::Key(key::kHome), Event::Key(key::kInsert),
        Event::Key('0'), Event::Key('3'), Event::Key('4'), Event::Key(key::kEnter)},
       3,
       "034",
       0},
  };
  for (const Case& c : cases) {
    Screen screen;
    HeadlessTerminal term(c.keys);
    Display display{screen, term};
    Window w(screen);
    ASSERT_TRUE(w.Open(3, 15, 76, 4, "", FrameStyle::double_line, kFrame, kText, kTitle));
    // The line feed puts the prompt on the second text row, screen row 17, where the check below
    // looks for it.
    w.Print("\r\nName:  ");
    // Taken after the prompt, so it is the column where the entry begins. After Escape the
    // position has to be back here.
    const int start = w.text_column();
    EXPECT_EQ(w.ReadLine(display, c.max_len), c.result) << c.note;
    EXPECT_EQ(term.beeps, c.beeps) << c.note;
    EXPECT_EQ(term.pending(), 0u) << c.note;
    // What stays on the screen is the prompt and the entry, and the position follows it.
    const std::string expected = "Name:  " + c.result;
    // Two cells more than the text are compared, so leftover dots or deleted characters right
    // after the entry are caught.
    EXPECT_EQ(Area(screen, 4, 17, static_cast<int>(expected.size()) + 2), expected + "  ")
        << c.note;
    // The position goes to the end of the entry even if the cursor stood further left when Enter
    // was pressed.
    EXPECT_EQ(w.text_column(), start + static_cast<int>(c.result.size())) << c.note;
  }
}

TEST(Window, ReadLineShowsItsRoomWhileItRuns) {
  Screen screen;
  HeadlessTerminal term;
  term.Type("ab");
  term.PushKeys({key::kLeft});
  Display display{screen, term};
  Window w(screen);
  ASSERT_TRUE(w.Open(3, 15, 76, 4, "", FrameStyle::double_line, kFrame, 0x1E, kTitle));
  w.Print("Node:  @");
  // The script has no Enter, so the last frame presented still shows the entry being edited. The
  // result is empty, as after Escape.
  w.ReadLine(display, 5);  // ends at the end of input
  // While it waited: the text, then dimmed dots to five places, the cursor on the "b".
  const Screen& shown = term.last_presented();
  // The prompt takes columns 4 to 11 and the room 12 to 16: "a", "b" and three dots. Column 17 is
  // the first cell past it.
  EXPECT_EQ(Area(shown, 4, 16, 14), "Node:  @ab\xFA\xFA\xFA ");
  EXPECT_EQ(shown.At(12, 16).attr, 0x1E);
  // The background half of 0x1E is kept and the foreground becomes 8, giving 0x18.
  EXPECT_EQ(shown.At(14, 16).attr, 0x18) << "dark grey on the window's blue";
  EXPECT_EQ(shown.At(17, 16).attr, 0x1E) << "past the room";
  // After "ab" the cursor stood on column 14; Left moved it back one.
  EXPECT_EQ(shown.cursor_column(), 13);
  // Afterwards the room is blank again.
  EXPECT_EQ(Area(screen, 4, 16, 14), "Node:  @      ");
  // The dots took the dimmed colour with them: the cell is back in the window's own text colour.
  EXPECT_EQ(screen.At(14, 16).attr, 0x1E);
}

TEST(Window, ReadLineIsCutToTheRestOfTheLine) {
  Screen screen;
  HeadlessTerminal term;
  term.Type("abcdefgh");
  term.PushKeys({key::kEnter});
  Display display{screen, term};
  Window w(screen);
  ASSERT_TRUE(w.Open(1, 1, 12, 4, "", FrameStyle::double_line, kFrame, kText, kTitle));
  w.Print("123456");  // 4 columns left of 10
  // The limit is the smaller of the 20 asked for and the 4 columns left, so "e" to "h" are refused
  // with a beep each.
  EXPECT_EQ(w.ReadLine(display, 20), "abcd");
  EXPECT_EQ(term.beeps, 4);
  EXPECT_EQ(Area(screen, 2, 2, 10), "123456abcd");
  EXPECT_EQ(screen.At(12, 2).ch, 186) << "the entry never overwrites the frame";
}

}  // namespace
}  // namespace textui
