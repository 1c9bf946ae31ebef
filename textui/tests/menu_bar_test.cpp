/*
 * Runs a menu bar on a headless terminal with scripted keys and clicks, then checks the returned
 * choice, the open pull-down and the screen cells. Each test that needs the full bar builds a Rig,
 * which defines the titles first and then attaches pull-downs to them by number. A choice is a
 * title and an item, both counted from 1; item 0 means a title without a pull-down, and two zeros
 * mean the bar was left without a choice. The bar keeps its state between runs, and some tests
 * depend on that.
 */
#include "textui/menu_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/screens.h"

namespace textui {
namespace {

using fixtures::PatternScreen;
using fixtures::SameScreen;

// The four attributes differ, so a cell painted in the wrong role fails the colour checks.
constexpr MenuBarColours kBar{0x70, 0x1F, 0x5B, 0x1E};

// The first character of an item is its hot key and is not drawn: "CSend Group CONNECT" shows
// "Send Group CONNECT" and answers to c. Bar titles follow the same form.
MenuDef PullDown(std::vector<std::string> items) {
  MenuDef def;
  def.items = std::move(items);
  def.colours = MenuColours{0x1F, 0x13, 0x1F, 0x5B, 0x13, 0x1E};
  return def;
}

// Five titles at the columns of the program's bar; the last has no pull-down.
struct Rig {
  Screen screen = PatternScreen();
  HeadlessTerminal term;
  // Must stay declared after screen and term, since members are initialised in declaration order
  // and this one is built from both.
  Display display{screen, term};
  MenuBar bar;
  std::vector<int> help_asked;

  Rig() {
    MenuBarDef def;
    def.titles = {{"EEntire Net", 7},
                  {"GGroup Specific", 21},
                  {"MMiscellaneous/Other", 39},
                  {"SSetup", 62},
                  {"QQuit", 71}};
    def.colours = kBar;
    // The hook holds the address of this Rig, so a Rig has to stay where it was built.
    def.help = [this](int title) { help_asked.push_back(title); };
    // ASSERT cannot be used in a constructor, so a refused definition is reported and the set-up
    // goes on.
    EXPECT_TRUE(bar.Define(def));
    MenuDef entire = PullDown({"BBBSLIST.* Update", "CCONNECT.* Update", "DDisabled"});
    // Items count from 1, so this is the last one, which lets the wrapping case check that Up from
    // item 1 lands on item 2.
    entire.disabled = {3};
    EXPECT_TRUE(bar.SetPullDown(1, entire));
    EXPECT_TRUE(bar.SetPullDown(2, PullDown({"BSend Group BBSLIST", "CSend Group CONNECT"})));
    EXPECT_TRUE(bar.SetPullDown(3, PullDown({"WWWIVNEWS.NET Update"})));
    EXPECT_TRUE(bar.SetPullDown(4, PullDown({"CChange Setup", "VView Setup"})));
  }
  // Whether the pull-down of a title is drawn: its top left corner under the title.
  bool PullDownDrawn(int title) {
    const Menu* m = bar.pull_down(title);
    // Columns count from 1 but the row string from 0. For title 1 the corner is at column 7 and
    // the item text starts at index 8, which is column 9. Row 3 holds the first item, below the
    // top border. The null test comes first because a title may have no pull-down.
    return m != nullptr && screen.At(m->column(), 2).ch == 201 &&
           screen.RowText(3).substr(static_cast<std::size_t>(m->column() + 1),
                                    m->ShownText(1).size()) == m->ShownText(1);
  }
};

TEST(MenuBar, DrawsRowOneWithTitlesAtTheirColumns) {
  Rig rig;
  rig.bar.Show(rig.screen);
  const std::string row = rig.screen.RowText(1);
  // Index 6 is column 7, the column given to the title.
  EXPECT_EQ(row.substr(6, 10), "Entire Net");
  EXPECT_EQ(row.substr(20, 14), "Group Specific");
  EXPECT_EQ(row.substr(38, 19), "Miscellaneous/Other");
  EXPECT_EQ(row.substr(61, 5), "Setup");
  EXPECT_EQ(row.substr(70, 4), "Quit");
  EXPECT_EQ(rig.screen.At(1, 1).attr, kBar.empty);
  EXPECT_EQ(rig.screen.At(80, 1).attr, kBar.empty);
  // Column 7 is also the title's hot-key letter, so the highlight has to win over the hot-key
  // colour.
  EXPECT_EQ(rig.screen.At(7, 1).attr, kBar.highlight) << "title 1 starts highlighted";
  EXPECT_EQ(rig.screen.At(21, 1).attr, kBar.hot_key) << "G of Group";
  EXPECT_EQ(rig.screen.At(22, 1).attr, kBar.title);
  EXPECT_EQ(rig.screen.At(20, 1).attr, kBar.title) << "a blank either side is the title's";
  // The left border hangs under the title's first letter, directly below the bar.
  EXPECT_EQ(rig.bar.pull_down(1)->column(), 7);
  EXPECT_EQ(rig.bar.pull_down(1)->row(), 2);
  EXPECT_EQ(rig.bar.pull_down(5), nullptr);
}

// Left and Right open the neighbour only when pressed in a pull-down. Enter opens title 1, Left
// reaches Quit, which has nothing to open, and the next Left still opens Setup, so Enter gives {4,
// 1}. After Escape has gone back to the bar, the same keys only move the highlight.
TEST(MenuBar, Keys) {
  struct Case {
    const char* note;
    std::vector<Event> keys;
    MenuBarChoice result;
    // Choosing an item leaves its pull-down on the screen; leaving by Escape or at the end of
    // input gives 0.
    int open_after;  // pull-down still drawn after the run
  } cases[] = {
      {"enter opens, enter chooses", {Event::Key(key::kEnter), Event::Key(key::kEnter)}, {1, 1}, 1},
      {"down opens",
       {Event::Key(key::kDown), Event::Key(key::kDown), Event::Key(key::kEnter)},
       {1, 2},
       1},
      {"left wraps from the first title to the last (no pull-down: chosen)",
       {Event::Key(key::kLeft), Event::Key(key::kEnter)},
       {5, 0},
       0},
      {"right wraps from the last to the first",
       {Event::Key(key::kLeft), Event::Key(key::kRight), Event::Key(key::kEnter),
        Event::Key(key::kEnter)},
       {1, 1},
       1},
      {"a title's hot key opens it", {Event::Key('g'), Event::Key('c')}, {2, 2}, 2},
      {"upper-case hot keys too", {Event::Key('S'), Event::Key('V')}, {4, 2}, 4},
      {"the hot key of a title without pull-down chooses it", {Event::Key('q')}, {5, 0}, 0},
      {"Alt with a title's letter opens it",
       {Event::Key(key::Alt('S')), Event::Key('v')},
       {4, 2},
       4},
      {"Alt with a title's letter from a pull-down, where the letter alone picks an item",
       {Event::Key('e'), Event::Key(key::Alt('g')), Event::Key(key::kEnter)},
       {2, 1},
       2},
      {"Alt with the pull-down's own title keeps it open",
       {Event::Key('g'), Event::Key(key::Alt('g')), Event::Key('c')},
       {2, 2},
       2},
      {"Alt with a title without pull-down chooses it from a pull-down",
       {Event::Key('e'), Event::Key(key::Alt('q'))},
       {5, 0},
       0},
      {"Alt with no title's letter is no key",
       {Event::Key(key::Alt('x')), Event::Key('e'), Event::Key(key::Alt('z')),
        Event::Key(key::kEnter)},
       {1, 1},
       1},
      {"right in a pull-down opens the neighbour",
       {Event::Key(key::kEnter), Event::Key(key::kRight), Event::Key(key::kDown),
        Event::Key(key::kEnter)},
       {2, 2},
       2},
      {"left in the first pull-down goes to Quit, the next left opens Setup",
       {Event::Key(key::kEnter), Event::Key(key::kLeft), Event::Key(key::kLeft),
        Event::Key(key::kEnter)},
       {4, 1},
       4},
      {"pull-down cursor wraps and skips the disabled item",
       {Event::Key(key::kEnter), Event::Key(key::kUp), Event::Key(key::kEnter)},
       {1, 2},
       1},
      {"disabled hot key ignored", {Event::Key('e'), Event::Key('d'), Event::Key('b')}, {1, 1}, 1},
      {"escape in a pull-down goes back to the bar, escape there ends",
       {Event::Key(key::kEnter), Event::Key(key::kEscape), Event::Key(key::kEscape)},
       {0, 0},
       0},
      {"after escape from a pull-down left/right do not open",
       {Event::Key(key::kEnter), Event::Key(key::kEscape), Event::Key(key::kRight),
        Event::Key(key::kEscape)},
       {0, 0},
       0},
      {"a click on a title opens it",
       {Event::Click(MouseButton::left, 45, 1), Event::Key(key::kEnter)},
       {3, 1},
       3},
      {"a click on another title from a pull-down",
       {Event::Key(key::kEnter), Event::Click(MouseButton::left, 63, 1), Event::Key(key::kEnter)},
       {4, 1},
       4},
      {"a click on an item", {Event::Key('g'), Event::Click(MouseButton::left, 25, 4)}, {2, 2}, 2},
      {"a right click is escape, level by level",
       {Event::Key(key::kEnter), Event::Click(MouseButton::right, 1, 1),
        Event::Click(MouseButton::right, 1, 1)},
       {0, 0},
       0},
      {"end of input ends", {Event::Key(key::kEnter)}, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    // A fresh Rig for each case, because an open pull-down or a moved highlight would carry over
    // into the next one.
    Rig rig;
    // Assigning replaces the queued events but keeps the terminal object that the display was
    // built on.
    rig.term = HeadlessTerminal(c.keys);
    EXPECT_EQ(rig.bar.Run(rig.display), c.result) << c.note;
    // Shows that Run consumed the whole script and did not return early with the right answer.
    EXPECT_EQ(rig.term.pending(), 0u) << c.note;
    EXPECT_EQ(rig.bar.open_title(), c.open_after) << c.note;
    // Title 5 is left out as it has no pull-down. With open_after 0, none of the four may be
    // drawn.
    for (int t = 1; t <= 4; ++t)
      EXPECT_EQ(rig.PullDownDrawn(t), t == c.open_after) << c.note << ": pull-down " << t;
  }
}

TEST(MenuBar, NextRunContinuesInThePullDown) {
  Rig rig;
  rig.term.PushKeys({key::kEnter, key::kEnter});
  ASSERT_EQ(rig.bar.Run(rig.display), (MenuBarChoice{1, 1}));
  // The caller's command draws over part of the pull-down meanwhile.
  rig.screen.Fill(1, 2, 80, 5, 'x', 0x07);
  // Down moves from item 1 to item 2 only because the pull-down is still open. From a closed bar,
  // Down would open it and Enter would choose {1, 1}.
  rig.term.PushKeys({key::kDown, key::kEnter});
  EXPECT_EQ(rig.bar.Run(rig.display), (MenuBarChoice{1, 2}));
  EXPECT_TRUE(rig.PullDownDrawn(1)) << "drawn again for the next run";
  // One Escape for the pull-down and one for the bar.
  rig.term.PushKeys({key::kEscape, key::kEscape});
  EXPECT_EQ(rig.bar.Run(rig.display), (MenuBarChoice{0, 0}));
}

TEST(MenuBar, HelpOnTheBarAndInAPullDown) {
  Rig rig;
  std::vector<int> item_help;
  rig.bar.pull_down(2)->set_help([&](int item) { item_help.push_back(item); });
  // Two steps right reach title 3, where F1 calls the bar's hook. Left and Enter then open title
  // 2, and Down puts the cursor on item 2, so the second F1 goes to that menu's own hook with 2.
  rig.term.PushKeys({key::kRight, key::kRight, key::kF1, key::kLeft, key::kEnter, key::kDown,
                     key::kF1, key::kEscape, key::kEscape});
  EXPECT_EQ(rig.bar.Run(rig.display), (MenuBarChoice{0, 0}));
  EXPECT_EQ(rig.help_asked, std::vector<int>{3});
  EXPECT_EQ(item_help, std::vector<int>{2});
  EXPECT_EQ(rig.term.beeps, 0);
  // A pull-down without a help hook beeps.
  rig.term.PushKeys({key::kRight, key::kEnter, key::kF1, key::kEscape, key::kEscape});
  rig.bar.Run(rig.display);
  EXPECT_EQ(rig.term.beeps, 1);
}

TEST(MenuBar, CloseRestoresRowOneAndThePullDownArea) {
  Rig rig;
  // A copy taken before the first Run, while the bar has drawn nothing.
  const Screen before = rig.screen;
  rig.term.PushKeys({'m', key::kEnter});
  ASSERT_EQ(rig.bar.Run(rig.display), (MenuBarChoice{3, 1}));
  // Without a visible change here, the comparison after Close would prove nothing.
  EXPECT_FALSE(SameScreen(rig.screen, before));
  rig.bar.Close();
  EXPECT_TRUE(SameScreen(rig.screen, before));
  EXPECT_FALSE(rig.bar.is_shown());
  EXPECT_EQ(rig.bar.open_title(), 0);
}

// A title needs a free blank on both sides within columns 1 to 80. "Abc" at 2 takes 1 to 5 with
// its blanks, so the next title may start at 7, whose blank is 6, but not at 6. At 77 the closing
// blank falls on 80; at 78 it would be 81.
TEST(MenuBar, RefusesTitlesThatOverlapOrLeaveTheRow) {
  struct Case {
    std::vector<MenuBarTitle> titles;
    bool ok;
  } cases[] = {
      {{{"AAbc", 2}, {"BBcd", 7}}, true},
      {{{"AAbc", 2}, {"BBcd", 6}}, false},  // the blanks around the titles would touch
      {{{"AAbc", 1}}, false},               // no room for the blank before it
      {{{"AAbc", 77}}, true},
      {{{"AAbc", 78}}, false},
  };
  for (const Case& c : cases) {
    MenuBar bar;
    MenuBarDef def;
    def.titles = c.titles;
    // The last title's column is different in each case, so it identifies the one that failed.
    EXPECT_EQ(bar.Define(def), c.ok) << c.titles.back().column;
  }
  MenuBar bar;
  MenuBarDef def;
  def.titles = {{"QQuit", 71}};
  // The bar must be accepted first, or the refusal below could have another cause.
  ASSERT_TRUE(bar.Define(def));
  // From column 71 only 10 columns are left, while the item shows 31 characters.
  EXPECT_FALSE(bar.SetPullDown(1, PullDown({"AA very long item for this place"})))
      << "would leave the screen";
}

}  // namespace
}  // namespace textui
