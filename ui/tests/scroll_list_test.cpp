/*
 * Runs the scrolling list on a terminal in memory with scripted keys and clicks, and checks where
 * the bar, the view and the sideways shift end up. A run opens the list, gives it rows and lets it
 * read events until a closing key or the end of input; the last presented screen is then compared
 * with the rows. The bar rests on selectable rows only, and the view follows it while bringing
 * headings and trailing notes into sight.
 */
#include "ui/scroll_list.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "textui/colour_map.h"
#include "textui/keys.h"
#include "textui/window.h"
#include "ui/find_system_screen.h"
#include "ui/pending_review_screen.h"
#include "ui/report_box.h"

namespace {

namespace key = textui::key;

// A list 5 rows high inside its frame (no header): headings "H<n>" that the bar passes over,
// items "item <n>".
std::vector<ui::ListRow> Rows() {
  // Twelve rows: headings at 0, 4 and 8, items at 1 to 3, 5 to 7 and 9 to 11. Attribute 0 stands
  // for the list's own text colour. An item's text has 27 characters after its fixed mark, which
  // is what limits the shift.
  std::vector<ui::ListRow> rows;
  int item = 1;
  for (int h = 1; h <= 3; ++h) {
    rows.push_back({{}, platform::Format("H%d", h), false, 0x1A});
    for (int i = 0; i < 3; ++i, ++item) {
      rows.push_back({"> ", platform::Format("item %d 0123456789abcdefghij", item), true, 0});
    }
  }
  return rows;
}

// The events come first and a closing Enter follows them; the three numbers are the list's state
// after that, counted from 0.
struct ListCase {
  const char* why;
  std::vector<textui::Event> events;
  int highlighted;  // row index
  int top;
  int shift;
};

textui::Event K(int code) {
  return textui::Event::Key(code);
}

// A list opened with `look` and `rows`, run through scripted `events` and then Enter.
struct ListRun {
  textui::Screen screen;
  textui::HeadlessTerminal terminal;
  ui::ScrollList list;
  explicit ListRun(const std::vector<textui::Event>& events) : terminal(events) {
    terminal.PushKeys({key::kEnter});
  }
  // The key that ended the list; -1 when it could not be opened.
  int Run(const ui::ScrollListLook& look, const std::vector<ui::ListRow>& rows) {
    if (!list.Open(screen, look)) return -1;
    list.SetRows(rows);
    textui::Display display{screen, terminal};
    return list.Run(display);
  }
};

// A window of seven rows at column 10, row 5, 20 wide.
ui::ScrollListLook SevenRowLook() {
  ui::ScrollListLook look;
  look.column = 10;
  look.row = 5;
  look.width = 20;
  look.height = 7;
  return look;
}

TEST(ScrollList, KeysMoveTheBarOverSelectableRowsOnly) {
  const ui::ScrollListLook look = SevenRowLook();
  // With five rows in view, three Downs go 2, 3, 5 and the view moves to 1 so that row 5 fits.
  // From End five Ups go 10, 9, 7, 6, 5, and the view goes one further, to 4, for the heading.
  // PgDn adds five, 1 to 6. Right pushes by 8: at 24 there are 3 of the 27 characters left, at 32
  // there would be none. The list starts on screen row 6, so a click on row 9 means row 3.
  const ListCase cases[] = {
      {"starts on the first selectable row, its heading in view", {}, 1, 0, 0},
      {"Down passes over a heading", {K(key::kDown), K(key::kDown), K(key::kDown)}, 5, 1, 0},
      {"Up onto the first item under a heading brings the heading into view",
       {K(key::kEnd), K(key::kUp), K(key::kUp), K(key::kUp), K(key::kUp), K(key::kUp)},
       5,
       4,
       0},
      {"End: the last row at the bottom", {K(key::kEnd)}, 11, 7, 0},
      {"End then Home: back to the top", {K(key::kEnd), K(key::kHome)}, 1, 0, 0},
      {"PgDn by five rows lands past the heading", {K(key::kPgDn)}, 6, 2, 0},
      {"PgUp at the top stays", {K(key::kPgUp)}, 1, 0, 0},
      {"Right pushes the text, Left brings it back",
       {K(key::kRight), K(key::kRight), K(key::kLeft)},
       1,
       0,
       8},
      {"Right stops before the longest text ends",
       {K(key::kRight), K(key::kRight), K(key::kRight), K(key::kRight)},
       1,
       0,
       24},
      {"a click on an item takes the bar there",
       {textui::Event::Click(textui::MouseButton::left, 12, 9)},
       3,
       0,
       0},
      {"a click on a heading does nothing",
       {textui::Event::Click(textui::MouseButton::left, 12, 10)},
       1,
       0,
       0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.why);
    ListRun run(c.events);
    EXPECT_EQ(run.Run(look, Rows()), key::kEnter);
    ui::ScrollList& list = run.list;
    const textui::HeadlessTerminal& terminal = run.terminal;
    EXPECT_EQ(list.highlighted(), c.highlighted);
    EXPECT_EQ(list.top(), c.top);
    EXPECT_EQ(list.shift(), c.shift);
    // What is shown: row `top` first, the bar in its colour, the fixed part not pushed.
    const textui::Screen& shown = terminal.last_presented();
    const std::vector<ui::ListRow> rows = Rows();
    for (int i = 0; i < list.visible_rows(); ++i) {
      const ui::ListRow& row = rows[static_cast<std::size_t>(c.top + i)];
      // A heading has two characters, and substr throws when its start lies past the end, so the
      // shift is held to the text's length. The result is cut to the 16 text columns, 12 to 27.
      std::string expected =
          row.fixed + row.text.substr(std::min(row.text.size(), static_cast<std::size_t>(c.shift)));
      expected = expected.substr(0, 16);
      EXPECT_EQ(shown.RowText(6 + i).substr(11, expected.size()), expected) << i;
      const bool bar = c.top + i == c.highlighted;
      // The bar's colour wins over a row's own, and the row's own over the list's.
      EXPECT_EQ(shown.At(11, 6 + i).attr, bar        ? look.highlight_attr
                                          : row.attr ? row.attr
                                                     : look.text_attr)
          << i;
    }
    list.Close();
  }
}

// The rows under the last item (what a pending change replaces) are read by going on down: the
// bar stays on the last item and in view.
TEST(ScrollList, RowsUnderTheLastItemComeIntoView) {
  const ui::ScrollListLook look = SevenRowLook();
  struct Case {
    const char* why;
    int notes;  // rows under the last item
    std::vector<textui::Event> events;
    int top;
  };
  // The last item is row 11. One note makes row 12 the last, so the view starts at 8; three notes
  // end at 14, so it starts at 10. Six end at 17, which would need 13, but the bar would then be
  // out of view: it stops at 11 and shows four notes.
  const Case cases[] = {
      {"End shows the note under the last item", 1, {K(key::kEnd)}, 8},
      {"Down at the last item shows the note",
       1,
       {K(key::kEnd), K(key::kUp), K(key::kDown), K(key::kDown)},
       8},
      {"PgDn to the end shows the notes", 3, {K(key::kPgDn), K(key::kPgDn), K(key::kPgDn)}, 10},
      {"more notes than fit: as many as the bar leaves room for", 6, {K(key::kEnd)}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<ui::ListRow> rows = Rows();
    for (int n = 1; n <= c.notes; ++n) {
      rows.push_back({{}, platform::Format("note %d", n), false, 0x17});
    }
    ListRun run(c.events);
    EXPECT_EQ(run.Run(look, rows), key::kEnter);
    ui::ScrollList& list = run.list;
    const textui::HeadlessTerminal& terminal = run.terminal;
    EXPECT_EQ(list.highlighted(), 11) << "the last item";
    EXPECT_EQ(list.top(), c.top);
    const textui::Screen& shown = terminal.last_presented();
    for (int i = 0; i < list.visible_rows(); ++i) {
      const ui::ListRow& row = rows[static_cast<std::size_t>(c.top + i)];
      const std::string expected = (row.fixed + row.text).substr(0, 16);
      EXPECT_EQ(shown.RowText(6 + i).substr(11, expected.size()), expected) << i;
    }
    list.Close();
  }
}

TEST(ScrollList, ClosingKeysNewRowsAndTheScreenPutBack) {
  textui::Screen screen;
  screen.Fill(1, 1, textui::kColumns, textui::kRows, 178, 0x12);
  const textui::Screen before = screen;
  textui::HeadlessTerminal terminal;
  // Three runs share this script. The first takes End and Delete, the second passes over F2 and
  // ends at the right click, which counts as Escape, and the third finds nothing left.
  terminal.PushKeys({key::kEnd, key::kDelete, key::F(2)});
  terminal.Push(textui::Event::Click(textui::MouseButton::right, 1, 1));
  textui::Display display{screen, terminal};
  ui::ScrollListLook look;
  look.column = 10;
  look.row = 5;
  look.width = 20;
  look.height = 8;
  look.header = "Heads";
  look.empty_text = "Nothing here";
  ui::ScrollList list;
  ASSERT_TRUE(list.Open(screen, look));
  list.SetRows(Rows());
  EXPECT_EQ(list.visible_rows(), 5) << "the header takes a line";
  EXPECT_EQ(list.Run(display, {key::kDelete}), key::kDelete);
  EXPECT_EQ(list.highlighted(), 11);
  // Fewer rows: the bar goes to the nearest selectable row that is left.
  std::vector<ui::ListRow> fewer = Rows();
  // Rows 0 to 8 are left and row 8 is a heading, so the bar moves from 11 to 7.
  fewer.resize(9);
  list.SetRows(fewer);
  EXPECT_EQ(list.highlighted(), 7);
  EXPECT_EQ(list.Run(display, {key::kDelete}), key::kEscape) << "F2 is no key of this list";
  EXPECT_EQ(terminal.last_presented().RowText(6).substr(11, 5), "Heads");
  list.SetRows({});
  // Without a selectable row there is no bar, told by -1. The list can still be run and shows its
  // empty text on row 7, below the header.
  EXPECT_EQ(list.highlighted(), -1);
  EXPECT_EQ(list.Run(display), key::kEscape) << "the end of input";
  EXPECT_EQ(terminal.last_presented().RowText(7).substr(11, 12), "Nothing here");
  list.Close();
  for (int r = 1; r <= textui::kRows; ++r) {
    EXPECT_EQ(screen.RowText(r), before.RowText(r)) << r;
    EXPECT_EQ(screen.RowAttrs(r), before.RowAttrs(r)) << r;
  }
  // Columns 70 to 89 would pass the 80 of the screen.
  look.column = 70;
  EXPECT_FALSE(list.Open(screen, look)) << "off the screen";
}

// Without colour only the cell's role tells the bar from the rows beside it: in the lists of
// every screen it must still stand out.
TEST(ScrollList, TheBarStandsOutOnATerminalWithoutColour) {
  textui::Screen status_screen;
  textui::Window status(status_screen);
  ASSERT_TRUE(status.Open(3, 20, 76, 5, "Status Window", textui::FrameStyle::double_line, 0x1B,
                          0x1F, 0x1E));
  const struct {
    const char* why;
    ui::ScrollListLook look;
  } cases[] = {
      {"the kit's own colours", SevenRowLook()},
      {"Find a System", ui::FindSystemLook("item")},
      {"Review Pending Updates", ui::PendingReviewLook()},
      {"a report box", ui::ReportBoxLook("Report", status)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ListRun run({});
    ASSERT_EQ(run.Run(c.look, Rows()), key::kEnter);
    ASSERT_EQ(run.list.highlighted(), 1);
    const textui::Screen& shown = run.terminal.last_presented();
    int bar = 0, next = 0;
    for (int r = 1; r <= textui::kRows; ++r) {
      // The boxes need not stand in the same place, so the rows are found by their text; 0 means
      // not found.
      if (shown.RowText(r).find("item 1 ") != std::string::npos) bar = r;
      if (shown.RowText(r).find("item 2 ") != std::string::npos) next = r;
    }
    ASSERT_TRUE(bar > 0 && next > 0);
    const int column = static_cast<int>(shown.RowText(bar).find("item 1 ")) + 1;
    // Reduces a cell to the style a terminal without colour would give it, worked out from its
    // attribute and its emphasis together.
    const auto mono = [&](int row) {
      const textui::Cell cell = shown.At(column, row);
      return textui::StyleForCell(cell.attr, cell.emphasis, textui::ColourMode::monochrome);
    };
    EXPECT_FALSE(mono(bar) == mono(next));
    run.list.Close();
  }
}

}  // namespace
