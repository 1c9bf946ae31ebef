/*
 * Tests the callout form in two ways. The first test loads and shows the form on a bare screen and
 * checks characters and colours cell by cell. The second queues a whole key script on a recording
 * terminal, runs EditCallout until the script ends it, then checks beeps, the last picture of the
 * form, the restored screen and the untouched files. A second run on the same screen shows that no
 * typed value survives.
 */
#include "ui/callout_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "nodelist/tests/test_tree.h"
#include "textui/keys.h"
#include "ui/tests/screen_user.h"

namespace ui {
namespace {

using testing::RecordingTerminal;
namespace key = textui::key;

const std::string kTitle = "CALLOUT.NET Editor -- Please Input The Following";

// A field at (c, r) inside the frame (whose corner is at 1, 1) stands at screen (1 + c, 1 + r).
std::string At(const textui::Screen& s, int column, int row, int width) {
  // Only the row needs the 1 added: the string index starts at 0 while screen columns start at 1,
  // so the two offsets cancel. At(s, 30, 4, 2) reads row 5 from index 30, which is screen column
  // 31.
  return s.RowText(1 + row).substr(static_cast<std::size_t>(column),
                                   static_cast<std::size_t>(width));
}

TEST(CalloutFormTest, InitialValuesColoursAndShadows) {
  textui::Form form;
  ASSERT_TRUE(form.Load(CalloutForm()));
  textui::Screen s;
  ASSERT_TRUE(form.Show(s, 1, 1));
  EXPECT_NE(s.RowText(1).find(kTitle), std::string::npos);
  EXPECT_EQ(s.At(1 + 30, 1 + 4).attr, 0x5F) << "MACRO";
  EXPECT_EQ(At(s, 30, 4, 2), "0 ");
  // On/off fields between their brackets: on, on, off, on | on, off, off, on.
  const char* left = "\xFB\xFB \xFB";
  const char* right = "\xFB  \xFB";
  for (int i = 0; i < 4; ++i) {
    // For i = 2 the left string holds a space, so row 10 must read "[ ]".
    EXPECT_EQ(At(s, 33, 8 + i, 3), std::string("[") + left[i] + "]") << "row " << 8 + i;
    EXPECT_EQ(At(s, 73, 8 + i, 3), std::string("[") + right[i] + "]") << "row " << 8 + i;
    EXPECT_EQ(s.At(1 + 33, 1 + 8 + i).attr, 0x3F);
    EXPECT_EQ(s.At(1 + 34, 1 + 8 + i).attr, 0x2E);
  }
  for (int column : {13, 41, 69, 74}) EXPECT_EQ(At(s, column, 15, 2), "0 ") << column;
  EXPECT_EQ(s.At(1 + 13, 1 + 15).attr, 0x1F);
  EXPECT_EQ(At(s, 21, 18, 12), " F2 = Save \xDC");
  // The shadow lies one row down and one column right: the button text fills columns 21-31, its
  // right edge is at 32, and the lower shadow runs 22-32.
  EXPECT_EQ(At(s, 22, 19, 11), std::string(11, '\xDF'));
  EXPECT_EQ(At(s, 43, 18, 13), " ESC = Quit \xDC");
  EXPECT_EQ(At(s, 44, 19, 12), std::string(12, '\xDF'));
  EXPECT_EQ(At(s, 24, 21, 30), std::string(30, '\xDF'));
  EXPECT_EQ(s.At(1 + 53, 1 + 20).ch, 0xDC);
}

TEST(CalloutFormTest, EverythingBeepsOrIsForgotten) {
  nodelist::testing::TestTree tree;
  tree.Write("CALLOUT.NET", "untouched");
  const auto before = tree.Snapshot();
  const auto cwd_before = std::filesystem::current_path();

  textui::Screen screen;
  // The dots give the form something to cover, so a failed restore shows up in the row comparison
  // below, which looks at characters but not colours.
  screen.Fill(1, 1, textui::kColumns, textui::kRows, '.', 0x07);
  const textui::Screen beneath = screen;
  RecordingTerminal term;
  textui::Display display{screen, term};

  // All keys are queued before EditCallout starts, because the call returns only when the form
  // ends.
  term.Type("ab");  // NAME is protected: 2 beeps
  term.PushKeys({key::kTab});
  term.Type("1");                                   // NODENUM is protected: 1 beep
  term.PushKeys({key::kF1, key::F(2), key::F(7)});  // no handlers: 3 beeps
  term.PushKeys({key::kTab});
  term.Type("9");  // MACRO takes it
  term.PushKeys({key::kTab});
  term.Type("secret");
  term.PushKeys({key::kTab});
  term.Type(" ");                                           // TEST turns off
  // The count depends on the field order; a field added between TEST and QBUTTON changes it.
  for (int i = 0; i < 13; ++i) term.PushKeys({key::kTab});  // to QBUTTON
  term.PushKeys({key::kEnter});                             // a button without a handler: 1 beep
  term.PushKeys({key::kEscape});
  EditCallout(display);

  // 2 + 1 + 3 + 1 from the script above; the accepted keys and Escape add none.
  EXPECT_EQ(term.beeps, 7);
  // Escape was queued last, so an empty queue shows that no earlier key closed the form.
  EXPECT_EQ(term.pending(), 0u);
  const textui::Screen* last = term.Showing(1, kTitle);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(At(*last, 16, 2, 2), "  ") << "NAME stays blank";
  EXPECT_EQ(At(*last, 12, 4, 1), " ") << "NODENUM stays blank";
  EXPECT_EQ(At(*last, 30, 4, 2), "9 ");
  EXPECT_EQ(At(*last, 46, 4, 6), "secret");
  EXPECT_EQ(At(*last, 34, 8, 1), " ");
  for (int row = 1; row <= textui::kRows; ++row) {
    EXPECT_EQ(screen.RowText(row), beneath.RowText(row)) << "row " << row;
  }

  // The next run starts from the initial values again.
  RecordingTerminal again;
  // Same screen but a new terminal, so the pictures searched below come from the second run alone.
  textui::Display display2{screen, again};
  again.PushKeys({key::kPgUp});
  EditCallout(display2);
  const textui::Screen* fresh = again.Showing(1, kTitle);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(At(*fresh, 30, 4, 2), "0 ");
  EXPECT_EQ(At(*fresh, 46, 4, 6), "      ");
  EXPECT_EQ(At(*fresh, 34, 8, 1), "\xFB");
  EXPECT_EQ(tree.Snapshot(), before);
  EXPECT_EQ(std::filesystem::current_path(), cwd_before);
}

}  // namespace
}  // namespace ui
