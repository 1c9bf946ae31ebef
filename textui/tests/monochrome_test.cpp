// Without colour the kit's highlight must still stand out: every pair of roles that the kit
// draws side by side renders differently, whatever the attributes, and the widgets give their
// cells those roles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textui/colour_map.h"
#include "textui/form.h"
#include "textui/menu.h"
#include "textui/menu_bar.h"

namespace textui {
namespace {

// Names a role for failure messages. The switch has no default, so a compiler that warns about
// unhandled enumerators points here when a role is added; a value outside the enumeration gives
// "?".
const char* RoleName(Emphasis e) {
  switch (e) {
    case Emphasis::none:
      return "none";
    case Emphasis::item:
      return "item";
    case Emphasis::highlight:
      return "highlight";
    case Emphasis::hot_key:
      return "hot key";
    case Emphasis::disabled:
      return "disabled";
    case Emphasis::field:
      return "field";
  }
  return "?";
}

// The look of a cell on a terminal without colour. Comparing these instead of attributes tests
// what the user can see: two cells with different attributes may still come out the same.
TerminalStyle Mono(const Cell& c) {
  return StyleForCell(c.attr, c.emphasis, ColourMode::monochrome);
}

// Goes through all 65536 combinations of two attributes for each pair, so the result does not
// depend on the colours a program picks. Highlight is paired with each of the other five roles;
// the remaining rows are neighbours within a menu or form. Roles drawn side by side in a new
// widget need a row here.
TEST(Monochrome, RolesSideBySideDifferForEveryPairOfAttributes) {
  struct Pair {
    Emphasis a, b;
    const char* where;
  } pairs[] = {
      {Emphasis::highlight, Emphasis::item, "highlighted item and the others, bar titles"},
      {Emphasis::highlight, Emphasis::hot_key, "highlight next to another item's hot key"},
      {Emphasis::highlight, Emphasis::disabled, "highlight next to a disabled item"},
      {Emphasis::highlight, Emphasis::field, "the field the cursor is in and the others"},
      {Emphasis::highlight, Emphasis::none, "highlight beside frame, backdrop, form text"},
      {Emphasis::item, Emphasis::hot_key, "a hot-key letter within its item"},
      {Emphasis::item, Emphasis::disabled, "enabled and disabled items"},
      {Emphasis::hot_key, Emphasis::disabled, "a hot key next to a disabled item"},
      {Emphasis::field, Emphasis::none, "a field on the form's background"},
  };
  for (const Pair& p : pairs) {
    int clashes = 0;
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned b = 0; b < 256; ++b) {
        const TerminalStyle sa =
            StyleForCell(static_cast<std::uint8_t>(a), p.a, ColourMode::monochrome);
        const TerminalStyle sb =
            StyleForCell(static_cast<std::uint8_t>(b), p.b, ColourMode::monochrome);
        // The order matters: the count goes up only for a real clash, and it goes on after the
        // third one while the messages stop. A broken pair thus gives three examples and the full
        // total below, not thousands of lines.
        if (sa == sb && clashes++ < 3) {
          ADD_FAILURE() << p.where << ": " << RoleName(p.a) << " 0x" << std::hex << a << " and "
                        << RoleName(p.b) << " 0x" << b << " look the same";
        }
      }
    }
    EXPECT_EQ(clashes, 0) << p.where;
  }
}

// The role may change the look in monochrome only. In both colour modes each of the six roles must
// give exactly the style of the bare attribute, for all 256 attributes.
TEST(Monochrome, ColourTerminalsStillShowTheAttributeAlone) {
  for (ColourMode mode : {ColourMode::full, ColourMode::eight_colour}) {
    for (unsigned a = 0; a < 256; ++a) {
      const auto attr = static_cast<std::uint8_t>(a);
      for (Emphasis e : {Emphasis::none, Emphasis::item, Emphasis::highlight, Emphasis::hot_key,
                         Emphasis::disabled, Emphasis::field}) {
        // ASSERT ends the test at the first mismatch, since one wrong mode could otherwise report
        // up to 1536 failures.
        ASSERT_EQ(StyleForCell(attr, e, mode), StyleForAttribute(attr, mode))
            << "attr " << a << " as " << RoleName(e);
      }
    }
  }
}

// Colour sets the widgets are drawn with: the kit's defaults, those of the program's menus and
// file chooser, and sets where every colour is one and the same, which only the roles can tell
// apart.
struct MenuColourCase {
  const char* name;
  MenuColours menu;
  MenuBarColours bar;
};
// Gives eight sets: three with distinct roles in colour and five with one value in all ten places.
// In those five a difference between two cells can come only from their emphasis. They share one
// name, so a failure message does not tell which value it was.
std::vector<MenuColourCase> ColourCases() {
  std::vector<MenuColourCase> cases = {
      {"kit defaults", MenuColours{}, MenuBarColours{}},
      {"pull-downs and bar", {0x1F, 0x13, 0x1F, 0x5B, 0x13, 0x1E}, {0x70, 0x70, 0x1F, 0x74}},
      {"file chooser", {0x4E, 0x4F, 0x4B, 0x70, 0x43, 0x4B}, {0x07, 0x70, 0x1F, 0x74}},
  };
  for (unsigned value : {0x07u, 0x70u, 0x1Fu, 0x5Bu, 0x8Fu}) {
    const auto same = static_cast<std::uint8_t>(value);
    cases.push_back(
        {"all one colour", {same, same, same, same, same, same}, {same, same, same, same}});
  }
  return cases;
}

TEST(Monochrome, MenuHighlightDiffersFromEveryOtherItem) {
  for (const MenuColourCase& cc : ColourCases()) {
    MenuDef def;
    def.items = {"OOpen", "SSave", "CClose", "QQuit"};
    def.disabled = {3};
    def.colours = cc.menu;
    Menu menu;
    ASSERT_TRUE(menu.Define(def, 10, 5));
    Screen screen;
    // Down moves the highlight from item 1 to item 2, then the input ends and Run returns as for
    // Escape. Item 2 therefore has an enabled neighbour above and the disabled item below.
    HeadlessTerminal terminal({Event::Key(key::kDown)});
    Display display{screen, terminal};
    ASSERT_EQ(menu.Run(display), MenuClosedBy(key::kEscape));
    ASSERT_EQ(menu.highlighted(), 2);
    // What the terminal was last given, so the test covers the way from the widget's cells to the
    // display and not the screen alone.
    const Screen& shown = terminal.last_presented();
    // Past the frame cell and the blank: column 12 holds the hot-key letter of each item and
    // column 13 its second letter.
    const int text_column = menu.column() + 2;
    // The highlighted item's whole row inside the frame is the highlight.
    for (int c = menu.column() + 1; c < menu.column() + menu.width() - 1; ++c) {
      EXPECT_EQ(shown.At(c, menu.ItemRow(2)).emphasis, Emphasis::highlight) << cc.name << c;
    }
    EXPECT_EQ(shown.At(text_column, menu.ItemRow(1)).emphasis, Emphasis::hot_key) << cc.name;
    EXPECT_EQ(shown.At(text_column + 1, menu.ItemRow(1)).emphasis, Emphasis::item) << cc.name;
    // Column 12 would be the hot key of "Close"; a disabled item has no hot-key role, even on that
    // letter.
    EXPECT_EQ(shown.At(text_column, menu.ItemRow(3)).emphasis, Emphasis::disabled) << cc.name;
    // Any cell of the row would do, because the loop above requires the same emphasis across it
    // and the highlight has one colour.
    const TerminalStyle lit = Mono(shown.At(text_column + 1, menu.ItemRow(2)));
    for (int item : {1, 3, 4}) {
      // Columns 11 to 17 include the blanks around the text, which must not look lit either.
      for (int c = menu.column() + 1; c < menu.column() + menu.width() - 1; ++c) {
        EXPECT_NE(Mono(shown.At(c, menu.ItemRow(item))), lit)
            << cc.name << ": item " << item << " column " << c << " looks highlighted";
      }
    }
    // Frame cells beside the highlighted row.
    EXPECT_NE(Mono(shown.At(menu.column(), menu.ItemRow(2))), lit) << cc.name;
    EXPECT_NE(Mono(shown.At(text_column, menu.ItemRow(1))),
              Mono(shown.At(text_column + 1, menu.ItemRow(1))))
        << cc.name << ": the hot key stands out of its item";
    // Compares second letters, since on the first letter the hot key of item 4 would differ from
    // item 3 for another reason.
    EXPECT_NE(Mono(shown.At(text_column + 1, menu.ItemRow(3))),
              Mono(shown.At(text_column + 1, menu.ItemRow(4))))
        << cc.name << ": disabled and enabled items";
  }
}

TEST(Monochrome, BarHighlightDiffersFromTheOtherTitles) {
  for (const MenuColourCase& cc : ColourCases()) {
    MenuBarDef def;
    def.titles = {{"FFile", 3}, {"EEdit", 12}, {"QQuit", 21}};
    def.colours = cc.bar;
    MenuBar bar;
    ASSERT_TRUE(bar.Define(def));
    Screen screen;
    HeadlessTerminal terminal({Event::Key(key::kRight)});
    Display display{screen, terminal};
    // The result is not needed; the run moves one title to the right and ends with the input. The
    // highlight it leaves is checked next.
    bar.Run(display);
    ASSERT_EQ(bar.highlighted(), 2);
    const Screen& shown = terminal.last_presented();
    const TerminalStyle lit = Mono(shown.At(12, 1));
    EXPECT_EQ(shown.At(12, 1).emphasis, Emphasis::highlight) << cc.name;
    EXPECT_EQ(shown.At(3, 1).emphasis, Emphasis::hot_key) << cc.name;
    // The letters of the other two titles: "File" covers columns 3 to 6 and "Quit" 21 to 24.
    // Column 12 is the first letter of "Edit", the lit one.
    for (int c : {3, 4, 5, 6, 21, 22, 23, 24}) {
      EXPECT_NE(Mono(shown.At(c, 1)), lit) << cc.name << ": column " << c;
    }
    // The empty parts of row 1 too.
    EXPECT_NE(Mono(shown.At(40, 1)), lit) << cc.name;
  }
}

TEST(Monochrome, FormFieldWithTheCursorDiffersFromTheOtherFieldsAndTheForm) {
  for (unsigned value : {0x1Eu, 0x38u, 0x70u, 0x07u}) {
    const auto same = static_cast<std::uint8_t>(value);
    for (bool one_colour : {false, true}) {
      FormDef def;
      def.title = "Form";
      def.width = 30;
      def.height = 8;
      // Together with the label and the fields below, this gives the whole form a single
      // attribute, so that only emphasis can separate its parts.
      if (one_colour) def.attr = def.title_attr = def.cursor_attr = same;
      def.texts = {{"Name:", 2, 1, one_colour ? same : std::uint8_t{0x3F}}};
      // The three fields start in the same column and differ in row, which lets the checks below
      // address them by row alone.
      auto field = [](const char* n, FieldKind k, int width, int row) {
        FormField f;
        f.name = n;
        f.kind = k;
        f.width = width;
        f.column = 8;
        f.row = row;
        return f;
      };
      FormField name = field("NAME", FieldKind::text, 10, 1);
      FormField kind = field("KIND", FieldKind::choice, 4, 2);
      kind.choices = "A|B";
      FormField ok = field("OK", FieldKind::button, 4, 4);
      ok.initial = " OK ";
      for (FormField* f : {&name, &kind, &ok}) f->attr = one_colour ? same : std::uint8_t{0x1F};
      def.fields = {name, kind, ok};
      Form form;
      ASSERT_TRUE(form.Load(def));
      Screen screen;
      // Tab leaves the first field for the second; then the input ends with the cursor still
      // there.
      HeadlessTerminal terminal({Event::Key(key::kTab)});
      Display display{screen, terminal};
      ASSERT_TRUE(form.Show(screen, 5, 5));
      form.Run(display);
      const Screen& shown = terminal.last_presented();
      const std::string why = "attr " + std::to_string(same) + (one_colour ? " everywhere" : "");
      // The run ended in the second field.
      ASSERT_EQ(form.current_field(), 1) << why;
      // Field positions are relative to the form, which is shown at 5,5, so column 8, row 2 of the
      // form is cell 13,7 of the screen.
      const Cell current = shown.At(5 + 8, 5 + 2);
      EXPECT_EQ(current.emphasis, Emphasis::highlight) << why;
      // In form coordinates: the text field, the button, the cells just left and right of the
      // current field (it covers columns 8 to 11), and the label.
      for (const auto& [c, r] : {std::pair{8, 1}, {8, 4}, {7, 2}, {12, 2}, {2, 1}}) {
        EXPECT_NE(Mono(shown.At(5 + c, 5 + r)), Mono(current)) << why << " at " << c << "," << r;
      }
      // Column 7 lies between the label, which ends at column 6, and the field, so it is plain
      // form background.
      EXPECT_NE(Mono(shown.At(5 + 8, 5 + 1)), Mono(shown.At(5 + 7, 5 + 1)))
          << why << ": a field on the form's background";
    }
  }
}

}  // namespace
}  // namespace textui
