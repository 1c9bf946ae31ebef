/*
 * Exercises reading, searching and editing pending node-list updates against real files in a
 * throw-away directory. The pending lines of group N live in BBSLIST.(512 + N), so BBSLIST.515
 * belongs to group 3, and they are compared with the group's current list, BBSLIST.N.
 * ReadPendingUpdates takes the groups from BBSLIST.0 and classifies their lines; the position it
 * gives a line, together with the line's text, is what RemovePendingLine needs to delete it.
 * FindPendingLine and FindPendingNode search the same files by node.
 */
#include "nodelist/pending_review.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "nodelist/bbs_list.h"
#include "nodelist/tests/test_tree.h"

namespace nodelist {
namespace {

using testing::Dos;
using testing::TestTree;

// All fields except node and name are fixed, so two lines for the same node differ in the name
// alone. The result ends with "\n", which lets calls be joined with + and passed to Dos.
std::string Line(const char* node, const char* name) {
  return BbsListEntry({node, Position::normal, "555-123-4567", "14400",
                       std::string(kAllModemIdentifiers), "999999", name});
}

// Drops the final "\n", because the functions under test give and take line texts without their
// line end. The argument must not be empty, since pop_back on an empty string is undefined.
std::string Bare(std::string line) {
  line.pop_back();
  return line;
}

// What one pending line should be reported as. A line that is not about a node has node 0, and
// replaces is empty when no earlier line for the node exists.
struct ExpectedLine {
  PendingAction action;
  std::uint16_t node;
  std::string text;
  std::string replaces;
};

// Lines are judged in file order, each against the list as the lines before it leave it. The first
// @30 is an add, as BBSLIST.3 lacks that node; the second is a change whose replaced text is the
// first pending @30. Removing @99, which is listed nowhere, is still a remove but replaces
// nothing.
TEST(PendingReviewTest, LinesGroupedAndClassifiedAgainstTheList) {
  TestTree tree;
  // Group 4 is listed twice and shown once; group 0 is the group list itself; group 5 has
  // nothing pending; group 9 is not listed, so its file is not a pending update.
  tree.Write("BBSLIST.0", Dos("Groups\n:A\n3 North\n0\n4 South\n5 West\n4 again\n"));
  tree.Write("BBSLIST.3", Dos(Line("10", "Ten") + Line("11", "Eleven")));
  tree.Write("BBSLIST.515",
             Dos(Line("10", "Ten Renamed") + Line("30", "Thirty") + DeletionLine(11) +
                 Line("30", "Thirty Again") + DeletionLine(99) + "; from the GC\n"));
  tree.Write("BBSLIST.516", Dos(Line("40", "Forty")));
  tree.Write("BBSLIST.521", Dos(Line("90", "Ninety")));

  std::vector<PendingGroup> groups;
  std::string error;
  ASSERT_TRUE(ReadPendingUpdates(tree.dir(), groups, error)) << error;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].group, 3);
  EXPECT_EQ(groups[0].file, "BBSLIST.515");
  EXPECT_EQ(groups[1].group, 4);

  const std::vector<ExpectedLine> three = {
      {PendingAction::change, 10, Bare(Line("10", "Ten Renamed")), Bare(Line("10", "Ten"))},
      {PendingAction::add, 30, Bare(Line("30", "Thirty")), ""},
      {PendingAction::remove, 11, Bare(DeletionLine(11)), Bare(Line("11", "Eleven"))},
      {PendingAction::change, 30, Bare(Line("30", "Thirty Again")), Bare(Line("30", "Thirty"))},
      {PendingAction::remove, 99, Bare(DeletionLine(99)), ""},
      {PendingAction::other, 0, "; from the GC", ""},
  };
  // The size must match before the loop, which indexes both vectors with the same i.
  ASSERT_EQ(groups[0].lines.size(), three.size());
  for (std::size_t i = 0; i < three.size(); ++i) {
    SCOPED_TRACE(three[i].text);
    const PendingLine& got = groups[0].lines[i];
    EXPECT_EQ(got.index, i);
    // Comparing the texts lets a mismatch print words instead of a bare enum value.
    EXPECT_EQ(PendingActionText(got.action), PendingActionText(three[i].action));
    EXPECT_EQ(got.node, three[i].node);
    EXPECT_EQ(got.text, three[i].text);
    EXPECT_EQ(got.replaces, three[i].replaces);
  }
  ASSERT_EQ(groups[1].lines.size(), 1u);
  EXPECT_EQ(groups[1].lines[0].action, PendingAction::add) << "group 4 has no list at all";
}

// One removal from group 1's pending update. The index counts lines from 0, and expected_text is
// the line as the caller last saw it, without its line end; if the line at that index differs, the
// removal must be refused.
struct RemoveCase {
  const char* why;
  std::string before;  // bytes on disk
  std::size_t index;
  std::string expected_text;
  bool ok;
  std::string after;  // bytes on disk; empty: the file is gone
};

TEST(PendingReviewTest, AListThatCannotBeReadIsSaid) {
  TestTree tree;
  tree.Write("BBSLIST.0", Dos("Groups\n:A\n3\n4\n"));
  // Too large to be read: what the lines replace is not known, which the review must say.
  tree.Write("BBSLIST.3", std::string(platform::kTextFileLimit + 1, 'x'));
  tree.Write("BBSLIST.515", Dos(Line("10", "Ten") + DeletionLine(11)));
  tree.Write("BBSLIST.4", Dos(Line("40", "Forty")));
  tree.Write("BBSLIST.516", Dos(Line("40", "Forty Renamed")));
  std::vector<PendingGroup> groups;
  std::string error;
  // A false result does not mean an empty one: groups is still filled, and error names the list
  // that could not be read.
  EXPECT_FALSE(ReadPendingUpdates(tree.dir(), groups, error));
  EXPECT_NE(error.find("BBSLIST.3"), std::string::npos) << error;
  ASSERT_EQ(groups.size(), 2u) << "the pending lines are still shown";
  EXPECT_EQ(groups[0].lines.size(), 2u);
  ASSERT_EQ(groups[1].lines.size(), 1u);
  EXPECT_EQ(groups[1].lines[0].action, PendingAction::change) << "the other group as ever";

  // Without the group list no group is known: said, not shown as nothing pending.
  tree.Write("BBSLIST.0", std::string(platform::kTextFileLimit + 1, '3'));
  EXPECT_FALSE(ReadPendingUpdates(tree.dir(), groups, error));
  EXPECT_NE(error.find("BBSLIST.0"), std::string::npos) << error;
  // The vector still held two groups from the first call, so this also shows that a failing read
  // clears old results.
  EXPECT_TRUE(groups.empty());
}

TEST(PendingReviewTest, RemovingOneLine) {
  const std::string a = Bare(Line("1", "One")), b = Bare(Line("2", "Two")),
                    c = Bare(DeletionLine(3));
  // A line of any length is one line, however the reads take it in.
  const std::string huge = "; " + std::string(std::size_t{3} << 20, 'x');
  // Most cases build the bytes with Dos, so line ends are CR LF on disk. For "middle line", index
  // 1 of a, b, c is b, and the file left behind is a and c. Refused cases repeat the before bytes
  // as after, since a refusal must leave the file untouched.
  const RemoveCase cases[] = {
      {"middle line", Dos(a + "\n" + b + "\n" + c + "\n"), 1, b, true, Dos(a + "\n" + c + "\n")},
      {"first line", Dos(a + "\n" + b + "\n"), 0, a, true, Dos(b + "\n")},
      {"last line", Dos(a + "\n" + b + "\n"), 1, b, true, Dos(a + "\n")},
      {"a last line without a line end keeps having none", Dos(a + "\n" + b + "\n") + c, 0, a, true,
       Dos(b + "\n") + c},
      {"removing a last line without end", Dos(a + "\n") + b, 1, b, true, Dos(a + "\n")},
      {"bare LF lines come back as CR LF", a + "\n" + b + "\n" + c + "\n", 2, c, true,
       Dos(a + "\n" + b + "\n")},
      {"the only line: the file goes", Dos(c + "\n"), 0, c, true, ""},
      {"the line changed since it was read", Dos(a + "\n" + b + "\n"), 1, a, false,
       Dos(a + "\n" + b + "\n")},
      {"the file got shorter", Dos(a + "\n"), 1, b, false, Dos(a + "\n")},
      {"a ^Z that ends the file goes with the rewrite", Dos(a + "\n" + b + "\n") + "\x1A", 1, b,
       true, Dos(a + "\n")},
      {"text after a ^Z is no reader's, but not dropped: nothing is removed",
       Dos(a + "\n") + "\x1A" + Dos(b + "\n"), 0, a, false, Dos(a + "\n") + "\x1A" + Dos(b + "\n")},
      {"a line of megabytes stays whole", Dos(a + "\n" + huge + "\n" + b + "\n"), 2, b, true,
       Dos(a + "\n" + huge + "\n")},
  };
  for (const RemoveCase& rc : cases) {
    SCOPED_TRACE(rc.why);
    TestTree tree;
    tree.Write("BBSLIST.513", rc.before);
    std::string error;
    EXPECT_EQ(RemovePendingLine(tree.dir(), 1, rc.index, rc.expected_text, error), rc.ok) << error;
    // The error text is set exactly when the call fails.
    EXPECT_EQ(rc.ok, error.empty()) << error;
    if (rc.after.empty()) {
      EXPECT_FALSE(tree.Exists("BBSLIST.513"));
    } else {
      EXPECT_EQ(tree.Read("BBSLIST.513"), rc.after);
    }
    // Nothing is left beside it.
    EXPECT_EQ(tree.Snapshot().size(), rc.after.empty() ? 0u : 1u);
  }
}

TEST(PendingReviewTest, FailuresKeepTheFileAndSayWhy) {
  const std::string before = Dos(Line("1", "One") + Line("2", "Two"));
  const std::string first = Bare(Line("1", "One"));
  {
    // The obstacle works through the exact temporary name, built from this process's id. If that
    // naming changes, the directory no longer blocks the rewrite and this block fails.
    SCOPED_TRACE("the new file cannot be made beside the old one");
    TestTree tree;
    tree.Write("BBSLIST.513", before);
    // The name the replacement is written under is taken by a directory.
    std::filesystem::create_directory(tree.path("BBSLIST.513.new-" + std::to_string(::getpid())));
    std::string error;
    EXPECT_FALSE(RemovePendingLine(tree.dir(), 1, 0, first, error));
    EXPECT_NE(error.find("BBSLIST.513"), std::string::npos) << error;
    EXPECT_EQ(tree.Read("BBSLIST.513"), before);
  }
  {
    SCOPED_TRACE("no pending update");
    TestTree tree;
    std::string error;
    EXPECT_FALSE(RemovePendingLine(tree.dir(), 1, 0, first, error));
    EXPECT_NE(error.find("BBSLIST.513"), std::string::npos) << error;
    // A failed removal must not create an empty update as a side effect.
    EXPECT_FALSE(tree.Exists("BBSLIST.513"));
  }
  {
    SCOPED_TRACE("a symlink is replaced by a file of its own, its target left alone");
    TestTree tree;
    tree.Write("ELSEWHERE", before);
    std::filesystem::create_symlink(tree.path("ELSEWHERE"), tree.path("BBSLIST.513"));
    std::string error;
    EXPECT_TRUE(RemovePendingLine(tree.dir(), 1, 0, first, error)) << error;
    // Both lines are still in the target; writing through the link would have removed the first
    // one here.
    EXPECT_EQ(tree.Read("ELSEWHERE"), before);
    EXPECT_FALSE(std::filesystem::is_symlink(tree.path("BBSLIST.513")));
    EXPECT_EQ(tree.Read("BBSLIST.513"), Dos(Line("2", "Two")));
  }
}

// The two numberings meet at 513, which is 512 + 1 for group 1's pending lines and 256 + 257 for
// the update from GC-257. Group 257's own pending lines are in 512 + 257 = 769, so they stay
// visible.
TEST(PendingReviewTest, AnotherGroupsUpdateIsNeitherShownNorTakenForPendingLines) {
  // With groups 1 and 257 listed, BBSLIST.513 is GC-257's update, not group 1's pending lines.
  TestTree tree;
  tree.Write("BBSLIST.0", Dos("Groups\n:A\n1\n257\n"));
  tree.Write("BBSLIST.513", Dos(Line("45", "From GC-257")));
  tree.Write("BBSLIST.769", Dos(Line("46", "Pending of 257")));
  std::vector<PendingGroup> groups;
  std::string error;
  // The collision is reported through a false result and a message, while the remaining group is
  // still delivered.
  EXPECT_FALSE(ReadPendingUpdates(tree.dir(), groups, error));
  EXPECT_EQ(error,
            "BBSLIST.513 is also the update from GC-257: not shown as group 1's pending update");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].group, 257);
  int group = 0;
  std::string line;
  EXPECT_FALSE(FindPendingNode(tree.dir(), 45, group, line));
  EXPECT_TRUE(FindPendingNode(tree.dir(), 46, group, line));
  EXPECT_EQ(group, 257);
  // Asked for by the group itself (editing or adding a system of group 1), the same.
  EXPECT_FALSE(FindPendingLine(tree.dir(), 1, 45, line)) << line;
  // The variable was last passed to a successful lookup, so this also checks that a failed one
  // leaves no stale line behind.
  EXPECT_TRUE(line.empty()) << line;
  EXPECT_TRUE(FindPendingLine(tree.dir(), 257, 46, line));
  EXPECT_EQ(line, Bare(Line("46", "Pending of 257")));
}

// Node 1234 is pending in group 2 (BBSLIST.514) and twice in group 3 (BBSLIST.515), which
// separates the two rules: within a group the last line wins, across groups the first listed group
// wins.
TEST(PendingReviewTest, PendingLookupForEditAndAdd) {
  TestTree tree;
  tree.Write("BBSLIST.0", Dos("Groups\n:A\n2\n3\n"));
  tree.Write("BBSLIST.514", Dos(Line("1234", "Old") + Line("77", "x")));
  tree.Write("BBSLIST.515",
             Dos(Line("1234", "First") + Line("12", "Twelve") + Line("1234", "Second")));
  std::string line;
  EXPECT_TRUE(FindPendingLine(tree.dir(), 3, 1234, line));
  EXPECT_EQ(line, Bare(Line("1234", "Second"))) << "the last pending line of the node";
  EXPECT_FALSE(FindPendingLine(tree.dir(), 3, 123, line)) << "123 is not 1234";
  EXPECT_FALSE(FindPendingLine(tree.dir(), 5, 1234, line)) << "no pending update for group 5";
  int group = 0;
  EXPECT_TRUE(FindPendingNode(tree.dir(), 12, group, line));
  EXPECT_EQ(group, 3);
  // Here group still holds 3 from the previous lookup, so the 2 below must come from this call.
  EXPECT_TRUE(FindPendingNode(tree.dir(), 1234, group, line));
  EXPECT_EQ(group, 2) << "the first listed group that has it";
  EXPECT_FALSE(FindPendingNode(tree.dir(), 500, group, line));
  EXPECT_EQ(PendingUpdateWarning(1234, 3), "@1234 is already in the pending update for group 3");
}

}  // namespace
}  // namespace nodelist
