#include "ui/message_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textui/keys.h"
#include "ui/message_history.h"
#include "ui/tests/screen_rig.h"

namespace {

namespace key = textui::key;

TEST(MessageHistory, KeepsLinesAsTheWindowShowsThem) {
  ui::MessageHistory h;
  h.Add("  Sending X to @1, @7.\n  Sent X\r\n");
  h.Add("abc\rZ\n");      // a carriage return writes over the line's start
  h.Add("12345\b\b-\n");  // back one column at a time
  h.Add("cleared away");
  h.EndLine();                 // the window was cleared under an open line
  h.EndLine();                 // nothing open: no empty line
  h.Add("open line, no end");  // still being written
  EXPECT_EQ(h.Lines(), (std::vector<std::string>{"  Sending X to @1, @7.", "  Sent X", "Zbc",
                                                 "123-5", "cleared away", "open line, no end"}));
}

TEST(MessageHistory, KeepsTheLastLinesOnly) {
  ui::MessageHistory h;
  for (std::size_t i = 0; i < ui::MessageHistory::kMaxLines + 5; ++i) {
    h.Add("line " + std::to_string(i) + "\n");
  }
  const std::vector<std::string> lines = h.Lines();
  ASSERT_EQ(lines.size(), ui::MessageHistory::kMaxLines);
  EXPECT_EQ(lines.front(), "line 5");
  EXPECT_EQ(lines.back(), "line " + std::to_string(ui::MessageHistory::kMaxLines + 4));
}

// A whole network's progress list is one line of hundreds of kilobytes: kept short, with its
// length said, whether it came in one piece or many, and a "\r" can still write over its start.
TEST(MessageHistory, CutsALongLineAndSaysHowMuchWasLeftOut) {
  const std::size_t cap = ui::MessageHistory::kMaxLineChars;
  const std::string glyphs(cap + 1500, 'x');
  ui::MessageHistory whole, pieces;
  whole.Add(glyphs + "\n");
  for (std::size_t i = 0; i < glyphs.size(); i += 7) pieces.Add(glyphs.substr(i, 7));
  pieces.Add("\rAB\nnext\n");
  const std::string cut = std::string(cap, 'x') + " ... (1500 more characters)";
  EXPECT_EQ(whole.Lines(), (std::vector<std::string>{cut}));
  EXPECT_EQ(pieces.Lines(), (std::vector<std::string>{"AB" + cut.substr(2), "next"}));
}

TEST(WrapAtWords, CutsAtBlanksAndSplitsOnlyWordsLongerThanTheWidth) {
  const struct {
    const char* line;
    std::vector<std::string> pieces;
  } cases[] = {
      {"short", {"short"}},
      {"", {""}},
      {"one two three", {"one two", "three"}},
      {"one two three four", {"one two", "three", "four"}},
      {"abcdefghijkl mn", {"abcdefgh", "ijkl mn"}},
      {"  indented words", {"  indent", "ed words"}},  // no blank after the indentation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ui::WrapAtWords(c.line, 8), c.pieces);
  }
}

// The status window and the viewer on one rig; `lines` messages written first.
struct ViewerRig : ui_test::ScreenRig {
  explicit ViewerRig(int lines) {
    screens.DrawBackdrop();
    screens.OpenMainWindows();
    for (int i = 1; i <= lines; ++i) screens.status().Printf("  message %d\n", i);
  }
  // The viewer's text rows 2-24 of the last presented screen, blanks at the end cut off.
  std::vector<std::string> Shown() const {
    std::vector<std::string> rows;
    for (int r = 2; r <= 24; ++r) {
      std::string row = terminal.last_presented().RowText(r).substr(1, 78);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
};

TEST(MessageViewer, OpensAtTheEndAndScrolls) {
  const struct {
    std::vector<int> keys;
    int first;  // the message on the top row
  } cases[] = {
      {{}, 28},
      {{key::kHome}, 1},
      {{key::kHome, key::kDown, key::kDown}, 3},
      {{key::kUp, key::kUp}, 26},
      {{key::kPgUp}, 5},
      {{key::kPgUp, key::kPgUp}, 1},
      {{key::kHome, key::kPgDn}, 24},
      {{key::kHome, key::kPgDn, key::kPgDn}, 28},
      {{key::kDown}, 28},
      {{key::kHome, key::kUp, key::kEnd}, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case starting at " << c.first);
    ViewerRig rig(50);
    for (int k : c.keys) rig.terminal.PushKeys({k});
    rig.terminal.PushKeys({key::kEscape});
    ui::ShowMessageHistory(rig.screens);
    ASSERT_EQ(rig.terminal.pending(), 0u);
    // The last screen presented is the viewer as Escape found it.
    const std::vector<std::string> shown = rig.Shown();
    for (int r = 0; r < 23; ++r) {
      EXPECT_EQ(shown[static_cast<std::size_t>(r)], "  message " + std::to_string(c.first + r));
    }
  }
}

TEST(MessageViewer, FrameTitleAndColoursOfTheStatusWindowAndTheScreenPutBack) {
  ViewerRig rig(3);
  rig.screens.status().Write(
      "  a word that is long enough to be wrapped at the end of the line "
      "in the viewer, which is seventy-eight columns wide\n");
  rig.screen.SetCursor(12, 16, true);
  const textui::Screen before = rig.screen;
  rig.terminal.PushKeys({key::kEscape});
  ui::ShowMessageHistory(rig.screens);
  const textui::Screen& viewer = rig.terminal.last_presented();
  const textui::Window& status = rig.screens.status_window();
  EXPECT_EQ(viewer.RowText(1).substr(36, 8), "Messages") << viewer.RowText(1);
  EXPECT_EQ(viewer.At(37, 1).attr, status.title_attr());
  EXPECT_EQ(viewer.At(1, 1).attr, status.frame_attr());
  EXPECT_EQ(viewer.At(2, 2).attr, status.text_attr());
  EXPECT_EQ(rig.Shown()[0], "  message 1");
  EXPECT_EQ(rig.Shown()[3],
            "  a word that is long enough to be wrapped at the end of the line in the");
  EXPECT_EQ(rig.Shown()[4], "viewer, which is seventy-eight columns wide");
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, before));
  EXPECT_EQ(rig.screen.cursor_column(), 12);
  EXPECT_EQ(rig.screen.cursor_row(), 16);
  EXPECT_TRUE(rig.screen.cursor_visible());
}

TEST(StatusWindow, MessagesWrapAtWords) {
  ViewerRig rig(0);
  rig.screens.status().Write(
      "  !! ERROR:  Couldn't open NET\\BBSLIST.NET: No such file or "
      "directory - nothing was sent !!\n");
  const std::vector<std::string> lines =
      ui_test::WindowLines(rig.screen, rig.screens.status_window());
  EXPECT_EQ(lines[0], "  !! ERROR:  Couldn't open NET\\BBSLIST.NET: No such file or directory -");
  EXPECT_EQ(lines[1], "nothing was sent !!");
}

// A whole net's progress list is printed for hundreds of files, from a few columns: each time
// the window shows what printing it in short pieces, broken afresh, shows.
TEST(StatusWindow, ALongListShowsAsInShortPiecesEveryTime) {
  std::string list;
  for (int n = 1; n <= 4000; ++n) {
    list += '@';
    list += std::to_string(n);
    list += n < 4000 ? ", " : ".";
  }
  ASSERT_GE(list.size(), 16384u);
  const auto whole = [&](const std::string& start) {
    ViewerRig rig(0);
    rig.screens.status().Write(start + list);
    return ui_test::WindowLines(rig.screen, rig.screens.status_window());
  };
  const auto in_pieces = [&](const std::string& start) {
    ViewerRig rig(0);
    rig.screens.status().Write(start);
    for (std::size_t at = 0; at < list.size();) {
      std::size_t end = list.find(' ', at + 1000);
      end = end == std::string::npos ? list.size() : end + 1;
      rig.screens.status().Write(list.substr(at, end - at));
      at = end;
    }
    return ui_test::WindowLines(rig.screen, rig.screens.status_window());
  };
  for (const char* start : {"  Sending BBSLIST.9 To ", "  Sending BBSLIST.10 To ", "", "  To "}) {
    SCOPED_TRACE(start);
    const std::vector<std::string> want = in_pieces(start);
    EXPECT_EQ(whole(start), want);
    EXPECT_EQ(whole(start), want);  // the second time from the same column
  }
}

}  // namespace
