/*
 * Checks how the node lists' text is made and read: the columns of node and deletion lines, the
 * numbered file names and which groups share them, the group list, the search for a node's line
 * and the append to a pending update. The line functions are tested on strings alone, and several
 * tests feed what BbsListEntry or DeletionLine wrote to the function that reads it back. Where
 * files are needed, a test or table row makes its own TestTree, so no case depends on what another
 * wrote. Fixture text mostly goes through Dos, because the files hold CR LF while a line in memory
 * ends with LF alone.
 */
#include "nodelist/bbs_list.h"

#include <gtest/gtest.h>

#include "nodelist/tests/test_tree.h"

namespace nodelist {
namespace {

using testing::Dos;
using testing::TestTree;

// The registration field is 9 columns: "[", the number, "]", then spaces.
struct EntryCase {
  const char* why;
  Position position;
  const char* speed;
  const char* registration;
  // Must be nine characters, blanks included, because it is compared with a nine-column slice of
  // the line.
  const char* expected_field;
};

TEST(BbsListEntryTest, ColumnsForEveryPositionSpeedLengthAndRegistrationWidth) {
  // Six blanks give "[ ]" and an empty string gives "[]": trimming keeps a field's first character
  // even when it is a blank, and an empty field has none to keep. "123   " loses its three blanks
  // inside the brackets and gains four after them to fill the nine columns.
  const EntryCase cases[] = {
      {"normal, 5-char speed, 6 digits", Position::normal, "14400", "999999", "[999999] "},
      {"group coordinator", Position::group_coordinator, "14400", "999999", "[999999] "},
      {"area coordinator, 3-char speed", Position::area_coordinator, "300", "12345", "[12345]  "},
      {"net coordinator, 4-char speed", Position::net_coordinator, "9600", "      ", "[ ]      "},
      {"6-char speed, empty registration", Position::normal, "115200", "", "[]       "},
      {"registration with trailing blanks", Position::normal, "2400", "123   ", "[123]    "},
  };
  const std::string phone = "555-123-4567";
  const std::string modem = std::string(kAllModemIdentifiers);
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.why);
    // The name carries trailing blanks on purpose; the line's end, "Four" in quotes, shows that
    // they were trimmed before the closing quote.
    NodeLineFields f{"7", c.position, phone, c.speed, modem, c.registration, "Four    "};
    std::string line = BbsListEntry(f);
    // Stops the test before the slices below: substr throws when its start lies past the end, and
    // the speed begins at column 26.
    ASSERT_GE(line.size(), 26u);
    EXPECT_EQ(line.substr(0, 6), "@7    ");
    EXPECT_EQ(line.substr(6, 5), std::string(PositionMarker(c.position)));
    EXPECT_EQ(line[11], '*');
    EXPECT_EQ(line.substr(12, 12), phone);
    EXPECT_EQ(line.substr(24, 2), " #");
    const std::size_t speed_len = std::string(c.speed).size();
    EXPECT_EQ(line.substr(26, speed_len), c.speed);
    // Speed is the one field here whose width moves what follows. With "14400" the identifiers
    // start at 26 + 5 + 1 = 32, the registration at 45 and the quoted name at 54; with "300" they
    // all start two columns earlier.
    const std::size_t modem_at = 26 + speed_len + 1;
    EXPECT_EQ(line[modem_at - 1], ' ');
    EXPECT_EQ(line.substr(modem_at, 12), modem);
    EXPECT_EQ(line[modem_at + 12], ' ');
    EXPECT_EQ(line.substr(modem_at + 13, 9), c.expected_field);
    EXPECT_EQ(line.substr(modem_at + 22), "\"Four\"\n");
  }
}

TEST(BbsListEntryTest, MarkersAndFiveCharacterSpeedColumns) {
  EXPECT_EQ(PositionMarker(Position::normal), "     ");
  EXPECT_EQ(PositionMarker(Position::area_coordinator), "  ^  ");
  EXPECT_EQ(PositionMarker(Position::group_coordinator), "  %  ");
  EXPECT_EQ(PositionMarker(Position::net_coordinator), "  &  ");
  NodeLineFields f{"12345", Position::normal, "555-123-4567", "57600", "<|>!$/?+=\\_~", "1", "X"};
  std::string line = BbsListEntry(f);
  // The literal columns 32 and 45 are those of a five-character speed. ReadNodeLineExtras falls
  // back on the same two for lines that lack the node-line layout, so a change to either side has
  // to be made on both.
  EXPECT_EQ(line.substr(32, 12), "<|>!$/?+=\\_~");
  EXPECT_EQ(line[45], '[');
}

TEST(BbsListEntryTest, NodeTextIsCutAfterFiveAndNameKeepsItsFirstCharacter) {
  // Seven digits are cut to "12345", so the line then names a different node; a caller has to pass
  // a number of at most five digits. The one-blank name survives as a blank between quotes.
  NodeLineFields f{"1234567", Position::normal, "p", "300", "m", "r", " "};
  std::string line = BbsListEntry(f);
  EXPECT_EQ(line.substr(0, 6), "@12345");
  EXPECT_EQ(line.substr(line.size() - 4), "\" \"\n");
  EXPECT_EQ(TrimTrailingSpacesKeepFirst(""), "");
  EXPECT_EQ(TrimTrailingSpacesKeepFirst("   "), " ");
  EXPECT_EQ(TrimTrailingSpacesKeepFirst("a b  "), "a b");
}

// Columns count from 0: "@", the number padded to eight, the dot, the line end, eleven characters
// in all. Node 42 gives "@42", six blanks and then the dot; 65535 gives three blanks.
TEST(DeletionLineTest, DotAlwaysInColumnNine) {
  for (unsigned node : {1u, 42u, 12345u, 65535u}) {
    std::string line = DeletionLine(static_cast<std::uint16_t>(node));
    std::string number = std::to_string(node);
    SCOPED_TRACE(number);
    ASSERT_EQ(line.size(), 11u);
    EXPECT_EQ(line.substr(0, 1 + number.size()), "@" + number);
    EXPECT_EQ(line.substr(1 + number.size(), 8 - number.size()),
              std::string(8 - number.size(), ' '));
    EXPECT_EQ(line.substr(9), ".\n");
  }
}

TEST(FileNamesTest, OffsetsPickTheRole) {
  // The role lies in the number alone: for group 3, adding 512 gives the pending update 515 and
  // adding 256 gives the coordinator's update 259. Groups 256 apart can therefore arrive at the
  // same number.
  EXPECT_EQ(BbsListName(3 + PendingUpdateOffset), "BBSLIST.515");
  EXPECT_EQ(BbsListName(3 + GcUpdateOffset), "BBSLIST.259");
  EXPECT_EQ(ConnectName(3 + GcUpdateOffset), "CONNECT.259");
  EXPECT_EQ(ConnectName(0), "CONNECT.0");
}

// With groups 256 apart both listed, one file has two owners; group 300 alone keeps its files.
TEST(FileNamesTest, AFileAnotherListedGroupOwnsIsNamed) {
  // Groups 1 and 257 collide twice: 1 + 256 = 257, the second group's own list, and 1 + 512 = 257
  // + 256 = 513.
  const std::vector<std::uint16_t> listed = {0, 1, 257, 300};
  struct Case {
    int group;
    ListFile file;
    int number;
    // Names the other owner as seen from the asking group, so CONNECT.257 yields one text for
    // group 1 and another for group 257. Empty means that no other listed group has the file.
    std::string note;
  } cases[] = {
      {1, ListFile::bbslist, 257, "BBSLIST.257 is also the node list of group 257"},
      {1, ListFile::bbslist, 513, "BBSLIST.513 is also the update from GC-257"},
      {257, ListFile::bbslist, 513, "BBSLIST.513 is also the pending update of group 1"},
      {1, ListFile::connect, 257, "CONNECT.257 is also the connect list of group 257"},
      {257, ListFile::connect, 257, "CONNECT.257 is also the connect update from GC-1"},
      {257, ListFile::bbslist, 769, ""},
      {300, ListFile::bbslist, 556, ""},
      {300, ListFile::bbslist, 812, ""},
      {300, ListFile::connect, 300, ""},
      // Group 0's numbers are the network-wide files, not a group's update or pending lines.
      {256, ListFile::bbslist, 512, ""},
      {256, ListFile::connect, 256, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(SharedFileNote(listed, c.group, c.file, c.number), c.note);
  }
  EXPECT_EQ(SharedPendingNote(listed, 1), "BBSLIST.513 is also the update from GC-257");
  // Group 257's pending number is 257 + 512 = 769, which no listed group reaches, so the collision
  // over 513 leaves its own pending file alone.
  EXPECT_EQ(SharedPendingNote(listed, 257), "");
  EXPECT_EQ(SharedGcUpdateNote(listed, 1), "BBSLIST.257 is also the node list of group 257");
  EXPECT_EQ(SharedGcUpdateNote(listed, 257), "BBSLIST.513 is also the pending update of group 1");
  // The number 556 = 300 + 256 is shared only when group 556 is itself listed; with the list used
  // above, which lacks it, the same question gets an empty answer.
  EXPECT_EQ(SharedGcUpdateNote({1, 300, 556}, 300),
            "BBSLIST.556 is also the node list of group 556");
  EXPECT_EQ(SharedGcUpdateNote(listed, 300), "");
}

struct GroupListCase {
  const char* why;
  std::string text;
  bool listed;
  // Compared in file order with duplicates kept: two lines without a number yield 0 twice.
  std::vector<std::uint16_t> groups;
};

TEST(GroupListTest, ParsingCases) {
  // If a reader broke this line up, the rest of it would count as the second line and the ":A"
  // marker would be missed.
  const std::string long_comment(100, 'x');
  // The second line decides whether a group list is present: ":A" in either case, with or without
  // text after it. A marker with no groups under it still counts as listed. In the long group
  // line, "9 tail" follows 78 characters, so a reader that cut it there would report a group 9.
  const GroupListCase cases[] = {
      {"upper-case marker", "Net groups\n:A\n1 East\n2 West\n", true, {1, 2}},
      {"lower-case marker", "Net groups\n:a area\n1 East\n2 West\n", true, {1, 2}},
      {"second line is a comment", "Net groups\n; comment\n1 East\n", false, {}},
      {"region after the number", "x\n:A\n12 region\n", true, {12}},
      {"letter line and empty line are group 0", "x\n:A\nRegion\n\n3\n", true, {0, 0, 3}},
      {"a long first line is one line", long_comment + "\n:A\n1\n", true, {1}},
      {"a long group line is one group, however its rest begins",
       "x\n:A\n5 " + std::string(76, 'n') + "9 tail\n6\n",
       true,
       {5, 6}},
      {"no group lines", "x\n:A\n", true, {}},
      {"only one line", "x\n", false, {}},
  };
  for (const GroupListCase& c : cases) {
    SCOPED_TRACE(c.why);
    TestTree tree;
    tree.Write("BBSLIST.0", Dos(c.text));
    // Starts with a stray 99 to show that the result is replaced, not added to, and that it is
    // emptied even when the function returns false.
    std::vector<std::uint16_t> groups{99};
    EXPECT_EQ(ReadGroupList(tree.dir(), groups), c.listed);
    EXPECT_EQ(groups, c.groups);
    for (std::uint16_t g : c.groups) EXPECT_TRUE(IsGroupListed(tree.dir(), g)) << g;
  }
}

TEST(GroupListTest, IsGroupListedAnswers) {
  TestTree tree;
  EXPECT_FALSE(IsGroupListed(tree.dir(), 1)) << "no BBSLIST.0";
  // Zero is also what a line without a number counts as, so group 0 must be reported only when
  // such a line was really read.
  EXPECT_FALSE(IsGroupListed(tree.dir(), 0)) << "no BBSLIST.0";
  tree.Write("BBSLIST.0", Dos("x\n:A\n1 East\n300 Far\n"));
  EXPECT_TRUE(IsGroupListed(tree.dir(), 300));
  EXPECT_FALSE(IsGroupListed(tree.dir(), 2));
  EXPECT_FALSE(IsGroupListed(tree.dir(), 0));
  tree.Write("BBSLIST.0", Dos("x\n:A\n1 East\n-\n"));
  EXPECT_TRUE(IsGroupListed(tree.dir(), 0)) << "a line without a number lists group 0";
  tree.Write("BBSLIST.0", Dos("x\n:B\n1 East\n"));
  EXPECT_FALSE(IsGroupListed(tree.dir(), 1));
}

TEST(IsNodeListedTest, FindsRecordsAndSurvivesAMissingDirectory) {
  TestTree tree;
  EXPECT_FALSE(IsNodeListed(tree.dir(), 1));
  tree.WriteNodes({{1, "", "One", 1, 9600, 0}, {7, "", "Seven", 2, 9600, 0}});
  std::string bytes = tree.Read("BBSDATA.NET");
  // The tail must neither hide node 7 before it nor turn up as a hit for node 9.
  tree.Write("BBSDATA.NET", bytes + std::string(10, '\x09'));  // a cut record after them
  EXPECT_TRUE(IsNodeListed(tree.dir(), 7));
  EXPECT_FALSE(IsNodeListed(tree.dir(), 9));
}

TEST(FindNodeLineTest, TheNumberMustEndWhereTheSearchTextEnds) {
  TestTree tree;
  std::string line;
  EXPECT_FALSE(FindNodeLine(tree.dir(), 1, 12, line)) << "no node list";
  // "@120" and "@1234" stand before "@12", so a plain prefix search would stop at the wrong line.
  // Of the two "@12" lines the first wins.
  tree.Write("BBSLIST.1", Dos("~comment\n@120   *a\n@1234 *b\n@12   *c\n@12   *d\n"));
  ASSERT_TRUE(FindNodeLine(tree.dir(), 1, 12, line));
  EXPECT_EQ(line, "@12   *c\n");
  ASSERT_TRUE(FindNodeLine(tree.dir(), 1, 120, line));
  EXPECT_EQ(line, "@120   *a\n");
  EXPECT_FALSE(FindNodeLine(tree.dir(), 1, 1, line));
  EXPECT_FALSE(FindNodeLine(tree.dir(), 1, 123, line));
}

TEST(FindNodeLineTest, ReadsInPiecesOf89) {
  TestTree tree;
  // The continuation of an over-long line begins with "@12" but is not a line of its own.
  tree.Write("BBSLIST.2", Dos("@5" + std::string(87, 'x') + "@12 tail\n@12 own\n"));
  std::string line;
  ASSERT_TRUE(FindNodeLine(tree.dir(), 2, 12, line));
  EXPECT_EQ(line, "@12 own\n");
  // The over-long line is found by its start, but only its first piece comes back: "@5" and 87
  // more characters make 89, with no line end.
  ASSERT_TRUE(FindNodeLine(tree.dir(), 2, 5, line));
  EXPECT_EQ(line.size(), 89u);
}

TEST(FindNodeLineTest, WholeLineGoesOnPastThePieces) {
  TestTree tree;
  // Unlike FindNodeLine, the whole-line search returns all 211 characters, line end included.
  const std::string longest = "@5" + std::string(200, 'x') + "@12 tail\n";
  tree.Write("BBSLIST.2", Dos(longest + "@12 own\n@7 last, no line end"));
  std::string line;
  ASSERT_TRUE(FindWholeNodeLine(tree.dir(), 2, 5, line));
  EXPECT_EQ(line, longest);
  ASSERT_TRUE(FindWholeNodeLine(tree.dir(), 2, 12, line));
  EXPECT_EQ(line, "@12 own\n") << "the continuation is still not a line of its own";
  ASSERT_TRUE(FindWholeNodeLine(tree.dir(), 2, 7, line));
  // A last line without a line end is returned as it stands; no "\n" is added.
  EXPECT_EQ(line, "@7 last, no line end");
  EXPECT_FALSE(FindWholeNodeLine(tree.dir(), 2, 9, line));
}

TEST(AppendPendingUpdateTest, AppendsWholeLinesWithCrLf) {
  TestTree tree;
  std::string error;
  // Neither BBSLIST.514 nor a group list exists yet: the append creates the first and does not
  // need the second. A group list that exists but cannot be read is another matter and blocks the
  // append.
  ASSERT_TRUE(AppendPendingUpdate(tree.dir(), 2, DeletionLine(42), error)) << error;
  ASSERT_TRUE(AppendPendingUpdate(tree.dir(), 2, "@7    line\n", error)) << error;
  EXPECT_EQ(tree.Read("BBSLIST.514"), Dos(DeletionLine(42) + "@7    line\n"));
  EXPECT_FALSE(AppendPendingUpdate(tree.dir() + "missing/", 2, "x\n", error));
  EXPECT_FALSE(error.empty());
}

// A pending file may come from an accepted GC update or the editor: the new line must land
// where every reader of the text sees it, on a line of its own.
TEST(AppendPendingUpdateTest, LineFollowsTheTextWhateverTheFileEndsWith) {
  const std::string added = Dos(DeletionLine(42));
  // Bytes before and after the append. A ^Z at the end is removed and not written back, and an
  // unended last line is closed first, so the new line cannot run into it.
  struct Case {
    const char* why;
    std::string before;
    std::string after;
  } cases[] = {
      {"CR LF at the end: a plain append", "@7 a\r\n", "@7 a\r\n" + added},
      {"LF alone at the end is a line end too", "@7 a\n", "@7 a\n" + added},
      {"empty file", "", added},
      {"a ^Z ends the text: the line goes before it", "@7 a\r\n\x1A", "@7 a\r\n" + added},
      {"several ^Z", "@7 a\r\n\x1A\x1A", "@7 a\r\n" + added},
      {"nothing but a ^Z", "\x1A", added},
      {"last line without its end gets one", "@7 a", "@7 a\r\n" + added},
      {"unended last line, then ^Z", "@7 a\x1A", "@7 a\r\n" + added},
      {"a CR that lost its LF is completed", "@7 a\r", "@7 a\r\n" + added},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestTree tree;
    tree.Write("BBSLIST.513", c.before);
    std::string error;
    ASSERT_TRUE(AppendPendingUpdate(tree.dir(), 1, DeletionLine(42), error)) << error;
    EXPECT_EQ(tree.Read("BBSLIST.513"), c.after);
    std::string line;
    // The byte comparison proves the layout; this second pass proves that TextReader reaches the
    // new line. The limit of 200 exceeds the lines here, so none is split and the last one read is
    // a whole line.
    platform::TextReader reader;
    ASSERT_TRUE(reader.Open(tree.dir() + "BBSLIST.513"));
    std::string last;
    while (reader.ReadLine(line, 200)) last = line;
    EXPECT_EQ(last, DeletionLine(42)) << "the appended line is the text's last line";
  }
}

TEST(AppendPendingUpdateTest, RefusedWhereThePendingFileIsAnotherGroupsToo) {
  // Group 1's pending update is GC-257's received one; a node record may name an unlisted group.
  TestTree tree;
  tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n257 Far\n300 Further\n"));
  tree.Write("BBSLIST.513", "from GC-257\r\n");
  tree.Write("BBSLIST.556", "from GC-300\r\n");
  std::string error;
  EXPECT_FALSE(AppendPendingUpdate(tree.dir(), 1, DeletionLine(42), error));
  EXPECT_EQ(error, "BBSLIST.513 is also the update from GC-257: nothing was added to BBSLIST.513");
  // Group 44 is not in the list, yet 44 + 512 = 556 = 300 + 256, so its pending file is the one
  // received from GC-300. The check has to cover unlisted groups too.
  EXPECT_FALSE(AppendPendingUpdate(tree.dir(), 44, DeletionLine(42), error));
  EXPECT_EQ(error, "BBSLIST.556 is also the update from GC-300: nothing was added to BBSLIST.556");
  EXPECT_EQ(tree.Read("BBSLIST.513"), "from GC-257\r\n");
  EXPECT_EQ(tree.Read("BBSLIST.556"), "from GC-300\r\n");
  ASSERT_TRUE(AppendPendingUpdate(tree.dir(), 257, DeletionLine(42), error)) << error;
  ASSERT_TRUE(AppendPendingUpdate(tree.dir(), 300, DeletionLine(42), error)) << error;
  EXPECT_EQ(tree.Read("BBSLIST.769"), Dos(DeletionLine(42)));
  EXPECT_EQ(tree.Read("BBSLIST.812"), Dos(DeletionLine(42)));

  // A group list that is there but cannot be read cannot say: nothing is added.
  tree.Write("BBSLIST.0", std::string(platform::kTextFileLimit + 1, '1'));
  // Number 515 has no known second owner, but that cannot be established without the list, so the
  // append is refused, the message names both files and BBSLIST.515 is not created.
  EXPECT_FALSE(AppendPendingUpdate(tree.dir(), 3, DeletionLine(42), error));
  EXPECT_NE(error.find("BBSLIST.0"), std::string::npos) << error;
  EXPECT_NE(error.find(": nothing was added to BBSLIST.515"), std::string::npos) << error;
  EXPECT_FALSE(tree.Exists("BBSLIST.515"));
}

TEST(AppendPendingUpdateTest, RefusedWhenTextFollowsTheEndOfFileMark) {
  // Added after the mark the line would never be read; cutting what follows would lose it.
  TestTree tree;
  // The ^Z here has text behind it, unlike the trailing ones that an append removes. In the
  // literal, the hex escape ends at "@" because that is no hex digit; a digit or a letter from a
  // to f there would become part of the escape.
  const std::string before = "@7 a\r\n\x1A@8 b\r\n";
  tree.Write("BBSLIST.513", before);
  std::string error;
  EXPECT_FALSE(AppendPendingUpdate(tree.dir(), 1, DeletionLine(42), error));
  EXPECT_NE(error.find("BBSLIST.513"), std::string::npos) << error;
  EXPECT_NE(error.find("^Z"), std::string::npos) << error;
  EXPECT_EQ(tree.Read("BBSLIST.513"), before);
}

TEST(NodeLineExtrasTest, FoundAfterTheSpeedNameOfAnyLength) {
  // Blanks stand where identifiers are absent, so the field has to be read by its twelve columns
  // and not up to the first blank.
  const std::string modem = "< >!$ ?+=\\_~";
  for (const SpeedEntry& speed : kSpeedTable) {
    // Eight digits fill the field's nine columns without the "]".
    for (const char* reg : {"999999", "12345", "", " ", "1234567", "12345678"}) {
      // The name holds brackets of its own, which must not be taken for the registration, least of
      // all when that is empty or its closing bracket did not fit.
      NodeLineFields f{"7",
                       Position::group_coordinator,
                       "555-123-4567",
                       std::string(speed.name),
                       modem,
                       reg,
                       "Name [x]"};
      NodeLineExtras extras = ReadNodeLineExtras(BbsListEntry(f));
      SCOPED_TRACE(std::string(speed.name) + " reg '" + reg + "'");
      EXPECT_EQ(extras.modem, modem);
      EXPECT_EQ(extras.registration, TrimTrailingSpacesKeepFirst(reg));
    }
  }
}

TEST(NodeLineExtrasTest, ShortAndForeignLines) {
  // Lines without the node-line layout are read at the five-character-speed columns.
  std::string fixed = std::string(32, '.') + "ABCDEFGHIJKL [77]";
  EXPECT_EQ(ReadNodeLineExtras(fixed).modem, "ABCDEFGHIJKL");
  EXPECT_EQ(ReadNodeLineExtras(fixed).registration, "77");
  std::string cut = "@7         *555-123-4567 #14400 <|>!\n";
  EXPECT_EQ(ReadNodeLineExtras(cut).modem, "<|>!") << "only what the line holds, no line end";
  EXPECT_EQ(ReadNodeLineExtras(cut).registration, "");
  // With the four-character speed the identifiers start at 31 and the bracket at 44. An unclosed
  // number is read to the end of the line, but without the opening bracket the digits do not count
  // as a registration.
  std::string open = "@7         *555-123-4567 #2400 <|>!$/?+=\\_~ [1234";
  EXPECT_EQ(ReadNodeLineExtras(open).registration, "1234") << "no closing bracket";
  std::string none = "@7         *555-123-4567 #2400 <|>!$/?+=\\_~ 1234]";
  EXPECT_EQ(ReadNodeLineExtras(none).registration, "");
  EXPECT_EQ(ReadNodeLineExtras("").modem, "");

  // Where a line has no identifiers, neither its name nor its registration field is read as
  // them, and each missing field says so.
  struct Case {
    const char* line;
    const char* modem;
    // Tell a missing field from an empty one: "[]" gives an empty registration with
    // has_registration true, while a line cut before the bracket gives the same empty text with
    // false.
    bool has_modem, has_registration;
  } cases[] = {
      {"@507 *555 #2400 \"Short line\"", "", false, false},
      {"@507 *555 #2400 [12] \"Short\"", "", false, false},
      {"@507 *555 #2400", "", false, false},
      {"@7         *555-123-4567 #14400 <|>!\n", "<|>!", true, false},
      {"@7         *555-123-4567 #300 <|>!$/?+=\\_~ [] \"N\"", "<|>!$/?+=\\_~", true, true},
  };
  for (const Case& c : cases) {
    const NodeLineExtras extras = ReadNodeLineExtras(c.line);
    EXPECT_EQ(extras.modem, c.modem) << c.line;
    EXPECT_EQ(extras.has_modem, c.has_modem) << c.line;
    EXPECT_EQ(extras.has_registration, c.has_registration) << c.line;
  }
}

TEST(PositionAndSpeedTest, FlagsAndSpeedValues) {
  // The coordinator values nest: 0x0310 contains the bits of 0x0110, which contains 0x0010. A test
  // of the lowest bit alone would match all three and report the wrong position.
  EXPECT_EQ(PositionFromFlags(0x0110), Position::group_coordinator);
  EXPECT_EQ(PositionFromFlags(0x0310), Position::net_coordinator);
  EXPECT_EQ(PositionFromFlags(0x0010), Position::area_coordinator);
  EXPECT_EQ(PositionFromFlags(0x0001), Position::normal);
  // Speeds are kept in sixteen bits, so 115200 is stored as 115200 - 65536 = 49664 and has to be
  // looked up by that value. An unknown value gives -1, which must be checked before it is used as
  // an index.
  ASSERT_EQ(SpeedIndexForValue(49664), 11);
  EXPECT_EQ(kSpeedTable[11].name, "115200");
  EXPECT_EQ(std::uint16_t(115200 & 0xFFFF), 49664);
  EXPECT_EQ(SpeedIndexForValue(14400), 6);
  EXPECT_EQ(SpeedIndexForValue(1), -1);
  for (Position p : {Position::normal, Position::area_coordinator, Position::group_coordinator,
                     Position::net_coordinator}) {
    EXPECT_EQ(PositionFromChoice(PositionChoice(p)), p);
  }
}

}  // namespace
}  // namespace nodelist
