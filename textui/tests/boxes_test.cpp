/*
 * Runs the yes/no question and the information box against scripted events and compares what was
 * drawn with what is left. A typical case fills a screen with a pattern, copies it, scripts a
 * HeadlessTerminal and calls the widget. Display::Wait hands the terminal a copy of the screen
 * before it asks for an event, so last_presented still holds the box after the widget has put the
 * screen back. Events left in the script show where the widget stopped reading.
 */
#include "textui/boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/screens.h"

namespace textui {
namespace {

using fixtures::PatternScreen;
using fixtures::SameScreen;

// Screen columns count from 1 and string positions from 0, hence the minus 1. Near the right edge
// substr returns fewer than width bytes.
std::string Cut(const Screen& s, int column, int row, std::size_t width) {
  return s.RowText(row).substr(static_cast<std::size_t>(column - 1), width);
}

TEST(AskYesNo, Answers) {
  struct Case {
    const char* note;
    std::vector<Event> keys;
    bool yes;
  } cases[] = {
      {"Y", {Event::Key('Y')}, true},
      {"y", {Event::Key('y')}, true},
      {"N", {Event::Key('N')}, false},
      {"n", {Event::Key('n')}, false},
      {"other keys are ignored",
       {Event::Key(key::kEnter), Event::Key(key::kEscape), Event::Key('x'), Event::Key('y')},
       true},
      {"left click in the box is yes", {Event::Click(MouseButton::left, 40, 14)}, true},
      {"left click on its frame is yes", {Event::Click(MouseButton::left, 54, 15)}, true},
      {"a left click beside the box answers nothing",
       {Event::Click(MouseButton::left, 1, 1), Event::Click(MouseButton::left, 55, 14),
        Event::Click(MouseButton::left, 40, 16), Event::Key('n')},
       false},
      {"right click is no, anywhere", {Event::Click(MouseButton::right, 1, 1)}, false},
      {"end of input is no", {Event::Key('x')}, false},
  };
  // 22 characters plus 4 for frame and blanks make the box 26 wide, so from (29, 13) it covers
  // columns 29-54 and rows 13-15. The click cases sit on these limits: (54, 15) is the bottom
  // right corner, (55, 14) and (40, 16) are one step outside.
  const std::string question = "Is this correct? (Y/N)";
  for (const Case& c : cases) {
    Screen screen = PatternScreen();
    const Screen before = screen;
    HeadlessTerminal term(c.keys);
    Display display{screen, term};
    EXPECT_EQ(AskYesNo(display, question, 29, 13, 0x39, 0x34), c.yes) << c.note;
    // An answer taken from an earlier event would leave the later ones unread, so this is what
    // proves that Enter, Escape, x and the clicks beside the box were passed over.
    EXPECT_EQ(term.pending(), 0u) << c.note;
    EXPECT_TRUE(SameScreen(screen, before)) << c.note << ": the screen is put back";
  }
}

TEST(AskYesNo, Geometry) {
  const std::string question = "Do you want to add another system? (Y/N)";
  Screen screen = PatternScreen();
  HeadlessTerminal term({Event::Key('n')});
  Display display{screen, term};
  AskYesNo(display, question, 19, 11, 0x2F, 0x2B);
  const Screen& shown = term.last_presented();
  // 40 characters plus a frame cell and a blank on either side make 44, so the box covers columns
  // 19-62 of rows 11-13.
  const std::size_t width = question.size() + 4;
  // Row 10 and, further down, column 63 lie just outside the box and must still show the pattern.
  EXPECT_EQ(Cut(shown, 19, 10, width + 2), Cut(PatternScreen(), 19, 10, width + 2));
  EXPECT_EQ(Cut(shown, 19, 11, width),
            std::string("\xC9").append(width - 2, '\xCD').append("\xBB"));
  EXPECT_EQ(Cut(shown, 19, 12, width), "\xBA " + question + " \xBA");
  EXPECT_EQ(Cut(shown, 19, 13, width),
            std::string("\xC8").append(width - 2, '\xCD').append("\xBC"));
  EXPECT_EQ(shown.At(19 + static_cast<int>(width), 12).ch,
            PatternScreen().At(19 + static_cast<int>(width), 12).ch);
  EXPECT_EQ(shown.At(19, 11).attr, 0x2F);
  // The frame takes the first attribute and the text row inside it the second; column 21 holds the
  // first letter.
  EXPECT_EQ(shown.At(21, 12).attr, 0x2B);
  EXPECT_EQ(shown.At(20, 12).attr, 0x2B) << "the blanks beside the question";
}

TEST(AskYesNo, AQuestionThatWouldNotFitIsCutAndMovedNeverAnsweredForTheUser) {
  struct Case {
    const char* note;
    std::string question;
    int column;
    std::string shown;  // the question as the box shows it
    int shown_column;
  } cases[] = {
      {"fits where asked", "Sure? (Y/N)", 30, "Sure? (Y/N)", 30},
      {"runs off the right edge: moved left", std::string(60, 'q') + " (Y/N)?", 30,
       std::string(60, 'q') + " (Y/N)?", 80 - 71 + 1},
      {"wider than the screen: cut, the answer asked for kept",
       "Delete '" + std::string(60, 'n') + "' @65000.LongNetworkName (Y/N)?", 0,
       "Delete '" + std::string(58, 'n') + "... (Y/N)?", 1},
      {"no blank: cut at the end", std::string(90, 'x'), 1, std::string(73, 'x') + "...", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // 76 is the 80 columns less a frame cell and a blank on either side. In the long Delete case 8
    // characters, 58 n's, three points and the 7 of " (Y/N)?" make exactly 76, so the keys to
    // press survive the cut.
    EXPECT_EQ(FitQuestion(c.question, 76), c.shown);
    Screen screen = PatternScreen();
    const Screen before = screen;
    HeadlessTerminal term({Event::Key('y')});
    Display display{screen, term};
    EXPECT_TRUE(AskYesNo(display, c.question, c.column, 11, 0x2F, 0x2B)) << "the user said yes";
    EXPECT_EQ(term.pending(), 0u);
    const Screen& shown = term.last_presented();
    EXPECT_EQ(Cut(shown, c.shown_column, 12, c.shown.size() + 4), "\xBA " + c.shown + " \xBA");
    EXPECT_TRUE(SameScreen(screen, before));

    // Clicks are taken where the box is drawn, not where it was asked for.
    const int right_edge = c.shown_column + static_cast<int>(c.shown.size()) + 3;
    // A full-width box spans columns 1-80, so these clicks fall at 0 and 81, off the screen, and
    // must still count as beside it. The n that follows gives the answer.
    const std::vector<Event> beside{Event::Click(MouseButton::left, c.shown_column - 1, 12),
                                    Event::Click(MouseButton::left, right_edge + 1, 12),
                                    Event::Key('n')};
    const std::vector<Event> on{Event::Click(MouseButton::left, c.shown_column, 12)};
    const std::vector<Event> on_right_edge{Event::Click(MouseButton::left, right_edge, 13)};
    for (const auto& [events, yes] :
         {std::pair{beside, false}, std::pair{on, true}, std::pair{on_right_edge, true}}) {
      // The same screen serves again, which works because the call before has put it back.
      HeadlessTerminal clicks(events);
      Display clicked{screen, clicks};
      EXPECT_EQ(AskYesNo(clicked, c.question, c.column, 11, 0x2F, 0x2B), yes);
      EXPECT_EQ(clicks.pending(), 0u);
    }
  }
}

TEST(InfoBox, GeometryWaitAndRestore) {
  struct Case {
    const char* note;
    std::string title;
    std::vector<std::string> lines;
  } cases[] = {
      {"the longest line sets the width", "T", {"short", "a much longer line", ""}},
      {"a longer title sets the width", "Korvex's Current Settings", {"ab", "cd"}},
  };
  for (const Case& c : cases) {
    Screen screen = PatternScreen();
    const Screen before = screen;
    HeadlessTerminal term({Event::Key('a'), Event::Key(' '), Event::Key(key::kEnter)});
    Display display{screen, term};
    // The title competes with the lines for the width. In the first case the 18 characters of the
    // middle line give 22 columns and three lines give 5 rows; in the second the title's 25 give
    // 29 columns, and two lines give 4 rows.
    std::size_t longest = c.title.size();
    for (const std::string& l : c.lines) longest = std::max(longest, l.size());
    const int width = static_cast<int>(longest) + 4;
    const int height = static_cast<int>(c.lines.size()) + 2;
    EXPECT_EQ(InfoBoxWidth(c.title, c.lines), width) << c.note;
    ASSERT_TRUE(InfoBox(display, c.title, c.lines, 5, 7, FrameStyle::single_line, 0x75, 0x71, 0x79))
        << c.note;
    EXPECT_EQ(term.pending(), 0u) << c.note << ": only Enter ends it";
    EXPECT_TRUE(SameScreen(screen, before)) << c.note;
    const Screen& shown = term.last_presented();
    EXPECT_EQ(shown.At(5, 7).ch, 218) << c.note;
    EXPECT_EQ(shown.At(5 + width - 1, 7 + height - 1).ch, 217) << c.note;
    EXPECT_EQ(shown.At(5 + width, 7).ch, before.At(5 + width, 7).ch) << c.note;
    EXPECT_EQ(shown.At(5, 7 + height).ch, before.At(5, 7 + height).ch) << c.note;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      // Shorter lines are padded to the longest, so the inside of the box hides the pattern up to
      // the frame, on an empty line too.
      const std::string expect =
          " " + c.lines[i] + std::string(longest - c.lines[i].size(), ' ') + " ";
      EXPECT_EQ(Cut(shown, 6, 8 + static_cast<int>(i), longest + 2), expect) << c.note;
    }
    // Only the title's presence in the top row is checked, which leaves its place there open.
    const std::string top = Cut(shown, 5, 7, static_cast<std::size_t>(width));
    EXPECT_NE(top.find(c.title), std::string::npos) << c.note;
    // Column 5 is the frame and 6 the blank, so (7, 8) is the first character of the first line
    // and carries the last of the three attributes.
    EXPECT_EQ(shown.At(7, 8).attr, 0x79) << c.note;
  }
}

TEST(InfoBox, EndsOnEnterEscapeClickOrEndOfInput) {
  // The box is drawn at (1, 1), so both clicks land on its corner. The empty script makes
  // NextEvent report end of input at once; a box that did not take that as an end would loop here.
  const std::vector<std::vector<Event>> scripts = {
      {Event::Key(key::kEscape)},
      {Event::Key('x'), Event::Key(key::kEnter)},
      {Event::Click(MouseButton::left, 1, 1)},
      {Event::Click(MouseButton::right, 1, 1)},
      {},
  };
  for (const auto& script : scripts) {
    Screen screen;
    HeadlessTerminal term(script);
    Display display{screen, term};
    EXPECT_TRUE(InfoBox(display, "", {"x"}, 1, 1, FrameStyle::double_line, 1, 2, 3));
    EXPECT_EQ(term.pending(), 0u);
  }
}

TEST(InfoBox, RefusedWhenItDoesNotFit) {
  // 76 characters plus 4 fill the 80 columns, so only column 1 can hold the box. The height is the
  // lines plus 2: one line from row 23 ends on row 25, and so do 23 lines from row 1.
  const std::string line76(76, 'h');
  struct Case {
    int column, row;
    std::size_t lines;
    bool shown;
  } cases[] = {
      {1, 10, 1, true},   // 80 wide: exactly the screen
      {2, 10, 1, false},  // one column too far right
      {1, 23, 1, true},   // rows 23-25
      {1, 24, 1, false},  // would pass the bottom
      {1, 1, 23, true},   // 25 high
      {1, 1, 24, false},
  };
  for (const Case& c : cases) {
    Screen screen = PatternScreen();
    const Screen before = screen;
    // The Enter is scripted for refused boxes as well; finding it still there afterwards shows
    // that no event was read.
    HeadlessTerminal term({Event::Key(key::kEnter)});
    Display display{screen, term};
    const std::vector<std::string> lines(c.lines, line76);
    EXPECT_EQ(InfoBox(display, "Help", lines, c.column, c.row, FrameStyle::single_line, 1, 2, 3),
              c.shown)
        << c.column << "," << c.row << " lines " << c.lines;
    EXPECT_EQ(term.pending(), c.shown ? 0u : 1u) << "a refused box waits for nothing";
    EXPECT_EQ(term.presents() > 0, c.shown);
    EXPECT_TRUE(SameScreen(screen, before));
  }
}

}  // namespace
}  // namespace textui
