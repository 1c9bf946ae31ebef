#include "ui/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "textui/frame.h"
#include "textui/keys.h"
#include "ui/fixed_colours.h"
#include "ui/tests/screen_rig.h"

namespace {

using ui::HelpSection;

struct Record {
  std::string text;
  int number;
};

// A help file of `count` records, record k reading "Help line k" and numbered k unless the
// changes say otherwise.
std::string HelpFile(int count, const std::map<int, Record>& changes = {}) {
  std::string bytes;
  for (int k = 1; k <= count; ++k) {
    Record r{"Help line " + std::to_string(k), k};
    if (auto it = changes.find(k); it != changes.end()) r = it->second;
    std::string record(112, '\0');
    record.replace(0, r.text.size(), r.text);
    record[90] = static_cast<char>(r.number & 0xFF);
    record[91] = static_cast<char>(r.number >> 8);
    bytes += record;
  }
  return bytes;
}

// The lines of the box as the terminal showed it while waiting, read from its frame.
struct Box {
  bool shown = false;
  int column = 0, row = 0, width = 0, height = 0;
  std::vector<std::string> lines;
};

Box BoxOn(const textui::Screen& s) {
  Box box;
  for (int r = 1; r <= textui::kRows && !box.shown; ++r) {
    for (int c = 1; c <= textui::kColumns; ++c) {
      if (s.At(c, r).attr == ui::fixed::kHelpBox.frame) {
        box.shown = true;
        box.column = c;
        box.row = r;
        break;
      }
    }
  }
  if (!box.shown) return box;
  while (box.column + box.width <= textui::kColumns &&
         s.At(box.column + box.width, box.row).attr != s.At(1, 1).attr)
    ++box.width;
  while (box.row + box.height <= textui::kRows &&
         s.At(box.column, box.row + box.height).attr == ui::fixed::kHelpBox.frame)
    ++box.height;
  for (int r = box.row + 1; r < box.row + box.height - 1; ++r) {
    std::string line = s.RowText(r).substr(static_cast<std::size_t>(box.column + 1),
                                           static_cast<std::size_t>(box.width - 4));
    line.erase(line.find_last_not_of(' ') + 1);
    box.lines.push_back(line);
  }
  return box;
}

struct HelpRig : ui_test::ScreenRig {
  HelpRig() {
    screen.Fill(1, 1, textui::kColumns, textui::kRows, '.', 0x07);
    before = screen;
  }
  // F1 pressed: the box, as shown while it waited for Enter.
  Box Show(HelpSection section, int item) {
    terminal.PushKeys({textui::key::kEnter});
    ui::ShowHelp(screens.display(), section, item);
    return BoxOn(terminal.last_presented());
  }
  textui::Screen before;
};

TEST(ReadHelpLine, WholeCorruptShortAndMissing) {
  ui_test::ScreenRig rig;
  EXPECT_EQ(ui::ReadHelpLine(1), "") << "no help file: empty";
  rig.tree.WriteFile("KORVEX.HLP", HelpFile(112, {{3, {"Wrong number", 4}}, {5, {"", 5}}}));
  EXPECT_EQ(ui::ReadHelpLine(1), "Help line 1");
  EXPECT_EQ(ui::ReadHelpLine(112), "Help line 112");
  EXPECT_EQ(ui::ReadHelpLine(3), ui::kCorruptHelpLine) << "another number than its place";
  EXPECT_EQ(ui::ReadHelpLine(5), "") << "an empty text";
  EXPECT_EQ(ui::ReadHelpLine(113), ui::kCorruptHelpLine) << "beyond the end";
  EXPECT_EQ(ui::ReadHelpLine(0), ui::kCorruptHelpLine);

  // A text that fills its whole field without a terminator stops at the field's end.
  std::string full = HelpFile(1);
  full.replace(0, 90, std::string(90, 'x'));
  rig.tree.WriteFile("KORVEX.HLP", full);
  EXPECT_EQ(ui::ReadHelpLine(1), std::string(90, 'x'));

  // A record cut short reads as corrupted.
  rig.tree.WriteFile("KORVEX.HLP", HelpFile(2).substr(0, 2 * 112 - 1));
  EXPECT_EQ(ui::ReadHelpLine(1), "Help line 1");
  EXPECT_EQ(ui::ReadHelpLine(2), ui::kCorruptHelpLine);
}

TEST(ShowHelp, SendMiscFileSkipsRecordSeventy) {
  HelpRig rig;
  rig.tree.WriteFile("KORVEX.HLP", HelpFile(112));
  const Box box = rig.Show(HelpSection::miscellaneous, 5);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.lines,
            (std::vector<std::string>{"Help line 69", "Help line 71", "", "Help line 109"}));
  // Placed by its first line, top in row 10; as wide as the title + 4 (the longest here).
  const std::string title = "Miscellaneous/Other Options Help";
  EXPECT_EQ(box.column, (79 - 12) / 2);
  EXPECT_EQ(box.row, 10);
  EXPECT_EQ(box.width, static_cast<int>(title.size()) + 4);
  EXPECT_EQ(box.height, 4 + 2);
  const textui::Screen& shown = rig.terminal.last_presented();
  EXPECT_NE(shown.RowText(10).find(title), std::string::npos);
  EXPECT_EQ(shown.At(box.column, 10).ch, 218) << "single-line frame";
  EXPECT_EQ(shown.At(box.column + 2, 11).attr, ui::fixed::kHelpBox.text);
  const std::size_t title_at = shown.RowText(10).find(title);
  EXPECT_EQ(shown.At(static_cast<int>(title_at) + 1, 10).attr, ui::fixed::kHelpBox.title);
  // Enter closed it and the screen is as it was.
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, rig.before));
}

TEST(ShowHelp, SectionsFramesAndCorruptLines) {
  HelpRig rig;
  rig.tree.WriteFile("KORVEX.HLP", HelpFile(112, {{3, {"Help line 3", 4}}}));
  Box box = rig.Show(HelpSection::entire_net, 1);
  ASSERT_EQ(box.lines.size(), 5u + 2u);
  EXPECT_EQ(box.lines[2], ui::kCorruptHelpLine) << "record 3 carries the number 4";
  EXPECT_EQ(box.lines[3], "Help line 4");

  // The menu bar's section has a double frame.
  box = rig.Show(HelpSection::menu_bar, 5);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.lines, (std::vector<std::string>{"Help line 96", "", "Help line 109"}));
  EXPECT_EQ(rig.terminal.last_presented().At(box.column, box.row).ch, 201);

  // Every Edit Options item has the same text.
  for (auto [section, item] : {std::pair{HelpSection::entire_net, 4},
                               {HelpSection::group_specific, 4},
                               {HelpSection::miscellaneous, 9},
                               {HelpSection::update_options, 9}}) {
    EXPECT_EQ(rig.Show(section, item).lines,
              (std::vector<std::string>{"Help line 16", "Help line 17", "Help line 18", "",
                                        "Help line 109"}));
  }
}

TEST(ShowHelp, FindAndReviewHaveRecordsOfTheirOwnAfterTheFirst112) {
  HelpRig rig;
  rig.tree.WriteFile("KORVEX.HLP", HelpFile(120));
  EXPECT_EQ(rig.Show(HelpSection::update_options, 7).lines,
            (std::vector<std::string>{"Help line 113", "Help line 114", "Help line 115",
                                      "Help line 116", "", "Help line 109"}));
  EXPECT_EQ(rig.Show(HelpSection::update_options, 8).lines,
            (std::vector<std::string>{"Help line 117", "Help line 118", "Help line 119",
                                      "Help line 120", "", "Help line 109"}));
  EXPECT_EQ(rig.Show(HelpSection::update_options, 6).lines.front(), "Help line 105")
      << "the items before them keep their records";
  EXPECT_TRUE(ui::HelpRecords(HelpSection::update_options, 10).empty());
}

TEST(ShowHelp, ShortFileEndsEveryBoxWithTheCorruptLine) {
  HelpRig rig;
  rig.tree.WriteFile("KORVEX.HLP", HelpFile(108));
  const Box box = rig.Show(HelpSection::setup, 2);
  EXPECT_EQ(box.lines,
            (std::vector<std::string>{"Help line 83", "", std::string(ui::kCorruptHelpLine)}));
}

TEST(ShowHelp, MissingFileBeepsAndSaysSo) {
  HelpRig rig;
  const Box box = rig.Show(HelpSection::entire_net, 1);
  EXPECT_EQ(rig.terminal.beeps, 1);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.lines, (std::vector<std::string>{std::string(ui::kMissingHelpLine)}));
  EXPECT_EQ(ui::kMissingHelpLine.size(), 76u);
  EXPECT_EQ(box.column, 1);
  EXPECT_EQ(box.width, 80) << "columns 1-80";
  EXPECT_EQ(box.row, 10);
}

TEST(ShowHelp, LongLinesLeftOutAndABoxThatWouldRunOffTheRightMovedLeft) {
  HelpRig rig;
  // Entire Net item 7 is records 29-30; item 8 is 31-34.
  rig.tree.WriteFile("KORVEX.HLP", HelpFile(112, {{29, {std::string(60, 'a'), 29}},
                                                  {30, {std::string(77, 'b'), 30}},
                                                  {31, {"short", 31}},
                                                  {32, {std::string(76, 'c'), 32}}}));
  Box box = rig.Show(HelpSection::entire_net, 7);
  EXPECT_EQ(box.lines, (std::vector<std::string>{std::string(60, 'a'), "", "Help line 109"}));

  // First line short, a later one long: placed by the first line, the box would reach past
  // column 80, so it ends at column 80 instead.
  box = rig.Show(HelpSection::entire_net, 8);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(rig.terminal.pending(), 0u) << "it waited for Enter";
  EXPECT_EQ(box.lines[0], "short");
  EXPECT_EQ(box.lines[1], std::string(76, 'c'));
  EXPECT_EQ(box.width, 80);
  EXPECT_EQ(box.column, 1);
  EXPECT_EQ(box.row, 10);
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, rig.before));
}

// A damaged first line too long for the screen would put the box's left edge at column 0 or
// before: the box is still shown, from column 1, the long line left out as any other.
TEST(ShowHelp, FirstLineTooLongForTheScreenStillShowsTheBox) {
  // 77 is the longest that placed the box on the screen before; 89 is all the text field holds.
  for (std::size_t length : {77u, 78u, 79u, 80u, 89u}) {
    SCOPED_TRACE(length);
    HelpRig rig;
    // Entire Net item 7 is records 29-30.
    rig.tree.WriteFile("KORVEX.HLP", HelpFile(112, {{29, {std::string(length, 'a'), 29}},
                                                    {30, {std::string(76, 'b'), 30}}}));
    const Box box = rig.Show(HelpSection::entire_net, 7);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(rig.terminal.pending(), 0u) << "it waited for Enter";
    EXPECT_EQ(box.lines, (std::vector<std::string>{std::string(76, 'b'), "", "Help line 109"}));
    EXPECT_EQ(box.column, 1);
    EXPECT_EQ(box.row, 10);
    EXPECT_EQ(box.width, 80);
    EXPECT_TRUE(ui_test::SameScreen(rig.screen, rig.before));
  }
}

TEST(HelpRecord, EncodesTheLayoutTheViewerReads) {
  const std::string by_hand = HelpFile(1, {{1, {"Press ENTER", 300}}});
  const auto encoded = ui::EncodeHelpRecord({300, "Press ENTER"});
  EXPECT_EQ(std::string(encoded.begin(), encoded.end()), by_hand);
  const ui::HelpRecord back = ui::DecodeHelpRecord(encoded);
  EXPECT_EQ(back.number, 300);
  EXPECT_EQ(back.text, "Press ENTER");
  // The text field keeps its terminator: 89 characters at most.
  const auto full = ui::EncodeHelpRecord({1, std::string(95, 'x')});
  EXPECT_EQ(full[89], 0);
  EXPECT_EQ(ui::DecodeHelpRecord(full).text, std::string(89, 'x'));
}

// The help file the build writes from data/help.txt.
TEST(ShippedHelp, EveryItemShowsWithItsFirstLineLongest) {
  HelpRig rig;
  std::ifstream in(std::string(KORVEX_BINARY_DIR) + "/KORVEX.HLP", std::ios::binary);
  ASSERT_TRUE(in) << "the build writes KORVEX.HLP";
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(ui::kHelpRecordCount) * ui::kHelpRecordSize);
  rig.tree.WriteFile("KORVEX.HLP", bytes);
  for (int k = 1; k <= ui::kHelpRecordCount; ++k) {
    const std::string line = ui::ReadHelpLine(k);
    EXPECT_NE(line, ui::kCorruptHelpLine) << "record " << k;
    EXPECT_LE(line.size(), ui::kHelpLineLimit) << "record " << k;
  }
  const std::pair<HelpSection, int> sections[] = {
      {HelpSection::entire_net, 10},   {HelpSection::group_specific, 7},
      {HelpSection::miscellaneous, 9}, {HelpSection::setup, 4},
      {HelpSection::menu_bar, 5},      {HelpSection::update_options, 9}};
  for (auto [section, items] : sections) {
    for (int item = 1; item <= items; ++item) {
      SCOPED_TRACE(std::string(ui::HelpSectionTitle(section)) + " item " + std::to_string(item));
      const std::vector<int> records = ui::HelpRecords(section, item);
      ASSERT_FALSE(records.empty());
      EXPECT_EQ(std::count(records.begin(), records.end(), 70), 0);
      const std::string first = ui::ReadHelpLine(records.front());
      for (int k : records) EXPECT_LE(ui::ReadHelpLine(k).size(), first.size()) << k;
      const Box box = rig.Show(section, item);
      EXPECT_TRUE(box.shown);
      EXPECT_EQ(box.lines.size(), records.size() + 2);
      EXPECT_EQ(box.lines.front(), first);
      EXPECT_EQ(box.column, (79 - static_cast<int>(first.size())) / 2)
          << "placed by its first line";
      EXPECT_EQ(box.row, 10);
    }
  }
  // The bar's help names the message viewer, the one key of the bar the menus do not list.
  for (int title = 1; title <= 4; ++title) {
    const std::vector<int> records = ui::HelpRecords(HelpSection::menu_bar, title);
    EXPECT_NE(ui::ReadHelpLine(records.back()).find("F3=Messages"), std::string::npos) << title;
  }
}

}  // namespace
