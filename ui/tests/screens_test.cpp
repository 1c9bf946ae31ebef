/*
 * Checks the main screen on a terminal in memory: the backdrop, the status and input windows, the
 * label on the status border, the colours from the settings file and the line entry. A rig holds
 * the screen, the terminal and a BBS directory; the tests call its screens object and compare
 * cells, colours and returned status. Rows and columns count from 1, but strings from RowText
 * count from 0. The first backdrop saves what lay beneath it, and RestoreWholeScreen at the end
 * puts that back and gives the run's exit status.
 */
#include "ui/screens.h"

#include <gtest/gtest.h>

#include "textui/keys.h"
#include "ui/colours.h"
#include "ui/entry_case.h"
#include "ui/tests/screen_rig.h"

namespace {

using textui::MakeAttr;
using ui_test::ScreenRig;

// Code page 437 bytes above 127 are negative where char is signed, so they are cast back before
// they are compared with a cell: 201 would otherwise be -55.
constexpr char kDoubleTopLeft = static_cast<char>(201), kDoubleTopRight = static_cast<char>(187),
               kDoubleBottomLeft = static_cast<char>(200),
               kDoubleBottomRight = static_cast<char>(188),
               kDoubleHorizontal = static_cast<char>(205);

void FillWith(textui::Screen& screen, char ch) {
  screen.Fill(1, 1, textui::kColumns, textui::kRows, static_cast<std::uint8_t>(ch), 0x1E);
}

// The parts add up to 78: 16 for the name, a bar, 51 for the credit text and its padding, a bar,
// and 9 for the key hint.
TEST(ProductLine, FieldsAndWidth) {
  const std::string line = ui::ProductLine();
  ASSERT_EQ(line.size(), 78u);
  EXPECT_EQ(line.substr(0, 16), "  Korvex v2.40  ");
  EXPECT_EQ(static_cast<unsigned char>(line[16]), 179u);  // column 17
  EXPECT_EQ(line.substr(17, 2 + ui::kCreditText.size()), "  " + std::string(ui::kCreditText));
  EXPECT_EQ(static_cast<unsigned char>(line[68]), 179u);  // column 69
  EXPECT_EQ(line.substr(69), "  F1=Help");
}

TEST(Backdrop, PatternProductLineAndTheSaveBeneath) {
  ScreenRig rig;
  FillWith(rig.screen, 'x');
  const textui::Screen before = rig.screen;

  ASSERT_TRUE(rig.screens.DrawBackdrop());
  EXPECT_TRUE(rig.screens.backdrop_drawn());
  const std::uint8_t fill = MakeAttr(1, 2), line = MakeAttr(14, 4);
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(rig.screen.RowText(r), std::string(80, static_cast<char>(178))) << "row " << r;
    EXPECT_EQ(rig.screen.RowAttrs(r), std::vector<std::uint8_t>(80, fill)) << "row " << r;
  }
  EXPECT_EQ(rig.screen.RowText(25), ui::ProductLine() + "  ");
  std::vector<std::uint8_t> attrs(78, line);
  attrs.push_back(fill);
  attrs.push_back(fill);
  EXPECT_EQ(rig.screen.RowAttrs(25), attrs);

  // Later calls draw nothing: a setup dialog and then the menu both ask for it.
  rig.screen.Put(40, 12, 'M', 0x4F);
  EXPECT_FALSE(rig.screens.DrawBackdrop());
  EXPECT_EQ(rig.screen.At(40, 12).ch, 'M');

  // The first call uses the save up, so the second has nothing to restore and gives 1, as does a
  // run that never drew a backdrop.
  EXPECT_EQ(rig.screens.RestoreWholeScreen(), 0);
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, before));
  EXPECT_EQ(rig.screens.RestoreWholeScreen(), 1) << "the save is closed now";
}

TEST(Backdrop, RunWithoutBackdropEndsWithStatusOne) {
  ScreenRig rig;
  FillWith(rig.screen, 'x');
  const textui::Screen before = rig.screen;
  EXPECT_EQ(rig.screens.RestoreWholeScreen(), 1);
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, before));
}

// The place is column, row, width and height with the borders included: {3, 20, 76, 5} covers
// columns 3 to 78 and rows 20 to 24 and leaves 74 by 3 cells for writing.
struct Frame {
  const char* name;
  ui::WindowPlace place;
  const char* title;
  std::uint8_t frame, title_attr, text;
};

TEST(MainWindows, PlacesTitlesFramesAndColours) {
  ScreenRig rig;
  rig.screens.DrawBackdrop();
  rig.screens.OpenMainWindows();
  // SWINFG=11 on SWINBG=9: light cyan on blue, the background folded onto 0-7.
  const Frame frames[] = {
      {"status", {3, 20, 76, 5}, "Status Window", MakeAttr(12, 3), MakeAttr(15, 5), 0x1B},
      {"input", {3, 15, 76, 4}, "Input Window", MakeAttr(13, 2), MakeAttr(10, 6), MakeAttr(0, 7)},
  };
  const textui::Screen& s = rig.screen;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    const int left = f.place.column, top = f.place.row;
    const int right = left + f.place.width - 1, bottom = top + f.place.height - 1;
    EXPECT_EQ(s.At(left, top).ch, static_cast<std::uint8_t>(kDoubleTopLeft));
    EXPECT_EQ(s.At(right, top).ch, static_cast<std::uint8_t>(kDoubleTopRight));
    EXPECT_EQ(s.At(left, bottom).ch, static_cast<std::uint8_t>(kDoubleBottomLeft));
    EXPECT_EQ(s.At(right, bottom).ch, static_cast<std::uint8_t>(kDoubleBottomRight));
    EXPECT_EQ(s.At(left, top).attr, f.frame);
    EXPECT_EQ(s.At(right, bottom).attr, f.frame);
    // The title centred in the top border, in its own colour.
    const std::string title = f.title;
    // The status title has 13 characters, so it starts at 3 + (76 - 13) / 2 = 34, the odd cell
    // going to its right.
    const int title_column = left + (f.place.width - static_cast<int>(title.size())) / 2;
    EXPECT_EQ(s.RowText(top).substr(static_cast<std::size_t>(title_column - 1), title.size()),
              title);
    EXPECT_EQ(s.At(title_column, top).attr, f.title_attr);
    // Writing area: blanks in the text colour, just inside the frame.
    for (int r = top + 1; r < bottom; ++r) {
      EXPECT_EQ(s.At(left + 1, r).attr, f.text) << "row " << r;
      EXPECT_EQ(s.At(right - 1, r).attr, f.text) << "row " << r;
      EXPECT_EQ(s.At(right - 1, r).ch, ' ');
    }
    // Outside the frame the backdrop still shows.
    EXPECT_EQ(s.At(left - 1, top).ch, 178);
    EXPECT_EQ(s.At(right + 1, bottom).ch, 178);
  }
  EXPECT_EQ(s.RowText(19), std::string(80, static_cast<char>(178))) << "row 19 is backdrop";

  // Messages land in the writing area, wrapped at 74 columns.
  rig.screens.status().Write("\n  Sent 'X' to 3 Systems\n");
  // The leading newline leaves the first of the three lines empty and the closing one moves on to
  // the third, so the text stands on the second.
  EXPECT_EQ(ui_test::WindowLines(s, rig.screens.status_window()),
            (std::vector<std::string>{"", "  Sent 'X' to 3 Systems", ""}));

  // Opening again gives fresh windows over the old ones; closing puts the backdrop back.
  rig.screens.OpenMainWindows();
  EXPECT_EQ(ui_test::WindowLines(s, rig.screens.status_window()),
            (std::vector<std::string>{"", "", ""}));
  // After closing, all 25 rows are expected blank in 0x07, the row of the product line included.
  rig.screens.CloseMainWindows();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(s.RowText(r), std::string(80, ' '));
    EXPECT_EQ(s.RowAttrs(r), std::vector<std::uint8_t>(80, 0x07));
  }
  // Row 21 was the first writing line. The port has to notice that its window is closed, or the
  // text would land on the bare screen.
  rig.screens.status().Write("into a closed window");
  EXPECT_EQ(s.RowText(21), std::string(80, ' '));
}

TEST(MainWindows, ColoursAreReadAtEachOpening) {
  ScreenRig rig;
  rig.screens.OpenMainWindows();
  EXPECT_EQ(rig.screen.At(4, 21).attr, MakeAttr(11, 1));
  // The new file names only the status text colours. The input window, whose keys are gone, gets
  // attribute 0 and not the value it had before; only a file that cannot be read leaves old values
  // in use.
  rig.tree.WriteFile("KORVEX.INI", "SWINFG=YELLOW\r\nSWINBG=RED\r\n");
  rig.screens.OpenMainWindows();
  EXPECT_EQ(rig.screen.At(4, 21).attr, MakeAttr(14, 4));
  EXPECT_EQ(rig.screen.At(4, 16).attr, 0x00) << "keys missing from the file are black";
}

TEST(StatusPort, LongMessagesAreNotCutAndClosedWindowsTakeNothing) {
  ScreenRig rig;
  rig.screens.OpenMainWindows();
  // 140 characters in one write: more than one print takes.
  std::string message(70, 'a');
  message += std::string(70, 'b');
  rig.screens.status().Write(message);
  // The first line takes 74 characters, 70 a's and 4 b's, and the second the other 66 b's.
  const auto lines = ui_test::WindowLines(rig.screen, rig.screens.status_window());
  EXPECT_EQ(lines[0], message.substr(0, 74));
  EXPECT_EQ(lines[1], message.substr(74));
}

TEST(StatusLabel, ColumnsConnectorsAndColours) {
  ScreenRig rig;
  rig.screens.ShowStatusLabel("GC Update Waiting", 14, 2);
  EXPECT_EQ(rig.screen.RowText(24), std::string(80, ' ')) << "no status window, no label";

  rig.screens.DrawBackdrop();
  rig.screens.OpenMainWindows();
  const std::string before = rig.screen.RowText(24);
  rig.screens.ShowStatusLabel("GC Update Waiting", 14, 2);
  const std::string row = rig.screen.RowText(24);
  const std::uint8_t frame = MakeAttr(12, 3), label = MakeAttr(14, 2);
  // The 17 characters get a blank on each side, which fills columns 56 to 74, with a connector at
  // 55 and at 75. The connectors keep the frame's colour; only the label takes the colours passed
  // in.
  EXPECT_EQ(static_cast<unsigned char>(row[54]), 181u);  // column 55
  EXPECT_EQ(row.substr(55, 19), " GC Update Waiting ");
  EXPECT_EQ(static_cast<unsigned char>(row[74]), 198u);  // column 75
  EXPECT_EQ(rig.screen.At(55, 24).attr, frame);
  EXPECT_EQ(rig.screen.At(75, 24).attr, frame);
  for (int c = 56; c <= 74; ++c) EXPECT_EQ(rig.screen.At(c, 24).attr, label) << c;
  // Everything else of the border is as it was.
  EXPECT_EQ(row.substr(0, 54), before.substr(0, 54));
  EXPECT_EQ(row.substr(75), before.substr(75));
  EXPECT_EQ(row[53], kDoubleHorizontal);
  EXPECT_EQ(row[75], kDoubleHorizontal);

  // Too long for the window: nothing.
  const std::string labelled = rig.screen.RowText(24);
  // 77 characters are more than the whole 76-column window. The earlier label must stay as it is,
  // neither cut nor cleared.
  rig.screens.ShowStatusLabel(std::string(77, 'L'), 14, 2);
  EXPECT_EQ(rig.screen.RowText(24), labelled);

  // A fresh status window takes the label away.
  rig.screens.OpenMainWindows();
  EXPECT_EQ(rig.screen.RowText(24), before);
}

TEST(ColourFile, NeitherFileShowsTheMessageAndEndsWithStatusOne) {
  ScreenRig rig(/*with_colours=*/false);
  FillWith(rig.screen, 'x');
  EXPECT_FALSE(rig.screens.DrawBackdrop());
  EXPECT_TRUE(rig.screens.failed());
  EXPECT_EQ(rig.screens.failure_message(), ui::kColourFileMessage);
  bool shown = false;
  for (int r = 1; r <= 25; ++r) {
    shown = shown || rig.screen.RowText(r).find("ERROR Opening WWIV.INI, Exiting") == 0;
  }
  EXPECT_TRUE(shown) << "the message starts a line of the black screen";
  EXPECT_TRUE(ui_test::SameScreen(rig.terminal.last_presented(), rig.screen))
      << "and the terminal shows it";

  // Nothing more is drawn or shown, and the run ends with status 1 although the save opened.
  const textui::Screen after = rig.screen;
  rig.screens.OpenMainWindows();
  EXPECT_FALSE(rig.screens.status_window().is_open());
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, after));
  EXPECT_EQ(rig.screens.RestoreWholeScreen(), ui::kColourFileExitStatus);
}

TEST(ColourFile, LostLaterTheColoursLastReadStayAndItIsSaidOnce) {
  ScreenRig rig;
  rig.screens.DrawBackdrop();
  rig.screens.OpenMainWindows();
  const textui::MenuBarColours bar = rig.screens.ReadMenuBarColours();
  rig.screens.SayColourFileLost();
  EXPECT_EQ(ui_test::WindowLines(rig.screen, rig.screens.status_window())[0], "")
      << "nothing to say while the file reads";
  // This copy is taken after the silent call and compared before the message is written, since the
  // message would change the status window.
  const textui::Screen before = rig.screen;
  rig.tree.Remove("KORVEX.INI");

  // Keys read before keep their values, and reopened windows are whole in the same colours.
  const textui::MenuBarColours later = rig.screens.ReadMenuBarColours();
  EXPECT_EQ(later.hot_key, bar.hot_key);
  EXPECT_EQ(later.highlight, bar.highlight);
  EXPECT_EQ(later.title, bar.title);
  EXPECT_EQ(later.empty, bar.empty);
  // Unlike a file missing from the start, one lost later is no failure: the windows open and the
  // run still ends with 0.
  rig.screens.OpenMainWindows();
  EXPECT_FALSE(rig.screens.failed());
  EXPECT_TRUE(rig.screens.status_window().is_open());
  EXPECT_TRUE(rig.screens.input_window().is_open());
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, before));

  // Said once, where the menu asks for it.
  rig.screens.SayColourFileLost();
  EXPECT_EQ(ui_test::WindowLines(rig.screen, rig.screens.status_window())[0],
            "  The colour file cannot be read; the colours last read stay in use.");
  rig.screens.OpenMainWindows();
  // Reopening has wiped the message and this second call must not bring it back, so three empty
  // lines show that it was said once.
  rig.screens.SayColourFileLost();
  EXPECT_EQ(ui_test::WindowLines(rig.screen, rig.screens.status_window()),
            (std::vector<std::string>{"", "", ""}));
  EXPECT_FALSE(rig.screens.failed());
  EXPECT_EQ(rig.screens.RestoreWholeScreen(), 0);
}

TEST(ColourFile, LostWithTheStatusWindowClosedItIsSaidWhenItOpens) {
  ScreenRig rig;
  rig.screens.DrawBackdrop();
  rig.screens.OpenMainWindows();
  const std::uint8_t text_attr = rig.screen.At(4, 21).attr;
  rig.screens.CloseMainWindows();
  rig.tree.Remove("KORVEX.INI");
  // The file went while no window was open. This opening falls back on the remembered colours and
  // gives the message a window to be written in.
  rig.screens.OpenMainWindows();
  rig.screens.SayColourFileLost();
  EXPECT_EQ(ui_test::WindowLines(rig.screen, rig.screens.status_window())[0],
            "  The colour file cannot be read; the colours last read stay in use.");
  EXPECT_EQ(rig.screen.At(4, 22).attr, text_attr);
  EXPECT_TRUE(rig.screens.input_window().is_open());
  // A file that comes back is read again.
  rig.tree.WriteFile("KORVEX.INI", "SWINFG=YELLOW\r\nSWINBG=RED\r\n");
  rig.screens.OpenMainWindows();
  EXPECT_EQ(rig.screen.At(4, 21).attr, MakeAttr(14, 4));
}

TEST(MenuBarColours, FromTheirKeys) {
  ScreenRig rig;
  // The four values differ from each other, so a key read into the wrong field would show.
  const textui::MenuBarColours c = rig.screens.ReadMenuBarColours();
  EXPECT_EQ(c.empty, MakeAttr(14, 4));
  EXPECT_EQ(c.title, MakeAttr(3, 7));
  EXPECT_EQ(c.highlight, MakeAttr(15, 1));
  EXPECT_EQ(c.hot_key, MakeAttr(4, 6));
}

TEST(InputWindow, PromptEntryAndCarriageReturn) {
  ScreenRig rig;
  rig.screens.OpenMainWindows();
  rig.terminal.Type("foo.txt");
  rig.terminal.PushKeys({textui::key::kEnter});
  // The answer comes back in capitals, but the screen keeps the letters as they were typed.
  EXPECT_EQ(rig.screens.Ask("Which file\n:  ", 12, ui::EntryCase::upper), "FOO.TXT");
  rig.screens.EndEntry();
  rig.terminal.Type("toolongentry");
  rig.terminal.PushKeys({textui::key::kEnter});
  // The second prompt starts at the beginning of the answer's line, over what stood there.
  EXPECT_EQ(rig.screens.Ask("N:", 3), "too");
  EXPECT_EQ(rig.terminal.beeps, 9) << "each key past the entry's length beeps";
  EXPECT_EQ(ui_test::WindowLines(rig.screen, rig.screens.input_window()),
            (std::vector<std::string>{"Which file", "N:tooo.txt"}));
  rig.terminal.PushKeys({'a', textui::key::kEscape});
  EXPECT_EQ(rig.screens.Entry(5), "") << "Escape is an empty entry";
}

TEST(Entry, UpperCaseTellsWhetherALetterChanged) {
  std::string s = "general 12";
  // The string is changed in place, and the result tells whether a letter changed: digits and
  // blanks do not count.
  EXPECT_TRUE(ui::UpperCaseEntry(s));
  EXPECT_EQ(s, "GENERAL 12");
  s = "12";
  EXPECT_FALSE(ui::UpperCaseEntry(s)) << "nothing to change";
}

}  // namespace
