/*
 * Drives Menu with scripted events and checks the cells it draws and the numbers it returns. A Rig
 * joins an in-memory Screen and a HeadlessTerminal in a Display; a typical test defines a menu,
 * queues keys or clicks, calls Run and then looks at the screen, the highlight and what is left in
 * the queue. Columns, rows and item numbers count from 1. When the queue runs out, Run ends as if
 * Escape had been pressed, so a script without a final key still finishes.
 */
#include "textui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/screens.h"

namespace textui {
namespace {

using fixtures::PatternScreen;
using fixtures::SameScreen;

// All six values differ, so comparing a cell's attribute with one member shows which role the cell
// was drawn in.
constexpr MenuColours kColours{0x1F, 0x13, 0x17, 0x5B, 0x18, 0x1E};

// The first character of each string is the item's hot key and is not shown: "QQuit" displays
// "Quit". With hot_keys off the whole string is text. F5 is not among the closing keys, which the
// unlisted-key case in KeysAndResults depends on.
MenuDef Items(std::vector<std::string> items) {
  MenuDef def;
  def.items = std::move(items);
  def.colours = kColours;
  def.closing_keys = {key::kEscape, key::kPgUp, key::F(2), key::kCtrlC};
  return def;
}

struct Rig {
  Screen screen = PatternScreen();
  HeadlessTerminal term;
  // Must stay the last member: it is built from the two above, and members are initialised in the
  // order of declaration.
  Display display{screen, term};
};

TEST(Menu, GeometryAndDrawing) {
  Rig rig;
  Menu menu;
  MenuDef def = Items({"AAdd System(s)", "cConnect cable", "QQuit"});
  def.title = "Up";
  ASSERT_TRUE(menu.Define(def, 33, 2));
  const int longest = static_cast<int>(std::string("Connect cable").size());
  // 13 characters of text plus a frame cell and a blank on each side make 17; the height is one
  // row per item plus the two frame rows.
  EXPECT_EQ(menu.width(), longest + 4);
  EXPECT_EQ(menu.height(), 3 + 2);
  ASSERT_TRUE(menu.Show(rig.screen));
  // Item 2 on row 4: a blank, the shown text, padding, a blank, inside the frame.
  const std::string row = rig.screen.RowText(4).substr(32, static_cast<std::size_t>(menu.width()));
  EXPECT_EQ(row, "\xBA Connect cable \xBA");
  EXPECT_EQ(rig.screen.At(33, 2).ch, 201);
  EXPECT_NE(rig.screen.RowText(2).substr(32, 17).find("Up"), std::string::npos);
  // The hot key 'c' is drawn at its first exact occurrence: the lower-case c of "Connect",
  // not the capital C before it.
  const std::size_t lower_c = std::string("Connect cable").find('c');
  // The text fills columns 35 to 47. find gives 5, so column 40 alone may have the hot-key colour.
  for (int i = 0; i < longest; ++i) {
    const std::uint8_t expect = i == static_cast<int>(lower_c) ? kColours.hot_key : kColours.item;
    EXPECT_EQ(rig.screen.At(35 + i, 4).attr, expect) << "column " << 35 + i;
  }
  // The first item is highlighted across the inside of the frame.
  for (int c = 34; c < 33 + menu.width() - 1; ++c)
    EXPECT_EQ(rig.screen.At(c, 3).attr, kColours.highlight);
  // Without hot keys the whole string shows.
  MenuDef plain = Items({"WWIVnet", "ICEnet"});
  plain.hot_keys = false;
  Menu names;
  ASSERT_TRUE(names.Define(plain, 1, 2));
  EXPECT_EQ(names.width(), 7 + 4);
  ASSERT_TRUE(names.Show(rig.screen));
  // Column 1 is the frame and column 2 the blank, so the text starts at column 3, which is offset
  // 2 in the row string.
  EXPECT_EQ(rig.screen.RowText(3).substr(2, 7), "WWIVnet");
}

TEST(Menu, RefusesAMenuThatDoesNotFit) {
  const MenuDef def = Items({"AOne", "BTwo", "CThree"});  // 9 wide, 5 high
  struct Case {
    // The screen is 80 by 25. At 72,21 the last cell is 72+9-1 = 80, 21+5-1 = 25 and just fits;
    // one column or row more gives 81 or 26. Position 0 is refused because counting starts at 1.
    int column, row;
    bool fits;
  } cases[] = {{72, 21, true}, {73, 2, false}, {1, 22, false}, {0, 2, false}, {1, 0, false}};
  for (const Case& c : cases) {
    Menu menu;
    EXPECT_EQ(menu.Define(def, c.column, c.row), c.fits) << c.column << "," << c.row;
  }
  Menu menu;
  ASSERT_TRUE(menu.Define(def, 1, 1));
  // The right edge would be 75+9-1 = 83. A refused move must leave the old position in place.
  EXPECT_FALSE(menu.Place(75, 1));
  EXPECT_EQ(menu.column(), 1);
  EXPECT_FALSE(menu.Define(Items({}), 1, 1)) << "no items";
  EXPECT_EQ(menu.item_count(), 3) << "a refused definition keeps the old one";
}

TEST(Menu, KeysAndResults) {
  // Item 3 is disabled throughout.
  const MenuDef def = [] {
    // With the menu at 1,2 the items are on rows 3 to 6, so a click at column 5, row 6 means item
    // 4 and row 5 is the disabled one. The hot key of item 2 is a lower-case p, yet both cases of
    // the letter choose it.
    MenuDef d = Items({"BBBSLIST", "pSpecific CONNECT", "DDisabled", "SSpecific BBSLIST"});
    d.disabled = {3};
    return d;
  }();
  struct Case {
    const char* note;
    std::vector<Event> keys;
    // Either the number of the chosen item or MenuClosedBy of the key that ended the run;
    // MenuChose tells the two apart.
    int result;
  } cases[] = {
      {"enter chooses the first item", {Event::Key(key::kEnter)}, 1},
      {"hot key lower case", {Event::Key('p')}, 2},
      {"hot key upper case", {Event::Key('P')}, 2},
      {"hot key of a disabled item is ignored", {Event::Key('d'), Event::Key('s')}, 4},
      {"down skips the disabled item",
       {Event::Key(key::kDown), Event::Key(key::kDown), Event::Key(key::kEnter)},
       4},
      {"up wraps from the first to the last", {Event::Key(key::kUp), Event::Key(key::kEnter)}, 4},
      {"down wraps from the last to the first",
       {Event::Key(key::kEnd), Event::Key(key::kDown), Event::Key(key::kEnter)},
       1},
      {"up skips the disabled item",
       {Event::Key(key::kEnd), Event::Key(key::kUp), Event::Key(key::kEnter)},
       2},
      {"a click on an item chooses it", {Event::Click(MouseButton::left, 5, 6)}, 4},
      {"a click on the disabled item is ignored",
       {Event::Click(MouseButton::left, 5, 5), Event::Key(key::kEnter)},
       1},
      {"a click on the frame or outside is ignored",
       {Event::Click(MouseButton::left, 1, 3), Event::Click(MouseButton::left, 60, 3),
        Event::Key(key::kEnter)},
       1},
      {"a right click is escape",
       {Event::Click(MouseButton::right, 5, 3)},
       MenuClosedBy(key::kEscape)},
      {"escape", {Event::Key(key::kEscape)}, MenuClosedBy(key::kEscape)},
      {"a listed closing key", {Event::Key(key::kPgUp)}, MenuClosedBy(key::kPgUp)},
      {"ctrl-c listed", {Event::Key(key::kCtrlC)}, MenuClosedBy(key::kCtrlC)},
      {"an unlisted key is ignored",
       {Event::Key(key::F(5)), Event::Key(key::F(2))},
       MenuClosedBy(key::F(2))},
      {"end of input is escape", {}, MenuClosedBy(key::kEscape)},
  };
  for (const Case& c : cases) {
    Rig rig;
    // The display was built from this same object, so assigning to it swaps the script without
    // rebuilding the display.
    rig.term = HeadlessTerminal(c.keys);
    Menu menu;
    ASSERT_TRUE(menu.Define(def, 1, 2));  // items on rows 3..6
    EXPECT_EQ(menu.Run(rig.display), c.result) << c.note;
    // Shows that ignored events were taken and the run went on to the last one, rather than
    // stopping early with the right result by chance.
    EXPECT_EQ(rig.term.pending(), 0u) << c.note;
    EXPECT_TRUE(menu.is_shown()) << c.note << ": the menu stays drawn";
    if (MenuChose(c.result)) {
      EXPECT_EQ(menu.highlighted(), c.result) << c.note;
    }
  }
}

TEST(Menu, DisabledItemIsDrawnDisabledAndNeverHighlighted) {
  Rig rig;
  Menu menu;
  MenuDef def = Items({"OOne", "TTwo"});
  def.disabled = {1};
  ASSERT_TRUE(menu.Define(def, 10, 5));
  EXPECT_EQ(menu.highlighted(), 2) << "a new definition starts at the first enabled item";
  EXPECT_FALSE(menu.SetHighlighted(1));
  ASSERT_TRUE(menu.Show(rig.screen));
  for (int c = 11; c < 10 + menu.width() - 1; ++c)
    EXPECT_EQ(rig.screen.At(c, 6).attr, kColours.disabled) << "no hot-key colour either";
  // No Show follows: enabling an item of a shown menu has to redraw it. Column 12 is the first
  // letter of "One", and item 2 keeps the highlight, so the hot-key colour is visible there.
  menu.SetEnabled(1, true);
  EXPECT_EQ(rig.screen.At(12, 6).attr, kColours.hot_key);
}

TEST(Menu, HighlightIsKeptBetweenRunsAndResetByDefine) {
  Rig rig;
  Menu menu;
  const MenuDef def = Items({"AOne", "BTwo", "CThree"});
  ASSERT_TRUE(menu.Define(def, 1, 1));
  // One queue serves both runs. The first stops at its Enter and leaves two keys; the second
  // starts from item 2, so a single Down reaches item 3.
  rig.term.PushKeys({key::kDown, key::kEnter, key::kDown, key::kEnter});
  EXPECT_EQ(menu.Run(rig.display), 2);
  EXPECT_EQ(menu.Run(rig.display), 3);
  ASSERT_TRUE(menu.Define(def, 1, 1));
  EXPECT_EQ(menu.highlighted(), 1);
}

TEST(Menu, HelpHookOrBeep) {
  for (bool with_help : {true, false}) {
    Rig rig;
    std::vector<int> asked;
    MenuDef def = Items({"AOne", "BTwo", "CThree"});
    if (with_help) def.help = [&](int item) { asked.push_back(item); };
    Menu menu;
    ASSERT_TRUE(menu.Define(def, 1, 1));
    // F1 is pressed on item 1 and again on item 3, after two Downs. Without a hook each press
    // gives one beep instead.
    rig.term.PushKeys({key::kF1, key::kDown, key::kDown, key::kF1, key::kEnter});
    EXPECT_EQ(menu.Run(rig.display), 3) << "the menu goes on after help";
    if (with_help) {
      EXPECT_EQ(asked, (std::vector<int>{1, 3}));
      EXPECT_EQ(rig.term.beeps, 0);
    } else {
      EXPECT_EQ(rig.term.beeps, 2);
    }
  }
}

TEST(Menu, HideRestoresTheScreen) {
  Rig rig;
  const Screen before = rig.screen;
  Menu menu;
  ASSERT_TRUE(menu.Define(Items({"AOne", "BTwo"}), 20, 4));
  rig.term.PushKeys({key::kEnter});
  // Run draws the menu itself, and choosing an item does not take it down; only the Hide below
  // does.
  ASSERT_EQ(menu.Run(rig.display), 1);
  EXPECT_FALSE(SameScreen(rig.screen, before));
  menu.Hide();
  EXPECT_TRUE(SameScreen(rig.screen, before));
  EXPECT_FALSE(menu.is_shown());
}

TEST(Menu, EndOfInputIsReported) {
  Rig rig;
  Menu menu;
  ASSERT_TRUE(menu.Define(Items({"AOne"}), 1, 1));
  rig.term.PushKeys({key::kEscape});
  EXPECT_EQ(menu.Run(rig.display), MenuClosedBy(key::kEscape));
  EXPECT_FALSE(menu.input_ended());
  // The queue is empty now. The result equals that of a real Escape, so input_ended is the only
  // way to tell them apart.
  EXPECT_EQ(menu.Run(rig.display), MenuClosedBy(key::kEscape));
  EXPECT_TRUE(menu.input_ended());
}

}  // namespace
}  // namespace textui
