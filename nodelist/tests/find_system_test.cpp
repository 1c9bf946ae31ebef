/*
 * Runs FindSystems over made-up networks and checks which systems a query finds, in what order and
 * with which values, when the directory BBSDATA.NET, the groups' lists and their pending updates
 * disagree. The main table of queries shares the network from WriteNetwork; the other searches
 * build their own tree around one condition, such as an unreadable file or a number two groups
 * share. The note is part of the result: it names a source that had to be left out while the
 * search went on with the rest. The last tests cover ParseListLine, which has to understand what
 * BbsListEntry and DeletionLine write.
 */
#include "nodelist/find_system.h"

#include <gtest/gtest.h>

#include <chrono>

#include "nodelist/bbs_list.h"
#include "nodelist/list_line.h"
#include "nodelist/tests/test_tree.h"

namespace nodelist {
namespace {

using testing::Dos;
using testing::TestTree;

// The speed is the sixteen-bit stored value, so 115200 is passed as 49664 and has to come out of a
// search as "115200". The group is a single byte, so a directory record cannot name a group above
// 255.
packet::NodeRecord Node(std::uint16_t node, std::uint8_t group, const char* phone, const char* name,
                        std::uint16_t speed = 14400) {
  packet::NodeRecord r;
  r.node_number = node;
  r.group = group;
  r.phone = phone;
  r.name = name;
  r.speed = speed;
  return r;
}

// Takes the speed as its printed name, not as the stored value Node takes. The result ends with
// its line end, so lines can be joined with + to make a whole list.
std::string Line(const char* node, const char* phone, const char* speed, const char* name) {
  return BbsListEntry(
      {node, Position::normal, phone, speed, std::string(kAllModemIdentifiers), "999999", name});
}

// Three groups; the directory, the lists and the pending updates disagree where a coordinator's
// pending work makes them.
void WriteNetwork(const TestTree& tree) {
  // Speeds differ by source so that a result shows where it came from: node 120 has 14400 here but
  // 9600 in its list, and node 7 has 2000 here, 2400 in its list and 28800 pending.
  tree.WriteNodes({
      Node(1, 1, "555-100-0001", "First Light BBS"),
      Node(12, 1, "555-100-0012", "The Caf\x82 Board", 49664),
      Node(120, 2, "555-200-0120", "Night Owl"),
      Node(7, 2, "555-200-0007", "Old Name Of Seven", 2000),
  });
  tree.Write("BBSLIST.0", Dos("Groups\n:A\n1 East\n2 West\n3 North\n"));
  tree.Write("BBSLIST.1", Dos(Line("1", "555-100-0001", "14400", "First Light BBS") +
                              Line("12", "555-100-0012", "115200", "The Caf\x82 Board")));
  tree.Write("BBSLIST.2", Dos(Line("120", "555-200-0120", "9600", "Night Owl") +
                              Line("7", "555-200-0007", "2400", "Old Name Of Seven")));
  // Group 2: seven renamed, 120 deleted. Group 3: a system added, not yet transmitted.
  tree.Write("BBSLIST.514",
             Dos(Line("7", "555-200-7777", "28800", "Lucky Seven") + DeletionLine(120)));
  // Node 3000 exists in this file alone. Group 3 has no BBSLIST.3, yet the searches expect an
  // empty note: a group file that does not exist is passed over silently, unlike one that cannot
  // be read.
  tree.Write("BBSLIST.515", Dos(Line("3000", "555-300-3000", "57600", "M\x81ller Mailbox")));
}

struct Expected {
  std::uint16_t node;
  int group;
  const char* phone;
  const char* speed;
  const char* name;
  FoundStatus status;
};

struct SearchCase {
  const char* why;
  const char* query;
  // In the expected order, which is checked too.
  std::vector<Expected> found;
};

TEST(FindSystemsTest, NumberNamePhonePendingDeletedAndNoMatch) {
  TestTree tree;
  WriteNetwork(tree);
  const Expected one{1, 1, "555-100-0001", "14400", "First Light BBS", FoundStatus::listed};
  const Expected twelve{12, 1, "555-100-0012", "115200", "The Caf\x82 Board", FoundStatus::listed};
  // A pending line replaces phone, speed and name together.
  const Expected seven{7, 2, "555-200-7777", "28800", "Lucky Seven", FoundStatus::pending};
  // A deletion line carries only the number, so the values shown come from the group's list: the
  // speed is 9600 and not the directory's 14400.
  const Expected gone{120, 2, "555-200-0120", "9600", "Night Owl", FoundStatus::deleted};
  const Expected added{3000, 3, "555-300-3000", "57600", "M\x81ller Mailbox", FoundStatus::pending};
  // Query "1" gives node 1 as the exact number, then 12 and 120, whose phones hold a 1. "3000"
  // fits both the number and the phone of one system, which still appears once. "old name" matches
  // the replaced text but returns the pending values. The letter codes 0x82 and 0x90, like 0x81
  // and 0x9A, are the small and capital forms of one letter in code page 437.
  const SearchCase cases[] = {
      {"@ asks for the exact number alone: 12 is not 120", "@12", {twelve}},
      {"@ asks for the number alone", "@1", {one}},
      {"blanks around the query are ignored", "  @12 ", {twelve}},
      {"digits: the exact node first, then phone parts by node", "1", {one, twelve, gone}},
      {"digits: 120's phone holds 12", "12", {twelve, gone}},
      {"a name part, case ignored", "light", {one}},
      {"case ignored for code page 437 letters", "CAF\x90", {twelve}},
      {"umlaut in a pending line",
       "M\x9A"
       "LLER",
       {added}},
      {"a phone part as written", "200-7777", {seven}},
      {"a phone part without its dashes", "2007777", {seven}},
      {"the old name finds the renamed system with its new values", "old name", {seven}},
      {"a pending line's new name", "lucky", {seven}},
      {"a deleted system is found and said to be deleted", "owl", {gone}},
      {"a system only in a pending update", "3000", {added}},
      {"a phone part matching several, by node", "555-100", {one, twelve}},
      {"no match", "zebra", {}},
      {"@ with a number nobody has", "@999", {}},
      {"empty query", "   ", {}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.why) + " [" + c.query + "]");
    std::string note;
    const std::vector<FoundSystem> found = FindSystems(tree.dir(), c.query, note);
    EXPECT_EQ(note, "");
    // Has to stop the case on a mismatch, because the loop below indexes the expected list by the
    // position in the found one.
    ASSERT_EQ(found.size(), c.found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Expected& e = c.found[i];
      EXPECT_EQ(found[i].node, e.node);
      EXPECT_EQ(found[i].group, e.group);
      EXPECT_EQ(found[i].phone, e.phone);
      EXPECT_EQ(found[i].speed, e.speed);
      EXPECT_EQ(found[i].name, e.name);
      EXPECT_EQ(FoundStatusText(found[i].status), FoundStatusText(e.status));
    }
  }
}

TEST(FindSystemsTest, TheRestOfAVeryLongLineIsNoLineOfItsOwn) {
  TestTree tree;
  tree.Write("BBSLIST.0", Dos("Groups\n:A\n1\n"));
  // A comment of megabytes, and within it what reads like a node line.
  const std::string ghost = BbsListEntry({"4321", Position::normal, "555-432-1000", "14400",
                                          std::string(kAllModemIdentifiers), "1", "Ghost"});
  // The two leading characters are taken off the count, so the ghost line starts at exactly 3 MiB,
  // or 3145728 characters. A reader working in blocks whose size divides that would meet "@4321"
  // at the start of a block.
  const std::string comment = "; " + std::string((std::size_t{3} << 20) - 2, 'x') + ghost;
  tree.Write("BBSLIST.1", Dos(comment));
  // The same text serves as the list and as the pending update, so both ways of reading are
  // covered, by name and by number.
  tree.Write("BBSLIST.513", Dos(comment));
  std::string note;
  EXPECT_TRUE(FindSystems(tree.dir(), "ghost", note).empty());
  EXPECT_TRUE(FindSystems(tree.dir(), "@4321", note).empty());
}

TEST(FindSystemsTest, ExactNodeComesBeforeTextMatchesAndDirectoryOnlyValues) {
  TestTree tree;
  // Node 55 and nodes whose phones hold 55; no group list at all: the directory alone.
  tree.WriteNodes({Node(9, 4, "555-000-0009", "Nine", 2000), Node(55, 4, "800-000-0000", "Five"),
                   Node(3, 4, "555-000-0003", "Three")});
  std::string note;
  // The records are stored as 9, 55, 3 but come back as 55, 3, 9: the exact number first, then the
  // phone matches by node. The phone of 55 holds no 55, so only its number can have matched.
  const std::vector<FoundSystem> found = FindSystems(tree.dir(), "55", note);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].node, 55);
  EXPECT_EQ(found[1].node, 3);
  EXPECT_EQ(found[2].node, 9);
  EXPECT_EQ(found[2].speed, "2000") << "a speed the table does not have, in decimal";
  EXPECT_TRUE(found[2].in_directory);
  EXPECT_EQ(found[2].group, 4);
}

// The files may hold code 127 in a name, written there by another program; the search takes
// it as any glyph, so the coordinator can find that system to put its name right.
TEST(FindSystemsTest, QueryHoldingCode127FindsTheNameThatHoldsIt) {
  TestTree tree;
  tree.WriteNodes(
      {Node(5, 1, "555-000-0005", "Home\x7F Sweet"), Node(6, 1, "555-000-0006", "Home")});
  std::string note;
  // Node 6 guards the other side: a query cut off at code 127 would be just "e" and would match
  // "Home" as well.
  const std::vector<FoundSystem> found = FindSystems(tree.dir(), "e\x7F s", note);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].node, 5);
  EXPECT_EQ(found[0].name, "Home\x7F Sweet");
}

TEST(FindSystemsTest, MissingDirectoryIsSaidAndTheListsStillSearched) {
  TestTree tree;
  tree.Write("BBSLIST.0", Dos("Groups\n:A\n1\n"));
  tree.Write("BBSLIST.1", Dos(Line("44", "555-444-4444", "9600", "Listed Only")));
  std::string note;
  const std::vector<FoundSystem> found = FindSystems(tree.dir(), "listed", note);
  // No WriteNodes call was made, so the directory file does not exist. That is reported, and the
  // hit from the list has in_directory false.
  EXPECT_NE(note.find("BBSDATA.NET"), std::string::npos) << note;
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].node, 44);
  EXPECT_FALSE(found[0].in_directory);
}

TEST(FindSystemsTest, ListsThatAreThereButCannotBeReadAreSaid) {
  // Too large to be read: the search goes on without them, and says so.
  const std::string too_large(platform::kTextFileLimit + 1, 'x');
  struct Case {
    const char* why;
    const char* unreadable;
    // The nodes still expected: 44 stands in the list and 45 in the pending update, so losing one
    // file leaves the other's system. Without the group list neither file is reached.
    std::vector<std::uint16_t> found;
  };
  const Case cases[] = {
      {"a group's list", "BBSLIST.1", {45}},
      {"a group's pending update", "BBSLIST.513", {44}},
      {"the group list: no group's list is searched", "BBSLIST.0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestTree tree;
    tree.Write("BBSLIST.0", Dos("Groups\n:A\n1\n"));
    tree.Write("BBSLIST.1", Dos(Line("44", "555-444-4444", "9600", "Listed Ham")));
    tree.Write("BBSLIST.513", Dos(Line("45", "555-444-4445", "9600", "Pending Ham")));
    // An empty directory still makes the file exist, so the note is not about BBSDATA.NET and the
    // hits can come only from the lists.
    tree.WriteNodes({});
    // Has to follow the other writes, since it replaces one of the files they made.
    tree.Write(c.unreadable, too_large);
    std::string note;
    const std::vector<FoundSystem> found = FindSystems(tree.dir(), "ham", note);
    EXPECT_NE(note.find(c.unreadable), std::string::npos) << note;
    ASSERT_EQ(found.size(), c.found.size());
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].node, c.found[i]);
  }
}

TEST(FindSystemsTest, AnotherGroupsUpdateIsNoPendingUpdate) {
  // With groups 1 and 257 listed, BBSLIST.513 is GC-257's update, not group 1's pending lines.
  TestTree tree;
  tree.Write("BBSLIST.0", Dos("Groups\n:A\n1\n257\n"));
  tree.Write("BBSLIST.1", Dos(Line("44", "555-444-4444", "9600", "Listed Ham")));
  tree.Write("BBSLIST.513", Dos(Line("45", "555-444-4445", "9600", "Unvalidated Ham")));
  tree.WriteNodes({});
  std::string note;
  const std::vector<FoundSystem> found = FindSystems(tree.dir(), "ham", note);
  // Node 45 must not appear under group 257 either: an update received from a coordinator is not
  // searched for any group.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].node, 44);
  EXPECT_EQ(note,
            "BBSLIST.513 is also the update from GC-257: not searched as group 1's pending update");
}

TEST(FindSystemsTest, FullNetworkOf65535NodesIsSearchedFast) {
  TestTree tree;
  std::vector<packet::NodeRecord> nodes;
  std::string groups = "Groups\n:A\n";
  // Indexed by group number from 1 to 50; element 0 stays empty.
  std::vector<std::string> lists(51);
  // The counter is wider than sixteen bits on purpose: a std::uint16_t would wrap from 65535 to 0
  // and the loop would not end.
  for (unsigned n = 1; n <= 65535; ++n) {
    const auto group = static_cast<std::uint8_t>(1 + n % 50);
    char phone[16];
    std::snprintf(phone, sizeof phone, "555-%03u-%04u", n % 1000, n % 10000);
    const std::string name = "System Number " + std::to_string(n);
    nodes.push_back(Node(static_cast<std::uint16_t>(n), group, phone, name.c_str()));
    lists[group] += Line(std::to_string(n).c_str(), phone, "14400", name.c_str());
  }
  tree.WriteNodes(nodes);
  for (int g = 1; g <= 50; ++g) {
    groups += std::to_string(g) + " Region\n";
    tree.Write(BbsListName(g), Dos(lists[static_cast<std::size_t>(g)]));
  }
  tree.Write("BBSLIST.0", Dos(groups));
  // Node 65535 belongs to group 1 + 65535 % 50 = 36, so this deletion sits in the pending update
  // of a group that does not list the node.
  tree.Write(BbsListName(7 + PendingUpdateOffset), Dos(DeletionLine(65535)));

  // The clock starts after the files are written, so only the two searches are timed, including
  // their reading of the files.
  const auto start = std::chrono::steady_clock::now();
  std::string note;
  const std::vector<FoundSystem> by_name = FindSystems(tree.dir(), "number 6553", note);
  const std::vector<FoundSystem> by_node = FindSystems(tree.dir(), "@65535", note);
  const auto took = std::chrono::steady_clock::now() - start;

  // 6553 and 65530-65535.
  ASSERT_EQ(by_name.size(), 7u);
  // The deletion in group 7 adds no eighth hit, because its line has no name to match.
  EXPECT_EQ(by_name.front().node, 6553);
  ASSERT_EQ(by_node.size(), 2u) << "the deletion pending in group 7, and its own group 36";
  // One number can be found once per group, ordered by group. The deletion in group 7 leaves the
  // entry of group 36 as listed.
  EXPECT_EQ(by_node[0].group, 7);
  EXPECT_EQ(by_node[0].status, FoundStatus::deleted);
  EXPECT_EQ(by_node[1].group, 1 + 65535 % 50);
  EXPECT_EQ(by_node[1].status, FoundStatus::listed);
  // Two searches of the whole network.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  std::printf("two searches of 65535 nodes: %lld ms\n", static_cast<long long>(ms));
  // A bound that catches a search grown out of proportion to the network (one that compares
  // every node with every other takes minutes), not one that times the machine: on a slower
  // one, or with the rest of the suite running beside it, two searches take about half a second.
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(ms, 10000) << "checked code is many times slower";
#else
  EXPECT_LT(ms, 2000);
#endif
}

// A line of kind other is expected to have node 0 and empty texts; a deletion has its node and
// empty texts.
struct ParseCase {
  const char* why;
  std::string line;
  ListLineKind kind;
  std::uint16_t node;
  const char* phone;
  const char* speed;
  const char* name;
};

TEST(ListLineTest, NodeDeletionAndOtherLines) {
  // The hand-made deletion has its dot right after one blank and ends in CR LF, so the dot's
  // column is not what decides. Numbers run from 1 to 65535; 0 and 65536 make the line other, not
  // a node with a wrapped number.
  const ParseCase cases[] = {
      {"written node line", Line("7", "555-123-4567", "14400", "Seven"), ListLineKind::node, 7,
       "555-123-4567", "14400", "Seven"},
      {"five-digit node", Line("65535", "555-123-4567", "300", "Top"), ListLineKind::node, 65535,
       "555-123-4567", "300", "Top"},
      {"deletion line", DeletionLine(42), ListLineKind::deletion, 42, "", "", ""},
      {"hand-made deletion", "@42 .\r\n", ListLineKind::deletion, 42, "", "", ""},
      {"name without closing quote", "@9     *555-000-0009 #2400 <> [1] \"Open", ListLineKind::node,
       9, "555-000-0009", "2400", "Open"},
      {"node 0 is no node", "@0     .", ListLineKind::other, 0, "", "", ""},
      {"over 65535", "@65536 *x", ListLineKind::other, 0, "", "", ""},
      {"comment", "; group 3 of the net", ListLineKind::other, 0, "", "", ""},
      {"at sign without number", "@ home", ListLineKind::other, 0, "", "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.why) + " [" + c.line + "]");
    const ListLine line = ParseListLine(c.line);
    EXPECT_EQ(static_cast<int>(line.kind), static_cast<int>(c.kind));
    EXPECT_EQ(line.node, c.node);
    EXPECT_EQ(line.phone, c.phone);
    EXPECT_EQ(line.speed_name, c.speed);
    EXPECT_EQ(line.name, c.name);
  }
  // The phone is shorter than the usual twelve characters and must not upset the fields behind it.
  // The identifiers keep their nine trailing blanks, so the field is still twelve wide.
  const ListLine gc = ParseListLine(BbsListEntry(
      {"5", Position::group_coordinator, "555-1", "9600", "<|>         ", "12345", "G"}));
  EXPECT_EQ(gc.position, Position::group_coordinator);
  EXPECT_EQ(gc.modem, "<|>         ");
  EXPECT_EQ(gc.registration, "12345");
}

TEST(ListLineTest, EveryWrittenNodeLineReadsBackToItsValues) {
  const Position positions[] = {Position::normal, Position::area_coordinator,
                                Position::group_coordinator, Position::net_coordinator};
  // Advances once per registration, four times per speed, so each speed is tried with all four
  // positions. The pairing is fixed: "999999" goes with normal, and the empty registration with
  // the group coordinator.
  std::size_t p = 0;
  for (const SpeedEntry& speed : kSpeedTable) {
    for (const char* registration : {"999999", "12345", "", "1"}) {
      const NodeLineFields f{"4321",
                             positions[p++ % 4],
                             "555-987-6543",
                             std::string(speed.name),
                             "< >!$/?+= _~",
                             registration,
                             "A Board, With \x82 And [Brackets]"};
      SCOPED_TRACE(BbsListEntry(f));
      const ListLine line = ParseListLine(BbsListEntry(f));
      ASSERT_EQ(line.kind, ListLineKind::node);
      EXPECT_EQ(line.node, 4321);
      // Writing the parsed line again and comparing the two texts covers all the fields at once,
      // blanks among the identifiers and brackets in the name included.
      EXPECT_EQ(BbsListEntry(ToNodeLineFields(line)), BbsListEntry(f));
    }
  }
}

}  // namespace
}  // namespace nodelist
