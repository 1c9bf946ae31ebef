// Find a System and Review Pending Updates, driven by scripted keys on the in-memory screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "nodelist/bbs_list.h"
#include "platform/text_file.h"
#include "tests/fixtures/bbs_tree.h"
#include "textui/keys.h"
#include "textui/screen.h"
#include "textui/terminal.h"
#include "ui/find_system_screen.h"
#include "ui/pending_review_screen.h"
#include "ui/scroll_list.h"

namespace {

namespace key = textui::key;
using nodelist::BbsListEntry;
using nodelist::DeletionLine;

// The screens take the DOS form of the directory, with its trailing backslash, while the rig below
// reaches the same directory as "NET/".
constexpr const char* kNet = "NET\\";

// One node line as a BBSLIST file holds it, its line end included, so lines can be joined with +
// to make a whole file. Only the node, name and phone vary; the other fields are fixed.
std::string Line(const std::string& node, const std::string& name,
                 const std::string& phone = "555-123-4567") {
  return BbsListEntry({node, nodelist::Position::normal, phone, "14400",
                       std::string(nodelist::kAllModemIdentifiers), "999999", name});
}

// Cuts the line end off, because a row read back from the screen has none. The line must not be
// empty, since pop_back on an empty string is undefined.
std::string Bare(std::string line) {
  line.pop_back();
  return line;
}

// Each test or table case builds its own rig, so files, queued keys and status text do not carry
// over from one to the next.
struct Rig {
  Rig() {
    tree.MakeDir("NET");
    // A patterned background rather than blanks: a cell the list fails to put back then differs
    // from the copy kept in `before`.
    screen.Fill(1, 1, textui::kColumns, textui::kRows, 178, 0x12);
    before = screen;
  }
  void Write(const std::string& name, const std::string& text) const {
    tree.WriteFile("NET/" + name, platform::ToDosText(text));
  }
  std::string Read(const std::string& name) const { return tree.ReadFile("NET/" + name); }
  textui::Display display() { return {screen, terminal}; }
  // The list's rows (inside the frame, one blank either side cut) as the terminal last showed
  // them, blanks at the end cut off.
  std::vector<std::string> Shown() const {
    std::vector<std::string> rows;
    const textui::Screen& s = terminal.last_presented();
    // Rows 2 and 18 are the frame, which carries the title and the count. Of the 15 rows between,
    // the first is the column header, so index 0 of the result is the header and index 1 the first
    // list row in view.
    for (int r = 3; r <= 17; ++r) {
      // The string counts from 0 and the screen from 1: position 3 is column 4, and 74 characters
      // reach column 77.
      std::string row = s.RowText(r).substr(3, 74);
      // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
      // erased.
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  // The text of the highlighted row as last shown.
  std::string Highlighted() const {
    const textui::Screen& s = terminal.last_presented();
    for (int r = 3; r <= 17; ++r) {
      // Column 4 is the first text column, so one cell tells whether the bar is on this row. The
      // colour comes from a default ScrollListLook, which ties this to a list drawn with the
      // default look.
      if (s.At(4, r).attr == ui::ScrollListLook{}.highlight_attr) {
        std::string row = s.RowText(r).substr(3, 74);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
      }
    }
    return {};
  }
  // Compares characters and attributes of the rig's own screen, not of what the terminal last
  // presented. The cursor position is not compared.
  bool Restored() const {
    for (int r = 1; r <= textui::kRows; ++r) {
      if (screen.RowText(r) != before.RowText(r) || screen.RowAttrs(r) != before.RowAttrs(r))
        return false;
    }
    return true;
  }

  fixtures::BbsTree tree;
  textui::Screen screen, before;
  textui::HeadlessTerminal terminal;
  platform::BufferPort status;
};

packet::NodeRecord Node(std::uint16_t node, std::uint8_t group, const std::string& name,
                        const std::string& phone) {
  packet::NodeRecord r;
  r.node_number = node;
  r.group = group;
  r.name = name;
  r.phone = phone;
  r.speed = 14400;
  return r;
}

// Forty systems named "Board <n>" in group 1, and node 500 pending in group 2.
void WriteForty(const Rig& rig) {
  std::vector<packet::NodeRecord> nodes;
  for (std::uint16_t n = 1; n <= 40; ++n) {
    // Adding 1000 keeps the last part of the phone at four digits: 1001 for node 1, 1040 for node
    // 40.
    nodes.push_back(
        Node(n, 1, "Board " + std::to_string(n), "555-000-" + std::to_string(1000 + n)));
  }
  rig.tree.WriteNodeDirectory(kNet, nodes);
  rig.Write("BBSLIST.0", "Groups\n:A\n1\n2\n");
  // A group's pending file is numbered 512 plus the group, so 514 belongs to group 2. Node 500 is
  // not in the node directory above and can be found only through this file.
  rig.Write("BBSLIST.514", Line("500", "Board Five Hundred", "555-500-0500"));
}

TEST(FindSystemScreen, RowsInTheHeaderColumns) {
  nodelist::FoundSystem f{
      1234, 3, "555-123-4567", "115200", "Lucky Seven", nodelist::FoundStatus::pending, false};
  const std::string row = ui::FoundSystemRow(f);
  const std::string header(ui::FoundSystemHeader());
  EXPECT_EQ(row, "@1234  3     555-123-4567 115200 pending Lucky Seven");
  for (const char* head : {"Grp", "Phone", "Speed", "Status", "Name"}) {
    SCOPED_TRACE(head);
    // The header itself gives the position to test, so the row is checked against the header
    // rather than against numbers kept here.
    const std::size_t at = header.find(head);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(row[at], ' ') << "a value starts under its head";
    // The blank before it shows that the value begins exactly here and that the column to the left
    // has not run into it.
    EXPECT_EQ(row[at - 1], ' ');
  }
  f.status = nodelist::FoundStatus::listed;
  // The status column is 33 to 40: seven letters of "pending" and a blank. It stays filled with
  // blanks, so the name still starts at 41.
  EXPECT_EQ(ui::FoundSystemRow(f).substr(33, 8), "        ") << "a listed system has no status";
}

struct FindKeysCase {
  const char* why;
  std::vector<int> keys;    // then Enter
  std::string chosen;       // the name; empty: nothing chosen
  std::string first_shown;  // the first list row while the last key was waited for
};

TEST(FindSystemScreen, MovingThroughTheMatchesAndChoosing) {
  // 41 systems match and 14 rows are in view. End puts the 41st at the bottom, so the view starts
  // at 41 - 14 + 1 = 28. PgDn from 1 lands on 15 and scrolls just enough to show it, giving 2 to
  // 15. PgUp from 41 lands on 27, one above the view, which becomes its top row.
  const FindKeysCase cases[] = {
      {"Enter at once takes the first", {}, "Board 1", "Board 1"},
      {"Down twice", {key::kDown, key::kDown}, "Board 3", "Board 1"},
      {"Up at the top stays", {key::kUp}, "Board 1", "Board 1"},
      {"PgDn moves a page of 14 rows", {key::kPgDn}, "Board 15", "Board 2"},
      {"End goes to the last, the list scrolled", {key::kEnd}, "Board Five Hundred", "Board 28"},
      {"End then PgUp", {key::kEnd, key::kPgUp}, "Board 27", "Board 27"},
      {"End then Home", {key::kEnd, key::kHome}, "Board 1", "Board 1"},
      {"Down past the end stays on the last",
       {key::kEnd, key::kDown},
       "Board Five Hundred",
       "Board 28"},
      {"Escape chooses nothing", {key::kDown, key::kEscape}, "", "Board 1"},
  };
  for (const FindKeysCase& c : cases) {
    SCOPED_TRACE(c.why);
    Rig rig;
    WriteForty(rig);
    for (int k : c.keys) rig.terminal.PushKeys({k});
    // Queued in the Escape case too, where the list has already closed before this key could
    // choose anything.
    rig.terminal.PushKeys({key::kEnter});
    textui::Display display = rig.display();
    nodelist::FoundSystem chosen;
    const bool took = ui::RunFindSystem(display, rig.status, kNet, "board", chosen);
    EXPECT_EQ(took, !c.chosen.empty());
    if (took) {
      EXPECT_EQ(chosen.name, c.chosen);
    }
    // Closing the list puts the screen back without presenting it, so the terminal still holds the
    // last view of the list. That is why the rows can be read after the call while Restored looks
    // at the screen itself.
    const std::vector<std::string> shown = rig.Shown();
    ASSERT_FALSE(shown.empty());
    // substr throws when its start is past the end, so a short or blank row must stop the test
    // here. The name column starts at 41.
    ASSERT_GT(shown[1].size(), 41u);
    EXPECT_EQ(shown[1].substr(41), c.first_shown) << "the first row in view";
    EXPECT_TRUE(rig.Restored()) << "the screen beneath is put back";
    EXPECT_EQ(rig.status.text, "");
  }
}

TEST(FindSystemScreen, WhatTheListShows) {
  Rig rig;
  WriteForty(rig);
  // No Enter follows: the queue runs dry after End, which closes the list without a choice.
  rig.terminal.PushKeys({key::kEnd});
  textui::Display display = rig.display();
  nodelist::FoundSystem chosen;
  EXPECT_FALSE(ui::RunFindSystem(display, rig.status, kNet, "board", chosen))
      << "the end of input is Escape";
  const std::vector<std::string> shown = rig.Shown();
  EXPECT_EQ(shown[0], ui::FoundSystemHeader());
  EXPECT_EQ(shown.back(), "@500   2     555-500-0500 14400  pending Board Five Hundred");
  EXPECT_EQ(rig.Highlighted(), shown.back());
  const textui::Screen& s = rig.terminal.last_presented();
  EXPECT_NE(s.RowText(2).find("Find a System: board"), std::string::npos) << s.RowText(2);
  // The bar's place and the number of matches: forty listed systems and the one pending.
  EXPECT_NE(s.RowText(18).find(" 41 of 41 "), std::string::npos) << s.RowText(18);
}

TEST(FindSystemScreen, NoMatchSaysSoWithoutAList) {
  Rig rig;
  WriteForty(rig);
  textui::Display display = rig.display();
  nodelist::FoundSystem chosen;
  EXPECT_FALSE(ui::RunFindSystem(display, rig.status, kNet, "zebra", chosen));
  EXPECT_EQ(rig.status.text, "\r\n  No system matches 'zebra'\r\n");
  // Nothing was presented, so no empty list flashed up before the message.
  EXPECT_EQ(rig.terminal.presents(), 0);
  EXPECT_TRUE(rig.Restored());
}

TEST(PendingReviewScreen, RowsSayWhatEachLineDoes) {
  std::vector<nodelist::PendingGroup> groups(1);
  groups[0].group = 3;
  groups[0].file = "BBSLIST.515";
  // Each line gives its index in the file, its text, what it does, its node and the list line it
  // replaces or deletes. The last one names a node with no such line, which the review has to say
  // in words.
  groups[0].lines = {
      {0, "@10 new", nodelist::PendingAction::change, 10, "@10 old"},
      {1, "@30 new", nodelist::PendingAction::add, 30, ""},
      {2, "@99      .", nodelist::PendingAction::remove, 99, ""},
  };
  std::vector<ui::PendingRowRef> refs;
  const std::vector<ui::ListRow> rows = ui::PendingReviewRows(groups, refs);
  struct Expected {
    const char* fixed;
    const char* text;
    bool selectable;
  } expected[] = {
      {"", "Group 3, BBSLIST.515: 3 lines", false},
      {"change ", "@10 new", true},
      {"  was  ", "@10 old", false},
      {"add    ", "@30 new", true},
      {"delete ", "@99      .", true},
      {"  was  ", "(@99 is not in BBSLIST.3)", false},
  };
  // Three lines make six rows: a heading, the three lines, and a "was" row for the change and for
  // the deletion. The add replaces nothing and has none. Both sizes are asserted because the loop
  // indexes all three arrays together.
  ASSERT_EQ(rows.size(), std::size(expected));
  ASSERT_EQ(refs.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(rows[i].fixed, expected[i].fixed);
    EXPECT_EQ(rows[i].text, expected[i].text);
    EXPECT_EQ(rows[i].selectable, expected[i].selectable);
    // The refs run parallel to the rows, and group 0 marks a row that stands for no pending line,
    // such as a heading or a "was" row.
    EXPECT_EQ(refs[i].group != 0, expected[i].selectable);
  }
  // Row 4 is the deletion, the third line of its file, hence index 2. The ref counts file lines,
  // not rows on the screen.
  EXPECT_EQ(refs[4].index, 2u);
  EXPECT_EQ(refs[4].text, "@99      .");
}

// Group 1: one change of node 10; group 2: an add and a deletion.
void WritePending(const Rig& rig) {
  // Groups 1 and 2 have their pending files in 513 and 514. The order of the two lines in 514
  // matters, because the tests count Down presses to reach them.
  rig.Write("BBSLIST.0", "Groups\n:A\n1\n2\n");
  rig.Write("BBSLIST.1", Line("10", "Ten"));
  rig.Write("BBSLIST.2", Line("20", "Twenty"));
  rig.Write("BBSLIST.513", Line("10", "Ten Renamed"));
  rig.Write("BBSLIST.514", Line("21", "Twenty-One") + DeletionLine(20));
}

struct ReviewCase {
  const char* why;
  std::vector<int> keys;    // then end of input (Escape)
  std::string bbslist_514;  // what is left; empty: the file is gone
  std::string bbslist_513;
};

TEST(PendingReviewScreen, DeleteAsksAndRemovesJustThatLine) {
  const std::string change = Line("10", "Ten Renamed"), add = Line("21", "Twenty-One"),
                    del = DeletionLine(20);
  // The bar starts on group 1's change. One Down passes its "was" row and group 2's heading and
  // lands on the add; a second lands on the deletion. End also reaches the deletion, the last row
  // that can be selected.
  const ReviewCase cases[] = {
      {"Escape changes nothing", {}, add + del, change},
      {"Delete answered no", {key::kDown, key::kDelete, 'n'}, add + del, change},
      {"Delete answered yes on group 2's add", {key::kDown, key::kDelete, 'y'}, del, change},
      {"the deletion line, past its heading and the replaced line",
       {key::kDown, key::kDown, key::kDelete, 'Y'},
       add,
       change},
      {"group 1's only line: its file goes", {key::kDelete, 'y'}, add + del, ""},
      {"Delete then other keys in the box are ignored until an answer",
       {key::kEnd, key::kDelete, 'x', key::kEnter, 'y'},
       add,
       change},
  };
  for (const ReviewCase& c : cases) {
    SCOPED_TRACE(c.why);
    Rig rig;
    WritePending(rig);
    // When these keys run out, the end of input closes the review, so no case needs an Escape of
    // its own.
    for (int k : c.keys) rig.terminal.PushKeys({k});
    textui::Display display = rig.display();
    ui::RunPendingReview(display, rig.status, kNet);
    EXPECT_EQ(rig.Read("BBSLIST.514"), platform::ToDosText(c.bbslist_514));
    EXPECT_EQ(rig.Read("BBSLIST.513"), platform::ToDosText(c.bbslist_513));
    EXPECT_EQ(rig.status.text, "");
    EXPECT_TRUE(rig.Restored());
  }
}

TEST(PendingReviewScreen, WhatTheListShowsAndAfterARemoval) {
  Rig rig;
  WritePending(rig);
  rig.terminal.PushKeys({key::kDown});
  textui::Display display = rig.display();
  ui::RunPendingReview(display, rig.status, kNet);
  std::vector<std::string> shown = rig.Shown();
  // A row has 74 characters and the action takes the first 7, which leaves 67 for the line; longer
  // lines are cut there. The deletion line is short enough to need no cut.
  const std::vector<std::string> expected = {
      "Does   Pending line (Del removes it)",
      "Group 1, BBSLIST.513: 1 line",
      "change " + Bare(Line("10", "Ten Renamed")).substr(0, 67),
      "  was  " + Bare(Line("10", "Ten")).substr(0, 67),
      "Group 2, BBSLIST.514: 2 lines",
      "add    " + Bare(Line("21", "Twenty-One")).substr(0, 67),
      "delete " + Bare(DeletionLine(20)),
      "  was  " + Bare(Line("20", "Twenty")).substr(0, 67),
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(shown[i], expected[i]) << i;
  // The one Down went from the change at index 2 to the add at index 5, past the "was" row and the
  // heading.
  EXPECT_EQ(rig.Highlighted(), expected[5]);

  // Removing group 1's line takes its heading away; the bar stays on a pending line.
  Rig after;
  WritePending(after);
  after.terminal.PushKeys({key::kDelete, 'y'});
  textui::Display display2 = after.display();
  ui::RunPendingReview(display2, after.status, kNet);
  shown = after.Shown();
  // Index 0 is still the column header, so group 2's heading has moved up to the first list row.
  EXPECT_EQ(shown[1], expected[4]);
  EXPECT_EQ(after.Highlighted(), expected[5]);
}

TEST(PendingReviewScreen, NothingPendingAndAFailedRemoval) {
  {
    Rig rig;
    rig.Write("BBSLIST.0", "Groups\n:A\n1\n");
    textui::Display display = rig.display();
    ui::RunPendingReview(display, rig.status, kNet);
    EXPECT_EQ(rig.status.text, "\r\n  No pending updates\r\n");
    EXPECT_EQ(rig.terminal.presents(), 0);
  }
  {
    Rig rig;
    WritePending(rig);
    // The name the replacement would be written under is taken.
    std::filesystem::create_directory(
        rig.tree.Host("NET/BBSLIST.514.new-" + std::to_string(::getpid())));
    // Down reaches group 2's add, so BBSLIST.514 is the file to be rewritten. The blocked name
    // ends in this process's id, which is also the id the review runs under here.
    rig.terminal.PushKeys({key::kDown, key::kDelete, 'y'});
    textui::Display display = rig.display();
    ui::RunPendingReview(display, rig.status, kNet);
    EXPECT_NE(rig.status.text.find("Couldn't remove the line: "), std::string::npos)
        << rig.status.text;
    EXPECT_EQ(rig.terminal.beeps, 1);
    // A failed removal must leave the pending file as it was, with both of its lines.
    EXPECT_EQ(rig.Read("BBSLIST.514"),
              platform::ToDosText(Line("21", "Twenty-One") + DeletionLine(20)));
    EXPECT_TRUE(rig.Restored());
  }
}

// A file that cannot be read is said and counted as a failure; the rest is shown all the same.
TEST(ListScreens, UnreadableFilesAreSaidAndCounted) {
  {
    Rig rig;
    WritePending(rig);
    // Larger than any text file is read.
    std::filesystem::resize_file(rig.tree.Host("NET/BBSLIST.513"), platform::kTextFileLimit + 1);
    textui::Display display = rig.display();
    ui::RunPendingReview(display, rig.status, kNet);
    EXPECT_NE(rig.status.text.find("BBSLIST.513"), std::string::npos) << rig.status.text;
    EXPECT_EQ(rig.status.failures(), 1);
    // Only the screens presented are counted here; group 1's unreadable file must not stop the
    // review from opening for group 2.
    EXPECT_GT(rig.terminal.presents(), 0) << "group 2's lines are shown";
  }
  {
    Rig rig;
    WriteForty(rig);
    // The file has to go first, as a directory cannot be created under a name already in use. With
    // a directory there, reading the node directory fails.
    std::filesystem::remove(rig.tree.Host("NET/BBSDATA.NET"));
    std::filesystem::create_directory(rig.tree.Host("NET/BBSDATA.NET"));
    textui::Display display = rig.display();
    nodelist::FoundSystem chosen;
    rig.terminal.PushKeys({key::kEnter});
    // Enter takes the first match. With the forty listed systems out of reach, that is the pending
    // node 500.
    EXPECT_TRUE(ui::RunFindSystem(display, rig.status, kNet, "500", chosen))
        << "the pending update is searched all the same";
    EXPECT_NE(rig.status.text.find("BBSDATA.NET"), std::string::npos) << rig.status.text;
    EXPECT_EQ(rig.status.failures(), 1);
  }
}

TEST(PendingReviewScreen, TheQuestion) {
  // Group 3 gives 512 + 3 = 515, the number in the file name.
  EXPECT_EQ(ui::RemoveLineQuestion(3), "Delete this line from BBSLIST.515 (Y/N)?");
}

}  // namespace
